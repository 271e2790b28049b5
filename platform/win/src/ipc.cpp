// Messages between programs: one Unix stream socket per process, named after
// the process id, in a private folder. A request is one frame on a fresh
// connection; the answer comes back on the same connection.
//
// Frame: u32 length, then the body. Request bodies start with an operation byte.
//   Send     hwnd u64, msg u32, wParam u64, lParam i64, copy u8 [, dwData u64, size u32, bytes]
//            -> ok u8, result i64
//   Post     hwnd u64, msg u32, wParam u64, lParam i64 -> ok u8
//   Summary  hwnd u64 -> ok u8 [, summary]
//   List     -> count u32, summaries
//   SetLong  hwnd u64, index i32, value i64 -> ok u8, old i64
//   SetPos   hwnd u64, after u64, x y cx cy i32, flags u32 -> ok u8
//   Show     hwnd u64, cmd i32 -> ok u8, wasVisible u8
//   SetParent hwnd u64, parent u64, parent client origin x y i32 -> ok u8, old parent u64
// Changes to a window are filtered as the notice they cause (WM_STYLECHANGING,
// WM_WINDOWPOSCHANGING, WM_SHOWWINDOW, WM_PARENTNOTIFY).
// The receiver takes the sender's process id from the socket's peer credentials.
//
// What another program cannot do here, whatever it sends:
// - deliver a message whose parameters may carry an address (system messages
//   outside SafeFromAnotherProgram, and the own messages of private classes:
//   the platform's controls and the browser view), nor read the text of a
//   secret-text window (a password edit);
// - make this program hold memory it has not sent: a frame grows with the
//   bytes that arrived, at most kMaxFrame;
// - hold more than kMaxConnectionsPerPeer connections at once, or keep one
//   open without sending its request for longer than kRequestTimeoutMs.
// Searches across programs ask every program at once and wait at most
// kSearchBudgetMs: a stopped or hung program only drops out of the answer.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/userfiles.h"

#include "winimpl.h"

