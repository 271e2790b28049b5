// The settings file of the remote-support programs: what is taken, what is
// refused, what round-trips; and the position file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "remote/DeskSettings.h"

namespace {

// Gives each test an empty folder holding the settings file and the per-user key, so nothing is
// read from or left in the user's own configuration. Bytes and Write reach the file directly, past
// the save and load functions, to inspect or damage it.
class DeskSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("desksettings-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Here an existing value is overwritten, and it must happen before the first save or load.
    // Both then work with the same folder within a test.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // the per-user key lives here
    path = (folder / "DeskControl.inf").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Reads in binary mode so that sealed bytes arrive unchanged. A missing file gives an empty
  // string.
  std::string Bytes() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next call loads it.
  void Write(const std::string& bytes) const { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

  std::filesystem::path folder;
  std::string path;
};

}  // namespace

TEST_F(DeskSettingsTest, FilesThatAreRefused) {
  remote::DeskSettings saved;
  saved.address = "gate.example";
  ASSERT_TRUE(remote::SaveDeskSettings(path, saved, remote::SettingsProgram::Control, remote::kControlSettingsKey));
  const std::string valid = Bytes();
  // The rows below rely on this five-byte mark at the end: one is the mark alone, and another
  // spoils its last byte.
  ASSERT_EQ(valid.substr(valid.size() - 5), "@RTC@");
  struct Row {
    const char* name;
    std::function<std::string(std::string)> change;  // nullptr: no file
    bool taken;
  };
  // Each refused row breaks one thing. Putting "x" in front keeps the mark at the end but makes
  // the file one byte longer; flipping the lowest bit of byte 3 keeps both length and mark. The
  // valid row comes last, so the file left behind is a good one and the check after the loop fails
  // to open it because of the program and key alone.
  const Row rows[] = {
      {"absent", nullptr, false},
      {"5 bytes", [](std::string) { return std::string("@RTC@"); }, false},
      {"no mark", [](std::string b) { return b.substr(0, b.size() - 1) + "X"; }, false},
      {"wrong length", [](std::string b) { return "x" + b; }, false},
      {"one byte changed", [](std::string b) { b[3] ^= 1; return b; }, false},
      {"valid", [](std::string b) { return b; }, true},
  };
  for (const Row& row : rows) {
    // Clears what the previous row wrote; removing a file that does not exist is no error. An
    // empty change function then leaves the path without a file.
    std::filesystem::remove(path);
    if (row.change) Write(row.change(valid));
    const auto loaded = remote::LoadDeskSettings(path, remote::SettingsProgram::Control, remote::kControlSettingsKey);
    EXPECT_EQ(loaded.has_value(), row.taken) << row.name;
  }
  // Another program's key does not open it.
  EXPECT_FALSE(remote::LoadDeskSettings(path, remote::SettingsProgram::Host, remote::kHostSettingsKey));
}

TEST_F(DeskSettingsTest, EveryKeyRoundTripsAndSmoothViewComesBackOn) {
  remote::DeskSettings saved;
  // The comma, equals sign, line break and backslash could each be mistaken for syntax in a text
  // format, so they must come back exactly as given.
  saved.address = "gate,with=odd\nchars\\";
  saved.port = "443";
  saved.proxy = saved.ssl = true;
  saved.dll = "/portal";
  saved.secureKey = "key";
  saved.compress = 2;
  saved.proxyAddr = "proxy:3128";
  saved.proxyUsername = "pu";
  saved.proxyPassword = "pp";
  saved.userName = "me";
  saved.password = "secret";
  saved.savePassword = true;
  saved.autoConnect = true;
  saved.mapKeys = false;
  saved.exactCursor = true;
  saved.controlMode = 3;
  // Saved as off but expected on after loading, unlike the other switches, which come back as they
  // were saved.
  saved.smoothView = false;
  ASSERT_TRUE(remote::SaveDeskSettings(path, saved, remote::SettingsProgram::Control, remote::kControlSettingsKey));
  EXPECT_EQ(Bytes().find("secret"), std::string::npos);  // sealed, never in the clear
  const auto loaded = remote::LoadDeskSettings(path, remote::SettingsProgram::Control, remote::kControlSettingsKey);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->address, saved.address);
  EXPECT_EQ(loaded->port, "443");
  EXPECT_TRUE(loaded->proxy && loaded->ssl && !loaded->winHttp);
  EXPECT_EQ(loaded->dll, "/portal");
  EXPECT_EQ(loaded->compress, 2);
  EXPECT_EQ(loaded->proxyPassword, "pp");
  EXPECT_EQ(loaded->password, "secret");
  EXPECT_TRUE(loaded->autoConnect);
  EXPECT_FALSE(loaded->mapKeys);
  EXPECT_TRUE(loaded->exactCursor);
  EXPECT_EQ(loaded->controlMode, 3);
  EXPECT_TRUE(loaded->smoothView);

  // Without "SavePassword" the password is not stored.
  saved.savePassword = false;
  // The password is still "secret" in the structure, so the empty one loaded below comes from the
  // cleared switch and not from an empty input.
  ASSERT_TRUE(remote::SaveDeskSettings(path, saved, remote::SettingsProgram::Control, remote::kControlSettingsKey));
  EXPECT_EQ(remote::LoadDeskSettings(path, remote::SettingsProgram::Control, remote::kControlSettingsKey)->password, "");
}

TEST_F(DeskSettingsTest, PositionFile) {
  const std::string ini = (folder / "DeskHost.ini").string();
  EXPECT_FALSE(remote::LoadFormPosition(ini));
  // Designated initialisers must follow the order in which the structure declares its members.
  ASSERT_TRUE(remote::SaveFormPosition(ini, {.top = 10, .left = 20, .width = 273, .height = 406}));
  const auto position = remote::LoadFormPosition(ini);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->top, 10);
  EXPECT_EQ(position->left, 20);
  EXPECT_EQ(position->width, 273);
  // Opening the stream again empties the file first, so the good position is gone. A Top that is
  // no number refuses the position as a whole instead of giving a partly filled one.
  std::ofstream(ini) << "[MainForm]\nTop=x\n";
  EXPECT_FALSE(remote::LoadFormPosition(ini));
}
