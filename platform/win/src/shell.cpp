// The clipboard (text, kept in the process) and the tray icon object.
#include <algorithm>
#include <cstring>

#include "winimpl.h"

namespace plat::win {
namespace {

struct Clipboard {
  std::mutex mutex;
  DWORD openedBy = 0;  // thread that has it open
  HWND owner = nullptr;
  std::string text;  // UTF-8
  bool hasText = false;
  std::string ansiCopy;       // what GetClipboardData(CF_TEXT) hands out
  std::u16string wideCopy;    // what GetClipboardData(CF_UNICODETEXT) hands out
};

Clipboard& Cb() {
  static auto* c = new Clipboard;
  return *c;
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
  Cb().text.clear();
  Cb().hasText = false;
  return TRUE;
}

// The handle is read as a pointer to zero-terminated text (UTF-8 for CF_TEXT,
// UTF-16 for CF_UNICODETEXT); the text is copied.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  if (!IsOpenHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!data) return nullptr;
  if (format == CF_TEXT) Cb().text = static_cast<const char*>(data);
  else if (format == CF_UNICODETEXT) Cb().text = plat::Utf16ToUtf8(static_cast<const WCHAR*>(data));
  else return nullptr;
  Cb().hasText = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  std::lock_guard<std::mutex> lock(Cb().mutex);
  if (!IsOpenHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!Cb().hasText) return nullptr;
  if (format == CF_TEXT) {
    Cb().ansiCopy = Cb().text;
    return Cb().ansiCopy.data();
  }
  if (format == CF_UNICODETEXT) {
    Cb().wideCopy = plat::Utf8ToUtf16(Cb().text);
    return Cb().wideCopy.data();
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
  win::Cb().text = utf8;
  win::Cb().hasText = true;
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