namespace plat::win {
namespace {

enum Op : BYTE { kSend = 1, kPost = 2, kSummary = 3, kList = 4, kSetLong = 5, kSetPos = 6, kShow = 7, kSetParent = 8 };
constexpr std::uint32_t kMaxFrame = 64u << 20;
constexpr std::size_t kFrameStep = 64u << 10;  // bytes read (and allocated) at a time
constexpr int kMaxConnectionsPerPeer = 16;
constexpr std::uint64_t kRequestTimeoutMs = 5000;  // platform clock, to receive a whole request
constexpr int kSearchBudgetMs = 80;  // real time, for all programs of one search (answers within 100 ms)

// ----- encoding
struct Writer {
  std::string out;
  template <class T>
  void Put(T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void Str(const std::string& s) {
    Put<std::uint32_t>(static_cast<std::uint32_t>(s.size()));
    out += s;
  }
};

struct Reader {
  const char* p;
  std::size_t left;
  bool ok = true;
  template <class T>
  T Get() {
    T v{};
    if (left < sizeof v) {
      ok = false;
      return v;
    }
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    left -= sizeof v;
    return v;
  }
  std::string Bytes(std::size_t n) {
    if (left < n) {
      ok = false;
      return {};
    }
    std::string s(p, n);
    p += n;
    left -= n;
    return s;
  }
  std::string Str() { return Bytes(Get<std::uint32_t>()); }
};

void PutSummary(Writer& w, const WindowSummary& s) {
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(s.hwnd));
  w.Put<std::uint32_t>(s.processId);
  w.Put<std::uint32_t>(s.threadId);
  w.Put<std::uint32_t>(s.style);
  w.Put<std::uint32_t>(s.exStyle);
  w.Put<std::int32_t>(s.rect.left);
  w.Put<std::int32_t>(s.rect.top);
  w.Put<std::int32_t>(s.rect.right);
  w.Put<std::int32_t>(s.rect.bottom);
  w.Str(s.className);
  w.Str(s.text);
}

WindowSummary GetSummary(Reader& r) {
  WindowSummary s;
  s.hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
  s.processId = r.Get<std::uint32_t>();
  s.threadId = r.Get<std::uint32_t>();
  s.style = r.Get<std::uint32_t>();
  s.exStyle = r.Get<std::uint32_t>();
  s.rect.left = r.Get<std::int32_t>();
  s.rect.top = r.Get<std::int32_t>();
  s.rect.right = r.Get<std::int32_t>();
  s.rect.bottom = r.Get<std::int32_t>();
  s.className = r.Str();
  s.text = r.Str();
  return s;
}

// ----- socket helpers (SocketWriteAll and SocketReadAll are below, outside this namespace)
bool WriteFrame(int fd, const std::string& body) {
  const auto len = static_cast<std::uint32_t>(body.size());
  return SocketWriteAll(fd, &len, sizeof len) && SocketWriteAll(fd, body.data(), body.size());
}

// Reads a frame; the body grows by at most kFrameStep per read, so a declared
// size costs memory only as its bytes arrive. `readAll` does the waiting.
template <class ReadAllFn>
bool ReadFrameWith(ReadAllFn readAll, std::string* body) {
  std::uint32_t len;
  if (!readAll(&len, sizeof len) || len > kMaxFrame) return false;
  body->clear();
  while (body->size() < len) {
    const std::size_t have = body->size();
    const std::size_t step = std::min<std::size_t>(kFrameStep, len - have);
    body->resize(have + step);
    if (!readAll(body->data() + have, step)) return false;
  }
  return true;
}

bool ReadFrame(int fd, std::string* body) {
  return ReadFrameWith([fd](void* data, std::size_t n) { return SocketReadAll(fd, data, n); }, body);
}

// ReadAll for a request: ends when kRequestTimeoutMs of platform-clock time
// pass before the bytes have arrived (the socket is polled in short slices so
// that a manual clock's advance is seen).
bool ReadAllBefore(int fd, void* data, std::size_t n, std::uint64_t deadlineMs) {
  auto* p = static_cast<char*>(data);
  while (n) {
    if (plat::GetClock().NowMs() >= deadlineMs) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 50);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t k = ::recv(fd, p, n, MSG_DONTWAIT);
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

std::string& FolderCache() {
  static auto* s = new std::string;
  return *s;
}

// $XDG_RUNTIME_DIR/palomet-win, else "win" in the user's run-time folder. A
// folder that is not ours or that others may use is not used.
std::string Folder() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    std::string why;
    if (runtime && *runtime == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        plat::MakePrivateFolder(std::string(runtime) + "/palomet-win", &why)) {
      FolderCache() = std::string(runtime) + "/palomet-win";
      return;
    }
    if (!why.empty()) plat::PlatformLog("window endpoint folder not used: " + why);
    const std::string base = plat::RuntimeFolder();
    if (!base.empty() && plat::MakePrivateFolder(base + "/win", &why)) FolderCache() = base + "/win";
  });
  return FolderCache();
}

std::string SocketPath(DWORD pid) {
  const std::string folder = Folder();
  return folder.empty() ? std::string() : folder + "/" + std::to_string(pid) + ".sock";
}

// How long an exchange may take once its request is sent.
enum class Wait {
  kQuery,   // answered by the endpoint's thread at once: the search budget
  kAct,     // changes a window, which may wait for the window's thread
  kHandler  // a send: as long as the other program's handler runs
};

sockaddr_un EndpointAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// Connects to a program's endpoint. A connect and each read or write of a
// query gives up after the search budget; a program that stopped accepting
// (its queue of connections is full) does not hold the caller.
int Connect(DWORD pid, Wait wait) {
  const std::string path = SocketPath(pid);
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) return -1;
  const sockaddr_un addr = EndpointAddress(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const timeval query{0, kSearchBudgetMs * 1000}, act{5, 0};
  if (wait != Wait::kHandler) {
    const timeval& limit = wait == Wait::kQuery ? query : act;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  } else {
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &query, sizeof query);  // the connect only
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  if (wait == Wait::kHandler) {
    const timeval none{0, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  }
  return fd;
}

// One request and its answer; false when the other program cannot be reached.
bool Exchange(DWORD pid, const std::string& request, std::string* answer, Wait wait) {
  const int fd = Connect(pid, wait);
  if (fd < 0) return false;
  const bool ok = WriteFrame(fd, request) && ReadFrame(fd, answer);
  ::close(fd);
  return ok;
}

// System messages another program may send or post: those whose parameters
// carry no address of the sender (an address from another program would be
// read here as one of ours). WM_COPYDATA carries its bytes with it.
bool SafeFromAnotherProgram(UINT msg) {
  if (msg >= WM_USER) return true;  // the program's own messages
  if ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)) return true;
  switch (msg) {
    case WM_NULL: case WM_CLOSE: case WM_QUIT: case WM_COMMAND: case WM_SYSCOMMAND: case WM_TIMER:
    case WM_SHOWWINDOW: case WM_ENABLE: case WM_ACTIVATE: case WM_ACTIVATEAPP: case WM_SETFOCUS:
    case WM_KILLFOCUS: case WM_HSCROLL: case WM_VSCROLL: case WM_MOUSEHOVER: case WM_MOUSELEAVE:
    case WM_CANCELMODE: case WM_QUERYENDSESSION: case WM_ENDSESSION: case WM_GETTEXTLENGTH:
    case WM_COPYDATA:
      return true;
    default:
      return false;
  }
}

