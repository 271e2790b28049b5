// The page list: lookups by id, name, path and kind, the removals, and
// lookups while another thread adds and removes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PageList.h"

namespace {

// Exercises PageList by itself, with no canvas or window: entries go in through Add, and lookups
// answer an id, fill a record of the caller or report a miss. A content is one category entry plus
// one entry for each page, tied together by a shared name, which is what removing and counting by
// name go by. The last test runs lookups while a second thread adds and removes, and ends its
// reading loop on an atomic flag.
class PageListTest : public ::testing::Test {
 protected:
  void AddContent(int categoryId, const std::string& name, std::initializer_list<int> pages) {
    // The category's path ends in its name and a page's path in its id, such as Report.jpg and
    // 11.jpg, so the entries of a content do not share a path.
    ASSERT_TRUE(list_.Add(kPageCategory, categoryId, name, name, "", "C:\\pages\\" + name + ".jpg", 0, ""));
    for (int page : pages)
      ASSERT_TRUE(list_.Add(kPageOfContent, page, name, "Page", "", "C:\\pages\\" + std::to_string(page) + ".jpg", 0, ""));
  }
  PageList list_;
};

TEST_F(PageListTest, RemovingAContentByNameTakesItsCategoryAndPagesOnly) {
  AddContent(10, "Report", {11, 12, 13});
  AddContent(20, "Slides", {21});
  EXPECT_TRUE(list_.RemoveByName("Report"));
  // Four of the six entries go, category 10 and pages 11 to 13; category 20 and page 21 stay.
  EXPECT_EQ(list_.GetCount(), 2);
  EXPECT_TRUE(list_.Contains(20));
  EXPECT_TRUE(list_.Contains(21));
  EXPECT_FALSE(list_.Contains(12));
}

TEST_F(PageListTest, KeepingTheWhiteboardKeepsItsBitmaps) {
  ASSERT_TRUE(list_.Add(kPageWhiteboard, 1, "Whiteboard", "Whiteboard", "", "", 0, ""));
  AddContent(10, "Report", {11});
  auto picture = std::make_shared<MemoryBitmap>(nullptr, 40, 30);
  ASSERT_TRUE(picture->Valid());
  ASSERT_TRUE(list_.SetBitmaps(1, picture, nullptr));
  list_.RemoveAllExceptKind(kPageWhiteboard);
  PageRecord record;
  ASSERT_EQ(list_.GetCount(), 1);
  ASSERT_TRUE(list_.GetAt(0, record));
  EXPECT_EQ(record.pageId, 1);
  // Compares shared pointers, so the remaining entry must hold the very same bitmap and not an
  // equal one.
  EXPECT_EQ(record.picture, picture);
}

TEST_F(PageListTest, FindPageByPathNeverAnswersACategory) {
  ASSERT_TRUE(list_.Add(kPageCategory, 10, "Report", "", "", "C:\\p.jpg", 0, ""));
  // The category with this path is already in the list, yet the answer is 0, the value for a miss.
  // Once page 11 has the same path, the page is found although the category was added first.
  EXPECT_EQ(list_.FindPageByPath("C:\\p.jpg"), 0);
  ASSERT_TRUE(list_.Add(kPageOfContent, 11, "Report", "", "", "C:\\p.jpg", 0, ""));
  EXPECT_EQ(list_.FindPageByPath("C:\\p.jpg"), 11);
  EXPECT_EQ(list_.FindPageByPath("c:\\P.jpg"), 0);  // exact comparison
}

TEST_F(PageListTest, CountByNameOfTheSecondOfThreePages) {
  AddContent(10, "Report", {11, 12, 13});
  int position = -1;
  // Category 10 has the same name but is not counted. Positions start at 1, so page 12 is the
  // second of three.
  EXPECT_EQ(list_.CountByName(12, "Report", position), 3);
  EXPECT_EQ(position, 2);
}

TEST_F(PageListTest, LookupsAndTheirMisses) {
  AddContent(10, "Report", {11});
  ASSERT_TRUE(list_.Add(kPageCategory, 30, "Images", "D:\\pics\\Photo.PNG", "", "", 0, ""));
  list_.SetSecondItem(11, 511);
  list_.SetAnnounced(11, 1);
  PageRecord record;
  ASSERT_TRUE(list_.FindBySecondItem(511, record));
  EXPECT_EQ(record.pageId, 11);
  EXPECT_EQ(record.announced, 1);
  EXPECT_FALSE(list_.FindByItem(99, record));
  // The list holds three entries, at positions 0 to 2, so 5 and -1 both lie outside.
  EXPECT_FALSE(list_.GetAt(5, record));
  EXPECT_FALSE(list_.GetAt(-1, record));
  EXPECT_EQ(list_.IndexOf(99), -1);
  // Page 11 carries this name too; the answer is the id of the category.
  EXPECT_EQ(list_.FindItemByName("Report"), 10);
  EXPECT_EQ(list_.FindItemByName("report"), 0);
  EXPECT_TRUE(list_.FindCategory("Report", kPageCategory, record));
  EXPECT_FALSE(list_.FindCategory("Report", kPageWhiteboard, record));
  EXPECT_TRUE(list_.HasCategory("Report"));
  EXPECT_TRUE(list_.IsPageOfCategory("Report", 11));
  EXPECT_TRUE(list_.HasImagesSource("photo.png"));  // letter case ignored here only
  EXPECT_FALSE(list_.HasImagesSource("photo.jpg"));
  EXPECT_FALSE(list_.RemovePage(99));
  EXPECT_TRUE(list_.RemovePage(11));
  EXPECT_EQ(list_.GetRecord(11), nullptr);
}

TEST_F(PageListTest, TextsOf260BytesAreRefused) {
  EXPECT_FALSE(list_.Add(kPageOfContent, 1, std::string(260, 'a'), "", "", "", 0, ""));
  EXPECT_TRUE(list_.Add(kPageOfContent, 1, std::string(259, 'a'), "", "", "", 0, ""));
  EXPECT_TRUE(list_.Add(kPageOfContent, 2, "b", "", "", "", 0, "C:\\source.doc"));  // no upload flag: not kept
  PageRecord record;
  ASSERT_TRUE(list_.FindByItem(2, record));
  EXPECT_EQ(record.localSourcePath, "");
}

TEST_F(PageListTest, LookupsWhileAnotherThreadAddsAndRemoves) {
  ASSERT_TRUE(list_.Add(kPageWhiteboard, 1, "Whiteboard", "", "", "", 0, ""));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      list_.Add(kPageOfContent, 100 + i, "Doc", "", "", "p" + std::to_string(i), 0, "");
      // Each odd step removes the page added one step earlier: i = 1 removes page 100. Half of the
      // 2000 pages thus remain for RemoveByName.
      if (i % 2) list_.RemovePage(100 + i - 1);
    }
    list_.RemoveByName("Doc");
    done = true;
  });
  PageRecord record;
  while (!done) {
    // The writer never touches the whiteboard, so it has to be found on every pass. What the other
    // two lookups find depends on timing, so their results are not checked.
    EXPECT_TRUE(list_.FindByItem(1, record));
    list_.FindPageByPath("p5");
    list_.GetAt(1, record);
  }
  // The thread must be joined before its object is destroyed, or the program would be terminated.
  writer.join();
  EXPECT_EQ(list_.GetCount(), 1);
}

}  // namespace
