// Cursors: the standard shared cursors, cursor resources, the current cursor
// and its display counter, and DefWindowProc's choice of cursor.
#include <atomic>
#include <cstring>

#include "plat/dialog.h"
#include "plat/resource.h"
#include "winimpl.h"

namespace plat::win {
namespace {

// Hands out cursor handles and tracks which one is current. Standard and shared resource cursors
// are made on first request and then kept in maps, so later requests for the same number get the
// same handle. The load functions try the standard set first when no module is given, then fall
// back to resource data. DefaultSetCursor lets a parent answer first, then passes the class or
// frame cursor to SetCursor. The mutex guards the three maps; the current handle and display
// counter are atomics used without it.
struct CursorState {
  std::mutex mutex;
  std::map<int, HCURSOR> standard;                      // IDC_ number -> handle
  std::map<HCURSOR, int> standardIds;                   // handle -> IDC_ number
  std::map<std::pair<HINSTANCE, UINT>, HCURSOR> loaded;  // shared resource cursors
  std::atomic<HCURSOR> current{nullptr};
  std::atomic<int> showCount{0};
};

CursorState& C() {
  // Never deleted, so calls made during process exit still find a live mutex and maps.
  static auto* s = new CursorState;
  return *s;
}

constexpr int kCursorSize = 32;

bool IsStandardId(int id) {
  switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: case 32642: case 32643:
    case 32644: case 32645: case 32646: case 32648: case 32649: case 32650:
      return true;
    default:
      return false;
  }
}

POINT StandardHotSpot(int id) {
  switch (id) {
    case 32512: case 32650: case 32516: return POINT{0, 0};  // arrows point from their tip
    case 32649: return POINT{6, 0};                          // the finger tip
    default: return POINT{kCursorSize / 2, kCursorSize / 2};
  }
}

// A standard cursor is a see-through image with the right hot spot; the
// display shows the system's own picture for it.
HCURSOR CreateStandardCursor(int id) {
  plat::Image image;
  image.width = image.height = kCursorSize;
  image.pixels.assign(std::size_t(kCursorSize) * kCursorSize, 0);
  image.hasAlpha = true;
  HBITMAP colour = plat::CreateBitmapFromImage(image);
  // One bit per pixel: 32 * 32 / 8 = 128 bytes. Set mask bits keep the screen beneath visible.
  std::vector<BYTE> maskBits(std::size_t(kCursorSize) * kCursorSize / 8, 0xFF);
  HBITMAP mask = CreateBitmap(kCursorSize, kCursorSize, 1, 1, maskBits.data());
  const POINT hot = StandardHotSpot(id);
  // FALSE marks this as a cursor rather than an icon, so the hot spot counts.
  ICONINFO info{FALSE, DWORD(hot.x), DWORD(hot.y), mask, colour};
  HCURSOR cursor = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(colour);
  return cursor;
}

HCURSOR StandardCursor(int id) {
  if (!IsStandardId(id)) return nullptr;
  auto& c = C();
  std::lock_guard<std::mutex> lock(c.mutex);
  // A new id inserts a null entry, and a failed creation leaves it null, so the next call tries
  // again. Holding the lock throughout stops two threads from creating different handles for one
  // id.
  HCURSOR& cursor = c.standard[id];
  if (!cursor) {
    cursor = CreateStandardCursor(id);
    if (cursor) c.standardIds[cursor] = id;
  }
  return cursor;
}

HCURSOR CursorFromResource(HINSTANCE module, UINT id, int width, int height) {
  std::vector<BYTE> bytes;
  if (!plat::LoadBinaryResource(plat::ResourceKind::Cursor, id, bytes, module) || bytes.empty()) return nullptr;
  return plat::CreateIconFromImageData(bytes.data(), bytes.size(), width, height);
}

// The lock is released while the resource loads, so two threads may both miss and load the same
// cursor. Failures are not stored.
HCURSOR SharedResourceCursor(HINSTANCE module, UINT id) {
  auto& c = C();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.loaded.find({module, id});
    if (it != c.loaded.end()) return it->second;
  }
  HCURSOR cursor = CursorFromResource(module, id, 0, 0);
  if (!cursor) return nullptr;
  std::lock_guard<std::mutex> lock(c.mutex);
  // emplace keeps an existing entry, so the losing thread returns the winner's handle.
  auto [it, added] = c.loaded.emplace(std::make_pair(module, id), cursor);
  if (!added) DestroyCursor(cursor);  // another thread loaded it first
  return it->second;
}

