/*
 * Holds a device-independent bitmap as a header with colour table (info_), pixel rows (bits_) and,
 * at 8 bits or fewer, a GDI palette. It is filled from a GDI bitmap or by Read from a BMP stream;
 * a failure inside either frees the data and leaves its text in lastError_. The draw methods run
 * through WithPalette, which selects the palette around the GDI call, and Write stores the picture
 * again. Rows are padded to four bytes after loading; PackRows and PadRows switch between that
 * form and tight rows, with rowsPadded_ recording which one holds.
 */
#include "Dib.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SkinHelper.h"
#include "plat/files.h"

namespace {

constexpr WORD kBmpType = 0x4D42;  // "BM"
constexpr DWORD kInfoHeaderBytes = 40;
constexpr int kColourTableEntries = 256;
constexpr DWORD kColourTableBytes = kColourTableEntries * 4;

// Bytes of one row of `width` pixels, in 64 bits so that no width overflows.
std::int64_t RowBytes(std::int64_t width, int bitCount, int alignBits) {
  // Rounds the bits up to the alignment: 5 pixels of 24 bits are 120 bits, which gives 16 bytes at
  // 32-bit alignment and 15 at 8-bit.
  return (width * bitCount + alignBits - 1) / alignBits * (alignBits / 8);
}

bool IsStoredBitCount(int bitCount) {
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// Rows are plain pixels; 16- and 32-bit rows may name their channel masks.
bool IsStoredCompression(DWORD compression, int bitCount) {
  return compression == BI_RGB || (compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32));
}

bool ReadExact(HANDLE file, void* out, DWORD size) {
  DWORD got = 0;
  // ReadFile also succeeds on a short read, so the count is compared as well.
  return ReadFile(file, out, size, &got, nullptr) && got == size;
}

bool WriteExact(HANDLE file, const void* data, DWORD size) {
  DWORD put = 0;
  return WriteFile(file, data, size, &put, nullptr) && put == size;
}

}  // namespace

CDibPalette::CDibPalette(const CDib& dib) {
  // Only the entries the table really holds.
  const int count = std::min(dib.GetColourCount(), dib.GetPaletteEntryCount());
  const RGBQUAD* table = dib.GetColourTable();
  if (count <= 0 || !table) return;
  // LOGPALETTE already contains one entry, so the block has room for one more than count.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  for (int i = 0; i < count; ++i) {
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the channels are copied one by one.
    palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  }
  CreatePalette(palette);
}

CDib::~CDib() { Free(); }

// Leaves palette_ alone; callers deal with it where needed. Both blocks come from malloc or
// calloc, hence free rather than delete.
void CDib::FreeData() {
  std::free(info_);
  info_ = nullptr;
  std::free(bits_);
  bits_ = nullptr;
}

void CDib::Free() {
  FreeData();
  delete palette_;
  palette_ = nullptr;
}

RGBQUAD* CDib::GetColourTable() const {
  if (!info_) return nullptr;
  // The table follows the 40-byte header directly; a header of another size would shift it, and
  // Read refuses those.
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info_) + kInfoHeaderBytes);
}

int CDib::GetWidth() const { return info_ ? info_->bmiHeader.biWidth : 0; }
int CDib::GetHeight() const { return info_ ? info_->bmiHeader.biHeight : 0; }
int CDib::GetBitCount() const { return info_ ? info_->bmiHeader.biBitCount : 0; }

// A header may claim any count; a picture of 8 bits or fewer never has more
// colours than its indexes reach (nor than its table holds).
int CDib::GetColourCount() const {
  if (!info_) return 0;
  const int bits = GetBitCount();
  const DWORD used = info_->bmiHeader.biClrUsed;
  // With 8 bits, a claim of 0 gives 256, 16 gives 16 and 1000 gives 256.
  if (bits > 0 && bits <= 8) return static_cast<int>(used ? std::min<DWORD>(used, DWORD{1} << bits) : 1u << bits);
  if (used) return static_cast<int>(std::min<DWORD>(used, INT_MAX));
  return bits > 0 && bits <= 24 ? 1 << bits : 0;
}

