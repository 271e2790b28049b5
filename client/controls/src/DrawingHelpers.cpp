/*
 * Provides off-screen drawing, fills and gradients, along with helpers for cursors made from
 * bitmaps, clipboard text, codec names in the registry, delimited scenario records and choosing a
 * folder. The groups are independent of one another and share no global state. Results mostly go
 * to the caller through buffers, handles or lists, with a return value telling whether they were
 * filled. The off-screen context is the one with a two-part life: its constructor redirects
 * drawing and its destructor delivers it.
 */
#include "DrawingHelpers.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "RegistryKey.h"
#include "plat/commdlg.h"
#include "plat/files.h"
#include "plat/text.h"

// ----- off-screen context

COffscreenDC::COffscreenDC(CDC* target, const RECT* rect) : target_(target) {
  // Without a usable target m_hDC stays null, and the destructor then has nothing to copy.
  if (!target_ || !target_->m_hDC) return;
  // Printers are drawn on directly instead of through a screen-like bitmap.
  direct_ = ::GetDeviceCaps(target_->m_hDC, TECHNOLOGY) == DT_RASPRINTER;
  if (rect) {
    rect_ = *rect;
  } else {
    // The clip box limits the buffer to the part that needs repainting.
    target_->GetClipBox(&rect_);
  }
  if (direct_) {
    m_hDC = target_->m_hDC;
    return;
  }
  CreateCompatibleDC(target_);
  bitmap_.CreateCompatibleBitmap(target_, std::max(rect_.Width(), 1), std::max(rect_.Height(), 1));
  oldBitmap_ = ::SelectObject(m_hDC, bitmap_);
  // Lets callers keep the target's coordinates: with a rectangle starting at (50, 20), a point
  // drawn there lands on pixel (0, 0) of the bitmap.
  SetWindowOrg(rect_.left, rect_.top);
}

COffscreenDC::~COffscreenDC() {
  if (!target_ || !m_hDC) return;
  if (direct_) {
    // The handle is only borrowed from the target; left in place, the base class destructor would
    // delete the caller's context.
    m_hDC = nullptr;
    return;
  }
  // The drawing reaches the target only here, so the target must outlive this object. Both sides
  // use the same coordinates thanks to the shifted origin.
  target_->BitBlt(rect_.left, rect_.top, rect_.Width(), rect_.Height(), this, rect_.left, rect_.top, SRCCOPY);
  ::SelectObject(m_hDC, oldBitmap_);
}

// ----- gradients and fills