// Classes whose own messages may carry addresses, and the style bits that make
// a window's text secret, by lower-case class name.
std::mutex& PrivateClassMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::string, DWORD>& PrivateClasses() {
  static auto* classes = new std::map<std::string, DWORD>;
  return *classes;
}

std::string LowerClassName(HWND hwnd) {
  char name[256] = {};
  GetClassName(hwnd, name, sizeof name);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The private-class rule of a window of this program: whether it is private,
// and its secret-text style bits.
bool PrivateClassOf(HWND hwnd, DWORD* secretTextStyle) {
  const std::string name = LowerClassName(hwnd);
  std::lock_guard<std::mutex> lock(PrivateClassMutex());
  auto it = PrivateClasses().find(name);
  if (it == PrivateClasses().end()) return false;
  if (secretTextStyle) *secretTextStyle = it->second;
  return true;
}

bool HasSecretText(HWND hwnd) {
  DWORD secret = 0;
  return PrivateClassOf(hwnd, &secret) && (static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & secret) != 0;
}

void LogRefusal(DWORD sender, HWND hwnd, UINT msg, const char* why) {
  std::fprintf(stderr, "palomet: refused message 0x%04X from process %u to a window of class \"%s\": %s\n", msg,
               static_cast<unsigned>(sender), LowerClassName(hwnd).c_str(), why);
}

// Whether `msg` from another program may reach `hwnd` (a window of ours); a
// refusal is logged.
bool DeliverableFromAnotherProgram(DWORD sender, HWND hwnd, UINT msg) {
  if (!SafeFromAnotherProgram(msg)) return false;
  if (msg >= WM_USER && PrivateClassOf(hwnd, nullptr)) {
    LogRefusal(sender, hwnd, msg, "messages of this class stay in their program");
    return false;
  }
  if (msg == WM_GETTEXTLENGTH && HasSecretText(hwnd)) {
    LogRefusal(sender, hwnd, msg, "its text is secret");
    return false;
  }
  return true;
}

// What another program sees of a window of ours.
void HideSecrets(WindowSummary* s) {
  if (HasSecretText(s->hwnd)) s->text.clear();
}

std::mutex& FilterMutex() {
  static auto* m = new std::mutex;
  return *m;
}
plat::ForeignMessageFilter& Filter() {
  static auto* f = new plat::ForeignMessageFilter;
  return *f;
}

// ----- the endpoint
void Serve(int fd, DWORD sender) {
  std::string body;
  const std::uint64_t deadline = plat::GetClock().NowMs() + kRequestTimeoutMs;
  const auto readRequest = [fd, deadline](void* data, std::size_t n) { return ReadAllBefore(fd, data, n, deadline); };
  if (!ReadFrameWith(readRequest, &body) || body.empty()) {
    ::close(fd);
    return;
  }
  Reader r{body.data() + 1, body.size() - 1};
  Writer w;
  switch (static_cast<BYTE>(body[0])) {
    case kSend: {
      const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      const UINT msg = r.Get<std::uint32_t>();
      const WPARAM wp = r.Get<std::uint64_t>();
      LPARAM lp = r.Get<std::int64_t>();
      const bool copy = r.Get<BYTE>() != 0;
      COPYDATASTRUCT cds{};
      std::string bytes;
      if (copy) {
        cds.dwData = r.Get<std::uint64_t>();
        const std::uint32_t size = r.Get<std::uint32_t>();
        bytes = r.Bytes(size);
        cds.cbData = size;
        cds.lpData = bytes.empty() ? nullptr : bytes.data();
        lp = reinterpret_cast<LPARAM>(&cds);
      }
      bool ok = false;
      LRESULT result = 0;
      // The size must match what arrived exactly; the target must be ours; copy
      // data comes with its bytes and only with WM_COPYDATA.
      if (r.ok && r.left == 0 && plat::WindowHandleProcess(hwnd) == ProcessId() && copy == (msg == WM_COPYDATA) &&
          LocalSummary(hwnd, nullptr) && DeliverableFromAnotherProgram(sender, hwnd, msg) &&
          ForeignAllowed(sender, hwnd, msg))
        result = SendFromForeign(sender, hwnd, msg, wp, lp, &ok);
      w.Put<BYTE>(ok ? 1 : 0);
      w.Put<std::int64_t>(ok ? result : 0);
      break;
    }
    case kPost: {
      const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      const UINT msg = r.Get<std::uint32_t>();
      const WPARAM wp = r.Get<std::uint64_t>();
      const LPARAM lp = r.Get<std::int64_t>();
      const bool ok = r.ok && plat::WindowHandleProcess(hwnd) == ProcessId() && msg != WM_COPYDATA &&
                      LocalSummary(hwnd, nullptr) && DeliverableFromAnotherProgram(sender, hwnd, msg) &&
                      ForeignAllowed(sender, hwnd, msg);
      w.Put<BYTE>(ok ? 1 : 0);
      // The answer goes out before the message is queued: a message that ends
      // this program (a quit) must not cost the poster its answer.
      WriteFrame(fd, w.out);
      ::close(fd);
      if (ok) PostLocal(hwnd, msg, wp, lp, false);
      return;
    }
    case kSummary: {
      const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      WindowSummary s;
      const bool ok = r.ok && LocalSummary(hwnd, &s);
      w.Put<BYTE>(ok ? 1 : 0);
      if (ok) HideSecrets(&s);
      if (ok) PutSummary(w, s);
      break;
    }
    case kSetLong: {
      const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      const int index = r.Get<std::int32_t>();
      const LONG_PTR value = r.Get<std::int64_t>();
      const bool ok = r.ok && (index == GWL_STYLE || index == GWL_EXSTYLE || index == GWLP_ID) && LocalSummary(hwnd, nullptr) &&
                      ForeignAllowed(sender, hwnd, WM_STYLECHANGING);
      const LONG_PTR old = ok ? SetWindowLongPtr(hwnd, index, value) : 0;
      w.Put<BYTE>(ok ? 1 : 0);
      w.Put<std::int64_t>(old);
      break;
    }
    case kSetPos: {
      const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      const HWND after = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      const int x = r.Get<std::int32_t>(), y = r.Get<std::int32_t>(), cx = r.Get<std::int32_t>(), cy = r.Get<std::int32_t>();
      const UINT flags = r.Get<std::uint32_t>();
      const bool ok = r.ok && LocalSummary(hwnd, nullptr) && ForeignAllowed(sender, hwnd, WM_WINDOWPOSCHANGING) &&
                      SetWindowPos(hwnd, after, x, y, cx, cy, flags);
      w.Put<BYTE>(ok ? 1 : 0);
      break;
    }
    case kShow: {
      const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      const int cmd = r.Get<std::int32_t>();
      const bool ok = r.ok && LocalSummary(hwnd, nullptr) && ForeignAllowed(sender, hwnd, WM_SHOWWINDOW);
      const BOOL was = ok ? ShowWindow(hwnd, cmd) : FALSE;
      w.Put<BYTE>(ok ? 1 : 0);
      w.Put<BYTE>(was ? 1 : 0);
      break;
    }
    case kSetParent: {
      const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      const HWND parent = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
      POINT origin;
      origin.x = r.Get<std::int32_t>();
      origin.y = r.Get<std::int32_t>();
      bool ok = r.ok && LocalSummary(hwnd, nullptr) && ForeignAllowed(sender, hwnd, WM_PARENTNOTIFY);
      HWND old = nullptr;
      if (ok) {
        // Only the asking program's window (or none) can become the parent.
        if (!parent) old = SetParent(hwnd, nullptr);
        else if (plat::WindowHandleProcess(parent) == sender) old = SetForeignParent(hwnd, parent, origin);
        ok = old != nullptr;
      }
      w.Put<BYTE>(ok ? 1 : 0);
      w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(old));
      break;
    }
    case kList: {
      auto all = LocalTopLevelWindows();
      w.Put<std::uint32_t>(static_cast<std::uint32_t>(all.size()));
      for (auto& s : all) {
        HideSecrets(&s);
        PutSummary(w, s);
      }
      break;
    }
    default:
      break;
  }
  WriteFrame(fd, w.out);
  ::close(fd);
}

