/*
 * Checks that a file handle wrapper gives size, times and content results for open files and
 * reports failure without one, and that an id list shared by threads keeps its entries right. The
 * file tests work in a fresh temporary folder that is deleted afterwards. The list tests need no
 * files; the last one lets four threads change one list and looks at it after they are joined.
 */
#include "FileHandle.h"
#include "GuardedIdList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plat/files.h"
#include "plat/handle.h"

namespace {

class FileHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and is
    // copied to folder_ after the call.
    char pattern[] = "/tmp/filehandle-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { plat::DeleteFolderTree(folder_); }
  std::string Write(const char* name, const std::string& content) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // and the file closed before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string folder_;
};

TEST_F(FileHandleTest, WithoutAFileNothingIsReported) {
  CFileHandle file;
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.GetSize(), 0u);
  SYSTEMTIME t{};
  t.wYear = 1999;
  file.GetCreationTime(t);
  EXPECT_FALSE(file.GetLastWriteTime(t));
  EXPECT_EQ(t.wYear, 1999);  // untouched
  EXPECT_FALSE(file.OpenForRead((folder_ + "/missing").c_str()));
  EXPECT_FALSE(file.Close());
}

TEST_F(FileHandleTest, SizeTimesAndContent) {
  const std::string empty = Write("empty.txt", "");
  const std::string full = Write("full.txt", "12345");
  CFileHandle file;
  EXPECT_FALSE(file.HasContent(empty.c_str()));
  EXPECT_TRUE(file.HasContent(full.c_str()));
  EXPECT_FALSE(file.HasContent((folder_ + "\\FULL.TXT\\x").c_str()));
  EXPECT_FALSE(file.Close());  // HasContent closed it

  ASSERT_TRUE(file.OpenForRead(empty.c_str()));
  EXPECT_EQ(file.GetSize(), 0u);
  ASSERT_TRUE(file.OpenForRead(full.c_str()));  // the first handle is let go
  EXPECT_EQ(file.GetSize(), 5u);
  // Others may still read the file but not write it.
  EXPECT_EQ(CreateFile(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);

  const FILETIME when = plat::FileTimeFromUnix(1700000000);  // 2023-11-14 22:13:20 UTC
  HANDLE h = CreateFile(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The null argument leaves the creation time alone, which is why the creation year is expected
  // to be 2024 or later and not 2023.
  ASSERT_TRUE(SetFileTime(h, nullptr, &when, &when));
  CloseHandle(h);
  SYSTEMTIME write{}, access{}, created{};
  ASSERT_TRUE(file.GetLastWriteTime(write));
  EXPECT_EQ(write.wYear, 2023);
  EXPECT_EQ(write.wMonth, 11);
  EXPECT_EQ(write.wDay, 14);
  EXPECT_EQ(write.wHour, 22);
  EXPECT_EQ(write.wMinute, 13);
  EXPECT_EQ(write.wSecond, 20);
  file.GetLastAccessTime(access);
  EXPECT_EQ(access.wYear, 2023);
  file.GetCreationTime(created);
  EXPECT_GE(created.wYear, 2024);
  EXPECT_TRUE(file.Close());
}

TEST(GuardedIdList, DuplicatesAreRemovedOneAtATime) {
  CGuardedIdList list;
  EXPECT_FALSE(list.Contains(7));
  list.Remove(7);  // nothing to remove
  list.Add(7);
  list.Add(9);
  // The second 7 is kept as an entry of its own: after one Remove(7) the list still contains 7,
  // after two it does not.
  list.Add(7);
  list.Remove(7);
  EXPECT_TRUE(list.Contains(7));
  EXPECT_TRUE(list.Contains(9));
  list.Remove(7);
  EXPECT_FALSE(list.Contains(7));
}

TEST(GuardedIdList, ListsInSeveralThreadsStayConsistent) {
  CGuardedIdList shared;
  std::vector<std::thread> threads;
  // Thread t uses the ids from t * 1000 to t * 1000 + 499, so the ranges do not overlap. Odd ids
  // are removed right after they are added: 498 must remain and 499 must be gone.
  for (DWORD t = 0; t < 4; ++t) {
    threads.emplace_back([&shared, t] {
      CGuardedIdList own;
      for (DWORD i = 0; i < 500; ++i) {
        shared.Add(t * 1000 + i);
        own.Add(i);
        if (i % 2) shared.Remove(t * 1000 + i);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (DWORD t = 0; t < 4; ++t) {
    EXPECT_TRUE(shared.Contains(t * 1000 + 498));
    EXPECT_FALSE(shared.Contains(t * 1000 + 499));
  }
}

}  // namespace
