/*
 * Finds a file by name, recognises its format from its first bytes and makes icons from it.
 * ExtractFileIcons is the entry point: it expands and searches the name, maps the file and hands
 * it to the loader for icon files, bitmaps or executables. The executable path walks the resource
 * tree from icon group to best-fitting image and wraps that image as a small icon file. Parsing of
 * the mapped bytes goes through the length-checked Bytes view, so a truncated or malformed file
 * ends in a zero or short count.
 */
#include "FileIcons.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "plat/base.h"

namespace {

constexpr UINT kGroupIconType = 14;
constexpr UINT kIconType = 3;
constexpr int kDefaultIconSize = 32;

// Little-endian reads that refuse to leave the buffer.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;

  // Compares by subtraction after offset is known to fit, because offset + length could wrap round
  // and pass.
  bool Has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
  std::optional<std::uint32_t> U32(std::size_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    const std::uint8_t* p = data + offset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  }
  std::optional<std::uint16_t> U16(std::size_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return std::uint16_t(data[offset] | data[offset + 1] << 8);
  }
};

// ---------------------------------------------------------------------------
// Executables

struct Section {
  std::uint32_t virtualAddress, virtualSize, rawPointer;
};

// Reads the resource tree of an executable in place, without copying. Open must succeed before the
// lookups are used, since they start from root_ and sections_. The buffer must outlive the object
// and the Bytes it returns.
class PeImage {
 public:
  explicit PeImage(Bytes bytes) : bytes_(bytes) {}