// Connections being served, by the process at the other end.
class ConnectionCounts {
 public:
  bool Enter(DWORD peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    int& count = counts_[peer];
    if (count >= kMaxConnectionsPerPeer) return false;
    ++count;
    return true;
  }
  void Leave(DWORD peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--counts_[peer] <= 0) counts_.erase(peer);
  }

 private:
  std::mutex mutex_;
  std::map<DWORD, int> counts_;
};

ConnectionCounts& PeerConnections() {
  static auto* counts = new ConnectionCounts;
  return *counts;
}

void RemoveSocketAtExit() {
  const std::string path = SocketPath(ProcessId());
  if (!path.empty()) ::unlink(path.c_str());
}

int g_listenFd = -1;

// The endpoint is bound under a passing name and takes its own name (over
// one left by an earlier process with our id) only once it listens: a search
// that found the name and was refused would take it for the endpoint of a
// program that ended and remove it, leaving this program unreachable.
void StartEndpoint() {
  const std::string path = SocketPath(ProcessId());
  // "<pid>.open": as long as the own name, and no search looks at it.
  const std::string bound = path.empty() ? path : path.substr(0, path.size() - 5) + ".open";
  sockaddr_un addr{};
  if (path.empty() || bound.size() >= sizeof addr.sun_path) return;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, bound.c_str(), bound.size() + 1);
  ::unlink(bound.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::chmod(bound.c_str(), 0600) != 0 || ::rename(bound.c_str(), path.c_str()) != 0) {
    ::unlink(bound.c_str());
    ::close(fd);
    return;
  }
  g_listenFd = fd;
  std::atexit(RemoveSocketAtExit);
  std::thread([fd] {
    for (;;) {
      const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      ucred cred{};
      socklen_t credLen = sizeof cred;
      if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) != 0) {
        ::close(c);
        continue;
      }
      const DWORD sender = static_cast<DWORD>(cred.pid);
      if (!PeerConnections().Enter(sender)) {
        ::close(c);  // that program holds enough connections already
        continue;
      }
      const timeval answerLimit{5, 0};  // a reader that never reads does not hold the thread
      ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &answerLimit, sizeof answerLimit);
      std::thread([c, sender] {
        Serve(c, sender);
        PeerConnections().Leave(sender);
      }).detach();
    }
  }).detach();
}