void FillGradientRect(HDC dc, const RECT& rect, COLORREF start, COLORREF end, BOOL vertical) {
  // GradientFill takes 16-bit channels, so each 8-bit value moves to the high byte: 255 becomes
  // 0xFF00. The two vertices are the top left and bottom right corners.
  TRIVERTEX vertices[2] = {
      {rect.left, rect.top, static_cast<COLOR16>(GetRValue(start) << 8), static_cast<COLOR16>(GetGValue(start) << 8),
       static_cast<COLOR16>(GetBValue(start) << 8), 0},
      {rect.right, rect.bottom, static_cast<COLOR16>(GetRValue(end) << 8), static_cast<COLOR16>(GetGValue(end) << 8),
       static_cast<COLOR16>(GetBValue(end) << 8), 0}};
  GRADIENT_RECT mesh{0, 1};
  GradientFill(dc, vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void FillRectThroughBitmap(HDC dc, const RECT& rect, COLORREF colour) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  // Empty or inverted rectangles are dropped before a bitmap of that size is requested.
  if (w <= 0 || h <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, w, h};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  BitBlt(dc, rect.left, rect.top, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

// Reduces each shape to one number t, where 0 gives colour1 and 1 gives colour2, and mixes the
// channels by it. An unknown type leaves t at 0 and so paints plain colour1.
COLORREF CGradientPainter::ColourAt(int x, int y, int width, int height, COLORREF colour1, COLORREF colour2,
                                    int type) {
  double t = 0.0;
  const double w = std::max(width, 1);
  const double h = std::max(height, 1);
  switch (type) {
    // The last column stays just short of colour2: x = 99 of a width of 100 gives 0.99.
    case 0: t = x / w; break;
    case 1: t = y / h; break;
    case 2: {
      const double dx = x - w / 2.0;
      const double dy = y - h / 2.0;
      // Half the diagonal is the distance from the centre to a corner, so the corners are where
      // colour2 is reached.
      const double halfDiagonal = std::sqrt(w * w + h * h) / 2.0;
      t = std::sqrt(dx * dx + dy * dy) / halfDiagonal;
      if (t > 1.0) t = 1.0;
      break;
    }
    case 3:
    case 4:
    case 5: {
      // Signed distance from the diagonal through the rectangle, scaled by
      // the diagonal's length, around an even mix.
      const double diagonal = std::sqrt(w * w + h * h);
      // For type 3 on a 100 by 100 square, the point (100, 0) lies 70.7 above the diagonal of
      // 141.4, giving 0.5 - 0.5 = 0; points on the diagonal give 0.5 and (0, 100) gives 1. Type 5
      // uses the other diagonal, from bottom left to top right.
      const double slope = type == 5 ? -h / w : h / w;
      const double offsetY = type == 5 ? h : 0.0;
      const double distance = (y - (slope * x + offsetY)) / std::sqrt(1.0 + slope * slope);
      t = std::clamp(0.5 + distance / diagonal, 0.0, 1.0);
      break;
    }
    default: break;
  }
  // The result is truncated, not rounded: halfway between 0 and 255 is 127.
  auto mix = [t](int a, int b) { return static_cast<int>(a * (1.0 - t) + b * t); };
  return RGB(mix(GetRValue(colour1), GetRValue(colour2)), mix(GetGValue(colour1), GetGValue(colour2)),
             mix(GetBValue(colour1), GetBValue(colour2)));
}

void CGradientPainter::Paint(HDC dc, const RECT& rect, COLORREF colour1, COLORREF colour2, int type, int effect) {
  (void)effect;  // no background asks for a post-processing
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (!dc || w <= 0 || h <= 0) return;
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = w;
  header.bmiHeader.biHeight = -h;  // top-down
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF c = ColourAt(x, y, w, h, colour1, colour2, type);
      // A 32-bit DIB pixel holds red in the high colour byte, a COLORREF in the lowest, so the
      // channels are swapped: pure red 0x0000FF becomes 0xFF0000.
      pixels[static_cast<std::size_t>(y) * w + x] =
          (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    }
  }
  SetDIBitsToDevice(dc, rect.left, rect.top, w, h, 0, 0, 0, h, pixels.data(), &header, DIB_RGB_COLORS);
}

// ----- icons

BOOL SplitBitmapByColour(HBITMAP bitmap, COLORREF colour, HBITMAP* mask, HBITMAP* image) {
  if (!bitmap || !mask || !image) return FALSE;
  plat::Image source;
  if (!plat::ImageFromBitmap(bitmap, &source)) return FALSE;
  plat::Image maskImage = source;
  plat::Image colourImage = source;
  // Brought into the image's channel order, since the comparison below looks at the raw pixel with
  // its alpha masked off.
  const std::uint32_t key = (std::uint32_t{GetRValue(colour)} << 16) | (std::uint32_t{GetGValue(colour)} << 8) |
                            GetBValue(colour);
  for (std::size_t i = 0; i < source.pixels.size(); ++i) {
    const bool transparent = (source.pixels[i] & 0xFFFFFFu) == key;
    // A white mask pixel keeps the screen and a black colour pixel adds nothing to it, so together
    // they leave the background visible. Elsewhere the mask is black and the original colour
    // shows.
    maskImage.pixels[i] = transparent ? 0xFFFFFFFFu : 0xFF000000u;
    colourImage.pixels[i] = transparent ? 0xFF000000u : (source.pixels[i] | 0xFF000000u);
  }
  maskImage.hasAlpha = colourImage.hasAlpha = false;
  *mask = plat::CreateBitmapFromImage(maskImage);
  *image = plat::CreateBitmapFromImage(colourImage);
  // The caller gets either both bitmaps, which it then owns, or two null handles.
  if (!*mask || !*image) {
    if (*mask) DeleteObject(*mask);
    if (*image) DeleteObject(*image);
    *mask = *image = nullptr;
    return FALSE;
  }
  return TRUE;
}

HICON CreateIconFromBitmap(HBITMAP bitmap, COLORREF transparent, int hotX, int hotY) {
  HBITMAP mask = nullptr;
  HBITMAP image = nullptr;
  if (!SplitBitmapByColour(bitmap, transparent, &mask, &image)) return nullptr;
  ICONINFO info{};
  // FALSE requests a cursor, the kind for which the hot spot counts; an icon would use its centre.
  info.fIcon = FALSE;
  info.xHotspot = static_cast<DWORD>(hotX);
  info.yHotspot = static_cast<DWORD>(hotY);
  info.hbmMask = mask;
  info.hbmColor = image;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect makes its own copies, so both bitmaps are released whether or not it
  // succeeded.
  DeleteObject(mask);
  DeleteObject(image);
  return icon;
}

// ----- clipboard

BOOL GetClipboardText(char* buffer, int size, HWND window) {
  if (!buffer || size <= 0 || !OpenClipboard(window)) return FALSE;
  BOOL ok = FALSE;
  if (IsClipboardFormatAvailable(CF_TEXT)) {
    const std::string text = plat::GetClipboardText();
    // One byte is reserved for the terminator: a buffer of 10 takes at most 9 bytes of text. A
    // shortened text still returns TRUE; GetClipboardTextSize tells the size needed for all of it.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    ok = TRUE;
  }
  // Reached on each path after a successful open, because an open clipboard blocks other programs.
  CloseClipboard();
  return ok;
}

BOOL GetClipboardTextSize(int* size, HWND window) {
  if (!size || !OpenClipboard(window)) return FALSE;
  BOOL ok = FALSE;
  if (IsClipboardFormatAvailable(CF_TEXT)) {
    *size = static_cast<int>(plat::GetClipboardText().size()) + 1;  // the block holds the terminator
    ok = TRUE;
  }
  CloseClipboard();
  return ok;
}

BOOL SetClipboardText(const char* text, int length, HWND window) {
  if (!text || length < 0 || !OpenClipboard(window)) return FALSE;
  // The old content is removed in every format, so no stale format remains beside the new text. A
  // length of 0 stores an empty text.
  EmptyClipboard();
  plat::SetClipboardText(std::string(text, static_cast<std::size_t>(length)));
  CloseClipboard();
  return TRUE;
}

// ----- combo box reporting Enter

BEGIN_MESSAGE_MAP(CEnterComboBox, CComboBox)
  ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelectionChange)
END_MESSAGE_MAP()

BOOL CEnterComboBox::PreTranslateMessage(MSG* pMsg) {
  // Only the first key-down of an Enter (repeat 1, previous state clear).
  if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->lParam == 0x1C0001 || pMsg->lParam == 0x11C0001)) {
    // The keypad's Enter differs from the main one by the extended-key bit, hence the two values.
    // The message is posted, so the parent acts after the combo box has processed the key.
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_ENTER_COMBO, 0, 0);
  }
  return CComboBox::PreTranslateMessage(pMsg);
}

