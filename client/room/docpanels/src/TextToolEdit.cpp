// The whiteboard text control.
#include "TextToolEdit.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "plat/gdi.h"
#include "plat/text.h"

namespace {

// Commands that reach the control and are its own edit messages of the same
// numbers (undo, cut, copy, paste, clear).
constexpr UINT kEditCommands[] = {EM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR};
static_assert(EM_UNDO == 199 && WM_CUT == 768 && WM_COPY == 769 && WM_PASTE == 770 && WM_CLEAR == 771);

// The face in a fixed field of `size` bytes: at most size - 1 bytes, never
// half of a UTF-8 character, the rest zero.
void CopyFace(const std::string& face, char* field, std::size_t size) {
  std::size_t bytes = std::min(face.size(), size - 1);
  while (bytes > 0 && bytes < face.size() && (static_cast<unsigned char>(face[bytes]) & 0xC0) == 0x80) --bytes;
  std::memset(field, 0, size);
  std::memcpy(field, face.data(), bytes);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

CTextToolEdit::CTextToolEdit() {
  ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont_, &logFont_);
}

BOOL CTextToolEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CRichEditCtrl::Create(style, rect, parent, id)) return FALSE;
  SetBackgroundColour(background_);
  ApplyFormat();
  return TRUE;
}

void CTextToolEdit::Begin(const std::string& face, int points, COLORREF colour, int weight, bool italic,
                          bool underline) {
  face_ = face, size_ = points, colour_ = colour, weight_ = weight, italic_ = italic, underline_ = underline;
  ApplyAndFocus();
}

void CTextToolEdit::SetFace(const std::string& face) { face_ = face, ApplyAndFocus(); }
void CTextToolEdit::SetSize(int points) { size_ = points, ApplyAndFocus(); }
void CTextToolEdit::SetColour(COLORREF colour) { colour_ = colour, ApplyAndFocus(); }
void CTextToolEdit::SetWeight(int weight) { weight_ = weight, ApplyAndFocus(); }
void CTextToolEdit::SetItalic(bool on) { italic_ = on, ApplyAndFocus(); }
void CTextToolEdit::SetUnderline(bool on) { underline_ = on, ApplyAndFocus(); }

void CTextToolEdit::SetBackgroundColour(COLORREF colour) {
  background_ = colour;
  if (GetSafeHwnd()) SendMessage(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour));
}

void CTextToolEdit::ApplyAndFocus() {
  ApplyFormat();
  if (GetSafeHwnd()) SetFocus();
}

void CTextToolEdit::ApplyFormat() {
  HDC screen = ::GetDC(GetSafeHwnd());
  const int ppi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(GetSafeHwnd(), screen);
  logFont_.lfHeight = -::MulDiv(size_, ppi, 72);
  logFont_.lfWeight = weight_ >= 700 ? 700 : 0;
  logFont_.lfItalic = italic_ ? 1 : 0;
  logFont_.lfUnderline = underline_ ? 1 : 0;
  CopyFace(face_, logFont_.lfFaceName, sizeof logFont_.lfFaceName);
  if (!GetSafeHwnd()) return;

  CHARFORMAT format{};
  format.cbSize = sizeof format;
  format.dwMask = kFormatMask;
  format.dwEffects = (weight_ >= 700 ? CFE_BOLD : 0) | (italic_ ? CFE_ITALIC : 0) | (underline_ ? CFE_UNDERLINE : 0);
  format.yHeight = size_ * 20;
  format.crTextColor = colour_;
  format.bPitchAndFamily = logFont_.lfPitchAndFamily;
  CopyFace(face_, format.szFaceName, sizeof format.szFaceName);
  // The whole text too, not only text still in the old default: what was
  // pasted with a format of its own takes the tool's.
  SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  SetDefaultCharFormat(format);
}

void CTextToolEdit::SetText(const void* utf16le, int bytes) {
  if (!GetSafeHwnd()) return;
  const auto* in = static_cast<const unsigned char*>(utf16le);
  std::u16string units(utf16le && bytes > 0 ? static_cast<std::size_t>(bytes) / 2 : 0, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  // Through UTF-8 and back: every unpaired surrogate becomes U+FFFD.
  units = plat::Utf8ToUtf16(plat::Utf16ToUtf8(units));
  std::string source(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    source[2 * i] = static_cast<char>(units[i] & 0xFF);
    source[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  std::size_t offset = 0;
  std::pair<const std::string*, std::size_t*> cookie{&source, &offset};
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&cookie);
  stream.pfnCallback = [](DWORD_PTR raw, LPBYTE buffer, LONG count, LONG* done) -> DWORD {
    auto& [from, at] = *reinterpret_cast<std::pair<const std::string*, std::size_t*>*>(raw);
    const std::size_t take = std::min<std::size_t>(from->size() - *at, static_cast<std::size_t>(std::max<LONG>(count, 0)));
    std::memcpy(buffer, from->data() + *at, take);
    *at += take;
    *done = static_cast<LONG>(take);
    return 0;
  };
  StreamIn(SF_TEXT | SF_UNICODE | SFF_SELECTION, stream);
}

void CTextToolEdit::GetFace(std::string& face, COLORREF& colour) const {
  face = face_;
  colour = colour_;
}

int CTextToolEdit::GetFontAndText(LOGFONTA& font, COLORREF& colour, void* text, int capacity) const {
  font = logFont_;
  colour = colour_;
  if (!GetSafeHwnd() || !text || capacity < 2) return 0;
  std::string bytes;
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&bytes);
  stream.pfnCallback = [](DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) -> DWORD {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    *done = count;
    return 0;
  };
  const_cast<CTextToolEdit*>(this)->StreamOut(SF_TEXT | SF_UNICODE, stream);
  std::size_t keep = std::min(bytes.size(), static_cast<std::size_t>(capacity)) & ~std::size_t{1};
  // A cut after the first half of a pair drops that half too.
  if (keep < bytes.size() && keep >= 2) {
    const auto last = static_cast<char16_t>(static_cast<unsigned char>(bytes[keep - 2]) |
                                            (static_cast<unsigned char>(bytes[keep - 1]) << 8));
    if (IsHighSurrogate(last)) keep -= 2;
  }
  std::memcpy(text, bytes.data(), keep);
  return static_cast<int>(keep);
}

int CTextToolEdit::GetFontAndText(LOGFONTA& font, COLORREF& colour, void* text, int capacity, int& length) const {
  length = GetFontAndText(font, colour, text, capacity);
  return length;
}

LRESULT CTextToolEdit::OnKeyUp(WPARAM key, LPARAM lParam) {
  if (key == VK_ESCAPE) {
    // Posted by the document window: the box that owns this control is
    // destroyed after this message, not inside it.
    if (docShare_) docShare_->PostToDocView(0);
    return 0;
  }
  // Pasted text keeps no format of its own.
  if (key == 'V' && ::GetKeyState(VK_CONTROL) < 0) ApplyFormat();
  return CRichEditCtrl::WindowProc(WM_KEYUP, key, lParam);
}

LRESULT CTextToolEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Enter and Escape belong to the text, not to the dialog holding it.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CRichEditCtrl::WindowProc(message, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(wParam, lParam);
    case WM_COMMAND:
      if (std::find(std::begin(kEditCommands), std::end(kEditCommands), LOWORD(wParam)) != std::end(kEditCommands))
        return SendMessage(LOWORD(wParam), 0, 0);
      break;
    default: break;
  }
  return CRichEditCtrl::WindowProc(message, wParam, lParam);
}
