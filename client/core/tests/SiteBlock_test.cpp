/*
 * Tests reading and writing the fixed-size site block inside PLMT.dat, and the way GlobalSettings
 * keeps a local copy of that file. The install copy lies in the program folder; the local one lies
 * under the local data folder, in a folder named by the block itself. Loading creates or refreshes
 * the local copy by comparing write times, and saving changes only the local copy. The tests
 * therefore set file times by hand and tell the copies apart by their server address.
 */
#include "SiteBlock.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <cstring>
#include <string>

#include "GlobalSettings.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

// The block covers bytes 465 to 2164 of the file. A field's place in the file is 465 plus its
// place in the block.
constexpr std::size_t kOffset = 465;
constexpr std::size_t kSize = 1700;

void SetWriteTime(const fs::path& path, time_t seconds, long nanoseconds = 0) {
  // The two entries are access time and modification time, both set to the same moment. The
  // nanoseconds let a test place two files within one second.
  timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class SiteBlockTest : public TempHome {
 protected:
  fs::path InstallFile() const { return programFolder / "Config" / "PLMT.dat"; }
  fs::path LocalFile() const { return localData / "PalometTest" / "Config" / "PLMT.dat"; }

  void Install(const char* fixture, time_t writeTime = 1700000000) {
    WriteAll(InstallFile(), Fixture(fixture));
    // The time is set after the write, because writing the file would replace it with the current
    // time.
    SetWriteTime(InstallFile(), writeTime);
    settings.ProgramFolder = programFolder.string();
  }

  GlobalSettings settings;
};

TEST_F(SiteBlockTest, ReadsEveryFieldAtItsOffset) {
  SiteBlock block;
  ASSERT_TRUE(block.Read((std::string(PLMT_TEST_DATA_DIR) + "/PLMT.dat")));
  EXPECT_STREQ(block.ProgramTitle, "Palomet Test");
  EXPECT_STREQ(block.AppFolderName, "PalometTest");
  EXPECT_EQ(block.SiteCode, 60);
  EXPECT_EQ(block.DefaultRoomSize, 8);
  EXPECT_EQ(block.LoginMode, 1);
  EXPECT_EQ(block.CompanyEdition, 0);
  EXPECT_STREQ(block.ServerAddress, "conf.example.test");
  EXPECT_EQ(block.DocRedrawFlag, 1);
  EXPECT_EQ(block.DocPageWidth, 1024);
  EXPECT_EQ(block.DocPageHeight, 768);
  EXPECT_STREQ(block.UserIdPrefix, "px_");
  EXPECT_EQ(block.UseUserIdPrefix, 1);
  // Read hands over the stored numbers as they are, even 0 and -5. Default ports are applied later
  // by the getters of GlobalSettings.
  EXPECT_EQ(block.ServerPort, 0);
  EXPECT_EQ(block.RelayServerPort, -5);
}

TEST_F(SiteBlockTest, DamagedFilesAreRefusedAndTheBlockStaysAsItWas) {
  for (const char* name : {"PLMT_short.dat", "PLMT_unterminated.dat", "no_such_file.dat"}) {
    SiteBlock block;
    // The mark shows that a failed read leaves the block alone: had part of the file been copied
    // in first, the title would have changed.
    std::strcpy(block.ProgramTitle, "before");
    EXPECT_FALSE(block.Read(std::string(PLMT_TEST_DATA_DIR) + "/" + name)) << name;
    EXPECT_STREQ(block.ProgramTitle, "before") << name;
    EXPECT_EQ(block.SiteCode, 0) << name;
  }
  for (const char* name : {"PLMT_short.dat", "PLMT_unterminated.dat"}) {
    GlobalSettings fresh;
    fresh.ProgramFolder = programFolder.string();
    WriteAll(InstallFile(), Fixture(name));
    EXPECT_FALSE(fresh.LoadSiteBlock()) << name;
  }
  EXPECT_STREQ(kLibraryCorruptedText, "Library file corrupted. Please re-install the program.");
}

TEST_F(SiteBlockTest, TextFieldsAreNeverReadPastTheirWidth) {
  SiteBlock block;
  // The title has no closing zero here, so only the width of 64 can end it. The R characters in
  // the other field would show up in the result if reading ran on.
  std::memset(block.ProgramTitle, 'T', sizeof(block.ProgramTitle));
  std::memset(block.Reserved64, 'R', sizeof(block.Reserved64));
  EXPECT_EQ(SiteBlock::FieldText(block.ProgramTitle, sizeof(block.ProgramTitle)), std::string(64, 'T'));
  settings.Site = block;
  EXPECT_EQ(settings.GetProgramTitle().size(), 64u);
}

TEST_F(SiteBlockTest, WriteChangesOnlyTheBlockAndNeverCreatesAFile) {
  const fs::path file = root / "copy.dat";
  const std::string original = Fixture("PLMT.dat");
  WriteAll(file, original);
  SiteBlock block;
  ASSERT_TRUE(block.Read(file.string()));
  // Two fields are changed so that the write has something to show. All bytes in front of the
  // block and behind it must come back as they were.
  block.SiteCode = 128;
  block.ServerPort = 9000;
  ASSERT_TRUE(block.Write(file.string()));

  const std::string written = ReadAll(file);
  ASSERT_EQ(written.size(), original.size());
  EXPECT_EQ(written.substr(0, kOffset), original.substr(0, kOffset));
  EXPECT_EQ(written.substr(kOffset + kSize), original.substr(kOffset + kSize));
  EXPECT_EQ(std::memcmp(written.data() + kOffset, &block, kSize), 0);
  // The site code is stored in four bytes, lowest first, at 465 + 196 = 661 in the file.
  const unsigned char siteCode[4] = {128, 0, 0, 0};
  EXPECT_EQ(std::memcmp(written.data() + 661, siteCode, 4), 0);

  EXPECT_FALSE(block.Write((root / "missing.dat").string()));
  EXPECT_FALSE(fs::exists(root / "missing.dat"));
}

TEST_F(SiteBlockTest, FirstStartCreatesTheLocalCopyFromTheInstallCopy) {
  Install("PLMT.dat");
  ASSERT_TRUE(settings.LoadSiteBlock());
  ASSERT_TRUE(fs::exists(LocalFile()));
  EXPECT_EQ(ReadAll(LocalFile()), ReadAll(InstallFile()));
  EXPECT_EQ(settings.GetAppFolderName(), "PalometTest");
  EXPECT_EQ(settings.GetProgramTitle(), "Palomet Test");
  EXPECT_EQ(settings.ServerAddress, "conf.example.test");
  // The last folder is joined with a backslash, although the path in front of it comes from the
  // host's file system.
  EXPECT_EQ(settings.GetAppDataFolder(), localData.string() + "\\PalometTest");
}

TEST_F(SiteBlockTest, LocalCopyIsRefreshedOnlyByALaterInstallCopyInWholeSeconds) {
  Install("PLMT.dat", 1700000000);
  ASSERT_TRUE(settings.LoadSiteBlock());
  ASSERT_TRUE(settings.SaveSiteBlock("local.example", 1, 2));  // the local copy now differs

  const struct {
    time_t installSeconds;
    long installNanos;
    time_t localSeconds;
    long localNanos;
    bool replaced;
  } cases[] = {
      {1700000000, 0, 1700000001, 0, false},          // local newer: kept
      {1700000005, 900000000, 1700000005, 0, false},  // same second: kept
      {1700000010, 0, 1700000009, 999000000, true},   // install a second later: replaces
  };
  for (const auto& c : cases) {
    // An earlier row may have replaced the local copy, so it is given its own address again. The
    // times are set only after that, since saving also changes the file's time.
    ASSERT_TRUE(settings.SaveSiteBlock("local.example", 1, 2));
    SetWriteTime(InstallFile(), c.installSeconds, c.installNanos);
    SetWriteTime(LocalFile(), c.localSeconds, c.localNanos);
    // A new settings object acts as the next program start. Its address tells which copy was
    // loaded: local.example means the local one was kept.
    GlobalSettings next;
    next.ProgramFolder = programFolder.string();
    ASSERT_TRUE(next.LoadSiteBlock());
    EXPECT_EQ(next.ServerAddress, c.replaced ? "conf.example.test" : "local.example") << c.installSeconds;
  }
}

TEST_F(SiteBlockTest, PlainFileWhereTheLocalFolderShouldBeIsReplaced) {
  Install("PLMT.dat");
  // A plain file takes the place of the Config folder, so the local copy can only be written after
  // that file has made way for a folder.
  WriteAll(localData / "PalometTest" / "Config", "not a folder");
  ASSERT_TRUE(settings.LoadSiteBlock());
  EXPECT_TRUE(fs::is_directory(localData / "PalometTest" / "Config"));
  EXPECT_TRUE(fs::exists(LocalFile()));
}

TEST_F(SiteBlockTest, PortsDefaultWhenZeroOrLess) {
  const struct {
    int stored;
    int server;
    // Zero and negative numbers give 7084 and 7085; 1 is the lowest port used as stored.
    int relay;
  } cases[] = {{0, 7084, 7085}, {-1, 7084, 7085}, {1, 1, 1}, {9000, 9000, 9000}};
  for (const auto& c : cases) {
    settings.Site.ServerPort = c.stored;
    settings.Site.RelayServerPort = c.stored;
    EXPECT_EQ(settings.GetServerPort(), c.server) << c.stored;
    EXPECT_EQ(settings.GetRelayPort(), c.relay) << c.stored;
  }
}

TEST_F(SiteBlockTest, ProgramTitleTakesThreeToSixtyCharacters) {
  // The first row is refused, so there must already be a title that it can leave in place.
  settings.SetProgramTitle("Start");
  const struct {
    std::size_t length;
    bool taken;
  } cases[] = {{2, false}, {3, true}, {60, true}, {61, false}};
  for (const auto& c : cases) {
    // The letter depends on the length, so a title that was taken differs from the one before it:
    // length 3 gives d, 60 gives i.
    const std::string title(c.length, 'a' + static_cast<char>(c.length % 26));
    const std::string before = settings.GetProgramTitle();
    settings.SetProgramTitle(title);
    EXPECT_EQ(settings.GetProgramTitle(), c.taken ? title : before) << c.length;
  }
}

TEST_F(SiteBlockTest, SaveSiteBlockKeepsTheFirst127CharactersOfTheAddress) {
  Install("PLMT.dat");
  ASSERT_TRUE(settings.LoadSiteBlock());
  const std::string address(200, 'h');
  ASSERT_TRUE(settings.SaveSiteBlock(address, 7100, 0));
  // The settings in memory keep all 200 characters. Only the stored field is cut, to 127
  // characters and a closing zero.
  EXPECT_EQ(settings.ServerAddress, address);

  SiteBlock saved;
  ASSERT_TRUE(saved.Read(LocalFile().string()));
  EXPECT_EQ(std::string(saved.ServerAddress), std::string(127, 'h'));
  EXPECT_EQ(saved.ServerPort, 7100);
  // The relay port is saved as the 0 that was passed in, not as the default its getter would give.
  EXPECT_EQ(saved.RelayServerPort, 0);
  EXPECT_STREQ(saved.ProgramTitle, "Palomet Test");
  // The install copy is untouched.
  EXPECT_EQ(ReadAll(InstallFile()), Fixture("PLMT.dat"));
}

TEST_F(SiteBlockTest, SaveSiteBlockFailsWithoutALocalCopy) {
  // The folder name is set by hand because no block has been loaded to supply it. The local file
  // does not exist, and saving must fail without creating it.
  std::strcpy(settings.Site.AppFolderName, "PalometTest");
  EXPECT_FALSE(settings.SaveSiteBlock("x", 1, 1));
  EXPECT_FALSE(fs::exists(LocalFile()));
}

}  // namespace
