// The web launchers' parameter line and program start (see WebLaunch.h).
#include "launch/WebLaunch.h"

#include <dlfcn.h>

#include "launch/MngrClient.h"
#include "plat/kernel.h"

namespace launch {

// Turns a launch request into a program path and the one comma-separated argument it is started
// with. RunLine and its siblings fill numbered fields of a ParameterLine, BuildLaunchCommand
// appends protocol, ports and any checker options, and StartLaunchCommand starts the result.
// Fields count by position, so an unset one still keeps its place and a comma inside a value would
// shift those after it. IsSafe tests for that, but neither the line makers nor BuildLaunchCommand
// call it, so it is a separate step for the caller.
int MediaPlayMode(int style) {
  switch (style) {
    case 1: return kModeReplayEx;
    case 2: return kModeReplay;
    case 3: return kModeMovie;
    case 4: return kModeMedia11;
    default: return kModeMedia;
  }
}

// Adds types 5 and 6 to the styles of MediaPlayMode: 2 still gives kModeReplay, and an unknown 7
// ends as kModeMedia.
int MediaPlayExMode(int type) {
  if (type == 5) return kModeMedia12;
  if (type == 6) return kModeMedia13;
  return MediaPlayMode(type);
}

bool LineTextIsSafe(std::string_view text) {
  // Read as unsigned, so that bytes from 0x80 up pass; as signed chars they would be negative and
  // fall below 0x20.
  for (unsigned char c : text)
    if (c == ',' || c < 0x20 || c == 0x7F) return false;
  return true;
}

ParameterLine::ParameterLine(const WebSettings& settings) {
  Set(4, static_cast<long>(settings.language));
  Set(5, settings.title);
}

// Fields count from 1. Number 0 or one past the end makes at() throw std::out_of_range.
void ParameterLine::Set(int field, std::string text) { fields_.at(field - 1) = std::move(text); }

bool ParameterLine::IsSafe() const {
  for (const std::string& field : fields_)
    if (!LineTextIsSafe(field)) return false;
  return true;
}

std::string ParameterLine::Text() const {
  // Each field is closed by a comma after a leading one, so "a", "" and "c" would read ",a,,c,".
  std::string line = ",";
  for (const std::string& field : fields_) line += field + ",";
  return line;
}

ParameterLine RunLine(const WebSettings& settings, const std::string& product, const std::string& server,
                      const std::string& runFile, const std::array<std::string, 10>& parameters, int mode) {
  ParameterLine line(settings);
  line.Set(1, product);
  line.Set(2, server);
  line.Set(3, runFile);
  // The ten parameters fill fields 6 to 15, right up to the mode in 16.
  for (int i = 0; i < 10; ++i) line.Set(6 + i, parameters[i]);
  line.Set(16, static_cast<long>(mode));
  return line;
}

ParameterLine DeviceTestLine(const WebSettings& settings, const std::string& product) {
  ParameterLine line(settings);
  line.Set(1, product);
  line.Set(16, static_cast<long>(kModeDeviceTest));
  return line;
}

ParameterLine AdminToolLine(const WebSettings& settings, const std::string& server) {
  ParameterLine line(settings);
  line.Set(1, std::string("PLMT Admintool"));
  line.Set(2, server);
  line.Set(3, std::string("PLMTMngrTools.exe"));
  line.Set(6, 1L);
  line.Set(16, static_cast<long>(kModeAdminTool));
  return line;
}

ParameterLine MediaLine(const WebSettings& settings, const std::string& product, const std::string& server,
                        const std::string& fileName, int mode) {
  ParameterLine line(settings);
  line.Set(1, product);
  line.Set(2, server);
  line.Set(16, static_cast<long>(mode));
  line.Set(17, fileName);
  return line;
}

ParameterLine UserPosLine(const WebSettings& settings, const std::string& product, const std::string& server,
                          long room, long maxUsers) {
  ParameterLine line(settings);
  line.Set(1, product);
  line.Set(2, server);
  // The product stands in field 3 as well, where RunLine puts the file to run.
  line.Set(3, product);
  line.Set(6, room);
  line.Set(7, maxUsers);
  line.Set(16, static_cast<long>(kModeUserPos));
  return line;
}

ParameterLine MessageLine(const WebSettings& settings, const std::string& product, const std::string& server,
                          const std::string& sender, const std::string& receiver, long type,
                          const std::string& message) {
  ParameterLine line(settings);
  line.Set(1, product);
  line.Set(2, server);
  line.Set(6, sender);
  line.Set(7, receiver);
  line.Set(8, type);
  line.Set(9, message);
  line.Set(16, static_cast<long>(kModeMessage));
  return line;
}

LaunchCommand BuildLaunchCommand(const std::string& folder, const ParameterLine& line, const WebSettings& settings,
                                 const CheckerSettings& checker) {
  // The line already ends in a comma, so the extra one leaves an empty place before the protocol
  // number.
  std::string argument = line.Text() + "," + std::to_string(GetManagerProtocol()) + "," +
                         std::to_string(settings.webPort) + "," + std::to_string(settings.managerPort) + "," +
                         std::to_string(settings.filePort) + ",";
  if (!checker.useChecker) return {folder + "/PLMTWUdr.exe", argument};
  argument += checker.loadBalancer + ",";
  for (const std::string& option : checker.options) argument += option + ",";
  return {folder + "/PLMTChecker.exe", argument};
}

void StartLaunchCommand(const LaunchCommand& command) {
  const HANDLE process = plat::StartProcess({command.program, {command.argument}, ""});
  // Closing the handle does not end the started process. A failed start is not reported to the
  // caller.
  if (process) CloseHandle(process);
}

std::string FolderOfModuleContaining(const void* address) {
  Dl_info info{};
  // Empty when the address lies in no loaded module. A module path without a slash gives "."
  // further down.
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace launch
