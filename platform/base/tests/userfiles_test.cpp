/*
 * Checks where a user's files are put and that others can neither read them nor redirect them. The
 * fixture clears the umask, so the modes seen are those the library asks for, and gathers the
 * platform's log lines in logged_. Several tests plant a symbolic link before the call, then check
 * that its target is untouched and, where another folder is used instead, that the log says so.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plat/ini.h"
#include "plat/kernel.h"
#include "plat/registry.h"
#include "plat/secret.h"
#include "plat/userfiles.h"
#include "temp_folder.h"

namespace {

// lstat looks at a link itself and not at its target. A missing path gives 0, which matches none
// of the expected modes.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Every permission the umask would give away; the files must not get them.
class UserFiles : public TempFolderTest {
 protected:
  // The base goes first because it makes the folder and sets the variables. The log callback
  // captures this, so it must not outlive the fixture.
  void SetUp() override {
    TempFolderTest::SetUp();
    oldMask_ = ::umask(0);
    plat::SetPlatformLog([this](const std::string& line) { logged_.push_back(line); });
  }
  void TearDown() override {
    // Removed before the fixture is destroyed, as a later log line would otherwise reach a dead
    // object. The umask belongs to the whole process and is put back for the same reason of
    // lasting beyond this test.
    plat::SetPlatformLog({});
    ::umask(oldMask_);
    TempFolderTest::TearDown();
  }
  // Writes one value through the public calls so that the registry file gets created, and returns
  // the first error met.
  LONG WriteRegistryValue() {
    HKEY key = nullptr;
    LONG r = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Brannix\\Files", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) return r;
    const char text[] = "value";
    // sizeof counts the closing zero too, so 6 bytes are stored.
    r = RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
    return r;
  }
  mode_t oldMask_ = 0;
  std::vector<std::string> logged_;
};

TEST_F(UserFiles, WithoutHomeTheFoldersComeFromThePasswordDatabase) {
  // The fixture has set both variables, so they must be removed to reach the password database.
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(plat::UserHomeFolder(), pw->pw_dir);
  // A relative path would change meaning with the current folder, so it is treated as if HOME were
  // not set.
  setenv("HOME", "relative/home", 1);  // not a home folder
  EXPECT_EQ(plat::UserHomeFolder(), pw->pw_dir);
}

TEST_F(UserFiles, RegistryKeySettingsAndLogsAreClosedToOthersWhateverTheUmask) {
  ASSERT_EQ(WriteRegistryValue(), ERROR_SUCCESS);
  ASSERT_TRUE(plat::ProtectSecretText("x").has_value());
  EXPECT_EQ(ModeOf(Path("config/palomet")), 0700u);
  EXPECT_EQ(ModeOf(Path("config/palomet/registry")), 0600u);
  EXPECT_EQ(ModeOf(Path("config/palomet/secret.key")), 0600u);

  ASSERT_TRUE(WritePrivateProfileString("info", "id", "kim", Path("settings.ini").c_str()));
  EXPECT_EQ(ModeOf(Path("settings.ini")), 0600u);

  // "program" does not exist yet, so the folders above the last one have to be made as well.
  ASSERT_TRUE(plat::MakePrivateFolder(Path("program/Log")));
  EXPECT_EQ(ModeOf(Path("program/Log")), 0700u);
  std::FILE* log = plat::OpenPrivateFileToAppend(Path("program/Log/day.log"));
  ASSERT_NE(log, nullptr);
  std::fclose(log);
  EXPECT_EQ(ModeOf(Path("program/Log/day.log")), 0600u);

  // What an earlier version left open is closed when used again.
  ASSERT_EQ(chmod(Path("program/Log").c_str(), 0755), 0);
  // chmod sets the mode exactly, so the file is open to others until the next use narrows it.
  ASSERT_EQ(chmod(Path("program/Log/day.log").c_str(), 0644), 0);
  ASSERT_TRUE(plat::MakePrivateFolder(Path("program/Log")));
  log = plat::OpenPrivateFileToAppend(Path("program/Log/day.log"));
  ASSERT_NE(log, nullptr);
  std::fclose(log);
  EXPECT_EQ(ModeOf(Path("program/Log")), 0700u);
  EXPECT_EQ(ModeOf(Path("program/Log/day.log")), 0600u);
}

TEST_F(UserFiles, FilesAreNeverWrittenThroughAPlantedLink) {
  WriteText("victim", "untouched");
  // The folder is made properly first, so the test is about the link inside it and not about the
  // folder.
  ASSERT_TRUE(plat::MakePrivateFolder(Path("config/palomet")));
  // Links under the names an earlier version wrote through, and a log.
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("config/palomet/registry.new").c_str()), 0);
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("day.log").c_str()), 0);
  // The write must succeed in spite of the link lying in the way.
  ASSERT_EQ(WriteRegistryValue(), ERROR_SUCCESS);
  // The append refuses a link outright and returns null, without following it.
  EXPECT_EQ(plat::OpenPrivateFileToAppend(Path("day.log")), nullptr);
  EXPECT_EQ(ReadText("victim"), "untouched");
  // A link would show its own mode here, normally 0777, so 0600 also shows that registry is a real
  // file.
  EXPECT_EQ(ModeOf(Path("config/palomet/registry")), 0600u);
}

TEST_F(UserFiles, APlantedConfigFolderIsNotUsedAndThePrivateFallbackIsLogged) {
  // The folder is a link to a place someone else chose.
  ASSERT_EQ(mkdir(Path("config").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0777), 0);
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("config/palomet").c_str()), 0);
  const std::string folder = plat::UserConfigFolder();
  // rfind with position 0 returns 0 only if the text starts with that path, so the folder must lie
  // outside the planted place.
  EXPECT_NE(folder.rfind(Path("config"), 0), 0u) << folder;
  EXPECT_EQ(ModeOf(folder), 0700u);
  ASSERT_EQ(WriteRegistryValue(), ERROR_SUCCESS);
  // The registry has to settle on the same fallback folder, or its data would be split between two
  // places.
  EXPECT_EQ(plat::GetRegistryFile(), folder + "/registry");
  struct stat st {};
  EXPECT_NE(stat(Path("elsewhere/registry").c_str(), &st), 0) << "nothing is written through the link";
  ASSERT_FALSE(logged_.empty());
  // The first line must name the folder used instead and give the reason.
  EXPECT_NE(logged_[0].find(folder), std::string::npos) << logged_[0];
  EXPECT_NE(logged_[0].find("a link or a file"), std::string::npos) << logged_[0];
  // Deleted by its own path, as the fallback need not lie under root_, which is what TearDown
  // removes.
  plat::DeleteFolderTree(folder);
}

TEST_F(UserFiles, APlantedRunTimeFolderIsSkippedForTheUsersOwnAndSaidInTheLog) {
  ASSERT_EQ(mkdir(Path("run").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0777), 0);
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("run/palomet").c_str()), 0);
  setenv("XDG_RUNTIME_DIR", Path("run").c_str(), 1);
  const std::string folder = plat::RuntimeFolder();
  // The fixture does not set this variable, so it is cleared before the checks, where a failed
  // assertion could leave it behind for later tests.
  unsetenv("XDG_RUNTIME_DIR");
  // Every copy of the program finds the same folder, so they still see each other.
  EXPECT_EQ(folder, Path(".cache/palomet/run"));
  EXPECT_EQ(ModeOf(folder), 0700u);
  ASSERT_FALSE(logged_.empty());
  // The line names the folder that was passed over, so a user can find the link.
  EXPECT_NE(logged_[0].find(Path("run/palomet")), std::string::npos) << logged_[0];
}

}  // namespace