// Goes by the bit count alone, so this is the size of a full table, whatever biClrUsed says.
int CDib::GetPaletteEntryCount() const {
  switch (GetBitCount()) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// A bitmap that was read or created has rows that fit in an int (checked there).
int CDib::GetPackedRowBytes() const { return static_cast<int>(RowBytes(GetWidth(), GetBitCount(), 8)); }
int CDib::GetRowBytes() const { return static_cast<int>(RowBytes(GetWidth(), GetBitCount(), 32)); }

void CDib::PadRows() {
  if (IsEmpty() || rowsPadded_) return;
  const int packed = GetPackedRowBytes();
  const int padded = GetRowBytes();
  std::vector<BYTE> row(packed);
  // Rows grow, so the last one moves first: with 15 packed and 16 padded bytes, row 2 goes from
  // offset 30 to 32 without touching rows 0 and 1, which are still to be moved. The row buffer is
  // there because source and target overlap.
  for (int y = GetHeight() - 1; y >= 0; --y) {
    std::memcpy(row.data(), bits_ + static_cast<std::size_t>(y) * packed, packed);
    std::memcpy(bits_ + static_cast<std::size_t>(y) * padded, row.data(), packed);
  }
  rowsPadded_ = true;
}

// Drawing and Write count on padded rows, so PadRows has to run before either is used again.
void CDib::PackRows() {
  if (IsEmpty() || !rowsPadded_) return;
  const int packed = GetPackedRowBytes();
  const int padded = GetRowBytes();
  std::vector<BYTE> row(packed);
  // Rows shrink, so the order is reversed: row 1 goes from offset 16 to 15, where it overwrites
  // only the padding of row 0.
  for (int y = 0; y < GetHeight(); ++y) {
    std::memcpy(row.data(), bits_ + static_cast<std::size_t>(y) * padded, packed);
    std::memcpy(bits_ + static_cast<std::size_t>(y) * packed, row.data(), packed);
  }
  rowsPadded_ = false;
}

BOOL CDib::CreatePalette() {
  delete palette_;
  palette_ = nullptr;
  // Above 8 bits the pixels carry their own colour, so no palette is made and the result is FALSE.
  if (info_ && GetBitCount() <= 8) palette_ = new CDibPalette(*this);
  return palette_ != nullptr;
}

BOOL CDib::CreateFromBitmap(HDC dc, HBITMAP bitmap) {
  try {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof(bm), &bm)) throw Failure{"could not allocate data storage\n"};
    const int bpp = bm.bmBitsPixel;
    // Bitmaps of more than 8 bits are stored as 24, so a 32-bit one loses its fourth byte.
    const int storedBpp = bpp <= 8 ? bpp : 24;
    // Sized for at least one byte a pixel, so a 1- or 4-bit picture gets more room than its rows
    // take.
    const std::int64_t rowBytes = RowBytes(bm.bmWidth, bpp <= 8 ? 8 : 24, 32);
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || rowBytes > INT_MAX) throw Failure{"could not allocate data storage\n"};
    std::free(bits_);
    bits_ = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(rowBytes) * bm.bmHeight));
    if (!bits_) throw Failure{"could not allocate data storage\n"};
    const int entries = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
    std::free(info_);
    info_ = static_cast<BITMAPINFO*>(std::calloc(1, kInfoHeaderBytes + 4 * entries + 4));
    if (!info_) throw Failure{"could not allocate BITMAPINFO struct\n"};
    BITMAPINFOHEADER& h = info_->bmiHeader;
    h.biSize = kInfoHeaderBytes;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = bm.bmPlanes ? bm.bmPlanes : 1;
    h.biBitCount = static_cast<WORD>(storedBpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(RowBytes(bm.bmWidth, bpp, 32) * bm.bmHeight);
    // GetDIBits converts to the format named in the header and fills the colour table behind it; a
    // positive height asks for bottom-up rows.
    const int lines = GetDIBits(dc, bitmap, 0, bm.bmHeight, bits_, info_, DIB_RGB_COLORS);
    if (lines < bm.bmHeight) throw Failure{"call to GetDIBits did not return full number of requested scan lines\n"};
  } catch (const Failure& failure) {
    // The previous picture is gone too, even when the bitmap handle was null.
    lastError_ = failure.text;
    FreeData();
    return FALSE;
  }
  lastError_ = "";
  CreatePalette();
  rowsPadded_ = true;
  return TRUE;
}

