/*
 * Checks the resource registry: dialogs, strings and binary data are registered under numeric ids
 * and looked up again, by module, language or kind where that matters. One block registers shared
 * data before the tests look it up, and other tests add their own entries. Nothing registered is
 * removed, so a new test needs ids of its own, and 64003 and 64999 must stay unused because tests
 * expect them to be absent.
 */
#include "plat/resource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// No test calls this block by name; the dialog and string tests depend on it having run before
// them.
PLAT_RESOURCES(TestResources) {
  plat::DialogResource d;
  d.id = 64001;
  d.style = 0x80000040;
  d.cx = 223;
  d.cy = 58;
  d.caption = "Work";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {{"STATIC", 1027, 0, 0, 7, 7, 150, 10, "Please wait"}, {"BUTTON", 2, 0, 0, 80, 40, 50, 14, "Cancel"}};
  plat::RegisterDialog(std::move(d));
  plat::RegisterStrings({{64001, "Ready"}, {64002, "\xEC\x95\x88\xEB\x85\x95"}});  // two Korean syllables
}

TEST(Resource, StaticRegistrationIsFoundById) {
  const plat::DialogResource* d = plat::FindDialogResource(64001);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, "Work");
  ASSERT_EQ(d->items.size(), 2u);
  EXPECT_EQ(d->items[1].className, "BUTTON");
  EXPECT_EQ(d->items[1].id, 2u);
  EXPECT_EQ(plat::FindDialogResource(64999), nullptr);
}

TEST(Resource, ModulesKeepTheirOwnIdsAndFallBackToOthers) {
  HINSTANCE lib = plat::ResourceModule("resource-test-lib");
  // Asking again with the same name gives the same handle, so a module can be looked up wherever
  // it is needed.
  EXPECT_EQ(lib, plat::ResourceModule("resource-test-lib"));
  // Id 64010 exists in both modules and 64011 only in the library. A lookup tries the module it
  // was given first, so 64010 gives a different text for each, and goes to other modules only when
  // that one lacks the id.
  plat::RegisterString(64010, "program");
  plat::RegisterString(64010, "library", lib);
  plat::RegisterString(64011, "library only", lib);
  EXPECT_EQ(*plat::FindStringResource(64010), "program");
  EXPECT_EQ(*plat::FindStringResource(64010, lib), "library");
  // Library code that asks with the program's handle still finds its own ids.
  ASSERT_NE(plat::FindStringResource(64011), nullptr);
  EXPECT_EQ(*plat::FindStringResource(64011), "library only");
}

TEST(Resource, LoadStringTruncatesOnCharacterBoundaries) {
  char buf[16];
  // The result counts bytes without the terminator, so "Ready" gives 5.
  EXPECT_EQ(LoadString(nullptr, 64001, buf, sizeof(buf)), 5);
  EXPECT_STREQ(buf, "Ready");
  // Six bytes of Korean in a buffer of 5: only the first three-byte syllable fits.
  EXPECT_EQ(LoadString(nullptr, 64002, buf, 5), 3);
  // The terminator takes one of the 5 bytes, leaving 4; the second syllable would need 7 in all
  // and is dropped whole, not cut.
  EXPECT_STREQ(buf, "\xEC\x95\x88");
  EXPECT_EQ(LoadString(nullptr, 64003, buf, sizeof(buf)), 0);
  // The buffer still held a syllable from the call before, so this shows that an unknown id clears
  // it.
  EXPECT_STREQ(buf, "");
}

TEST(Resource, LanguagePicksVariantWithFallback) {
  struct Case {
    plat::ResourceLanguage language;
    UINT ko, en, es, expected;
  };
  // An id of 0 means there is no variant in that language. Spanish without its own id takes the
  // English one (164), and English without one takes the Korean (229).
  const Case cases[] = {
      {plat::ResourceLanguage::Korean, 163, 164, 348, 163},
      {plat::ResourceLanguage::English, 163, 164, 348, 164},
      {plat::ResourceLanguage::Spanish, 163, 164, 348, 348},
      {plat::ResourceLanguage::Spanish, 163, 164, 0, 164},
      {plat::ResourceLanguage::English, 229, 0, 0, 229},
  };
  for (const Case& c : cases) {
    plat::SetResourceLanguage(c.language);
    EXPECT_EQ(plat::PickLanguageId(c.ko, c.en, c.es), c.expected);
  }
  // The language is a global setting, so it is put back to a fixed value whatever the last case
  // chose.
  plat::SetResourceLanguage(plat::ResourceLanguage::Korean);
}

TEST(Resource, BinaryResourcesFromBytesAndFiles) {
  static const BYTE kBytes[] = {'B', 'M', 1, 2};
  plat::RegisterBinary({plat::ResourceKind::Bitmap, 64020, "", kBytes, sizeof(kBytes)});

  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/plat-res-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  std::filesystem::create_directories(dir + "/Skin");
  { std::ofstream(dir + "/Skin/hand.cur", std::ios::binary) << "CUR!"; }
  plat::SetResourceFolder(dir);
  // Registered with a backslash but found on disk with a forward slash: the lookup converts the
  // separator and puts the resource folder in front.
  plat::RegisterBinary({plat::ResourceKind::Cursor, 132, "Skin\\hand.cur", nullptr, 0});
  // Registering a file that does not exist raises no error here; the failure shows when it is
  // loaded.
  plat::RegisterBinary({plat::ResourceKind::Sound, 64021, "Skin\\missing.wav", nullptr, 0});

  std::vector<BYTE> out;
  // The same vector serves each load, so the exact comparisons also show that a load replaces the
  // old contents and does not append.
  ASSERT_TRUE(plat::LoadBinaryResource(plat::ResourceKind::Bitmap, 64020, out));
  EXPECT_EQ(out, std::vector<BYTE>(kBytes, kBytes + sizeof(kBytes)));
  ASSERT_TRUE(plat::LoadBinaryResource(plat::ResourceKind::Cursor, 132, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "CUR!");
  EXPECT_EQ(plat::ResourceFilePath(plat::ResourceKind::Cursor, 132), dir + "/Skin/hand.cur");
  // Same id, other kind: absent. A missing file is a failure, not empty data.
  EXPECT_FALSE(plat::LoadBinaryResource(plat::ResourceKind::Icon, 132, out));
  EXPECT_FALSE(plat::LoadBinaryResource(plat::ResourceKind::Sound, 64021, out));

  plat::SetResourceFolder("");
  std::filesystem::remove_all(dir);
}

TEST(Resource, DialogBaseUnitsGrowWithTheFont) {
  const SIZE s8 = plat::DialogBaseUnits(8);
  EXPECT_EQ(s8.cx, 6);
  EXPECT_EQ(s8.cy, 13);
  const SIZE s9 = plat::DialogBaseUnits(9);
  // Size 0 gives the same units as 9 points.
  const SIZE s0 = plat::DialogBaseUnits(0);
  EXPECT_EQ(s9.cx, s0.cx);
  EXPECT_EQ(s9.cy, s0.cy);
  EXPECT_GT(plat::DialogBaseUnits(20).cy, s9.cy);
}

}  // namespace
