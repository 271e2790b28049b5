// The video engine adapter: the client's settings and edition rules over the
// video library's exports (capture path, identity, camera-off option, the
// answers for a user exempt from the camera check, the camera texts).
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "MediaAdapters.h"
#include "ServerOptions.h"
#include "SessionLibraries.h"
#include "UserRecords.h"
#include "plat/files.h"

namespace {

// Forwards the client's video requests to the session library's exports and adds the client's own
// decisions on the way. Start hands over options, identity and folders before the engine runs;
// StartCapture sets rate and quality before the camera opens. The format queries share
// cameraCheckExempt_: when it is set they answer from a fixed table and leave the library alone,
// and GetLargestSize and GetResolutionText follow suit because they build on the same queries or
// limits. The text builders join counts, settings and names into strings separated by bars.
#define VIDEO_CALL(name, fallback, ...) CALL_SESSION_EXPORT(name, fallback __VA_OPT__(, ) __VA_ARGS__)
// Expands to one expression without a semicolon, which lets UpdateAlias use it as an unbraced if
// and else branch. __VA_OPT__ drops the comma for exports that take no arguments.
#define VIDEO_VOID(name, ...) \
  CallSessionVoidExport(&SessionLibraryExports::name, #name __VA_OPT__(, ) __VA_ARGS__)

// What a user exempt from the camera check is offered, smallest first.
struct Size {
  int width, height;
};
constexpr Size kExemptSizes[] = {{160, 120}, {176, 144}, {320, 240}, {640, 480}};
// Must equal the number of entries in kExemptSizes: GetSupportedFormat checks an index against
// this count before it reads the table.
constexpr int kExemptCount = 4;
// Does two jobs: with its height it is the largest size reported for an exempt user, and the
// ceiling GetResolutionText applies unless the server option lifts it.
constexpr int kPlainLimitWidth = 640;
constexpr int kPlainLimitHeight = 480;

std::string AliasOf(const char* userId) {
  std::string alias;
  if (userId) alias = TheUserDirectory().GetAlias(userId);
  return alias;
}

// Neighbour swaps until none happens: equal keys keep their order.
void SortKeysNoCase(std::vector<std::string>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
}

}  // namespace

int VideoEngineAdapter::Init(HWND window) {
  // A negative mode means the saved capture setting maps to no usable mode, and the library is
  // then not initialised. Otherwise the result is 1 whatever happens inside the library, since the
  // call returns nothing.
  const int mode = CaptureModeOf(TheSettings().videocapture);
  if (mode < 0) return 0;
  VIDEO_VOID(PLMTVideo_Init, window, mode);
  return 1;
}

void VideoEngineAdapter::Release() { VIDEO_VOID(PLMTVideo_Release); }
int VideoEngineAdapter::IsExist() { return VIDEO_CALL(PLMTVideo_IsExist, 0); }
int VideoEngineAdapter::IsExistEx(const char* deviceName) { return VIDEO_CALL(PLMTVideo_IsExistEx, 0, deviceName); }

int VideoEngineAdapter::Start() {
  const GlobalSettings& settings = TheSettings();
  const ServerOptions& options = TheServerOptions();
  const std::string logFolder = plat::GetKnownFolder(CSIDL_PERSONAL) + "\\" + settings.GetAppFolderName() + "\\Log";
  // A program folder from the settings wins; an empty one falls back to the folder the platform
  // reports.
  const std::string folder = settings.ProgramFolder.empty() ? plat::GetProgramFolder() : settings.ProgramFolder;
  // The options, the user's identity and both folders go in before PLMTVideo_Start, and the order
  // should stay so. Only the answer of that last call decides the result; those of the earlier
  // setters are dropped.
  VIDEO_VOID(PLMTVideo_SetUseRmtThread, options.D[18]);
  VIDEO_CALL(PLMTVideo_SetPlayOption, 0, options.D[0], options.D[1]);
  VIDEO_VOID(PLMTVideo_SetSelfInfo, settings.id.c_str(), settings.alias.c_str(), folder.c_str(), logFolder.c_str(),
             options.D[7]);
  VIDEO_CALL(PLMTVideo_SetPktSleepTime, 0, options.D[15]);
  return VIDEO_CALL(PLMTVideo_Start, 0) ? 1 : 0;
}

void VideoEngineAdapter::Stop() {
  // The work is stopped before the engine itself.
  VIDEO_VOID(PLMTVideo_WorkStop);
  VIDEO_VOID(PLMTVideo_Stop);
}

int VideoEngineAdapter::SnapShot(const char* userId, VideoFormatRecord* format, void* bits, int* size) {
  return VIDEO_CALL(PLMTVideo_SnapShort, 0, userId, format, bits, size);
}

int VideoEngineAdapter::StartCapture(int device, int width, int height, int fps, int quality) {
  // The camera is switched off for this edition: nothing opens, and nobody
  // is told of a failure.
  if (TheServerOptions().IsVideoOff()) return 1;
  ConferenceController* controller = GetConferenceController();
  // Without a conference controller the capture starts under room key 0.
  const int room = controller ? controller->GetRoomKey() : 0;
  VIDEO_CALL(PLMTVideo_SetFPS, 0, fps);
  VIDEO_CALL(PLMTVideo_SetQuality, 0, quality);
  return VIDEO_CALL(PLMTVideo_StartCapture, 0, room, device, width, height);
}

void VideoEngineAdapter::StopCapture() { VIDEO_VOID(PLMTVideo_StopCapture); }
int VideoEngineAdapter::GetDriverCount() { return VIDEO_CALL(PLMTVideo_GetDriverCount, 0); }

std::string VideoEngineAdapter::GetDriverName(int index) {
  char name[512] = {};
  if (!VIDEO_CALL(PLMTVideo_GetDriverName, 0, index, name)) return {};
  name[sizeof name - 1] = '\0';
  return name;
}

int VideoEngineAdapter::SetFPS(int fps) { return VIDEO_CALL(PLMTVideo_SetFPS, 0, fps); }

// A local view needs one call. A remote one needs two in this order: the peer is registered with
// its alias and connection, then a view is opened for it. If the registration answers 0, no view
// is requested. Both kinds pass 0 for the caption, which AddLocalView and AddRemoteView leave to
// their callers.
int VideoEngineAdapter::AddView(const TileViewRecord& r) {
  if (r.local) {
    return VIDEO_CALL(PLMTVideo_AddLoc, -1, r.parent, int(r.rect.left), int(r.rect.top), int(r.rect.right),
                      int(r.rect.bottom), r.viewOption, 0);
  }
  const std::string alias = AliasOf(r.userId.c_str());
  if (!VIDEO_CALL(PLMTVideo_AddRmt, 0, r.userId.c_str(), alias.c_str(), r.connectionKind, r.parent,
                  r.connectionValue))
    return 0;
  return VIDEO_CALL(PLMTVideo_AddRmtView, -1, r.userId.c_str(), r.parent, int(r.rect.left), int(r.rect.top),
                    int(r.rect.right), int(r.rect.bottom), r.viewOption, 0);
}

void VideoEngineAdapter::RemoveRemote(int flag, const char* userId) {
  // Any other flag leaves the peer in place.
  if (flag == 0) VIDEO_VOID(PLMTVideo_RemoveAtRmt, userId);
}

int VideoEngineAdapter::AddLocalView(HWND parent, int left, int top, int right, int bottom, int option, int caption) {
  return VIDEO_CALL(PLMTVideo_AddLoc, -1, parent, left, top, right, bottom, option, caption);
}
void VideoEngineAdapter::RemoveLocalView(int view) { VIDEO_VOID(PLMTVideo_RemoveAtLoc, view); }
void VideoEngineAdapter::MoveLocalView(int view, int left, int top, int right, int bottom) {
  VIDEO_VOID(PLMTVideo_LocMovePos, view, left, top, right, bottom);
}
int VideoEngineAdapter::AddRemoteView(const char* userId, HWND parent, int left, int top, int right, int bottom,
                                      int option, int caption) {
  return VIDEO_CALL(PLMTVideo_AddRmtView, -1, userId, parent, left, top, right, bottom, option, caption);
}
void VideoEngineAdapter::RemoveRemoteView(const char* userId, int view) {
  VIDEO_VOID(PLMTVideo_RemoveAtRmtView, userId, view);
}
void VideoEngineAdapter::MoveRemoteView(const char* userId, int view, int left, int top, int right, int bottom) {
  VIDEO_VOID(PLMTVideo_RmtMovePos, userId, view, left, top, right, bottom);
}
int VideoEngineAdapter::ShowRemoteVideo(const char* userId, int show) {
  return VIDEO_CALL(PLMTVideo_ShowRmtVideo, 0, userId, show);
}
// The library's answer is dropped; callers get 1 every time.
int VideoEngineAdapter::ShowAll(int index, int value) {
  VIDEO_CALL(PLMTVideo_ShowAll, 0, index, value);
  return 1;
}
void VideoEngineAdapter::RefreshAlias() { VIDEO_VOID(PLMTVideo_RefreshAlias); }
void VideoEngineAdapter::RefreshAliasEx(const char* userId, int view, int local) {
  VIDEO_VOID(PLMTVideo_RefreshAliasEx, userId, view, local);
}
void VideoEngineAdapter::UpdateAlias(const char* userId, const char* alias, int local) {
  if (local)
    VIDEO_VOID(PLMTVideo_UpdateLocAlias, alias);
  else
    VIDEO_VOID(PLMTVideo_UpdateRmtAlias, userId, alias);
}
int VideoEngineAdapter::SetDataSend(int on) { return VIDEO_CALL(PLMTVideo_SetDataSend, 0, on, 1); }
void VideoEngineAdapter::PauseLocalVideo(int pause) { VIDEO_VOID(PLMTVideo_PauseLocVideo, pause); }
void VideoEngineAdapter::PauseRemoteVideo(const char* userId, int pause) {
  VIDEO_VOID(PLMTVideo_PauseRmtVideo, userId, pause);
}

void VideoEngineAdapter::GetVideoRes(const char* userId, int* width, int* height, int local) {
  // Cleared first, so that the caller reads 0 by 0 rather than stale numbers if the library writes
  // nothing.
  if (width) *width = 0;
  if (height) *height = 0;
  VIDEO_VOID(PLMTVideo_GetVideoRes, userId, width, height, local);
}

void VideoEngineAdapter::GetSupportedSize() {
  if (!cameraCheckExempt_) VIDEO_VOID(PLMTVideo_GetSupportedSize);
}

int VideoEngineAdapter::IsSupportedSize(int row, int width, int height) {
  // An exempt user gets yes for every size, not just for those in kExemptSizes.
  if (cameraCheckExempt_) return 1;
  return VIDEO_CALL(PLMTVideo_IsSupportedSize, 0, row, width, height);
}

int VideoEngineAdapter::GetSupportedFormatCount(int row) {
  if (cameraCheckExempt_) return kExemptCount;
  return VIDEO_CALL(PLMTVideo_GetSupportedFormatCount, 0, row);
}

// For an exempt user row plays no part and index runs from 0 to 3: index 2 gives 320 by 240, index
// 4 returns 0 and leaves the outputs untouched. Either output pointer may be null in that case.
int VideoEngineAdapter::GetSupportedFormat(int row, int index, int* width, int* height) {
  if (cameraCheckExempt_) {
    if (index < 0 || index >= kExemptCount) return 0;
    if (width) *width = kExemptSizes[index].width;
    if (height) *height = kExemptSizes[index].height;
    return 1;
  }
  return VIDEO_CALL(PLMTVideo_GetSupportedFormat, 0, row, index, width, height);
}

int VideoEngineAdapter::GetLargestSize(int row, int* width, int* height) {
  int bestWidth = 0, bestHeight = 0;
  if (cameraCheckExempt_) {
    bestWidth = kPlainLimitWidth, bestHeight = kPlainLimitHeight;
  } else {
    const int count = GetSupportedFormatCount(row);
    if (count <= 0) return 0;
    // Starts below zero so that the first readable format is taken. The comparison is strict, so
    // of two equal areas the earlier one stays: 320 by 240 is 76800 and gives way to 640 by 480
    // with 307200.
    long long bestArea = -1;
    for (int i = 0; i < count; ++i) {
      int w = 0, h = 0;
      if (!GetSupportedFormat(row, i, &w, &h)) continue;
      // Multiplied as long long, because the product of two int sizes could overflow an int.
      const long long area = 1LL * w * h;
      if (area > bestArea) bestArea = area, bestWidth = w, bestHeight = h;
    }
  }
  if (width) *width = bestWidth;
  if (height) *height = bestHeight;
  return 1;
}

int VideoEngineAdapter::FindDriver(const char* name) {
  const int count = GetDriverCount();
  // Case is ignored and the first match wins, so two devices with the same name both resolve to
  // the lower index.
  for (int i = 0; i < count; ++i)
    if (strcasecmp(GetDriverName(i).c_str(), name ? name : "") == 0) return i;
  return -1;
}

// Selected index, device count, then each name followed by a bar: index 0 with devices A and B
// gives "0|2|A|B|".
std::string VideoEngineAdapter::GetDeviceText() {
  const int count = GetDriverCount();
  char head[64];
  std::snprintf(head, sizeof head, "%d%c%d%c", TheSettings().camindex, '|', count, '|');
  std::string text = head;
  for (int i = 0; i < count; ++i) text += GetDriverName(i) + '|';
  return text;
}

// With option A[22] at 0, a saved size of 640 by 480 and a camera offering 640 by 480, 320 by 240
// and 1280 by 720, the largest is filtered out and the text is "2|640|480|03200240|06400480|". The
// leading number counts the sizes kept, not those the camera has.
std::string VideoEngineAdapter::GetResolutionText() {
  const GlobalSettings& settings = TheSettings();
  const bool anySize = TheServerOptions().A[22] != 0;
  const int row = settings.camindex;
  std::vector<std::string> keys;
  const int count = GetSupportedFormatCount(row);
  for (int i = 0; i < count; ++i) {
    int w = 0, h = 0;
    if (!GetSupportedFormat(row, i, &w, &h)) continue;
    if (!anySize && (w > kPlainLimitWidth || h > kPlainLimitHeight)) continue;
    char key[64];
    // The zero-padded width comes first so that text order equals numeric order; unpadded, 1280
    // would sort before 640. The part up to the dash serves the sort and is cut off again below.
    std::snprintf(key, sizeof key, "%08d-%04d%04d", w, w, h);
    keys.push_back(key);
  }
  SortKeysNoCase(keys);
  char head[64];
  std::snprintf(head, sizeof head, "%d%c%d%c%d%c", int(keys.size()), '|', settings.camwidth, '|', settings.camheight,
                '|');
  std::string text = head;
  for (const std::string& key : keys) text += key.substr(key.find('-') + 1) + '|';
  return text;
}
