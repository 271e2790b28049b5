/*
 * Tests CRegistryKey against values written with the plain registry calls. Before each test the
 * fixture creates one key holding texts around the size of the query buffer, and the tests open it
 * through the class, read, write and close. The main rules checked are that a failed query empties
 * the caller's text and that a closed or unopened key refuses further work.
 */
#include "RegistryKey.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "plat/files.h"

namespace {

class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/regkey-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The folder is set before the first registry call of the test, so this line has to stay ahead
    // of the key's creation.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Printer", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    SetString(key, "Short", "C:\\Program Files\\x");
    // The buffer has 1024 bytes. 1023 characters and their closing zero fill it exactly, while the
    // 1024 characters of the next value need 1025 bytes and no longer fit.
    SetString(key, "Fits", std::string(CRegistryKey::kQueryBufferBytes - 1, 'f'));
    SetString(key, "TooLong", std::string(CRegistryKey::kQueryBufferBytes, 'g'));
    // Raw bytes that fill the buffer with no zero: read without running past it.
    const std::string raw(CRegistryKey::kQueryBufferBytes, 'r');
    RegSetValueEx(key, "NoZero", 0, REG_BINARY, reinterpret_cast<const BYTE*>(raw.data()),
                  static_cast<DWORD>(raw.size()));
    RegCloseKey(key);
  }
  void TearDown() override { plat::DeleteFolderTree(folder_); }
  static void SetString(HKEY key, const char* name, const std::string& text) {
    // The size includes the closing zero, as REG_SZ data should. The NoZero value above bypasses
    // this helper to leave it out.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1));
  }
  std::string folder_;
};

TEST_F(RegistryKeyTest, QueryStringTakesValuesThatFitTheBuffer) {
  CRegistryKey key;
  // The key was created with capitals, so opening it also shows that key names ignore case.
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "software\\printer"), 1);
  CString text("stale");
  EXPECT_EQ(key.QueryString("Short", text), 1);
  EXPECT_EQ(text, "C:\\Program Files\\x");
  EXPECT_EQ(key.QueryString("Fits", text), 1);
  EXPECT_EQ(text.GetLength(), 1023);
  EXPECT_EQ(key.QueryString("TooLong", text), 0);
  EXPECT_TRUE(text.IsEmpty());
  // The text is filled again, since an already empty string could not show that the failed query
  // cleared it.
  text = "stale";
  EXPECT_EQ(key.QueryString("Missing", text), 0);
  EXPECT_TRUE(text.IsEmpty());
  // With no closing zero in the data, all 1024 bytes count as text.
  EXPECT_EQ(key.QueryString("NoZero", text), 1);
  EXPECT_EQ(text.GetLength(), 1024);
}

TEST_F(RegistryKeyTest, SetDwordWritesThrough) {
  CRegistryKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Printer"), 1);
  EXPECT_EQ(key.SetDword("Mode", 3), 1);
  EXPECT_EQ(key.Close(), ERROR_SUCCESS);
  EXPECT_EQ(key.SetDword("Mode", 4), 0);  // no key any more

  // The value is read back with the plain calls, so the check does not depend on the class that
  // wrote it.
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Printer", 0, KEY_READ, &raw), ERROR_SUCCESS);
  DWORD value = 0, type = 0, size = sizeof value;
  ASSERT_EQ(RegQueryValueEx(raw, "Mode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 3u);
  RegCloseKey(raw);
}

TEST_F(RegistryKeyTest, MissingKeyLeavesNoHandle) {
  CRegistryKey key;
  // The fixture made the key under HKEY_CURRENT_USER only, so this open fails. Both Close calls
  // then report an invalid handle.
  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Software\\Printer"), 0);
  EXPECT_EQ(key.Close(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(key.Close(), ERROR_INVALID_HANDLE);
  CString text("x");
  EXPECT_EQ(key.QueryString("Short", text), 0);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