  // Headers, section table and resource root; false for anything malformed.
  bool Open() {
    if (bytes_.U16(0) != 0x5A4D) return false;
    const auto ntOffset = bytes_.U32(60);
    // The signed cast also rejects offsets of 0x80000000 and above.
    if (!ntOffset || std::int32_t(*ntOffset) <= 0 || *ntOffset >= bytes_.size) return false;
    const std::size_t nt = *ntOffset;
    if (bytes_.U32(nt) != 0x4550u) return false;
    const auto sectionCount = bytes_.U16(nt + 6);
    const auto optionalSize = bytes_.U16(nt + 20);
    const auto resourceAddress = bytes_.U32(nt + 136);
    if (!sectionCount || !optionalSize || !resourceAddress) return false;
    const std::size_t table = nt + 24 + *optionalSize;
    // Checking the whole table once is what allows the loop below to dereference its reads without
    // testing them.
    if (!bytes_.Has(table, std::size_t(*sectionCount) * 40)) return false;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
      const std::size_t s = table + i * 40;
      std::uint32_t size = *bytes_.U32(s + 8);
      // A section with no virtual size falls back to its raw size; otherwise no address could fall
      // inside it.
      if (size == 0) size = *bytes_.U32(s + 16);
      sections_.push_back({*bytes_.U32(s + 12), size, *bytes_.U32(s + 20)});
    }
    const auto root = FileOffset(*resourceAddress);
    if (!root) return false;
    root_ = *root;
    return DirectoryEntryCount(root_).has_value();
  }

  // The directory of the resources of one type.
  std::optional<std::size_t> TypeDirectory(UINT type) const {
    const auto entry = FindById(root_, type);
    // The high bit marks an offset word that leads to a subdirectory. A type entry without it has
    // no resources to list.
    if (!entry || !(*entry & 0x80000000u)) return std::nullopt;
    return SubDirectory(*entry);
  }

  // Named entries come first and id entries follow, 8 bytes each after a 16-byte header. A
  // returned count guarantees that the entries lie inside the buffer, which EntryAt relies on when
  // it dereferences its reads.
  std::optional<std::size_t> DirectoryEntryCount(std::size_t directory) const {
    const auto named = bytes_.U16(directory + 12);
    const auto ids = bytes_.U16(directory + 14);
    if (!named || !ids) return std::nullopt;
    const std::size_t count = std::size_t(*named) + *ids;
    if (!bytes_.Has(directory + 16, count * 8)) return std::nullopt;
    return count;
  }

  // Id and offset word of an entry by position.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> EntryAt(std::size_t directory, std::size_t index) const {
    const auto count = DirectoryEntryCount(directory);
    if (!count || index >= *count) return std::nullopt;
    const std::size_t e = directory + 16 + index * 8;
    return std::make_pair(*bytes_.U32(e), *bytes_.U32(e + 4));
  }

  // The offset word of the id entry with this id.
  std::optional<std::uint32_t> FindById(std::size_t directory, UINT id) const {
    const auto count = DirectoryEntryCount(directory);
    if (!count) return std::nullopt;
    for (std::size_t i = 0; i < *count; ++i) {
      const auto [name, offset] = *EntryAt(directory, i);
      // A set high bit means the first word refers to a name string, so it can't be compared with
      // an id.
      if (!(name & 0x80000000u) && name == id) return offset;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> SubDirectory(std::uint32_t offsetWord) const {
    // Directory offsets count from the resource root, not from the start of the file. The
    // directory is validated here, so callers receive a usable position.
    const std::size_t directory = root_ + (offsetWord & 0x7FFFFFFFu);
    if (directory < root_ || !DirectoryEntryCount(directory)) return std::nullopt;
    return directory;
  }

  // The bytes of a resource entry (name level offset word) through its first language.
  std::optional<Bytes> ResourceData(std::uint32_t offsetWord) const {
    if (!(offsetWord & 0x80000000u)) return std::nullopt;
    const auto languages = SubDirectory(offsetWord);
    if (!languages) return std::nullopt;
    const auto first = EntryAt(*languages, 0);
    // The language level must end in a data entry; another subdirectory here is treated as
    // malformed.
    if (!first || (first->second & 0x80000000u)) return std::nullopt;
    const std::size_t dataEntry = root_ + first->second;
    const auto address = bytes_.U32(dataEntry);
    const auto size = bytes_.U32(dataEntry + 4);
    if (!address || !size) return std::nullopt;
    // Unlike the directory offsets, the data entry holds an image address, so it has to go through
    // the section table.
    const auto offset = FileOffset(*address);
    if (!offset || !bytes_.Has(*offset, *size)) return std::nullopt;
    return Bytes{bytes_.data + *offset, *size};
  }

 private:
  std::optional<std::size_t> FileOffset(std::uint32_t address) const {
    for (const Section& s : sections_) {
      // Translates an image address into a file position. With a section at address 0x2000, size
      // 0x500 and raw position 0x800, address 0x2100 gives 0x800 + 0x100 = 0x900. The size is
      // compared with a difference because the sum of address and size could overflow.
      if (address >= s.virtualAddress && address - s.virtualAddress < s.virtualSize) {
        const std::size_t offset = std::size_t(s.rawPointer) + (address - s.virtualAddress);
        if (offset < bytes_.size) return offset;
      }
    }
    return std::nullopt;
  }

  Bytes bytes_;
  std::vector<Section> sections_;
  std::size_t root_ = 0;
};

// The entry of an icon directory (resource form, 14 bytes each after 6) that
// fits the size best: nearest size first, then the most colours.
std::optional<std::size_t> BestIconEntry(Bytes group, int width, int height) {
  const auto count = group.U16(4);
  // Proves that the entries are present, so the loop can read group.data directly.
  if (!count || *count == 0 || !group.Has(6, std::size_t(*count) * 14)) return std::nullopt;
  const int wantW = width > 0 ? width : kDefaultIconSize;
  const int wantH = height > 0 ? height : kDefaultIconSize;
  std::optional<std::size_t> best;
  long bestDistance = 0;
  int bestBits = 0;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t e = 6 + i * 14;
    // Width and height are single bytes, and 0 stands for 256.
    const int w = group.data[e] ? group.data[e] : 256;
    const int h = group.data[e + 1] ? group.data[e + 1] : 256;
    const int bits = *group.U16(e + 6);
    const long distance = std::labs(long(w) - wantW) + std::labs(long(h) - wantH);
    // For a wanted 32x32, entries of 16x16 and 48x48 both have distance 32, so the one with more
    // bits wins. On a full tie the earlier entry stays.
    if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = e;
      bestDistance = distance;
      bestBits = bits;
    }
  }
  return best;
}

// An icon from the bits of one icon resource: wrapped in a one-image icon file.
HICON IconFromResourceBits(Bytes bits, Bytes group, std::size_t entry, int width, int height) {
  // 22 bytes are the 6-byte header plus one 16-byte entry, so the image data starts at offset 22.
  // The file form of an entry ends in a 4-byte offset where the resource form has a 2-byte id; the
  // first 8 bytes are the same in both.
  std::vector<std::uint8_t> file(22);
  const std::uint8_t header[6] = {0, 0, 1, 0, 1, 0};
  std::memcpy(file.data(), header, 6);
  std::memcpy(file.data() + 6, group.data + entry, 8);  // size, colours, planes, bit count
  const std::uint32_t size = std::uint32_t(bits.size), offset = 22;
  // Size and offset are copied in host byte order, which matches the icon format on a
  // little-endian machine.
  std::memcpy(file.data() + 14, &size, 4);
  std::memcpy(file.data() + 18, &offset, 4);
  file.insert(file.end(), bits.data, bits.data + bits.size);
  return plat::CreateIconFromImageData(file.data(), file.size(), width, height);
}

