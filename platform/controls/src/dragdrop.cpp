// Files dropped on windows: drop records behind HDROP handles, delivered with
// WM_DROPFILES to the window under the drop point that accepts files.
#include "plat/dragdrop.h"

#include <map>
#include <memory>
#include <mutex>

#include "plat/display.h"
#include "plat/text.h"

namespace {

// One drop, alive from DropFilesOn until DragFinish. The HDROP handle is the record's own address,
// used as the key in Drops() and never dereferenced.
struct DropRecord {
  std::vector<std::string> paths;
  POINT point{};  // client coordinates of the receiver
  bool inClient = false;
};

std::mutex dropsLock;
// A local static, so the map exists at first use even if that happens while other globals are
// still being set up. Callers hold dropsLock as long as they use the map or a record in it.
std::map<HDROP, std::unique_ptr<DropRecord>>& Drops() {
  static std::map<HDROP, std::unique_ptr<DropRecord>> drops;
  return drops;
}

bool AcceptsFiles(HWND hwnd) { return (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }

// The drop goes to `target` or its nearest ancestor that accepts files.
bool DropFilesAt(HWND target, POINT screenPoint, const std::vector<std::string>& paths) {
  HWND hwnd = target;
  while (hwnd && !AcceptsFiles(hwnd)) hwnd = GetParent(hwnd);
  if (!hwnd) return false;
  POINT client = screenPoint;
  // Converted only once the receiver is known, because client coordinates differ between the
  // target and its ancestors.
  ScreenToClient(hwnd, &client);
  return plat::DropFilesOn(hwnd, client, paths);
}

// Files dropped on the display's windows arrive as WM_DROPFILES.
const bool displayDropsHandled = (plat::SetFileDropHandler([](HWND target, POINT screenPoint,
                                                              std::vector<std::string> paths) {
                                    // The result is ignored: when neither the target nor an
                                    // ancestor accepts files, the drop is simply discarded.
                                    DropFilesAt(target, screenPoint, paths);
                                  }),
                                  true);

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  // Changes only the one bit and keeps the other extended styles.
  const LONG ex = GetWindowLong(hwnd, GWL_EXSTYLE);
  SetWindowLong(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG>(WS_EX_ACCEPTFILES)));
}

// Index 0xFFFFFFFF asks for the number of files, and a null buffer asks for the path's length
// without a terminator. Otherwise the path is copied, cut to fit `size`. An unknown or finished
// handle gives 0.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  std::lock_guard<std::mutex> lock(dropsLock);
  auto it = Drops().find(drop);
  if (it == Drops().end()) return 0;
  const std::vector<std::string>& paths = it->second->paths;
  // Must come before the range check, which would take this index for one past the end.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
  if (index >= paths.size()) return 0;
  const std::string& path = paths[index];
  if (!buffer) return static_cast<UINT>(path.size());
  if (size == 0) return 0;
  return static_cast<UINT>(plat::Utf8CopyTruncated(buffer, size, path));
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  std::lock_guard<std::mutex> lock(dropsLock);
  auto it = Drops().find(drop);
  if (it == Drops().end() || !point) return FALSE;
  *point = it->second->point;
  // The point is filled in even when it lies outside the client area; the return value tells the
  // two cases apart.
  return it->second->inClient ? TRUE : FALSE;
}

// The receiver has to call this when done, or the record stays in the map and in PendingDropCount.
// A second call with the same handle finds nothing and does nothing.
void DragFinish(HDROP drop) {
  std::lock_guard<std::mutex> lock(dropsLock);
  Drops().erase(drop);
}

namespace plat {

bool DropFilesOn(HWND hwnd, POINT clientPoint, const std::vector<std::string>& paths) {
  if (!IsWindow(hwnd) || !AcceptsFiles(hwnd) || paths.empty()) return false;
  auto record = std::make_unique<DropRecord>();
  record->paths = paths;
  record->point = clientPoint;
  RECT rc;
  GetClientRect(hwnd, &rc);
  record->inClient = clientPoint.x >= rc.left && clientPoint.x < rc.right && clientPoint.y >= rc.top && clientPoint.y < rc.bottom;
  // Taken before the record is moved into the map; moving a unique_ptr does not change the
  // object's address, so the handle stays right.
  HDROP handle = reinterpret_cast<HDROP>(record.get());
  {
    // The record is stored before the message is posted, so a receiver on another thread finds it.
    // The lock ends with this block because DragFinish below takes the same mutex, which cannot be
    // locked twice by one thread.
    std::lock_guard<std::mutex> lock(dropsLock);
    Drops().emplace(handle, std::move(record));
  }
  // Posted, not sent: true means the drop is queued, not that the receiver has read it. If posting
  // fails nobody will finish the drop, so it is removed here.
  if (!PostMessage(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0)) {
    DragFinish(handle);
    return false;
  }
  return true;
}

bool DropFiles(POINT screenPoint, const std::vector<std::string>& paths) {
  return DropFilesAt(WindowFromPoint(screenPoint), screenPoint, paths);
}

size_t PendingDropCount() {
  std::lock_guard<std::mutex> lock(dropsLock);
  return Drops().size();
}

}  // namespace plat
