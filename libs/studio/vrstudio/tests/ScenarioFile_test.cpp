/*
 * Checks how a scenario file on disk becomes a size, a presenter rectangle and a list of items,
 * and how the downloaded name list and the storage paths are handled. The load tests write an
 * ini-style file through ScenarioWriter, load that same path and read the result through the
 * accessors. StudioFolders has to exist first, because it sets the 1920 x 1080 screen that the
 * file's size must match and supplies the folder written to. The list and storage tests need no
 * scenario file and call their code directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "ScenarioFile.h"
#include "StudioTestSupport.h"
#include "plat/testdriver.h"

namespace {

using studio_test::Item;
using studio_test::ScenarioWriter;
using studio_test::StructText;
using studio_test::StudioFolders;

// The order of the members matters: writer_ takes its path from folders_, which therefore has to
// be constructed first.
class ScenarioFileLoad : public ::testing::Test {
 protected:
  StudioFolders folders_;
  ScenarioWriter writer_{(folders_.Root() / "stage.vrs").string()};
  ScenarioFile file_;
};

TEST_F(ScenarioFileLoad, ReadsTheSizePresenterAndItemsInKeyOrder) {
  writer_.Size(1920, 1080);
  writer_.Items({Item(0, "C:\\media\\back.jpg"), Item(1, ""), Item(2, "C:\\media\\logo.png", 10, 20, 110, 70)});
  EXPECT_EQ(file_.Load(writer_.path), 1);
  EXPECT_TRUE(file_.Loaded());
  EXPECT_EQ(file_.Width(), 1920);
  // No camera keys were written, so this is the default rectangle.
  const RECT presenter = file_.PresenterRect();
  EXPECT_EQ(presenter.left, 0);
  EXPECT_EQ(presenter.top, 0);
  EXPECT_EQ(presenter.right, 640);
  EXPECT_EQ(presenter.bottom, 480);
  ASSERT_EQ(file_.ItemCount(), 3);
  EXPECT_STREQ(file_.GetItem(2)->path, "C:\\media\\logo.png");
  EXPECT_EQ(file_.GetItem(2)->right, 110);
  EXPECT_EQ(file_.GetItem(2)->tag, 7);
  EXPECT_EQ(file_.GetItem(3), nullptr);
  EXPECT_EQ(file_.GetItem(-1), nullptr);

  // "camw" and "camh" are the right and bottom edges.
  writer_.Number("camx", 100);
  writer_.Number("camw", 500);
  EXPECT_EQ(file_.Load(writer_.path), 1);
  EXPECT_EQ(file_.PresenterRect().left, 100);
  // 500 - 100 = 400; if "camw" were taken as a width, the result would be 500. The second Load on
  // the same object also shows that new values replace the old ones.
  EXPECT_EQ(file_.PresenterRect().right - file_.PresenterRect().left, 400);
}

// Keys 1 to 5 are each damaged in a different way, leaving 0 and 6. The survivors must close up to
// indexes 0 and 1, so an index is not the key in the file.
TEST_F(ScenarioFileLoad, DamagedItemsAreSkippedWithoutGaps) {
  writer_.Size(1920, 1080);
  writer_.Items({Item(2, "one.png"), Item(2, "two.png"), Item(2, "three.png"), Item(2, "four.png"), Item(2, "five.png"),
                 Item(2, "six.png"), Item(2, "seven.png")});
  ScenarioItem item = Item(2, "x.png");
  std::string text = StructText(&item, sizeof item);
  // Each value breaks one rule while keeping the others as far as possible. The 299-byte one has a
  // correct checksum and fails on length alone; the "G" replaces a digit, so the length stays
  // right.
  const struct {
    const char* key;
    std::string value;
  } damage[] = {
      {"1", StructText(&item, 299)},                              // 299 bytes with its checksum
      {"2", StructText(&item, sizeof item) + "00"},               // 301 bytes
      {"3", StructText(&item, sizeof item, 1)},                   // a wrong checksum
      {"4", text.substr(0, 10) + "G" + text.substr(11)},          // a non-hex digit
  };
  for (const auto& d : damage) writer_.Value(d.key, d.value);
  ScenarioItem noZero = Item(2, "");
  // Size and checksum are correct here, so the structure reads without error and only a check of
  // the path itself can refuse it. Without that check, using the path as a string would run past
  // the field.
  std::memset(noZero.path, 'a', sizeof noZero.path);  // a path with no zero byte
  WritePrivateProfileStructA("info", "5", &noZero, sizeof noZero, writer_.path.c_str());

  EXPECT_EQ(file_.Load(writer_.path), 1);
  ASSERT_EQ(file_.ItemCount(), 2);
  EXPECT_STREQ(file_.GetItem(0)->path, "one.png");
  EXPECT_STREQ(file_.GetItem(1)->path, "seven.png");
}

TEST_F(ScenarioFileLoad, RefusalsAndCounts) {
  struct Row {
    const char* what;
    void (*write)(const ScenarioWriter&);
    // Load's return value and Loaded() are separate answers: a count of 0 or -4 returns 0, yet the
    // file counts as loaded with no items.
    int result;
    bool loaded;
    int items;
  };
  const Row rows[] = {
      {"no width", [](const ScenarioWriter& w) { w.Number("height", 1080); w.Items({Item(2, "a.png")}); }, 0, false, 0},
      {"no count", [](const ScenarioWriter& w) { w.Size(1920, 1080); }, 0, false, 0},
      {"count 0", [](const ScenarioWriter& w) { w.Size(1920, 1080); w.Number("count", 0); }, 0, true, 0},
      {"count -4", [](const ScenarioWriter& w) { w.Size(1920, 1080); w.Number("count", -4); }, 0, true, 0},
      {"count two thousand million with three keys",
       [](const ScenarioWriter& w) {
         w.Size(1920, 1080);
         w.Items({Item(2, "a.png"), Item(2, "b.png"), Item(2, "c.png")});
         // A count far above the keys present must yield just the three real items, so the count
         // cannot be used as the number of items to expect.
         w.Number("count", 2000000000);
       },
       1, true, 3},
      {"keys past the count are not items",
       [](const ScenarioWriter& w) {
         w.Size(1920, 1080);
         w.Items({Item(2, "a.png"), Item(2, "b.png"), Item(2, "c.png")});
         w.Number("count", 2);
         w.Value("02", w.Read(0).path);  // not a number as written
       },
       1, true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Several rows depend on a key being absent, and writing only adds or replaces keys, so the
    // previous row's file has to go. file_ itself is reused, which also checks that three items
    // from one load do not leak into the next.
    std::filesystem::remove(writer_.path);
    row.write(writer_);
    plat::test::MessageBoxScript boxes;  // none may show
    EXPECT_EQ(file_.Load(writer_.path), row.result);
    EXPECT_EQ(file_.Loaded(), row.loaded);
    EXPECT_EQ(file_.ItemCount(), row.items);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(ScenarioFileLoad, AFileMadeOnAnotherScreenSaysSoAndIsNotLoaded) {
  // Set in the body because constructing folders_ resets the settings. The message names the file
  // without folder or extension, "stage", and gives the size stored in it.
  TheStudioSettings().title = "Studio";
  writer_.Size(1280, 1024);
  writer_.Items({Item(2, "a.png")});
  plat::test::MessageBoxScript boxes;
  boxes.Expect("stage은 화면 해상도 1280 x 1024에서 제작 되어 열 수 없습니다.", IDOK, "Studio");
  EXPECT_EQ(file_.Load(writer_.path), 0);
  EXPECT_FALSE(file_.Loaded());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(file_.ItemCount(), 0);
}

TEST(ScenarioList, RecordsFieldsAndLimits) {
  // The first record has a seventh field, which is ignored; the second has one, and its missing
  // fields become 0 or empty. The third has 300 characters cut to 259 and a number with a leading
  // space that still reads as 12.
  const std::string list = std::string("a\x01") + "1\x01" + "c\x01" + "back.jpg\x01" + "0\x01" + "f\x01" + "extra\x02" +
                           "only\x02" + std::string(300, 'x') + "\x01 12\x02" + "lost\x01" + "2";
  ScenarioList parsed;
  parsed.Parse(list.data(), static_cast<int>(list.size()));
  ASSERT_EQ(parsed.Count(), 3) << "the last record lacks its 0x02";
  const ScenarioListRecord* first = parsed.GetItem(0);
  EXPECT_EQ(first->field0, "a");
  EXPECT_EQ(first->field1, 1);
  EXPECT_EQ(first->fileName, "back.jpg");
  EXPECT_EQ(first->kind, 0);
  EXPECT_EQ(first->field5, "f");
  const ScenarioListRecord* second = parsed.GetItem(1);
  EXPECT_EQ(second->field0, "only");
  EXPECT_EQ(second->field1, 0);
  EXPECT_EQ(second->fileName, "");
  EXPECT_EQ(parsed.GetItem(2)->field0.size(), 259u);
  EXPECT_EQ(parsed.GetItem(2)->field1, 12);
  EXPECT_EQ(parsed.GetItem(3), nullptr);

  // Only the first 4,096 bytes are read.
  const std::string record = "name\x01" "9\x01" "x\x01" "y.png\x01" "2\x02";
  std::string big;
  while (big.size() < 5000) big += record;
  parsed.Parse(big.data(), static_cast<int>(big.size()));
  // A record is 17 bytes, so 4096 / 17 gives 240 whole records. They end at byte 4080, and the
  // cut-off 241st is dropped for want of its 0x02.
  EXPECT_EQ(parsed.Count(), static_cast<int>(4096 / record.size()));
  // A null pointer is accepted even with a length, and it clears the earlier records.
  parsed.Parse(nullptr, 10);
  EXPECT_EQ(parsed.Count(), 0);
}

TEST(ScenarioStorage, PathsUnderTheStudioDataFolder) {
  StudioFolders folders;
  EXPECT_EQ(ScenarioPath("Lecture"), (folders.Root() / "docs").string() + "\\StudioSystem\\Scnarios\\Lecture.vrs");
  EXPECT_FALSE(ScenarioFileExists("Lecture"));
  // Asking for the media folder also creates it, which is what lets the stream below write into
  // it.
  const std::string media = ScenarioMediaFolder("Lecture");
  EXPECT_TRUE(std::filesystem::is_directory(folders.StudioData() / "ScnarioFolder" / "Lecture"));
  EXPECT_FALSE(ScenarioMediaExists("Lecture", "a.png"));
  std::ofstream(folders.StudioData() / "ScnarioFolder" / "Lecture" / "a.png") << "x";
  EXPECT_TRUE(ScenarioMediaExists("Lecture", "a.png"));
  // Refused are the empty name, the two dot names, both separators, a drive colon and a control
  // character. Spaces and Korean text are fine.
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "C:x", "tab\there"}) EXPECT_FALSE(IsPlainName(bad)) << bad;
  EXPECT_TRUE(IsPlainName("수업 1"));
}

}  // namespace