BOOL CEnterComboBox::OnSelectionChange() {
  // Picking an entry is reported just like Enter, so the parent can treat both alike.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_ENTER_COMBO, 0, 0);
  return FALSE;  // the parent sees the change as well
}

// ----- registry names

int EnumRegistryFriendlyNames(LPCTSTR keyPath, std::vector<CString>& names) {
  HKEY key = nullptr;
  // -1 means the key could not be opened, as distinct from 0 for a key without usable names.
  if (!keyPath || RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    // Reset on each round because the call overwrites it with the length of the name it returned.
    DWORD chars = sizeof(name) - 1;
    const LONG status = RegEnumKeyEx(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;  // an index that fails is skipped
    CString path;
    path.Format("%s\\%s", keyPath, name);
    CRegistryKey sub;
    if (!sub.Open(HKEY_CURRENT_USER, path)) continue;
    CString friendly;
    // Subkeys without this value are left out, and longer names are cut at 255 characters.
    if (sub.QueryString("FriendlyName", friendly)) names.push_back(friendly.Left(255));
    sub.Close();
  }
  RegCloseKey(key);
  // Names are appended to the caller's list, so the count includes entries that were there before.
  return static_cast<int>(names.size());
}

namespace {
constexpr const char* kVideoCompressorKey =
    "Software\\Microsoft\\ActiveMovie\\devenum\\{33D9A760-90C8-11D0-BD43-00A0C911CE86}";
constexpr const char* kAudioCompressorKey =
    "Software\\Microsoft\\ActiveMovie\\devenum\\{33D9A761-90C8-11D0-BD43-00A0C911CE86}";

BOOL HasName(const std::vector<CString>& names, LPCTSTR name) {
  if (!name) return FALSE;
  return std::any_of(names.begin(), names.end(), [&](const CString& n) { return n.CompareNoCase(name) == 0; });
}
}  // namespace

int CCodecList::GetVideoCompressors(std::vector<CString>& names) {
  return EnumRegistryFriendlyNames(kVideoCompressorKey, names);
}

int CCodecList::GetAudioCompressors(std::vector<CString>& names) {
  return EnumRegistryFriendlyNames(kAudioCompressorKey, names);
}

BOOL CCodecList::HasVideoCompressor(LPCTSTR name) {
  std::vector<CString> names;
  // A key that cannot be opened leaves the list empty, and the answer is then simply FALSE.
  GetVideoCompressors(names);
  return HasName(names, name);
}

BOOL CCodecList::HasAudioCompressor(LPCTSTR name) {
  std::vector<CString> names;
  GetAudioCompressors(names);
  return HasName(names, name);
}

// ----- scenario list

void CScenarioList::Parse(const char* data, int length) {
  // Earlier records are discarded even when the new data is empty, which invalidates pointers
  // obtained from GetAt or FindByKey.
  records_.clear();
  if (!data || length <= 0) return;
  int recordStart = 0;
  for (int i = 0; i < length; ++i) {
    // Byte 0x02 ends a record; data after the last one is not turned into a record.
    if (data[i] != 0x02) continue;
    auto record = std::make_unique<ScenarioRecord>();
    // Zeroing leaves missing fields empty and, with at most size - 1 bytes copied, terminates each
    // field.
    std::memset(record.get(), 0, sizeof(ScenarioRecord));
    char* fields[4] = {record->name, record->field2, record->key, record->field4};
    const std::size_t sizes[4] = {sizeof(record->name), sizeof(record->field2), sizeof(record->key),
                                  sizeof(record->field4)};
    int field = 0;
    int fieldStart = recordStart;
    // Running up to and including i lets the record's end also close its last field. The bytes A
    // 01 B 01 K 02 give name A, field2 B, key K and an empty field4.
    for (int j = recordStart; j <= i; ++j) {
      if (data[j] != 0x01 && data[j] != 0x02) continue;
      if (field < 4) {
        const std::size_t n = std::min(static_cast<std::size_t>(j - fieldStart), sizes[field] - 1);
        std::memcpy(fields[field], data + fieldStart, n);
      }
      // Counting continues past 4, so surplus fields are skipped without disturbing the record.
      ++field;
      fieldStart = j + 1;
    }
    records_.push_back(std::move(record));
    recordStart = i + 1;
  }
}

const ScenarioRecord* CScenarioList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  // The list keeps ownership. The record does not move when others are removed, so the pointer
  // holds until its own removal or the next Parse.
  return records_[static_cast<std::size_t>(index)].get();
}

