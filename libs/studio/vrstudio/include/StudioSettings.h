// The studio's one module-wide settings block: filled by the library's
// exports (PLMTVRStudio_SetInfo, _SetCMKey, _Start), read by every part of
// the library on the main client's window thread, and kept from one studio
// run to the next.
#pragma once

#include <cstdint>
#include <string>

#include "plat/types.h"

class CDlgStudio;

constexpr int kScenarioListBytes = 4096;

struct StudioSettings {
  HWND ownerWindow = nullptr;  // receives WM_STUDIO_EXIT
  std::int32_t captureCardMode = 0;  // 0: no capture card and no remote views
  std::string title = "Palomet";     // caption of the library's message boxes
  std::string userFolderName;        // passed on to the drawing program
  std::int32_t chromaKeyTolerance = 28;
  COLORREF backgroundColour = 0xFF0000;  // blue: keyed-out pixels and picture keys
  std::string fileServerAddress;
  std::int32_t fileServerPort = 7085;
  CDlgStudio* studioWindow = nullptr;
  HWND drawingProgramWindow = nullptr;  // the last window that sent the studio a WM_COPYDATA
  char scenarioList[kScenarioListBytes] = {};
  std::int32_t scenarioListLength = 0;
  std::int32_t cameraLeft = 0, cameraTop = 0, cameraWidth = 640, cameraHeight = 480;
  std::int32_t stopping = 0;
  std::int32_t remoteViewsShown = 0;

  // Copies the list the main client passed, at most 4,096 bytes.
  void SetScenarioList(const char* list, int length);
};

StudioSettings& TheStudioSettings();
