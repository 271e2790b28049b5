// Printers in the registry: opened only when they exist, the default printer
// set only to one that exists, names that cannot be a key refused.
#include <gtest/gtest.h>

#include "plat/printers.h"
#include "temp_folder.h"

namespace {

class Printers : public TempFolderTest {};

TEST_F(Printers, OpenSetAndReadTheDefault) {
  // Starts as a non-null value, so the check below shows that a failed open clears it.
  HANDLE printer = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinter("ActMask Virtual Printer", &printer, nullptr));
  EXPECT_EQ(printer, nullptr);
  EXPECT_FALSE(SetDefaultPrinter("ActMask Virtual Printer"));
  char name[260] = {};
  DWORD size = sizeof name;
  EXPECT_FALSE(GetDefaultPrinter(name, &size)) << "no default yet";

  ASSERT_TRUE(plat::AddPrinter("ActMask Virtual Printer", "/opt/vp/driver"));
  ASSERT_TRUE(plat::AddPrinter("Office", "/opt/office/print"));
  EXPECT_FALSE(plat::AddPrinter("a\\b", "x"));
  EXPECT_FALSE(plat::AddPrinter("a,b", "x"));
  // The two refused names left nothing behind, so only the two valid printers are listed.
  EXPECT_EQ(plat::PrinterNames().size(), 2u);
  ASSERT_TRUE(OpenPrinter("ActMask Virtual Printer", &printer, nullptr));
  EXPECT_TRUE(ClosePrinter(printer));

  EXPECT_TRUE(SetDefaultPrinter("Office"));
  // The size goes in as the buffer's capacity and comes out as the length needed. "Office" has 6
  // characters plus the closing zero, so 3 is too small and 7 is returned.
  size = 3;
  EXPECT_FALSE(GetDefaultPrinter(name, &size));
  EXPECT_EQ(size, 7u) << "the size needed";
  // The call above changed the size, so the real capacity must be set again before each use.
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinter(name, &size));
  EXPECT_STREQ(name, "Office");
  EXPECT_FALSE(SetDefaultPrinter(nullptr));
  EXPECT_FALSE(SetDefaultPrinter("Absent"));
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinter(name, &size));
  EXPECT_STREQ(name, "Office") << "a refused change leaves the default";

  EXPECT_TRUE(plat::RemovePrinter("Office"));
  size = sizeof name;
  EXPECT_FALSE(GetDefaultPrinter(name, &size)) << "a removed default is no default";
  // Removing one printer leaves the other and its driver path untouched.
  EXPECT_EQ(plat::PrinterDriver("ActMask Virtual Printer"), "/opt/vp/driver");
}

}  // namespace
