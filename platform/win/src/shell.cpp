// The clipboard (text, kept in the process) and the tray icon object.
#include <algorithm>
#include <cstring>

#include "plat/globalmem.h"
#include "winimpl.h"

namespace plat::win {
namespace {

struct Clipboard {
  std::mutex mutex;
  DWORD openedBy = 0;  // thread that has it open
  HWND owner = nullptr;
  std::string text;  // UTF-8
  bool hasText = false;
  // Blocks the clipboard owns: those given to SetClipboardData, and the copies
  // GetClipboardData hands out (valid until the text changes).
  std::vector<HGLOBAL> given;
  HGLOBAL ansiCopy = nullptr;  // CF_TEXT
  HGLOBAL wideCopy = nullptr;  // CF_UNICODETEXT
};

Clipboard& Cb() {
  static auto* c = new Clipboard;
  return *c;
}

// The text changes: every block the clipboard holds goes (mutex held).
void ReplaceText(Clipboard& c, std::string text, bool hasText) {
  for (HGLOBAL block : c.given) GlobalFree(block);
  c.given.clear();
  if (c.ansiCopy) GlobalFree(c.ansiCopy);
  if (c.wideCopy) GlobalFree(c.wideCopy);
  c.ansiCopy = c.wideCopy = nullptr;
  c.text = std::move(text);
  c.hasText = hasText;
}

// A fixed block holding `bytes` (its handle is also its address).
HGLOBAL BlockOf(const void* bytes, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
  if (block) std::memcpy(GlobalLock(block), bytes, size);
  if (block) GlobalUnlock(block);
  return block;
}

// The text of a block, read no further than its size (up to the first zero).
bool TextOfBlock(UINT format, HGLOBAL block, std::string* out) {
  const SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  if (!bytes) return false;
  if (format == CF_TEXT) {
    *out = std::string(bytes, strnlen(bytes, size));
  } else {
    std::u16string units(size / sizeof(WCHAR), u'\0');
    std::memcpy(units.data(), bytes, units.size() * sizeof(WCHAR));
    units.resize(std::min(units.size(), units.find(u'\0')));
    *out = plat::Utf16ToUtf8(units);
  }
  GlobalUnlock(block);
  return true;
}

struct Tray {
  std::mutex mutex;
  std::vector<plat::TrayIcon> icons;
};

Tray& Icons() {
  static auto* t = new Tray;
  return *t;
}

bool IsOpenHere() { return Cb().openedBy == CurrentThreadId(); }

}  // namespace
}  // namespace plat::win

using namespace plat::win;

BOOL OpenClipboard(HWND owner) {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  if (Cb().openedBy && !IsOpenHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Cb().openedBy = CurrentThreadId();
  Cb().owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  if (!IsOpenHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  Cb().openedBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  if (!IsOpenHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  ReplaceText(Cb(), std::string(), false);
  return TRUE;
}

// `data` is a global block holding zero-terminated text (UTF-8 for CF_TEXT,
// UTF-16 for CF_UNICODETEXT); the clipboard takes it over and frees it when
// the text changes. Anything else is refused and stays the caller's.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  if (!IsOpenHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!data || (format != CF_TEXT && format != CF_UNICODETEXT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string text;
  if (!TextOfBlock(format, data, &text)) return nullptr;
  ReplaceText(Cb(), std::move(text), true);
  Cb().given.push_back(data);
  return data;
}

// A block owned by the clipboard (GlobalLock reads it; its handle is also the
// text's address), valid until the clipboard's text changes.
HANDLE GetClipboardData(UINT format) {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  if (!IsOpenHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  Clipboard& c = Cb();
  if (!c.hasText) return nullptr;
  if (format == CF_TEXT) {
    if (!c.ansiCopy) c.ansiCopy = BlockOf(c.text.c_str(), c.text.size() + 1);
    return c.ansiCopy;
  }
  if (format == CF_UNICODETEXT) {
    if (!c.wideCopy) {
      const std::u16string wide = plat::Utf8ToUtf16(c.text);
      c.wideCopy = BlockOf(wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    }
    return c.wideCopy;
  }
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  return Cb().hasText && (format == CF_TEXT || format == CF_UNICODETEXT) ? TRUE : FALSE;
}

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  if (!data) return FALSE;
  auto& t = Icons();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = std::find_if(t.icons.begin(), t.icons.end(),
                         [&](const plat::TrayIcon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
  auto text = [](const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); };
  switch (message) {
    case NIM_ADD:
      if (it != t.icons.end()) return FALSE;
      t.icons.emplace_back();
      it = t.icons.end() - 1;
      it->hwnd = data->hWnd;
      it->id = data->uID;
      break;
    case NIM_MODIFY:
      if (it == t.icons.end()) return FALSE;
      break;
    case NIM_DELETE:
      if (it == t.icons.end()) return FALSE;
      t.icons.erase(it);
      return TRUE;
    case NIM_SETFOCUS:
    case NIM_SETVERSION:
      return it != t.icons.end() ? TRUE : FALSE;
    default:
      return FALSE;
  }
  if (data->uFlags & NIF_MESSAGE) it->callbackMessage = data->uCallbackMessage;
  if (data->uFlags & NIF_ICON) it->icon = data->hIcon;
  if (data->uFlags & NIF_TIP) it->tip = text(data->szTip, sizeof data->szTip);
  if (data->uFlags & NIF_INFO) {
    it->info = text(data->szInfo, sizeof data->szInfo);
    it->infoTitle = text(data->szInfoTitle, sizeof data->szInfoTitle);
  }
  return TRUE;
}

namespace plat {

void SetClipboardText(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(win::Cb().mutex);
  win::ReplaceText(win::Cb(), utf8, true);
}

std::string GetClipboardText() {
  std::lock_guard<std::mutex> lock(win::Cb().mutex);
  return win::Cb().hasText ? win::Cb().text : std::string();
}

std::vector<TrayIcon> ListTrayIcons() {
  std::lock_guard<std::mutex> lock(win::Icons().mutex);
  return win::Icons().icons;
}

bool ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage) {
  UINT callback = 0;
  {
    std::lock_guard<std::mutex> lock(win::Icons().mutex);
    for (auto& i : win::Icons().icons)
      if (i.hwnd == hwnd && i.id == id) callback = i.callbackMessage;
  }
  if (!callback) return false;
  return PostMessage(hwnd, callback, id, static_cast<LPARAM>(mouseMessage)) != FALSE;
}

}  // namespace plat
