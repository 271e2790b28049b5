/*
 * Runs the registry calls against a store that lives in a file under the test's own folder. Keys
 * are created, filled, closed and opened again through the public calls, with names given in
 * varying case on the way back. One test forks a child to show that two processes share the same
 * store. The other walks and deletes subkeys, then appends broken lines to the file and reads on.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plat/registry.h"
#include "temp_folder.h"

namespace {

class Registry : public TempFolderTest {};

// The byte count includes the closing zero, since REG_SZ data carries its terminator: "hi" is
// stored as 3 bytes.
LONG SetString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

// Collects the direct subkeys by counting the index up until ERROR_NO_MORE_ITEMS. Another error is
// recorded as a failure and also ends the loop, which has no other bound.
std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call takes the capacity in chars and hands back the name's length without the zero, so
    // it must be reset each round. Otherwise a 5-letter name would leave 5 as the capacity for the
    // next one.
    DWORD chars = sizeof name;
    const LONG r = RegEnumKeyEx(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(r, ERROR_SUCCESS);
    if (r != ERROR_SUCCESS) break;
    EXPECT_EQ(chars, std::strlen(name));
    names.push_back(name);
  }
  return names;
}

TEST_F(Registry, ValuesRoundTripAndSurviveAReload) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Brannix\\Test", 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // The test folder is new, so the key cannot exist yet and must be reported as created, not
  // opened.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // A backslash, a space, a line break and a 3-byte character must all come back unchanged from
  // the stored form.
  ASSERT_EQ(SetString(key, "Path", "C:\\x y\n\xED\x95\x9C"), ERROR_SUCCESS);
  const DWORD number = 0xDEADBEEF;
  ASSERT_EQ(RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  // The leading zero byte shows that binary data is kept by its count and not cut at a zero.
  const BYTE blob[3] = {0, 0xFF, 0x20};
  ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // After the first close the handle must no longer be known, so a second close is an error.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  // Another process sees it (and its change comes back to us).
  const pid_t child = fork();
  // The child collects its results in ok and reports them by exit code, because a failed check in
  // its copy of the test would not reach the parent. Leaving by _exit keeps it from running the
  // remaining tests or TearDown, which would delete the folder the parent still uses.
  if (child == 0) {
    HKEY k = nullptr;
    bool ok = RegOpenKeyEx(HKEY_CURRENT_USER, "software\\BRANNIX\\test", 0, KEY_READ, &k) == ERROR_SUCCESS;
    DWORD type = 0, value = 0, size = sizeof value;
    ok = ok && RegQueryValueEx(k, "count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && value == 0xDEADBEEF;
    ok = ok && SetString(k, "FromChild", "hi") == ERROR_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  // Waiting here puts the child's write before the parent's next open, so FromChild must be there.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Brannix\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[64];
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(RegQueryValueEx(key, "PATH", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(text, "C:\\x y\n\xED\x95\x9C");
  // The previous query replaced size with the length of its data, so the full capacity is given
  // again.
  size = sizeof text;
  ASSERT_EQ(RegQueryValueEx(key, "FromChild", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "hi");
  BYTE got[8];
  // Two bytes are too few for the 3-byte blob. The call fails but leaves 3 in size, and the next
  // query uses that value as it stands.
  size = 2;
  EXPECT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, got, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  ASSERT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, got, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(got, blob, 3), 0);
  EXPECT_EQ(RegQueryValueEx(key, "Nothing", nullptr, &type, got, &size), ERROR_FILE_NOT_FOUND);

  char name[32];
  DWORD chars = sizeof name;
  std::vector<std::string> values;
  // The comma expression restores the capacity before each call, as the call overwrites it with
  // the name's length.
  for (DWORD i = 0; chars = sizeof name, RegEnumValue(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) ==
                                             ERROR_SUCCESS;
       ++i)
    values.push_back(name);
  // Values come back sorted by name, not in the order they were set, which began with Path.
  EXPECT_EQ(values, (std::vector<std::string>{"Blob", "Count", "FromChild", "Path"}));

  EXPECT_EQ(RegDeleteValue(key, "path"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, "path"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Brannix\\Test", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // key still held the closed handle's value, so this shows that a failed open clears it.
  EXPECT_EQ(key, nullptr);
}

TEST_F(Registry, SubkeysEnumerateAndDelete) {
  HKEY base = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &base,
                           nullptr),
            ERROR_SUCCESS);
  // Creating "beta\\deep" also creates "beta" on the way, so three direct subkeys are expected
  // below.
  for (const char* sub : {"zeta", "Alpha", "beta\\deep"}) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(base, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  EXPECT_EQ(SubkeyNames(base), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  char small[4];
  DWORD chars = sizeof small;
  // "Alpha" needs 6 bytes with its zero, and only 4 are offered.
  EXPECT_EQ(RegEnumKeyEx(base, 0, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  EXPECT_EQ(RegDeleteKey(base, "beta"), ERROR_ACCESS_DENIED);  // it still has a subkey
  HKEY deep = nullptr;
  ASSERT_EQ(RegOpenKeyEx(base, "BETA\\Deep", 0, KEY_READ, &deep), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(base, "beta\\deep"), ERROR_SUCCESS);
  // The handle outlives its key: it can still be closed, but a write through it is refused.
  EXPECT_EQ(RegSetValueEx(deep, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_KEY_DELETED);
  RegCloseKey(deep);
  EXPECT_EQ(RegDeleteKey(base, "beta"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(base, "beta"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(base);

  // A damaged line in the file is skipped; the rest still loads.
  { std::ofstream(plat::GetRegistryFile(), std::ios::app) << "V 1 zz\nK 9 00\ngarbage\n"; }
  // The temporary stream is closed at the end of its statement, so the added lines are in the file
  // before this open.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\vendor", 0, KEY_READ, &base), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(base), (std::vector<std::string>{"Alpha", "zeta"}));
  RegCloseKey(base);
  EXPECT_EQ(plat::GetRegistryFile(), Path("config/palomet/registry"));
}

}  // namespace