// ---------------------------------------------------------------------------
// Files

// A read-only mapping of a whole file; keeps the file's last-access time.
class MappedFile {
 public:
  // A failure at any step leaves data_ null, and View then reports an empty buffer. Callers need
  // no separate error check, because their length checks fail.
  explicit MappedFile(const std::string& nativePath) {
    fd_ = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
    access_ = st.st_atim;
    size_ = std::size_t(st.st_size);
    // mmap rejects a length of zero, so an empty file is left unmapped.
    if (size_ == 0) return;
    void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (view != MAP_FAILED) data_ = static_cast<const std::uint8_t*>(view);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) {
      // UTIME_OMIT leaves the modification time as it is; the call sets the access time alone. The
      // descriptor is kept open until here for this purpose.
      const timespec times[2] = {access_, {0, UTIME_OMIT}};
      ::futimens(fd_, times);
      ::close(fd_);
    }
  }
  // A copy would unmap the same view and close the same descriptor a second time.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The view is valid only while this object lives.
  Bytes View() const { return {data_, data_ ? size_ : 0}; }

 private:
  int fd_ = -1;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  timespec access_{};
};

bool IsRegularFile(const std::string& nativePath) {
  struct stat st {};
  return ::stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file a name stands for: a path as it is; a bare name in the program
// folder, the current folder and then the folders of PATH. Empty when none.
std::string SearchFile(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) {
    const std::string path = plat::ResolvePath(name);
    return IsRegularFile(path) ? path : std::string();
  }
  // The order decides which file wins when several folders hold the same name.
  std::vector<std::string> folders = {plat::GetProgramFolder(), "."};
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    // Empty entries are skipped: "/bin::/usr" gives "/bin" and "/usr". When no colon is left, end
    // becomes the list size and start then moves past it, which ends the loop.
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& folder : folders) {
    const std::string candidate = plat::ResolvePath(folder + "/" + name);
    if (IsRegularFile(candidate)) return candidate;
  }
  return {};
}

// The first icon image of an animated cursor: the first "icon" chunk of its
// "fram" list. Every chunk length is checked against the file.
std::optional<Bytes> FirstAnimationFrame(Bytes file) {
  // The chunks begin after the 12 bytes of "RIFF", the length and the form type.
  std::size_t pos = 12;
  while (file.Has(pos, 8)) {
    const std::uint32_t length = *file.U32(pos + 4);
    if (!file.Has(pos + 8, length)) return std::nullopt;
    if (std::memcmp(file.data + pos, "LIST", 4) == 0 && length >= 4 &&
        std::memcmp(file.data + pos + 8, "fram", 4) == 0) {
      // The inner view ends with the list, so a frame length can't reach into the chunks that
      // follow. The 4 bytes taken off are the "fram" tag.
      Bytes list{file.data + pos + 12, length - 4};
      for (std::size_t p = 0; list.Has(p, 8);) {
        const std::uint32_t frameLength = *list.U32(p + 4);
        if (!list.Has(p + 8, frameLength)) return std::nullopt;
        if (std::memcmp(list.data + p, "icon", 4) == 0) return Bytes{list.data + p + 8, frameLength};
        p += 8 + frameLength + (frameLength & 1);
      }
      // The first "fram" list decides; later chunks are not searched.
      return std::nullopt;
    }
    // Chunks are padded to an even length: one with 5 data bytes takes 8 + 5 + 1 = 14.
    pos += 8 + std::size_t(length) + (length & 1);
  }
  return std::nullopt;
}

bool IsAnimatedCursor(Bytes file) {
  return file.Has(0, 12) && std::memcmp(file.data, "RIFF", 4) == 0 && std::memcmp(file.data + 8, "ACON", 4) == 0;
}

bool IsIconDirectory(Bytes file) {
  const auto reserved = file.U16(0), type = file.U16(2), count = file.U16(4);
  // Type 1 is an icon and type 2 a cursor; both share the same directory layout.
  return reserved == 0 && (type == 1 || type == 2) && count && *count > 0;
}

// Passes ownership to the caller, or destroys the icon when the caller gave no place for it and so
// wanted just the count.
void StoreIcon(HICON icon, HICON* out) {
  if (out) *out = icon;
  else DestroyIcon(icon);
}

}  // namespace