BOOL CDib::LoadFromResource(UINT id) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(id)) return FALSE;
  HDC screen = GetDC(GetDesktopWindow());
  const BOOL ok = CreateFromBitmap(screen, bitmap);
  ReleaseDC(GetDesktopWindow(), screen);
  return ok;
}

BOOL CDib::LoadPictureFile(LPCTSTR path) {
  CBitmap bitmap;
  if (!CSkinHelper::LoadPictureFile(path, &bitmap)) return FALSE;
  HDC screen = GetDC(GetDesktopWindow());
  const BOOL ok = CreateFromBitmap(screen, bitmap);
  ReleaseDC(GetDesktopWindow(), screen);
  return ok;
}

BOOL CDib::Load(LPCTSTR path) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL ok = Read(file);
  CloseHandle(file);
  return ok;
}

BOOL CDib::Save(LPCTSTR path) {
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL ok = Write(file);
  CloseHandle(file);
  return ok;
}

BOOL CDib::Read(HANDLE file) {
  FreeData();
  delete palette_;
  palette_ = nullptr;
  try {
    // Offsets in the file header count from here, so a bitmap can sit inside a larger file.
    const DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    BITMAPFILEHEADER fileHeader{};
    if (!ReadExact(file, &fileHeader, sizeof(fileHeader)) || fileHeader.bfType != kBmpType) {
      throw Failure{"Error:Unexpected file type, not a DIB\n"};
    }
    BITMAPINFOHEADER infoHeader{};
    if (!ReadExact(file, &infoHeader, sizeof(infoHeader))) throw Failure{"Error:Unexpected file type, not a DIB\n"};
    if (infoHeader.biSize != kInfoHeaderBytes) throw Failure{"Error:OS2 PM BMP Format not supported\n"};
    info_ = static_cast<BITMAPINFO*>(std::calloc(1, kInfoHeaderBytes + kColourTableBytes));
    if (!info_) throw Failure{"could not allocate BITMAPINFO struct\n"};
    info_->bmiHeader = infoHeader;
    // The colour table is read whole, whatever the bit count; a short file
    // simply leaves the rest zero (the rows are checked below).
    DWORD got = 0;
    // For 16 or 32 bits with masks, the first three entries are the channel masks. For a picture
    // without a table this may read pixels, and the later SetFilePointer goes back for them.
    ReadFile(file, GetColourTable(), kColourTableBytes, &got, nullptr);

    const DWORD fileSize = GetFileSize(file, nullptr);
    if (fileHeader.bfOffBits >= fileHeader.bfSize) throw Failure{"Error:Unexpected file type, not a DIB\n"};
    // The check above keeps this unsigned difference from wrapping round and makes it at least 1.
    const DWORD dataBytes = fileHeader.bfSize - fileHeader.bfOffBits;
    // A header that promises more than the file holds is refused rather than
    // trusted: the rows must really be there.
    const unsigned long long dataEnd = static_cast<unsigned long long>(start) + fileHeader.bfSize;
    if (fileSize == INVALID_FILE_SIZE || dataEnd > fileSize) throw Failure{"Error:Unexpected file type, not a DIB\n"};
    if (!IsStoredBitCount(infoHeader.biBitCount) ||
        !IsStoredCompression(infoHeader.biCompression, infoHeader.biBitCount)) {
      throw Failure{"Error:Unexpected file type, not a DIB\n"};
    }
    // INT_MIN has no positive height; sizes are counted in 64 bits.
    if (infoHeader.biWidth <= 0 || infoHeader.biHeight == 0 || infoHeader.biHeight == INT_MIN) {
      throw Failure{"Error:Unexpected file type, not a DIB\n"};
    }
    const std::int64_t height = infoHeader.biHeight < 0 ? -std::int64_t{infoHeader.biHeight} : infoHeader.biHeight;
    const std::int64_t rowBytes = RowBytes(infoHeader.biWidth, infoHeader.biBitCount, 32);
    // For 100 x 50 pixels of 24 bits, 50 rows of 300 bytes need 15000. Limiting rowBytes first
    // keeps the product within 64 bits.
    if (rowBytes > INT_MAX || rowBytes * height > static_cast<std::int64_t>(dataBytes)) {
      throw Failure{"Error:Unexpected file type, not a DIB\n"};
    }
    SetFilePointer(file, static_cast<LONG>(start + fileHeader.bfOffBits), nullptr, FILE_BEGIN);
    bits_ = static_cast<BYTE*>(std::malloc(dataBytes));
    if (!bits_) throw Failure{"could not allocate data storage\n"};
    if (!ReadExact(file, bits_, dataBytes)) throw Failure{"Error:Unexpected file type, not a DIB\n"};
  } catch (const Failure& failure) {
    lastError_ = failure.text;
    FreeData();
    return FALSE;
  }
  lastError_ = "";
  CreatePalette();
  rowsPadded_ = true;
  return TRUE;
}