// Meaningful only for names that pass IS_INTRESOURCE, where the pointer value itself is the
// number.
int ResourceNumber(LPCSTR name) { return static_cast<int>(reinterpret_cast<ULONG_PTR>(name)); }

HCURSOR FrameCursor(int hit) {
  switch (hit) {
    case HTLEFT: case HTRIGHT: return StandardCursor(ResourceNumber(IDC_SIZEWE));
    case HTTOP: case HTBOTTOM: return StandardCursor(ResourceNumber(IDC_SIZENS));
    case HTTOPLEFT: case HTBOTTOMRIGHT: return StandardCursor(ResourceNumber(IDC_SIZENWSE));
    case HTTOPRIGHT: case HTBOTTOMLEFT: return StandardCursor(ResourceNumber(IDC_SIZENESW));
    default: return StandardCursor(ResourceNumber(IDC_ARROW));
  }
}

}  // namespace

LRESULT DefaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  // wParam goes up unchanged, so a parent that also uses this handler asks its own parent first
  // and can tell that the mouse is in another window.
  if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && parent && parent != GetDesktopWindow() &&
      SendMessage(parent, WM_SETCURSOR, wParam, lParam))
    return TRUE;
  // Ancestors only get the chance to claim the cursor; the window the mouse is
  // in picks it.
  if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
  // Hit codes can be negative: HTERROR is -2 and arrives as 65534 in the low word, so the SHORT
  // cast restores the sign.
  const int hit = static_cast<SHORT>(LOWORD(lParam));
  if (hit == HTERROR) return FALSE;
  HCURSOR cursor = hit == HTCLIENT ? reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR)) : FrameCursor(hit);
  if (!cursor) return FALSE;
  SetCursor(cursor);
  return TRUE;
}

}  // namespace plat::win

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return nullptr;  // cursors are registered by number
  const int id = plat::win::ResourceNumber(name);
  // A number outside the standard set falls through to a resource lookup with the null module.
  if (!module) {
    if (HCURSOR standard = plat::win::StandardCursor(id)) return standard;
  }
  return plat::win::SharedResourceCursor(module, static_cast<UINT>(id));
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags) {
  if (type != IMAGE_CURSOR || !name) return nullptr;
  if (flags & LR_LOADFROMFILE) return IS_INTRESOURCE(name) ? nullptr : plat::LoadIconFile(name, width, height);
  if (!IS_INTRESOURCE(name)) return nullptr;
  const int id = plat::win::ResourceNumber(name);
  if (!module) {
    if (HCURSOR standard = plat::win::StandardCursor(id)) return standard;
  }
  // The shared cache is keyed by module and number only, so the requested width and height are
  // ignored here.
  if (flags & LR_SHARED) return plat::win::SharedResourceCursor(module, static_cast<UINT>(id));
  // Each zero dimension is replaced separately; without this flag, zeros are passed on as they
  // are.
  if (flags & LR_DEFAULTSIZE) {
    if (!width) width = GetSystemMetrics(SM_CXCURSOR);
    if (!height) height = GetSystemMetrics(SM_CYCURSOR);
  }
  // Makes a new handle on each call and does not cache it, unlike the shared path.
  return plat::win::CursorFromResource(module, static_cast<UINT>(id), width, height);
}

HCURSOR SetCursor(HCURSOR cursor) { return plat::win::C().current.exchange(cursor); }

HCURSOR GetCursor() { return plat::win::C().current.load(); }

// Returns the new count. Two hides from 0 give -2, so two shows are needed to reach 0 again.
int ShowCursor(BOOL show) { return plat::win::C().showCount += show ? 1 : -1; }

BOOL GetCursorInfo(PCURSORINFO info) {
  if (!info || info->cbSize != sizeof(CURSORINFO)) return FALSE;
  info->hCursor = GetCursor();
  info->flags = plat::GetCursorShowCount() >= 0 && info->hCursor ? CURSOR_SHOWING : 0;
  return GetCursorPos(&info->ptScreenPos);
}

namespace plat {

// Returns 0 for null, for resource cursors and for any handle StandardCursor did not create.
int StandardCursorId(HCURSOR cursor) {
  auto& c = win::C();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.standardIds.find(cursor);
  return it == c.standardIds.end() ? 0 : it->second;
}

int GetCursorShowCount() { return win::C().showCount.load(); }

}  // namespace plat
