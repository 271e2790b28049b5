/*
 * Implements a window class that plays movies on request, answering from a registered script or
 * from a native library named by a manifest. OpenMovieHost registers the class; HostProc then
 * passes the kit messages to HandleMessage, which keeps each window's state in one process-wide
 * Registry. Calls from a movie travel the other way, through DeliverHostCall to the listener the
 * window was given. The registry's mutex is not recursive, so it is released before a movie is
 * opened, invoked or closed and before a listener runs, as these may come back in.
 */
#include "plat/moviehost.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/gdi.h"
#include "plat/files.h"
#include "plat/moviehost_test.h"
#include "plat/nativemovie.h"
#include "plat/text.h"

namespace plat {

// Calls the listener of the host window with a movie's call; false when the
// host has none. Any thread.
bool DeliverHostCall(HWND host, const std::string& request);

namespace {

constexpr const char* kClassName = "PlatMovieHost";
// Posted by a native movie's threads when its picture changed.
constexpr UINT kMovieRepaint = WM_APP + 0x2F1;

// A native movie a manifest named: its library and the movie it made.
struct NativeMovie {
  void* library = nullptr;
  void* movie = nullptr;
  PlmtMovieInvokeFunction invoke = nullptr;
  PlmtMovieFreeReplyFunction freeReply = nullptr;
  PlmtMovieFrameFunction frame = nullptr;
  PlmtMovieCloseFunction close = nullptr;
  PlmtMovieHostCalls calls{};
};

// State of one host window. The entry is created by operator[] when a kit message or a paint first
// needs it, and is erased at WM_NCDESTROY.
struct HostState {
  std::string path;
  bool scripted = false;
  // A copy of the registered script, so a jump to another frame changes this window alone.
  movietest::MovieScript script;
  MovieListenerRecord listener{nullptr, 0};
  int option = 0;
  WORD flag = 0;
  // Shared with the movie's threads through its host calls; closed (its
  // threads joined) before the host forgets it.
  std::shared_ptr<NativeMovie> native;
};

struct Registry {
  std::mutex lock;
  // Openings not yet matched by a close; the window class exists while this is above zero.
  int opened = 0;
  // Zero until the first OpenMovieHost has registered the message name.
  UINT listenerMessage = 0;
  std::map<std::string, movietest::MovieScript> movies;
  std::map<HWND, HostState> hosts;
  std::vector<std::string> log;
};

Registry& Reg() {
  static Registry* registry = new Registry;  // never destroyed: hosts may outlive static destruction
  return *registry;
}

// The function name of an invoke text: between the first two double quotes.
std::string CalledName(const std::string& request) {
  const auto open = request.find('"');
  if (open == std::string::npos) return "";
  const auto close = request.find('"', open + 1);
  return close == std::string::npos ? "" : request.substr(open + 1, close - open - 1);
}

// Returns the script's current frame if it has one, and otherwise a client-sized picture for the
// native movie to draw on. The callers hold the registry's lock, so a frame function must not call
// its host from here: DeliverHostCall would wait for that same lock.
Image FrameImage(HWND window, const HostState& state) {
  if (state.scripted) {
    const auto found = state.script.frames.find(state.script.currentFrame);
    if (found != state.script.frames.end()) return found->second;
  }
  RECT client{};
  GetClientRect(window, &client);
  Image blank;
  // At least one pixel each way, so an empty client area still gives a usable buffer and bitmap.
  blank.width = std::max<int>(1, client.right - client.left);
  blank.height = std::max<int>(1, client.bottom - client.top);
  // Every pixel starts white, which is what shows when there is no native movie or it has no frame
  // function.
  blank.pixels.assign(static_cast<size_t>(blank.width) * blank.height, 0xFFFFFFFFu);
  if (state.native && state.native->frame) state.native->frame(state.native->movie, blank.width, blank.height, blank.pixels.data());
  return blank;
}

// The native movie's calls to its host, from any of its threads.
void NativeCallHost(void* context, const char* request) {
  // A std::string cannot be built from a null pointer, so a null request is passed on as empty
  // text.
  DeliverHostCall(static_cast<HWND>(context), request ? request : "");
}
// Posting returns at once and takes no registry lock, so a movie's thread never waits here for the
// window's thread to paint.
void NativeRepaint(void* context) { ::PostMessage(static_cast<HWND>(context), kMovieRepaint, 0, 0); }

// The library a manifest names (beside the manifest), or empty when `path`
// is not a manifest.
std::string ManifestLibrary(const std::string& path) {
  std::ifstream in(ResolvePath(path), std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return "";
  // getline leaves the carriage return of a CRLF line, which would otherwise become part of the
  // library's name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string prefix = kNativeMovieManifestPrefix;
  if (line.compare(0, prefix.size(), prefix) != 0) return "";
  const std::string name = line.substr(prefix.size());
  // Only a bare file name is accepted, so the library is looked for in the manifest's own
  // directory and nowhere else.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "..") return "";
  return (std::filesystem::path(ResolvePath(path)).parent_path() / name).string();
}

// Loads the movie of a manifest; null when the library or its exports are missing.
std::shared_ptr<NativeMovie> OpenNativeMovie(HWND window, const std::string& library) {
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto native = std::make_shared<NativeMovie>();
  native->library = handle;
  const auto open = reinterpret_cast<PlmtMovieOpenFunction>(::dlsym(handle, "PlmtMovie_Open"));
  native->invoke = reinterpret_cast<PlmtMovieInvokeFunction>(::dlsym(handle, "PlmtMovie_Invoke"));
  native->freeReply = reinterpret_cast<PlmtMovieFreeReplyFunction>(::dlsym(handle, "PlmtMovie_FreeReply"));
  native->frame = reinterpret_cast<PlmtMovieFrameFunction>(::dlsym(handle, "PlmtMovie_Frame"));
  native->close = reinterpret_cast<PlmtMovieCloseFunction>(::dlsym(handle, "PlmtMovie_Close"));
  // The movie is given the address of this member, so the NativeMovie must stay where it is while
  // the movie is open; the shared_ptr lets it be passed around without moving it.
  native->calls = PlmtMovieHostCalls{window, &NativeCallHost, &NativeRepaint};
  // The frame export is optional. If one of the others is missing, open is not called, so there is
  // no movie to close on the failure path.
  if (open && native->invoke && native->freeReply && native->close) native->movie = open(&native->calls);
  if (!native->movie) {
    ::dlclose(handle);
    return nullptr;
  }
  return native;
}

// Stops the movie (its threads end here) and lets its library go. Called
// without the registry's lock: the movie's threads take it to call the host.
void CloseNativeMovie(const std::shared_ptr<NativeMovie>& native) {
  if (!native) return;
  // Close comes before dlclose, because the movie's threads run code from the library and must
  // have ended before it is unloaded.
  native->close(native->movie);
  native->movie = nullptr;
  ::dlclose(native->library);
}

// The kit messages; nothing (and no registry entry) for any other message.
std::optional<LRESULT> HandleMessage(HWND window, UINT message, LPARAM lParam) {
  Registry& reg = Reg();
  std::unique_lock<std::mutex> hold(reg.lock);
  // Looks the window up anew at each use and creates its entry if there is none, which is why it
  // is called only inside the handled messages.
  const auto host = [&]() -> HostState& { return reg.hosts[window]; };
  switch (message) {
    case kMovieLoad: {
      auto* record = reinterpret_cast<MovieLoadRecord*>(lParam);
      const std::string path = record && record->path ? record->path : "";
      reg.log.push_back("5437 " + path);
      host().path = path;
      const auto found = reg.movies.find(path);
      host().scripted = found != reg.movies.end();
      host().script = host().scripted ? found->second : movietest::MovieScript{};
      // The old movie is taken out under the lock but closed after it, since closing waits for
      // threads that may themselves be waiting for this lock in DeliverHostCall.
      std::shared_ptr<NativeMovie> old = std::move(host().native);
      if (record) record->result = path.empty() ? -1 : 0;
      hold.unlock();
      CloseNativeMovie(old);
      // A registered script takes precedence: its path is not opened as a manifest.
      const std::string library = host().scripted || path.empty() ? "" : ManifestLibrary(path);
      if (!library.empty()) {
        // The movie's open function may already call its host, so it runs unlocked; the lock is
        // taken again just to store the result.
        std::shared_ptr<NativeMovie> native = OpenNativeMovie(window, library);
        std::lock_guard<std::mutex> again(reg.lock);
        reg.hosts[window].native = std::move(native);
      }
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case kMovieOption: {
      auto* record = reinterpret_cast<MovieValueRecord*>(lParam);
      reg.log.push_back("5429 " + std::to_string(record ? record->value : 0));
      if (record) {
        host().option = record->value;
        record->result = 0;
      }
      return 0;
    }
    case kMovieFlag: {
      auto* record = reinterpret_cast<MovieFlagRecord*>(lParam);
      reg.log.push_back("5125 " + std::to_string(record ? record->flag : 0));
      if (record) host().flag = record->flag;
      return 0;
    }
    case kMovieStop: {
      reg.log.push_back("5384");
      if (auto* record = reinterpret_cast<MovieResultRecord*>(lParam)) record->result = 0;
      return 0;
    }
    case kMovieTotalFrames:
    case kMovieCurrentFrame: {
      reg.log.push_back(std::to_string(message));
      auto* record = reinterpret_cast<MovieValueRecord*>(lParam);
      if (!record) return 0;
      // Frame numbers are known for scripted movies only; a native movie or an empty host answers
      // value 0 with result -1.
      if (!host().scripted) {
        record->value = 0;
        record->result = -1;
      } else {
        record->value = message == kMovieTotalFrames ? host().script.frameCount : host().script.currentFrame;
        record->result = 0;
      }
      return 0;
    }
    case kMovieGotoFrame: {
      auto* record = reinterpret_cast<MovieValueRecord*>(lParam);
      if (!record) return 0;
      reg.log.push_back("5385 " + std::to_string(record->value));
      const auto& jumps = host().script.acceptedJumps;
      // Without listed jumps the valid frames are 0 to frameCount - 1, so a count of 10 accepts 9
      // and refuses 10. With a list, membership alone decides and the range is not checked.
      const bool accepted =
          host().scripted && (jumps.empty() ? record->value >= 0 && record->value < host().script.frameCount
                                           : std::find(jumps.begin(), jumps.end(), record->value) != jumps.end());
      record->result = accepted ? 0 : -1;
      if (accepted) {
        host().script.currentFrame = record->value;
        hold.unlock();
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    }
    case kMovieFrameBitmap: {
      reg.log.push_back("5124");
      auto* record = reinterpret_cast<MovieBitmapRecord*>(lParam);
      if (!record) return 0;
      const Image image = FrameImage(window, host());
      hold.unlock();
      // The image is a copy, so the bitmap can be made after unlocking. Nothing here keeps or
      // deletes the bitmap; it passes to the sender of the message.
      record->bitmap = CreateBitmapFromImage(image);
      return 0;
    }
    case kMovieCall: {
      auto* record = reinterpret_cast<MovieCallRecord*>(lParam);
      if (!record) return 0;
      std::u16string wide;
      if (record->request)
        for (const WCHAR* at = record->request; *at; ++at) wide.push_back(static_cast<char16_t>(*at));
      const std::string request = Utf16ToUtf8(wide);
      reg.log.push_back("5132 " + request);
      record->reply = nullptr;
      // Failure is set first, so each path that finds no reply leaves a null reply and -1.
      record->result = -1;
      if (host().scripted) {
        // Replies are found by function name alone; the arguments in the request make no
        // difference.
        const auto found = host().script.replies.find(CalledName(request));
        if (found != host().script.replies.end()) {
          record->reply = BstrFromUtf8(found->second);
          record->result = 0;
        }
      } else if (std::shared_ptr<NativeMovie> native = host().native) {
        // The movie may call its host while it answers: without the lock.
        hold.unlock();
        if (char* reply = native->invoke(native->movie, request.c_str())) {
          // The text is copied into a BSTR first and then given back to the library, whose own
          // function must free what it allocated.
          record->reply = BstrFromUtf8(reply);
          record->result = 0;
          native->freeReply(reply);
        }
      }
      return 0;
    }
    default:
      // This number is known only at run time, so it cannot be a case label. The second test keeps
      // message 0 from matching before the name is registered.
      if (message == reg.listenerMessage && reg.listenerMessage) {
        reg.log.push_back("listener");
        // Copies the record, so the sender's may go away, but what its context points to must
        // outlive the registration. A later listener replaces this one.
        if (auto* record = reinterpret_cast<MovieListenerRecord*>(lParam)) host().listener = *record;
        return 0;
      }
      return std::nullopt;
  }
}

void PaintHost(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  Image image;
  {
    std::lock_guard<std::mutex> hold(Reg().lock);
    // Takes a copy of the picture under the lock, so the drawing below runs without it.
    image = FrameImage(window, Reg().hosts[window]);
  }
  HBITMAP bitmap = CreateBitmapFromImage(image);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // A scripted frame has its own size and is stretched to the client area.
  StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, image.width, image.height, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  EndPaint(window, &paint);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintHost(window); return 0;
    // Claims the background as erased; PaintHost covers the whole client area, and erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case kMovieRepaint: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_NCDESTROY: {
      // The movie is moved out under the lock, closed without it, and the entry erased last. Until
      // then the movie's threads can still find the listener while they are being stopped.
      std::shared_ptr<NativeMovie> native;
      {
        std::lock_guard<std::mutex> hold(Reg().lock);
        const auto found = Reg().hosts.find(window);
        if (found != Reg().hosts.end()) native = std::move(found->second.native);
      }
      CloseNativeMovie(native);
      std::lock_guard<std::mutex> hold(Reg().lock);
      Reg().hosts.erase(window);
      break;
    }
    default:
      if (const std::optional<LRESULT> handled = HandleMessage(window, message, lParam)) return *handled;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

const char* OpenMovieHost() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> hold(reg.lock);
  // Only the opening that raises the count from zero registers the message and the class; the
  // others just add to the count.
  if (reg.opened++ == 0) {
    reg.listenerMessage = RegisterWindowMessage(kMovieListenerMessageName);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
  }
  return kClassName;
}

void CloseMovieHost() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> hold(reg.lock);
  // A surplus close is ignored, so the count cannot go negative and upset the next opening.
  if (reg.opened > 0 && --reg.opened == 0) UnregisterClass(kClassName, nullptr);
}

namespace movietest {

void RegisterMovie(const std::string& path, MovieScript script) {
  std::lock_guard<std::mutex> hold(Reg().lock);
  // Replaces a script already held for this path. A window that has loaded it keeps its own copy
  // until its next kMovieLoad.
  Reg().movies[path] = std::move(script);
}

void ClearMovies() {
  std::lock_guard<std::mutex> hold(Reg().lock);
  Reg().movies.clear();
}

std::vector<std::string> ReceivedLog() {
  std::lock_guard<std::mutex> hold(Reg().lock);
  // The copy is made while the lock is held, so the caller can read it as messages go on arriving.
  return Reg().log;
}

void ClearReceivedLog() {
  std::lock_guard<std::mutex> hold(Reg().lock);
  Reg().log.clear();
}

bool CallHost(HWND host, const std::string& request) { return DeliverHostCall(host, request); }

}  // namespace movietest

bool DeliverHostCall(HWND host, const std::string& request) {
  MovieListenerRecord listener{nullptr, 0};
  {
    std::lock_guard<std::mutex> hold(Reg().lock);
    const auto found = Reg().hosts.find(host);
    // An entry whose routine is null counts as having no listener.
    if (found == Reg().hosts.end() || !found->second.listener.routine) return false;
    // Copied so that the routine runs unlocked: it may send a kit message to this host, and
    // HandleMessage would then need the lock on the same thread.
    listener = found->second.listener;
  }
  // The notification and its request text are valid only during the call, so a listener must copy
  // what it wants to keep.
  MovieNotification notification{host, static_cast<UINT_PTR>(GetDlgCtrlID(host)), kMovieNotifyCall, request.c_str()};
  listener.routine(host, listener.context, &notification);
  return true;
}

}  // namespace plat