std::vector<DWORD> PeerProcesses() {
  std::vector<DWORD> pids;
  const std::string folder = Folder();
  if (folder.empty()) return pids;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return pids;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
    char* end = nullptr;
    const unsigned long pid = std::strtoul(name.c_str(), &end, 10);
    if (end != name.c_str() + name.size() - 5 || pid == 0 || pid == ProcessId()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink((folder + "/" + name).c_str());  // its process is gone
      continue;
    }
    pids.push_back(static_cast<DWORD>(pid));
  }
  ::closedir(dir);
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace

bool SocketWriteAll(int fd, const void* data, std::size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool SocketReadAll(int fd, void* data, std::size_t n) {
  auto* p = static_cast<char*>(data);
  while (n) {
    const ssize_t k = ::recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

void EnsureEndpoint() {
  static std::once_flag once;
  std::call_once(once, StartEndpoint);
  EnsureRemoteDriver();
}

bool ForeignAllowed(DWORD pid, HWND target, UINT msg) {
  plat::ForeignMessageFilter filter;
  {
    std::lock_guard<std::mutex> lock(FilterMutex());
    filter = Filter();
  }
  return !filter || filter(pid, target, msg);
}

bool ForeignSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT timeoutMs, LRESULT* result) {
  *result = 0;
  Writer w;
  w.Put<BYTE>(kSend);
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hwnd));
  w.Put<std::uint32_t>(msg);
  w.Put<std::uint64_t>(wp);
  const auto* cds = msg == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lp) : nullptr;
  w.Put<std::int64_t>(cds ? 0 : lp);
  w.Put<BYTE>(cds ? 1 : 0);
  if (cds) {
    if (cds->cbData > kMaxFrame - 64 || (cds->cbData && !cds->lpData)) return false;
    w.Put<std::uint64_t>(cds->dwData);
    w.Put<std::uint32_t>(cds->cbData);
    w.out.append(static_cast<const char*>(cds->lpData), cds->cbData);
  }
  EnsureEndpoint();  // so that the other program can answer with a send of its own
  // The exchange runs on a helper thread; this thread keeps serving sends to it
  // (a nested reply from the other program) while it waits.
  auto me = CurrentQueue();
  auto pending = std::make_shared<SentMessage>();
  pending->senderQueue = me;
  const DWORD pid = plat::WindowHandleProcess(hwnd);
  std::thread([pending, pid, request = std::move(w.out)] {
    std::string answer;
    bool ok = Exchange(pid, request, &answer, Wait::kHandler);
    LRESULT value = 0;
    if (ok) {
      Reader r{answer.data(), answer.size()};
      ok = r.Get<BYTE>() != 0;
      value = static_cast<LRESULT>(r.Get<std::int64_t>());
      ok = ok && r.ok;
    }
    CompleteSent(pending, value, !ok);
  }).detach();
  const bool finished = WaitServing(*me, [&] { return pending->done; }, timeoutMs, true);
  if (!finished) {
    CompleteSent(pending, 0, true);
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  if (pending->failed) return false;
  *result = pending->result;
  return true;
}

