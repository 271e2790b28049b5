/*
 * Feeds raw replies and small files to a RoomMediaList and checks the items it holds afterwards. A
 * reply is a run of records closed by 0x02 with fields split by 0x01, and Load turns each into an
 * inactive item. LoadImage then activates an item by kind, and FindActive sees it only from then
 * on. The fixture gives each test a fresh list and a temporary folder.
 */
#include "RoomMediaList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A 1 x 1 24-bit BMP.
std::string OnePixelBmp() {
  // 58 bytes are a 14-byte file header, a 40-byte info header and one row: three colour bytes
  // padded to four, since BMP rows end on a 4-byte boundary.
  std::string b(58, '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, 58);
  put32(10, 54);
  put32(14, 40);
  put32(18, 1);
  put32(22, 1);
  b[26] = 1;
  b[28] = 24;
  b[54] = '\x10', b[55] = '\x20', b[56] = '\x30';
  return b;
}

class RoomMediaListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("roommedia-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    list_.DeleteAll();
    std::filesystem::remove_all(folder_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void Load(const std::string& reply) { EXPECT_EQ(list_.Load(reply.data(), static_cast<int>(reply.size())), 0); }

  std::filesystem::path folder_;
  RoomMediaList list_;
};

}  // namespace

TEST_F(RoomMediaListTest, RecordsGiveInactiveItemsInOrder) {
  // The literals are split because a hex escape takes every hex digit after it: "\x01clip" would
  // swallow the c.
  Load("1\x01logo.png\x02" "2\x01" "clip.jpg\x01ignored\x02" "3\x01no end");
  ASSERT_EQ(list_.GetCount(), 2) << "bytes after the last 0x02 make no record";
  EXPECT_EQ(list_.GetAt(0)->kind, 1);
  EXPECT_EQ(list_.GetAt(0)->fileName, "logo.png");
  EXPECT_EQ(list_.GetAt(1)->kind, 2);
  EXPECT_EQ(list_.GetAt(1)->fileName, "clip.jpg");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list_.GetAt(i)->active, 0);
    EXPECT_EQ(list_.GetAt(i)->image, nullptr);
  }
  EXPECT_EQ(list_.GetAt(2), nullptr);
  EXPECT_EQ(list_.GetAt(-1), nullptr);
  EXPECT_EQ(list_.FindActive(1), nullptr) << "nothing fetched yet";
}

TEST_F(RoomMediaListTest, ShortRecordsAndLongNames) {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "가";  // 300 bytes
  // An empty record still makes an item, with kind 0, and a record without 0x01 gets an empty
  // name.
  Load("\x02" "7\x02" "1\x01" + std::string(300, 'a') + "\x02" "2\x01" + name + "\x02");
  ASSERT_EQ(list_.GetCount(), 4);
  EXPECT_EQ(list_.GetAt(0)->kind, 0);
  EXPECT_EQ(list_.GetAt(1)->kind, 7);
  EXPECT_EQ(list_.GetAt(1)->fileName, "");
  EXPECT_EQ(list_.GetAt(2)->fileName, std::string(259, 'a'));
  // Names are cut to 259 bytes at most. This character takes 3 bytes in UTF-8, so 86 of them fit:
  // 86 * 3 = 258.
  EXPECT_EQ(list_.GetAt(3)->fileName.size(), 258u) << "never half a character";
}

TEST_F(RoomMediaListTest, PicturesAreLoadedForTheFirstItemOfTheirKind) {
  Load("1\x01logo.bmp\x02" "2\x01" "clip.jpg\x02" "1\x01second.bmp\x02");
  list_.LoadImage(3, Write("other.bmp", OnePixelBmp()));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list_.GetAt(i)->active, 0) << "kind 3 changes nothing";

  const std::string logo = Write("title.bmp", OnePixelBmp());
  list_.LoadImage(1, logo);
  RoomMediaItem* title = list_.FindActive(1);
  ASSERT_EQ(title, list_.GetAt(0));
  ASSERT_TRUE(title->image);
  EXPECT_TRUE(title->image->loaded);
  EXPECT_EQ(title->image->picture.width, 1);
  EXPECT_EQ(title->localPath, logo);
  // The third item is also of kind 1, but one load activates the first match alone.
  EXPECT_EQ(list_.GetAt(2)->active, 0);

  // A file that does not decode: the item is active with a failed status.
  list_.LoadImage(2, Write("video.jpg", "not a picture"));
  RoomMediaItem* video = list_.FindActive(2);
  ASSERT_NE(video, nullptr);
  ASSERT_TRUE(video->image);
  EXPECT_FALSE(video->image->loaded);

  // The next room replaces the items and frees their pictures.
  Load("2\x01next.png\x02");
  ASSERT_EQ(list_.GetCount(), 1);
  EXPECT_EQ(list_.FindActive(1), nullptr);
  EXPECT_EQ(list_.FindActive(2), nullptr);
}
