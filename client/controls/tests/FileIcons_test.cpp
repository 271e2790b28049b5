/*
 * Builds small icon, cursor, bitmap and executable files in memory and checks which icons are
 * extracted from them. Put16 and Put32 are the base of the builders: IconBits makes an image,
 * IconFile and Group describe images, and Executable wraps resources in a program with one
 * section. The fixture writes such blobs to a temporary folder and frees the icons given to Keep,
 * while the parsing tests pass bytes straight from memory that ends at an unreadable page. The
 * solid colours tell which image was chosen, and CentrePixel reads them back.
 */
#include "FileIcons.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Blob = std::vector<std::uint8_t>;

// Stores the low 16 bits with the low byte first and grows the blob when needed. Writing at
// b.size() therefore appends, which the builders below rely on.
void Put16(Blob& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
// The low half goes first, so 0xFFFF0000 is stored as the bytes 00 00 FF FF.
void Put32(Blob& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append(Blob& b, const Blob& more) { b.insert(b.end(), more.begin(), more.end()); }
// The terminating zero is left out, because the tags in these formats are four bare characters.
void AppendText(Blob& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

// A square 32-bit icon image (header, bottom-up pixels, empty AND mask) in one colour.
Blob IconBits(int size, std::uint32_t argb) {
  Blob b(40);
  Put32(b, 0, 40);
  Put32(b, 4, size);
  // The header gives the height of colour rows and mask rows together, hence twice the icon's
  // size.
  Put32(b, 8, size * 2);
  Put16(b, 12, 1);
  Put16(b, 14, 32);
  for (int i = 0; i < size * size; ++i) {
    const std::size_t at = b.size();
    Put32(b, at, argb);
  }
  // A mask row has one bit per pixel and is padded to 32 bits. For the sizes used here, 16 and 32,
  // that is 4 bytes a row, so a 16 pixel icon gets 64 zero bytes.
  b.resize(b.size() + std::size_t(size) * 4);
  return b;
}

// An icon (type 1) or cursor (type 2) file with one image.
Blob IconFile(int size, std::uint32_t argb, int type = 1) {
  const Blob bits = IconBits(size, argb);
  // A 6 byte file header and one 16 byte entry; the image follows directly, which is why its
  // offset is written as 22 below.
  Blob b(22);
  Put16(b, 2, type);
  Put16(b, 4, 1);
  b[6] = std::uint8_t(size);
  b[7] = std::uint8_t(size);
  // In an icon entry these two fields are the colour planes and the bits per pixel. In a cursor
  // entry they hold the hot spot, here the top left corner.
  Put16(b, 10, type == 1 ? 1 : 0);
  Put16(b, 12, type == 1 ? 32 : 0);
  Put32(b, 14, std::uint32_t(bits.size()));
  Put32(b, 18, 22);
  Append(b, bits);
  return b;
}

// The id must have exactly four characters, since the length is written at offset 4. The length
// counts the body without the padding byte that keeps chunks at even offsets: a body of 5 bytes is
// stored with length 5 but takes 6.
Blob Chunk(const char* id, const Blob& body) {
  Blob b;
  AppendText(b, id);
  Put32(b, 4, std::uint32_t(body.size()));
  Append(b, body);
  if (body.size() & 1) b.push_back(0);
  return b;
}

// An animated cursor whose frames are the given icon files.
Blob AnimatedCursor(const std::vector<Blob>& frames) {
  Blob list;
  AppendText(list, "fram");
  for (const Blob& f : frames) Append(list, Chunk("icon", f));
  Blob body;
  AppendText(body, "ACON");
  Append(body, Chunk("anih", Blob(36)));
  Append(body, Chunk("LIST", list));
  return Chunk("RIFF", body);
}

// One resource as the tree stores it. Type 3 is used for icon images and type 14 for the groups
// that refer to them by id.
struct Resource {
  std::uint32_t type, id;
  Blob data;
};

// A minimal executable: headers, one section holding the resource tree.
Blob Executable(const std::vector<Resource>& resources) {
  // The section is loaded at address 0x1000 but lies at 0x200 in the file, so a parser must
  // convert: address 0x1100 is file offset 0x300.
  constexpr std::uint32_t kRva = 0x1000, kRaw = 0x200;
  // Types in ascending order, each with its entries.
  std::vector<std::uint32_t> types;
  for (const auto& r : resources)
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
  std::sort(types.begin(), types.end());
  // A directory is a 16 byte header, with the number of id entries at offset 14, followed by 8
  // byte entries. The root's entries are reserved here and filled in the loop, once the place of
  // the directory they point to is known.
  Blob tree(16 + types.size() * 8);
  Put16(tree, 14, std::uint32_t(types.size()));
  std::vector<std::size_t> dataEntries;
  for (std::size_t t = 0; t < types.size(); ++t) {
    std::vector<const Resource*> items;
    for (const auto& r : resources)
      if (r.type == types[t]) items.push_back(&r);
    const std::size_t dir = tree.size();
    Put32(tree, 16 + t * 8, types[t]);
    // The high bit marks the target as another directory rather than data. The remaining bits are
    // an offset from the start of the tree, not from the start of the file.
    Put32(tree, 16 + t * 8 + 4, 0x80000000u | std::uint32_t(dir));
    tree.resize(dir + 16 + items.size() * 8);
    Put16(tree, dir + 14, std::uint32_t(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t language = tree.size();
      Put32(tree, dir + 16 + i * 8, items[i]->id);
      Put32(tree, dir + 16 + i * 8 + 4, 0x80000000u | std::uint32_t(language));
      // The third level has a single language entry, so it takes 16 + 8 bytes. Its target lacks
      // the high bit and is the data entry placed right behind it, at language + 24.
      tree.resize(language + 24);
      Put16(tree, language + 14, 1);
      Put32(tree, language + 16, 1033);
      Put32(tree, language + 20, std::uint32_t(language + 24));
      const std::size_t entry = tree.size();
      tree.resize(entry + 16);
      Put32(tree, entry + 4, std::uint32_t(items[i]->data.size()));
      const std::size_t at = tree.size();
      // Unlike the directory offsets, a data entry holds a load address, so kRva is added to the
      // position in the tree.
      Put32(tree, entry, kRva + std::uint32_t(at));
      Append(tree, items[i]->data);
      while (tree.size() % 4) tree.push_back(0);
    }
  }
  Blob pe(kRaw);
  pe[0] = 'M';
  pe[1] = 'Z';
  // Offset 60 of the file tells where the PE header starts; here it follows the 64 byte DOS header
  // at once.
  Put32(pe, 60, 64);
  pe[64] = 'P';
  pe[65] = 'E';
  Put16(pe, 64 + 4, 0x14C);
  Put16(pe, 64 + 6, 1);
  Put16(pe, 64 + 20, 224);
  Put16(pe, 64 + 24, 0x10B);
  // The resource directory is the third of the 8 byte data directories. They begin 96 bytes into
  // the 32-bit optional header, which gives 24 + 96 + 16 = 136 from the PE signature.
  Put32(pe, 64 + 136, kRva);
  Put32(pe, 64 + 140, std::uint32_t(tree.size()));
  // The section table comes after the 4 byte signature, the 20 byte file header and the 224 byte
  // optional header, at 312. Its one 40 byte entry ends at 352, below kRaw, so the headers cannot
  // run into the tree.
  const std::size_t section = 64 + 24 + 224;
  std::memcpy(pe.data() + section, ".rsrc", 5);
  Put32(pe, section + 8, std::uint32_t(tree.size()));
  Put32(pe, section + 12, kRva);
  Put32(pe, section + 16, std::uint32_t(tree.size()));
  Put32(pe, section + 20, kRaw);
  pe.resize(kRaw);
  Append(pe, tree);
  return pe;
}

// A group directory naming icons by (size, id).
Blob Group(const std::vector<std::pair<int, int>>& images) {
  Blob b(6);
  Put16(b, 2, 1);
  Put16(b, 4, std::uint32_t(images.size()));
  for (const auto& [size, id] : images) {
    const std::size_t e = b.size();
    // Group entries take 14 bytes instead of the 16 in an icon file, because they end with a 2
    // byte icon id where the file has a 4 byte offset.
    b.resize(e + 14);
    b[e] = std::uint8_t(size);
    b[e + 1] = std::uint8_t(size);
    Put16(b, e + 4, 1);
    Put16(b, e + 6, 32);
    Put32(b, e + 8, std::uint32_t(IconBits(size, 0).size()));
    Put16(b, e + 12, id);
  }
  return b;
}

// Opaque colours as 0xAARRGGBB. Stored low byte first they become blue, green, red, alpha, the
// order of a 32-bit icon image.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Group 101: red 16 (icon 1) and blue 32 (icon 2); group 102: green 16 (icon 3).
Blob SampleExecutable() {
  return Executable({{3, 1, IconBits(16, kRed)},
                     {3, 2, IconBits(32, kBlue)},
                     {3, 3, IconBits(16, kGreen)},
                     {14, 101, Group({{16, 1}, {32, 2}})},
                     {14, 102, Group({{16, 3}})}});
}

// Returns 0 when the icon has no readable image. The test colours are opaque and so differ from 0,
// which makes a failed read show up as a wrong colour.
std::uint32_t CentrePixel(HICON icon, int* width = nullptr) {
  plat::Image image;
  if (!plat::GetIconImage(icon, &image) || image.pixels.empty()) return 0;
  if (width) *width = image.width;
  return image.pixels[std::size_t(image.height / 2) * image.width + image.width / 2];
}

class FileIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plmt_icons_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    for (HICON icon : made)
      if (icon) DestroyIcon(icon);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string Write(const char* name, const Blob& bytes) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }
  // Hands the icon over to TearDown, which destroys it. An icon must be kept once and not
  // destroyed by the test as well; null is accepted and skipped there.
  HICON Keep(HICON icon) {
    made.push_back(icon);
    return icon;
  }
  fs::path folder;
  std::vector<HICON> made;
};

TEST_F(FileIconsTest, IconCursorAndAnimatedCursorFiles) {
  const std::string ico = Write("a.ico", IconFile(16, kRed));
  const std::string cur = Write("b.cur", IconFile(16, kGreen, 2));
  // Named like a text file: the first bytes decide.
  const std::string ani = Write("c.txt", AnimatedCursor({IconFile(16, kBlue), IconFile(16, kRed)}));

  // The handle and the id start with values that cannot be results, so the test sees that a call
  // finding nothing overwrites them with null and -1.
  HICON icon = reinterpret_cast<HICON>(1);
  UINT id = 7;
  EXPECT_EQ(ExtractFileIcons(ico, 0, 16, 16, nullptr, nullptr, 1, 0), 1);
  EXPECT_EQ(ExtractFileIcons(ico, 1, 16, 16, &icon, &id, 1, 0), 0);
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(id, UINT(-1));
  ASSERT_EQ(ExtractFileIcons(ico, 0, 16, 16, &icon, nullptr, 1, 0), 1);
  EXPECT_EQ(CentrePixel(Keep(icon)), kRed);
  ASSERT_EQ(ExtractFileIcons(cur, 0, 16, 16, &icon, nullptr, 1, 0), 1);
  EXPECT_EQ(CentrePixel(Keep(icon)), kGreen);
  // The frames are blue and then red, so blue shows that the first frame is used.
  ASSERT_EQ(ExtractFileIcons(ani, 0, 16, 16, &icon, nullptr, 1, 0), 1);
  EXPECT_EQ(CentrePixel(Keep(icon)), kBlue);

  // A frame list whose length runs past the end of the file holds no icon.
  Blob bad = AnimatedCursor({IconFile(16, kBlue)});
  // Overwrites the length of the frame list at offset 60: 12 bytes for the RIFF header and form
  // name, 8 + 36 for the anih chunk and 4 for the LIST id.
  Put32(bad, 12 + 8 + 36 + 4, 0x7FFFFFF0u);
  EXPECT_EQ(ExtractFileIcons(Write("bad.ani", bad), 0, 16, 16, &icon, nullptr, 1, 0), 0);
}

TEST_F(FileIconsTest, BitmapBecomesIconTransparentWhereItHasTheCornerColour) {
  plat::Image picture;
  picture.width = picture.height = 8;
  picture.pixels.assign(64, 0xFFFF00FF);  // magenta
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) picture.pixels[y * 8 + x] = 0xFF102030;
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(plat::EncodeBmp(picture, &bmp));
  const std::string path = Write("pic.bmp", bmp);

  HICON icon = nullptr;
  // A bitmap offers one icon, so index 1 finds nothing.
  EXPECT_EQ(ExtractFileIcons(path, 1, 16, 16, &icon, nullptr, 1, 0), 0);
  ASSERT_EQ(ExtractFileIcons(path, 0, 16, 16, &icon, nullptr, 1, 0), 1);
  Keep(icon);
  plat::Image image;
  ASSERT_TRUE(plat::GetIconImage(icon, &image));
  ASSERT_EQ(image.width, 16);
  EXPECT_EQ(image.pixels[0] >> 24, 0u);                 // corner: transparent
  // Doubling 8 to 16 pixels spreads the inner square from 2..5 to 4..11, so (8, 8) lies inside it
  // while both tested corners are in the magenta border.
  EXPECT_EQ(image.pixels[8 * 16 + 8], 0xFF102030u);     // centre: opaque picture colour
  EXPECT_EQ(image.pixels[15 * 16 + 15] >> 24, 0u);
}

// At its natural size a picture taller than 46,340 rows once had its source
// rows computed past the int range and read outside its pixels.
TEST_F(FileIconsTest, TallBitmapAtNaturalSizeKeepsEveryRow) {
  plat::Image picture;
  picture.width = 1;
  picture.height = 50000;
  picture.pixels.assign(50000, 0xFF0000FF);  // blue
  picture.pixels[0] = 0xFFFF00FF;            // the transparent corner
  picture.pixels[49999] = 0xFFFF0000;        // red bottom row
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(plat::EncodeBmp(picture, &bmp));
  const std::string path = Write("tall.bmp", bmp);

  HICON icon = nullptr;
  // Width and height 0 ask for the picture's own size, which the height check below confirms.
  ASSERT_EQ(ExtractFileIcons(path, 0, 0, 0, &icon, nullptr, 1, 0), 1);
  Keep(icon);
  plat::Image image;
  ASSERT_TRUE(plat::GetIconImage(icon, &image));
  ASSERT_EQ(image.height, 50000);
  EXPECT_EQ(image.pixels[0] >> 24, 0u);
  // Row 46,341 times the height 50,000 is 2,317,050,000, more than a 32-bit int holds, so scaling
  // with int products would miss this row.
  EXPECT_EQ(image.pixels[46341], 0xFF0000FFu);
  EXPECT_EQ(image.pixels[49999], 0xFFFF0000u);
}

TEST_F(FileIconsTest, ExecutableGroupsByIndexIdAndSize) {
  const std::string exe = Write("tool.exe", SampleExecutable());
  // With null arrays and a count of 0 the call returns how many groups the file has.
  EXPECT_EQ(ExtractFileIcons(exe, 0, 32, 32, nullptr, nullptr, 0, 0), 2);

  // An index from 0 counts groups, a negative one names a group by id, so -102 is group 102.
  // Within a group the image closest to the wanted size is expected: 30 gives the 32 pixel one.
  // Group 102 has only a 16 pixel image, which comes back unscaled even when 32 is asked for.
  struct Case {
    int index, size;
    UINT id;
    std::uint32_t colour;
    int width;
  } cases[] = {
      {0, 16, 1, kRed, 16}, {0, 32, 2, kBlue, 32}, {0, 30, 2, kBlue, 32}, {1, 32, 3, kGreen, 16}, {-102, 16, 3, kGreen, 16},
  };
  for (const auto& c : cases) {
    HICON icon = nullptr;
    UINT id = 0;
    ASSERT_EQ(ExtractFileIcons(exe, c.index, c.size, c.size, &icon, &id, 1, 0), 1) << c.index << " " << c.size;
    int width = 0;
    EXPECT_EQ(CentrePixel(Keep(icon), &width), c.colour) << c.index << " " << c.size;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(id, c.id);
  }
  // Asking for three from the first gives the two there are.
  HICON icons[3] = {};
  UINT ids[3] = {};
  EXPECT_EQ(ExtractFileIcons(exe, 0, 16, 16, icons, ids, 3, 0), 2);
  for (HICON icon : icons) Keep(icon);
  // The ids are those of the chosen icon images, not of the groups: the second group, 102, yields
  // icon 3.
  EXPECT_EQ(ids[1], 3u);
  EXPECT_EQ(ExtractFileIcons(exe, -999, 16, 16, icons, ids, 1, 0), 0);

  // Reading icons leaves the file's last-access time as it was.
  const timespec old[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, exe.c_str(), old, 0), 0);
  EXPECT_EQ(ExtractFileIcons(exe, 0, 16, 16, nullptr, nullptr, 0, 0), 2);
  struct stat st {};
  ASSERT_EQ(stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
}

TEST_F(FileIconsTest, PathsWithEnvironmentReferencesAndRefusedKinds) {
  Write("tool.exe", SampleExecutable());
  // The content is a valid icon, so the refusal expected below can come only from the file's name.
  Write("shortcut.lnk", IconFile(16, kRed));
  setenv("PLMT_ICON_WINDIR", folder.c_str(), 1);
  HICON icon = nullptr;
  ASSERT_EQ(ExtractFileIcons("%PLMT_ICON_WINDIR%\\tool.exe", 0, 16, 16, &icon, nullptr, 1, 0), 1);
  EXPECT_EQ(CentrePixel(Keep(icon)), kRed);
  EXPECT_EQ(ExtractFileIcons((folder / "shortcut.lnk").string(), 0, 16, 16, &icon, nullptr, 1, 0), 0);
  EXPECT_EQ(ExtractFileIcons((folder / "missing.ico").string(), 0, 16, 16, &icon, nullptr, 1, 0), 0);
  EXPECT_EQ(ExtractFileIcons(Write("short.ico", Blob(11)), 0, 16, 16, &icon, nullptr, 1, 0), 0);
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  unsetenv("PLMT_ICON_WINDIR");
}

TEST(ExpandEnvironmentPathTest, References) {
  setenv("PLMT_EXPAND_A", "/opt/a", 1);
  unsetenv("PLMT_EXPAND_UNSET");
  // A result of 0 means the path was expanded, -1 that it was left untouched. An unset variable
  // becomes empty text and still counts as expanded. One percent sign without a partner makes the
  // whole path stay as it was, even if an earlier reference could have been replaced.
  struct Case {
    const char* in;
    int result;
    const char* out;
  } cases[] = {
      {"%PLMT_EXPAND_A%\\x.exe", 0, "/opt/a\\x.exe"},
      {"C:\\%PLMT_EXPAND_UNSET%\\x.exe", 0, "C:\\\\x.exe"},
      {"C:\\50%off.exe", -1, "C:\\50%off.exe"},
      {"C:\\plain.exe", -1, "C:\\plain.exe"},
      {"%PLMT_EXPAND_A%%PLMT_EXPAND_A%", 0, "/opt/a/opt/a"},
      {"%PLMT_EXPAND_A%\\%open", -1, "%PLMT_EXPAND_A%\\%open"},
  };
  for (const auto& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(ExpandEnvironmentPath(path), c.result) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
  // Replaced by the six characters of /opt/a, the reference would still leave a path of MAX_PATH +
  // 6 characters, which must be refused without changing the string.
  std::string longPath = "%PLMT_EXPAND_A%" + std::string(MAX_PATH, 'x');
  const std::string before = longPath;
  EXPECT_EQ(ExpandEnvironmentPath(longPath), -1);
  EXPECT_EQ(longPath, before);
  unsetenv("PLMT_EXPAND_A");
}

TEST(GetExecutableKindTest, ByLastExtension) {
  // Case does not matter and the last extension decides. In the last entry the dot belongs to the
  // folder, so the file counts as having no extension.
  const std::pair<const char*, int> cases[] = {{"a.COM", 1}, {"a.bat", 2}, {"a.Cmd", 3}, {"a.pif", 4}, {"a.lnk", 5},
                                               {"a.ico", 6}, {"a.b.EXE", 7}, {"a.exe.txt", 0}, {"noext", 0},
                                               {"dir.exe\\file", 0}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(GetExecutableKind(name), kind) << name;
}

// Bytes placed right before an unreadable page: any read past their end faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(const Blob& bytes) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // Rounds the size up to whole pages and adds the guard page. With 4096 byte pages, 5000 bytes
    // take 8192 + 4096, and data_ starts at 12288 - 4096 - 5000 = 3192, so its end touches the
    // guard page. For an empty blob the guard page is all there is, and data_ points at it.
    span_ = (bytes.size() + page - 1) / page * page + page;
    base_ = static_cast<std::uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + span_ - page, page, PROT_NONE);
    data_ = base_ + span_ - page - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());  // an empty blob may have no data pointer
  }
  ~GuardedBytes() { munmap(base_, span_); }
  const std::uint8_t* data() const { return data_; }

 private:
  std::uint8_t* base_;
  std::uint8_t* data_;
  std::size_t span_;
};