// Replaces %NAME% parts by their environment values: with HOME set to /u, "%HOME%/a.ico" becomes
// "/u/a.ico". An unset variable adds nothing. It returns -1 and leaves the path untouched when
// there is no pair of percent signs, when one is left unpaired, or when the result reaches
// MAX_PATH.
int ExpandEnvironmentPath(std::string& path) {
  const std::size_t first = path.find('%');
  if (first == std::string::npos || path.find('%', first + 1) == std::string::npos) return -1;
  std::string result;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      result += path[i];
      continue;
    }
    const std::size_t close = path.find('%', i + 1);
    if (close == std::string::npos) return -1;
    if (const char* value = std::getenv(path.substr(i + 1, close - i - 1).c_str())) result += value;
    i = close;
  }
  if (result.size() >= MAX_PATH) return -1;
  // An expansion to nothing keeps the original text but still returns 0.
  if (!result.empty()) path = result;
  return 0;
}

int GetExecutableKind(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  // A separator after the last dot means the dot belongs to a folder name, as in "a.b/c", so there
  // is no extension.
  if (dot == std::string::npos || fileName.find_first_of("\\/", dot) != std::string::npos) return 0;
  static const char* const kinds[] = {".com", ".bat", ".cmd", ".pif", ".lnk", ".ico", ".exe"};
  const std::string extension = fileName.substr(dot);
  for (int i = 0; i < 7; ++i) {
    // The result is the position in the list counted from 1, and ExtractFileIcons depends on this
    // order.
    if (plat::CompareNoCase(extension, kinds[i]) == 0) return i + 1;
  }
  return 0;
}

int LoadIconFile(const std::string& path, int index, int width, int height, HICON* icon, UINT /*loadFlags*/) {
  // The file counts as a single icon, so indexes above 0 find nothing, while 0 and negative ones
  // are accepted.
  if (index > 0) return 0;
  MappedFile file(plat::ResolvePath(path));
  Bytes bytes = file.View();
  if (IsAnimatedCursor(bytes)) {
    const auto frame = FirstAnimationFrame(bytes);
    if (!frame) return 0;
    // From here the embedded frame is treated like an icon file of its own.
    bytes = *frame;
  }
  if (!IsIconDirectory(bytes)) return 0;
  HICON made = plat::CreateIconFromImageData(bytes.data, bytes.size, width, height);
  if (!made) return 0;
  StoreIcon(made, icon);
  return 1;
}

int LoadBitmapAsIcon(const std::string& path, int index, int width, int height, HICON* icon, UINT /*loadFlags*/) {
  if (index > 0) return 0;
  plat::Image source;
  if (!plat::LoadImageFile(plat::ResolvePath(path), &source) || source.width <= 0 || source.height <= 0) return 0;
  // Without an output pointer the call just reports that one icon is available.
  if (!icon) return 1;
  const int w = width > 0 ? width : source.width;
  const int h = height > 0 ? height : source.height;
  // Scaled to the asked size; the colour of the top-left pixel is transparent.
  plat::Image colour, mask;
  colour.width = mask.width = w;
  colour.height = mask.height = h;
  colour.pixels.resize(std::size_t(w) * h);
  mask.pixels.resize(colour.pixels.size());
  // The top byte is masked off, so pixels are compared by colour alone.
  const std::uint32_t transparent = source.pixels[0] & 0xFFFFFFu;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Source rows and columns in 64 bits: y * height overflows an int beyond 46,340 pixels.
      const std::size_t sourceY = std::size_t(std::int64_t{y} * source.height / h);
      // Picks the nearest source pixel at or before the position: scaling 2 columns to 4 reads
      // columns 0, 0, 1, 1.
      const std::size_t sourceX = std::size_t(std::int64_t{x} * source.width / w);
      const std::uint32_t px = source.pixels[sourceY * std::size_t(source.width) + sourceX] & 0xFFFFFFu;
      const std::size_t i = std::size_t(y) * w + x;
      const bool clear = px == transparent;
      // White in the mask keeps the background, and the black colour pixel then adds nothing to
      // it. Opaque pixels have a black mask and their own colour.
      mask.pixels[i] = clear ? 0xFFFFFFu : 0u;
      colour.pixels[i] = clear ? 0u : px;
    }
  }
  HBITMAP colourBitmap = plat::CreateBitmapFromImage(colour);
  HBITMAP maskBitmap = plat::CreateBitmapFromImage(mask);
  ICONINFO info{TRUE, 0, 0, maskBitmap, colourBitmap};
  HICON made = colourBitmap && maskBitmap ? CreateIconIndirect(&info) : nullptr;
  // Both bitmaps belong to this function and are deleted whether or not an icon came out of them.
  if (colourBitmap) DeleteObject(colourBitmap);
  if (maskBitmap) DeleteObject(maskBitmap);
  if (!made) return 0;
  *icon = made;
  return 1;
}