BOOL CDib::Write(HANDLE file) {
  if (IsEmpty()) return FALSE;
  const DWORD tableBytes = 4 * static_cast<DWORD>(GetPaletteEntryCount());
  // A top-down bitmap has a negative height; its rows count the same.
  const std::int64_t height = GetHeight() < 0 ? -std::int64_t{GetHeight()} : GetHeight();
  const std::int64_t rows = std::int64_t{GetRowBytes()} * height;
  // bfSize has 32 bits; the limit leaves room for the headers and the largest colour table.
  if (rows > static_cast<std::int64_t>(UINT32_MAX - 14 - kInfoHeaderBytes - kColourTableBytes)) return FALSE;
  const DWORD rowsBytes = static_cast<DWORD>(rows);
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = kBmpType;
  fileHeader.bfSize = 14 + kInfoHeaderBytes + tableBytes + rowsBytes;
  // The rows of an 8-bit picture start at 14 + 40 + 1024 = 1078, those of a 24-bit one at 54.
  fileHeader.bfOffBits = 14 + kInfoHeaderBytes + tableBytes;
  BITMAPINFOHEADER header = info_->bmiHeader;
  header.biSizeImage = 0;
  return WriteExact(file, &fileHeader, sizeof(fileHeader)) && WriteExact(file, &header, sizeof(header)) &&
         (tableBytes == 0 || WriteExact(file, GetColourTable(), tableBytes)) && WriteExact(file, bits_, rowsBytes);
}

template <typename DrawFn>
int CDib::WithPalette(HDC dc, DrawFn draw) {
  if (IsEmpty() || !dc) return 0;
  HPALETTE old = nullptr;
  if (palette_ && palette_->m_hObject) {
    old = SelectPalette(dc, *palette_, FALSE);
    RealizePalette(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
  }
  const int result = draw();
  // Putting the old palette back leaves palette_ unselected, so that it can be deleted later.
  if (old) SelectPalette(dc, old, FALSE);
  return result;
}

int CDib::DrawPart(HDC dc, int x, int y, const RECT& source) {
  return WithPalette(dc, [&] {
    const int w = source.right - source.left;
    const int h = source.bottom - source.top;
    // source counts from the top, but GDI counts a bottom-up bitmap from its last row: with height
    // 100, a source bottom of 30 becomes 70.
    return SetDIBitsToDevice(dc, x, y, w, h, source.left, GetHeight() - source.bottom, 0, GetHeight(), bits_, info_,
                             DIB_RGB_COLORS);
  });
}

// Copies without scaling: the destination sets the size, and only the left and bottom edges of
// source are used.
int CDib::DrawRect(HDC dc, const RECT& destination, const RECT& source) {
  return WithPalette(dc, [&] {
    return SetDIBitsToDevice(dc, destination.left, destination.top, destination.right - destination.left,
                             destination.bottom - destination.top, source.left, GetHeight() - source.bottom, 0,
                             GetHeight(), bits_, info_, DIB_RGB_COLORS);
  });
}

// Scales the whole picture to the given size; Draw passes the picture's own.
int CDib::StretchDraw(HDC dc, int x, int y, int width, int height) {
  return WithPalette(dc, [&] {
    return StretchDIBits(dc, x, y, width, height, 0, 0, GetWidth(), GetHeight(), bits_, info_, DIB_RGB_COLORS,
                         SRCCOPY);
  });
}

int CDib::Draw(HDC dc, int x, int y) { return StretchDraw(dc, x, y, GetWidth(), GetHeight()); }