bool ForeignPost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Writer w;
  w.Put<BYTE>(kPost);
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hwnd));
  w.Put<std::uint32_t>(msg);
  w.Put<std::uint64_t>(wp);
  w.Put<std::int64_t>(lp);
  std::string answer;
  return Exchange(plat::WindowHandleProcess(hwnd), w.out, &answer, Wait::kAct) && !answer.empty() && answer[0] == 1;
}

bool ForeignSummary(HWND hwnd, WindowSummary* out) {
  const DWORD pid = plat::WindowHandleProcess(hwnd);
  if (!hwnd || pid == ProcessId() || pid == 0) return false;
  Writer w;
  w.Put<BYTE>(kSummary);
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hwnd));
  std::string answer;
  if (!Exchange(pid, w.out, &answer, Wait::kQuery)) return false;
  Reader r{answer.data(), answer.size()};
  if (r.Get<BYTE>() != 1) return false;
  WindowSummary s = GetSummary(r);
  if (!r.ok || s.hwnd != hwnd) return false;
  if (out) *out = std::move(s);
  return true;
}

namespace {
// Sends a request to a window's owner; the answer's first byte says whether it was done.
bool Request(HWND hwnd, const Writer& w, Reader* answerOut, std::string* storage) {
  if (!Exchange(plat::WindowHandleProcess(hwnd), w.out, storage, Wait::kAct) || storage->empty()) return false;
  *answerOut = Reader{storage->data(), storage->size()};
  return answerOut->Get<BYTE>() == 1 && answerOut->ok;
}
}  // namespace

bool ForeignSetLong(HWND hwnd, int index, LONG_PTR value, LONG_PTR* old) {
  Writer w;
  w.Put<BYTE>(kSetLong);
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hwnd));
  w.Put<std::int32_t>(index);
  w.Put<std::int64_t>(value);
  std::string storage;
  Reader r{nullptr, 0};
  if (!Request(hwnd, w, &r, &storage)) return false;
  *old = static_cast<LONG_PTR>(r.Get<std::int64_t>());
  return r.ok;
}

bool ForeignSetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Writer w;
  w.Put<BYTE>(kSetPos);
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hwnd));
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(after));
  w.Put<std::int32_t>(x);
  w.Put<std::int32_t>(y);
  w.Put<std::int32_t>(cx);
  w.Put<std::int32_t>(cy);
  w.Put<std::uint32_t>(flags);
  std::string storage;
  Reader r{nullptr, 0};
  return Request(hwnd, w, &r, &storage);
}