int ExtractExecutableIcons(const std::uint8_t* data, std::size_t size, int firstIndex, int width, int height,
                           HICON* icons, UINT* ids, int count, UINT /*loadFlags*/) {
  PeImage image(Bytes{data, size});
  if (!data || !image.Open()) return 0;
  const auto groups = image.TypeDirectory(kGroupIconType);
  // A null icons array asks for the number of icon groups, and nothing is created.
  if (!icons) {
    if (!groups) return 0;
    return int(image.DirectoryEntryCount(*groups).value_or(0));
  }
  const auto iconTypes = image.TypeDirectory(kIconType);
  if (!groups || !iconTypes) return 0;
  int made = 0;
  for (int k = 0; k < count; ++k) {
    const long index = long(firstIndex) + k;
    // A negative index names the group by its id.
    std::optional<std::uint32_t> entry;
    if (index >= 0) {
      if (const auto at = image.EntryAt(*groups, std::size_t(index))) entry = at->second;
    } else {
      entry = image.FindById(*groups, UINT(-index));
    }
    // The first failure ends the loop, so the icons made fill the array from the front without
    // gaps and the return value tells how many slots are valid.
    if (!entry) break;
    const auto group = image.ResourceData(*entry);
    if (!group || group->U16(0) != 0 || group->U16(2) != 1) break;
    const auto best = BestIconEntry(*group, width, height);
    if (!best) break;
    // The last word of a group entry is the id of the image, which is a separate resource under
    // kIconType.
    const UINT iconId = *group->U16(*best + 12);
    const auto iconEntry = image.FindById(*iconTypes, iconId);
    const auto bits = iconEntry ? image.ResourceData(*iconEntry) : std::nullopt;
    const auto headerSize = bits ? bits->U32(0) : std::nullopt;
    // Only image data starting with a bitmap header of 40 or 12 bytes is accepted.
    if (!headerSize || (*headerSize != 40 && *headerSize != 12)) break;
    HICON icon = IconFromResourceBits(*bits, *group, *best, width, height);
    if (!icon) break;
    if (ids) ids[k] = iconId;
    icons[k] = icon;
    ++made;
  }
  return made;
}

int ExtractFileIcons(const std::string& fileName, int firstIndex, int width, int height, HICON* icons, UINT* ids,
                     int count, UINT loadFlags) {
  // Set before the first return, so a failed call leaves no stale handle in the first slot. Both
  // arrays, when given, need room for at least one element. For icon files and bitmaps ids[0]
  // stays at this value.
  if (icons) icons[0] = nullptr;
  if (ids) ids[0] = UINT(-1);
  const int kind = GetExecutableKind(fileName);
  // Kinds 1 to 5, ".com" to ".lnk", are turned away by name. Other files, with or without a known
  // extension, are judged by content.
  if (kind >= 1 && kind <= 5) return 0;
  std::string path = fileName;
  if (path.size() >= MAX_PATH) return 0;
  // The result can be ignored because a failed expansion leaves the path as typed.
  ExpandEnvironmentPath(path);
  const std::string found = SearchFile(path);
  if (found.empty()) return 0;

  MappedFile file(found);
  const Bytes bytes = file.View();
  if (!bytes.Has(0, 12)) return 0;
  const std::uint16_t first = *bytes.U16(0);
  // Icon and cursor files begin with a zero word, which the signatures tested below do not.
  if (first == 0) {
    return IsIconDirectory(bytes) ? LoadIconFile(found, firstIndex, width, height, icons, loadFlags) : 0;
  }
  if (std::memcmp(bytes.data, "RIFF", 4) == 0) {
    return IsAnimatedCursor(bytes) ? LoadIconFile(found, firstIndex, width, height, icons, loadFlags) : 0;
  }
  if (first == 0x4D42) return LoadBitmapAsIcon(found, firstIndex, width, height, icons, loadFlags);
  if (first == 0x5A4D) {
    // The mapping must stay alive during this call, because the parser reads straight from it.
    return ExtractExecutableIcons(bytes.data, bytes.size, firstIndex, width, height, icons, ids, count, loadFlags);
  }
  return 0;
}