const ScenarioRecord* CScenarioList::FindByKey(LPCTSTR key) const {
  if (!key) return nullptr;
  for (const auto& record : records_) {
    // Case is ignored, and among records with equal keys the first one wins.
    if (strcasecmp(record->key, key) == 0) return record.get();
  }
  return nullptr;
}

BOOL CScenarioList::RemoveByKey(LPCTSTR key) {
  const ScenarioRecord* found = FindByKey(key);
  if (!found) return FALSE;
  // The record was just found in this same list, so the search cannot reach the end and erase gets
  // a valid position. Further records with the same key stay.
  records_.erase(std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r.get() == found; }));
  return TRUE;
}

// ----- folder picker

namespace {
int CALLBACK SelectStartFolder(HWND picker, UINT message, LPARAM, LPARAM startFolder) {
  // The picker can take a selection only once it is initialized; TRUE says that the argument is a
  // path, not an item list.
  if (message == BFFM_INITIALIZED && startFolder) SendMessage(picker, BFFM_SETSELECTION, TRUE, startFolder);
  return 0;
}
}  // namespace

BOOL BrowseForFolder(HWND owner, LPCTSTR startFolder, char* out, int size) {
  // SHGetPathFromIDList may produce up to MAX_PATH characters, so smaller buffers are refused up
  // front.
  if (!out || size < MAX_PATH) return FALSE;
  // The start folder is taken at most 518 bytes long; without one the picker opens at the current folder.
  char start[520] = {};
  if (startFolder && *startFolder) {
    plat::Utf8CopyTruncated(start, 519, startFolder);
  } else if (!getcwd(start, sizeof(start))) {
    start[0] = 0;
  }
  char displayName[MAX_PATH] = {};
  BROWSEINFO info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = SelectStartFolder;
  // The local buffer can be passed by address because SHBrowseForFolder returns only after the
  // picker has closed.
  info.lParam = reinterpret_cast<LPARAM>(start);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
  // Cancelling gives a null result, and the caller's buffer is left as it was.
  if (!chosen) return FALSE;
  char path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDList(chosen, path);
  // The item list belongs to the caller of the picker and is freed before the result is tested, so
  // that both outcomes release it.
  ILFree(chosen);
  if (!ok) return FALSE;
  std::memset(out, 0, static_cast<size_t>(size));
  plat::Utf8CopyTruncated(out, static_cast<size_t>(size), path);
  return TRUE;
}