bool ForeignShow(HWND hwnd, int cmd, BOOL* wasVisible) {
  Writer w;
  w.Put<BYTE>(kShow);
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hwnd));
  w.Put<std::int32_t>(cmd);
  std::string storage;
  Reader r{nullptr, 0};
  if (!Request(hwnd, w, &r, &storage)) return false;
  *wasVisible = r.Get<BYTE>() ? TRUE : FALSE;
  return r.ok;
}

bool ForeignSetParent(HWND child, HWND parent, POINT parentClientOrigin, HWND* old) {
  Writer w;
  w.Put<BYTE>(kSetParent);
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(child));
  w.Put<std::uint64_t>(reinterpret_cast<ULONG_PTR>(parent));
  w.Put<std::int32_t>(parentClientOrigin.x);
  w.Put<std::int32_t>(parentClientOrigin.y);
  EnsureEndpoint();
  std::string storage;
  Reader r{nullptr, 0};
  if (!Request(child, w, &r, &storage)) return false;
  *old = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(r.Get<std::uint64_t>()));
  return r.ok;
}

std::vector<WindowSummary> ForeignTopLevelWindows() {
  Writer w;
  w.Put<BYTE>(kList);
  std::string request;
  const auto len = static_cast<std::uint32_t>(w.out.size());
  request.append(reinterpret_cast<const char*>(&len), sizeof len);
  request += w.out;

  // Every program is asked at once; answers are gathered until the budget ends.
  struct Asked {
    DWORD pid;
    int fd;
    std::string bytes;
    bool done = false;
  };
  std::vector<Asked> asked;
  for (DWORD pid : PeerProcesses()) {
    const std::string path = SocketPath(pid);
    if (path.size() >= sizeof(sockaddr_un::sun_path)) continue;
    const sockaddr_un addr = EndpointAddress(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      // Nobody listens there: an endpoint left behind by a program that ended.
      if (errno == ECONNREFUSED) ::unlink(path.c_str());
      ::close(fd);
      continue;
    }
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      ::close(fd);
      continue;
    }
    asked.push_back({pid, fd, {}});
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSearchBudgetMs);
  for (;;) {
    std::vector<pollfd> waiting;
    for (const Asked& a : asked)
      if (!a.done) waiting.push_back({a.fd, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (waiting.empty() || left.count() <= 0) break;
    if (::poll(waiting.data(), waiting.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (Asked& a : asked) {
      if (a.done) continue;
      char buffer[kFrameStep];
      const ssize_t n = ::recv(a.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        a.done = true;
        continue;
      }
      a.bytes.append(buffer, static_cast<std::size_t>(n));
      std::uint32_t size = 0;
      if (a.bytes.size() >= sizeof size) std::memcpy(&size, a.bytes.data(), sizeof size);
      if (a.bytes.size() >= sizeof size && (size > kMaxFrame || a.bytes.size() >= sizeof size + size)) a.done = true;
    }
  }

  std::vector<WindowSummary> all;
  for (Asked& a : asked) {
    ::close(a.fd);
    std::uint32_t size = 0;
    if (a.bytes.size() < sizeof size) continue;  // no answer in time: stopped or hung
    std::memcpy(&size, a.bytes.data(), sizeof size);
    if (a.bytes.size() != sizeof size + size) continue;
    Reader r{a.bytes.data() + sizeof size, size};
    const std::uint32_t count = r.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
      WindowSummary s = GetSummary(r);
      // A program speaks only for its own windows.
      if (r.ok && plat::WindowHandleProcess(s.hwnd) == a.pid) all.push_back(std::move(s));
    }
  }
  return all;
}

}  // namespace plat::win

namespace plat {

void KeepClassPrivate(const char* className, DWORD secretTextStyle) {
  std::string lower = className ? className : "";
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::lock_guard<std::mutex> lock(win::PrivateClassMutex());
  win::PrivateClasses()[lower] = secretTextStyle;
}

void SetForeignMessageFilter(ForeignMessageFilter filter) {
  std::lock_guard<std::mutex> lock(win::FilterMutex());
  win::Filter() = std::move(filter);
}

ForeignMessageFilter GetForeignMessageFilter() {
  std::lock_guard<std::mutex> lock(win::FilterMutex());
  return win::Filter();
}

std::string EndpointPath() {
  win::EnsureEndpoint();
  return win::SocketPath(win::ProcessId());
}

}  // namespace plat
