// What the web loader control and the browser plug-in share: their process
// settings, the 17-field parameter line of every launch method, and the start
// of PLMTChecker or PLMTWUdr from the deliverable's own folder.
//
// The line is a comma, then 17 fields each followed by a comma. Nothing in it
// is escaped, so a text bound for it (or for the option texts that follow
// it, or the title) must hold no comma and no control character: such a text
// fails the call and nothing is started (LineTextIsSafe).
//
// The program gets the whole parameter text as one argument (never through
// a shell).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace launch {

// Process settings of one deliverable (the manager protocol lives beside the
// client: SetManagerProtocol).
struct WebSettings {
  std::string title = "Palomet";
  int language = 0;
  int webPort = 80;
  int managerPort = 7084;
  int filePort = 0;
};

// The checker choice: set by a successful SetOption.
struct CheckerSettings {
  bool useChecker = false;
  std::string loadBalancer;
  std::array<std::string, 4> options;
};

// Launch modes (field 16).
enum LaunchMode {
  kModeRun = 1,
  kModeAdminTool = 3,
  kModeMedia = 4,
  kModeReplayEx = 5,
  kModeReplay = 6,
  kModeDeviceTest = 7,
  kModeMovie = 8,
  kModeUserPos = 9,
  kModeMedia11 = 11,
  kModeMedia12 = 12,
  kModeMedia13 = 13,
  kModeCorr = 14,
  kModeComp = 15,
  kModeMessage = 16,
};
// MediaPlay's style: 1 -> 5, 2 -> 6, 3 -> 8, 4 -> 11, else 4.
int MediaPlayMode(int style);
// MediaPlayEx's type: as MediaPlayMode, plus 5 -> 12 and 6 -> 13.
int MediaPlayExMode(int type);

// No comma and no control character.
bool LineTextIsSafe(std::string_view text);

class ParameterLine {
 public:
  // Fields 4 and 5 (language, title) come from the settings.
  explicit ParameterLine(const WebSettings& settings);
  // Field 1 to 17.
  void Set(int field, std::string text);
  void Set(int field, long number) { Set(field, std::to_string(number)); }
  const std::string& Field(int field) const { return fields_.at(field - 1); }
  // False when a field holds a comma or a control character.
  bool IsSafe() const;
  std::string Text() const;

 private:
  std::array<std::string, 17> fields_;
};

// The lines of the launch methods.
ParameterLine RunLine(const WebSettings& settings, const std::string& product, const std::string& server,
                      const std::string& runFile, const std::array<std::string, 10>& parameters, int mode);
ParameterLine DeviceTestLine(const WebSettings& settings, const std::string& product);
ParameterLine AdminToolLine(const WebSettings& settings, const std::string& server);
// Media and movie lines: field 2 only when `server` is given.
ParameterLine MediaLine(const WebSettings& settings, const std::string& product, const std::string& server,
                        const std::string& fileName, int mode);
ParameterLine UserPosLine(const WebSettings& settings, const std::string& product, const std::string& server,
                          long room, long maxUsers);
ParameterLine MessageLine(const WebSettings& settings, const std::string& product, const std::string& server,
                          const std::string& sender, const std::string& receiver, long type,
                          const std::string& message);

// The program and its one argument: "<folder>/PLMTChecker.exe" with
// "line,protocol,web,manager,file,lb,o1,o2,o3,o4," when the checker is
// chosen, else "<folder>/PLMTWUdr.exe" with "line,protocol,web,manager,file,".
struct LaunchCommand {
  std::string program;
  std::string argument;
};
LaunchCommand BuildLaunchCommand(const std::string& folder, const ParameterLine& line, const WebSettings& settings,
                                 const CheckerSettings& checker);
// Starts it (the result is not awaited; a missing program is not reported).
void StartLaunchCommand(const LaunchCommand& command);

// The folder of the shared library (or program) that holds `address`.
std::string FolderOfModuleContaining(const void* address);

}  // namespace launch