TEST(ExecutableParsingTest, TruncatedFilesNeverReadPastTheirEnd) {
  const Blob exe = SampleExecutable();
  // Cuts the file at each possible length, so the end falls inside every header and table once.
  // The count is checked loosely, as a long enough prefix may still hold an icon; a read past the
  // end shows as a crash.
  for (std::size_t length = 0; length < exe.size(); ++length) {
    Blob cut(exe.begin(), exe.begin() + std::ptrdiff_t(length));
    GuardedBytes guarded(cut);
    HICON icons[2] = {};
    const int made = ExtractExecutableIcons(guarded.data(), length, 0, 16, 16, icons, nullptr, 2, 0);
    EXPECT_LE(made, 2);
    for (HICON icon : icons)
      if (icon) DestroyIcon(icon);
    // Counting with null arrays is a separate use of the parser and gets the same cut data.
    ExtractExecutableIcons(guarded.data(), length, 0, 16, 16, nullptr, nullptr, 0, 0);
  }
}

TEST(ExecutableParsingTest, CraftedOffsetsAreRefused) {
  const Blob good = SampleExecutable();
  // Each case overwrites one field of a good file, 2 or 4 bytes wide, and must yield no icon. The
  // value 0x8FFFFFF0 keeps the high bit set, so the entry still claims to be a directory and its
  // offset has to be checked.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;
  } cases[] = {
      {"NT header offset past the end", 60, 0x7FFFFFF0u, 4},
      {"negative NT header offset", 60, 0x80000000u, 4},
      {"no PE signature", 64, 0x4551u, 4},
      {"section count beyond the file", 64 + 6, 0xFFFF, 2},
      {"raw data pointer past the end", 64 + 24 + 224 + 20, 0xFFFFFF00u, 4},
      {"resource address outside every section", 64 + 136, 0x900000u, 4},
      {"type directory offset past the end", 0x200 + 16 + 4, 0x8FFFFFF0u, 4},
      {"type entry counts too large", 0x200 + 14, 0xFFFF, 2},
  };
  for (const auto& c : cases) {
    Blob bad = good;
    if (c.width == 4) Put32(bad, c.at, c.value);
    else Put16(bad, c.at, c.value);
    GuardedBytes guarded(bad);
    HICON icon = nullptr;
    EXPECT_EQ(ExtractExecutableIcons(guarded.data(), bad.size(), 0, 16, 16, &icon, nullptr, 1, 0), 0) << c.what;
    if (icon) DestroyIcon(icon);
  }
}

}  // namespace
