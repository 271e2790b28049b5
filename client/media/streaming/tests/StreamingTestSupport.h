// Helpers of the streaming windows' tests: a program folder of their own
// (with or without the movie files), the calls a scripted movie received, the
// movie's events and the room's participants.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "SessionTestSupport.h"
#include "plat/moviehost_test.h"

namespace streaming_test {

// A fresh program folder in TheSettings() until the scope ends.
class ProgramScope {
 public:
  ProgramScope() : saved_(TheSettings().ProgramFolder) {
    char pattern[] = "/tmp/plmt-streaming-XXXXXX";
    folder_ = ::mkdtemp(pattern) ? pattern : "/tmp";
    TheSettings().ProgramFolder = folder_;
    // The skin pictures the build draws beside the test program.
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::error_code error;
    if (n > 0)
      std::filesystem::create_directory_symlink(std::filesystem::path(self).parent_path() / "Skins",
                                                folder_ + "/Skins", error);
  }
  ~ProgramScope() {
    TheSettings().ProgramFolder = saved_;
    std::error_code error;
    if (folder_ != "/tmp") std::filesystem::remove_all(folder_, error);
  }
  ProgramScope(const ProgramScope&) = delete;
  ProgramScope& operator=(const ProgramScope&) = delete;

  void WriteMovie(const std::string& name) { std::ofstream(folder_ + "/" + name) << "movie\n"; }
  // The path the windows hand to the movie host.
  std::string MoviePath(const std::string& name) const { return folder_ + "\\" + name; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string saved_;
  std::string folder_;
};

// The script calls the movie received, as "Name(argument)".
inline std::vector<std::string> MovieCalls() {
  std::vector<std::string> calls;
  for (const std::string& line : plat::movietest::ReceivedLog()) {
    if (line.rfind("5132 ", 0) != 0) continue;
    const std::size_t nameAt = line.find("name=\"");
    const std::size_t nameEnd = line.find('"', nameAt + 6);
    std::string call = line.substr(nameAt + 6, nameEnd - nameAt - 6) + "(";
    const std::size_t open = line.find("<string>");
    if (open != std::string::npos) call += line.substr(open + 8, line.find("</string>") - open - 8);
    calls.push_back(call + ")");
  }
  return calls;
}

// A movie's call to its host with one number argument.
inline std::string NumberEvent(const std::string& name, int number) {
  return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments><number>" + std::to_string(number) +
         "</number></arguments></invoke>";
}
inline std::string PlainEvent(const std::string& name) {
  return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments></arguments></invoke>";
}

inline void AddParticipants(ConferenceController& controller, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const std::string record =
        session_test::Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", "Student", "", "0", "", "", "0", "t"});
    controller.Participants().AddRecord(record.data(), static_cast<int>(record.size()));
  }
}

}  // namespace streaming_test
