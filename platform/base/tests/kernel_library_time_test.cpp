/*
 * Exercises the library-loading and time-conversion calls of the platform layer against the real
 * loader, C library and zone rules. The library tests load system libraries directly or copy one
 * into the temporary folder under a new name, then look it up through the program folder. That
 * folder is process-wide state, which the fixture resets after each of its tests. The time tests
 * push fixed dates through both directions of a conversion and compare the fields with known
 * values. The zone test changes TZ for the whole process and puts it back before it ends.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "plat/files.h"
#include "plat/kernel.h"
#include "temp_folder.h"

namespace {

class LibrariesTest : public TempFolderTest {
 protected:
  void TearDown() override {
    plat::SetProgramFileForTesting("");
    TempFolderTest::TearDown();
  }
};

// Path of a small system library to stand in for one of ours.
std::string SystemLibraryPath(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {};
  link_map* map = nullptr;
  std::string path;
  // The l_name text belongs to the loader's entry for the library, so it is copied into a string
  // before dlclose can unload it. The result stays empty when either step fails, which callers
  // must check.
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) path = map->l_name;
  dlclose(handle);
  return path;
}

TEST_F(LibrariesTest, AbsentLibrariesAndSymbolsAnswerCleanly) {
  for (const char* name : {"USER32.DLL", "kernel32.dll", "NoSuchLibrary.dll", "C:\\x\\Missing.dll", ""}) {
    // Clearing the error on each pass makes every name set it anew; otherwise the value left by
    // the previous name would satisfy the check.
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
  }
  HMODULE libc = LoadLibrary("libc.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
  EXPECT_EQ(GetProcAddress(libc, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(libc));
  // One load allows one free. The handle is then dead for GetProcAddress too, although the C
  // library itself is still mapped into this process.
  EXPECT_FALSE(FreeLibrary(libc));
  EXPECT_EQ(GetProcAddress(libc, "strlen"), nullptr);
}

TEST_F(LibrariesTest, DllNameFindsLibSoInTheProgramFolderWhateverItsCase) {
  const std::string source = SystemLibraryPath("libz.so.1");
  ASSERT_FALSE(source.empty());
  {
    // The inner scope closes both streams, so the copy is completely written before the loader
    // reads it.
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(Path("libBRXTestCodec.so"), std::ios::binary);
    out << in.rdbuf();
  }
  plat::SetProgramFileForTesting(Path("PLMTMAIN"));
  // All three spellings must lead to libBRXTestCodec.so: the .dll ending is dropped if there is
  // one, letter case is ignored, and "lib" and ".so" are added.
  for (const char* name : {"BRXTestCodec.dll", "brxtestcodec.DLL", "BRXTestCodec"}) {
    HMODULE module = LoadLibrary(name);
    ASSERT_NE(module, nullptr) << name;
    EXPECT_NE(GetProcAddress(module, "zlibVersion"), nullptr);
    FreeLibrary(module);
  }
}

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  t.wMilliseconds = ms;
  return t;
}

TEST(Time, FileTimeAndCalendarTimeRoundTrip) {
  struct Case {
    SYSTEMTIME time;
    ULONGLONG value;
    WORD dayOfWeek;
  } cases[] = {
      {Time(1601, 1, 1), 0, 1},                                       // the epoch, a Monday
      {Time(1970, 1, 1), 116444736000000000ull, 4},                   // Thursday
      {Time(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ull, 2},  // leap day, Tuesday
      {Time(2038, 1, 19, 3, 14, 8), 137919572480000000ull, 2},        // past 32-bit seconds
  };
  for (const auto& c : cases) {
    // Values count 100-nanosecond steps since 1601. For 1970 that is 11644473600 seconds times
    // 10000000, or 116444736000000000; the 999 milliseconds of the leap-day case add 9990000
    // steps.
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft));
    EXPECT_EQ(plat::FileTimeToValue(ft), c.value) << c.time.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.time.wYear;
  }
  FILETIME ft{};
  // In turn: 29 February in a common year, month 13, hour 24, and a day before the 1601 epoch.
  for (const SYSTEMTIME& bad : {Time(2001, 2, 29), Time(2000, 13, 1), Time(2000, 1, 1, 24), Time(1600, 12, 31)}) {
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  }
  const FILETIME tooLarge = plat::FileTimeFromValue(0x8000000000000000ull);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(Time, LocalConversionUsesTheZoneOfThatMoment) {
  // setenv may invalidate the pointer from getenv, so the text is copied first; afterwards the
  // pointer only tells whether TZ was set at all.
  const char* saved = std::getenv("TZ");
  const std::string savedTz = saved ? saved : "";
  // In this POSIX notation CET-1 means one hour ahead of UTC, with summer time from the last
  // Sunday of March to the last of October. Noon UTC is therefore 13:00 in January and 14:00 in
  // July.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  struct Case {
    SYSTEMTIME utc;
    WORD localHour;
  } cases[] = {{Time(2024, 1, 15, 12), 13}, {Time(2024, 7, 15, 12), 14}};
  for (const auto& c : cases) {
    FILETIME utc{}, local{}, back{};
    SystemTimeToFileTime(&c.utc, &utc);
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME shown{};
    FileTimeToSystemTime(&local, &shown);
    EXPECT_EQ(shown.wHour, c.localHour);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&back, &utc), 0);
  }
  if (saved) {
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(Time, NowAndFormatting) {
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_GE(utc.wYear, 2024);
  EXPECT_GE(local.wYear, 2024);
  // 7 March is day 31 + 28 + 7 = 66 of 2009, padded to three digits.
  EXPECT_EQ(plat::FormatTime("%Y/%m/%d %H:%M:%S %a %j", Time(2009, 3, 7, 8, 5, 9)), "2009/03/07 08:05:09 Sat 066");
  EXPECT_EQ(plat::FormatTime("", Time(2009, 3, 7)), "");
}

}  // namespace
