// The remote test driver: a listener on the socket named by PLMT_TEST_DRIVER
// (nothing listens without it) that runs the in-process driver's finding,
// reading and acting for a test in another program, and the client of it.
// Only a peer with this program's user id is served; the socket is 0600.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "plat/dialog.h"
#include "plat/testdriver.h"
#include "winimpl.h"

namespace plat::test {
namespace {

// 16u << 20 is 16,777,216 bytes. ReadList checks a frame's length against it before allocating the
// body, so a garbled 32-bit length ends the read instead of asking for up to 4 GiB.
constexpr std::uint32_t kMaxDriverFrame = 16u << 20;

// ----- the wire: frames holding lists of strings
std::string EncodeList(const std::vector<std::string>& items) {
  std::string body;
  for (const std::string& item : items) {
    const auto size = static_cast<std::uint32_t>(item.size());
    body.append(reinterpret_cast<const char*>(&size), sizeof size);
    body += item;
  }
  return body;
}

// Undoes EncodeList. A body that ends inside a length or an item gives false, and items may then
// hold the ones decoded before the break, so callers must not use them.
bool DecodeList(const std::string& body, std::vector<std::string>* items) {
  items->clear();
  std::size_t at = 0;
  while (at < body.size()) {
    std::uint32_t size;
    // Both checks subtract at from the body's size: at never passes the end, so this cannot wrap,
    // while at + size could where size_t has 32 bits.
    if (body.size() - at < sizeof size) return false;
    // Lengths follow items of any size and so may be unaligned: after a 2-byte first item the next
    // length starts at offset 6. Hence memcpy and not a pointer cast.
    std::memcpy(&size, body.data() + at, sizeof size);
    at += sizeof size;
    if (body.size() - at < size) return false;
    items->emplace_back(body, at, size);
    at += size;
  }
  return true;
}

// A frame is the body's length and then the body, so the 11-byte example of EncodeList goes out as
// 15 bytes. ReadList expects exactly this order.
bool WriteList(int fd, const std::vector<std::string>& items) {
  const std::string body = EncodeList(items);
  const auto size = static_cast<std::uint32_t>(body.size());
  return win::SocketWriteAll(fd, &size, sizeof size) && win::SocketWriteAll(fd, body.data(), body.size());
}

// A closed connection, a length over the limit and a malformed body all give the same false. After
// a refused length the body is still unread in the stream, so ServeDriver drops the connection
// instead of reading on.
bool ReadList(int fd, std::vector<std::string>* items) {
  std::uint32_t size;
  if (!win::SocketReadAll(fd, &size, sizeof size) || size > kMaxDriverFrame) return false;
  std::string body(size, '\0');
  return win::SocketReadAll(fd, body.data(), size) && DecodeList(body, items);
}

// ----- commands
std::mutex& CommandsMutex() {
  // Allocated once and never destroyed: the listener and connection threads are detached and may
  // still use the mutex and the map while the program's static objects are being destroyed at
  // exit.
  static auto* m = new std::mutex;
  return *m;
}
// Takes no lock itself; hold CommandsMutex while using the returned map.
std::map<std::string, RemoteCommand>& Commands() {
  static auto* commands = new std::map<std::string, RemoteCommand>;
  return *commands;
}

// A null handle travels as an empty string. A lookup that finds nothing is therefore an "ok"
// answer with an empty value, which HandleCall turns back into nullptr.
std::string HandleText(HWND hwnd) { return hwnd ? WindowHandleToString(hwnd) : std::string(); }

// The window an argument names, or nothing (the answer is then an error).
HWND WindowArg(const std::vector<std::string>& args, std::size_t index) {
  if (index >= args.size()) return nullptr;
  const HWND hwnd = WindowHandleFromString(args[index]);
  // The handle comes from another program and its window may be gone by now, so it is checked
  // before any command uses it.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Falls back when the argument is missing, empty or not wholly a number: "12" gives 12, but "12x"
// leaves end at the x and gives the fallback.
int NumberArg(const std::vector<std::string>& args, std::size_t index, int fallback) {
  if (index >= args.size() || args[index].empty()) return fallback;
  char* end = nullptr;
  const long value = std::strtol(args[index].c_str(), &end, 10);
  return *end ? fallback : static_cast<int>(value);
}

// Calls act before returning, which is why the commands' inner lambdas may capture args by
// reference. Anything kept for later, such as an answer's then, must capture by value.
RemoteAnswer WithWindow(const std::vector<std::string>& args, const std::function<RemoteAnswer(HWND)>& act) {
  const HWND hwnd = WindowArg(args, 0);
  if (!hwnd) return RemoteAnswer::Error("no such window");
  return act(hwnd);
}

void AddBuiltInCommands() {
  AddRemoteCommand("windows", [](const std::vector<std::string>&) {
    RemoteAnswer answer;
    for (HWND hwnd : TopLevelWindows()) answer.values.push_back(HandleText(hwnd));
    return answer;
  });
  // find <class> <title>: a top-level window.
  AddRemoteCommand("find", [](const std::vector<std::string>& args) {
    if (args.size() != 2) return RemoteAnswer::Error("find takes a class and a title");
    return RemoteAnswer::Values({HandleText(FindTopLevel(args[0], args[1]))});
  });
  // control <root> id <n> | text <text> [class] | class <class> [index]: a window below root.
  AddRemoteCommand("control", [](const std::vector<std::string>& args) {
    return WithWindow(args, [&](HWND root) {
      const std::string by = args.size() > 1 ? args[1] : "";
      // A non-numeric id becomes -1. This form needs exactly three arguments, while the text and
      // class forms have an optional fourth.
      if (by == "id" && args.size() == 3) return RemoteAnswer::Values({HandleText(FindControl(root, NumberArg(args, 2, -1)))});
      if (by == "text" && args.size() >= 3)
        return RemoteAnswer::Values({HandleText(FindControlByText(root, args[2], args.size() > 3 ? args[3] : ""))});
      if (by == "class" && args.size() >= 3)
        return RemoteAnswer::Values({HandleText(FindControlByClass(root, args[2], NumberArg(args, 3, 0)))});
      return RemoteAnswer::Error("control takes a root and id <n>, text <text> [class] or class <class> [index]");
    });
  });
  AddRemoteCommand("text", [](const std::vector<std::string>& args) {
    return WithWindow(args, [](HWND hwnd) { return RemoteAnswer::Values({Text(hwnd)}); });
  });
  AddRemoteCommand("class", [](const std::vector<std::string>& args) {
    return WithWindow(args, [](HWND hwnd) { return RemoteAnswer::Values({ClassOf(hwnd)}); });
  });
  AddRemoteCommand("checked", [](const std::vector<std::string>& args) {
    return WithWindow(args, [](HWND hwnd) {
      return RemoteAnswer::Values({std::to_string(SendMessage(hwnd, BM_GETCHECK, 0, 0))});
    });
  });
  AddRemoteCommand("click", [](const std::vector<std::string>& args) {
    return WithWindow(args, [](HWND hwnd) {
      WaitForWindowThread(hwnd);
      Click(hwnd);
      return RemoteAnswer{};
    });
  });
  AddRemoteCommand("type", [](const std::vector<std::string>& args) {
    return WithWindow(args, [&](HWND hwnd) {
      // The count is checked after the window, so a request wrong in both ways is answered with
      // "no such window".
      if (args.size() != 2) return RemoteAnswer::Error("type takes a window and a text");
      WaitForWindowThread(hwnd);
      Type(hwnd, args[1]);
      return RemoteAnswer{};
    });
  });
  // mouse <window> move|down|up <x> <y>: the pointer or the left button at a
  // client point of the window, as a hand gives it; answers the monotonic
  // time (MonotonicNanos) just before the input went in.
  AddRemoteCommand("mouse", [](const std::vector<std::string>& args) {
    return WithWindow(args, [&](HWND hwnd) {
      // A wrong argument count leaves action empty, which the next test refuses, so the reads of
      // args[2] and args[3] below stay in range.
      const std::string action = args.size() == 4 ? args[1] : "";
      if (action != "move" && action != "down" && action != "up")
        return RemoteAnswer::Error("mouse takes a window, move, down or up, and x and y");
      POINT p{NumberArg(args, 2, 0), NumberArg(args, 3, 0)};
      ClientToScreen(hwnd, &p);
      // Taken before the injection, so a delay measured from it includes the injection itself.
      const std::int64_t at = MonotonicNanos();
      if (action == "move") InjectMouseMove(p.x, p.y);
      else InjectMouseButton(MouseButton::Left, action == "down", p.x, p.y);
      return RemoteAnswer::Values({std::to_string(at)});
    });
  });
  // settle <window> [timeout ms]: waits until the window's thread has handled
  // the input given so far: the next input then finds the windows (capture,
  // focus, what is under the pointer) as that input left them.
  AddRemoteCommand("settle", [](const std::vector<std::string>& args) {
    return WithWindow(args, [&](HWND hwnd) {
      // The limit is tested at the end of a pass, so even a timeout of 0 gets one full pass. A
      // pass can itself wait up to 10 seconds for the thread's answer, on top of this limit.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NumberArg(args, 1, 10000));
      for (;;) {
        // Looked up afresh in each pass, because the window may be destroyed while the input is
        // being handled.
        const auto w = win::Find(hwnd);
        if (!w || !w->queue) return RemoteAnswer::Error("no such window");
        bool waiting;
        {
          std::lock_guard<std::mutex> lock(w->queue->mutex);
          // The queue must be read before WM_NULL is sent. An empty queue may mean that the thread
          // has just taken the last input and is still handling it; the answer below proves that
          // it has finished. If input was waiting, a further pass is needed: the first lets the
          // queue drain, the next finds it empty and makes one more round trip.
          waiting = !w->queue->input.empty();
        }
        // The thread answers between messages only: once it has, the input it
        // had taken when the queue was read is handled.
        DWORD_PTR result = 0;
        // Sent with the queue's lock released, since the thread needs to get at its input to make
        // progress. This round trip also paces the loop, which has no sleep.
        if (!SendMessageTimeout(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result))
          return RemoteAnswer::Error("the window's thread does not answer");
        if (!waiting) return RemoteAnswer{};
        if (std::chrono::steady_clock::now() > deadline) return RemoteAnswer::Error("input is still waiting");
      }
    });
  });
  // area <window>: its client area in the pixels of its top-level window (as
  // png writes them): left, top, right, bottom.
  AddRemoteCommand("area", [](const std::vector<std::string>& args) {
    return WithWindow(args, [](HWND hwnd) {
      RECT client{}, frame{};
      GetClientRect(hwnd, &client);
      // A null target means screen coordinates, and the count of 2 treats the RECT as its two
      // corner points.
      MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
      GetWindowRect(GetAncestor(hwnd, GA_ROOT), &frame);
      // Both rectangles are in screen coordinates here, so subtracting the frame's corner makes
      // the area relative to it: a client left of 110 in a frame whose left is 100 gives 10.
      OffsetRect(&client, -frame.left, -frame.top);
      return RemoteAnswer::Values({std::to_string(client.left), std::to_string(client.top), std::to_string(client.right),
                                   std::to_string(client.bottom)});
    });
  });
  // command <window> <id> [code]: posts WM_COMMAND as a menu item or control would.
  AddRemoteCommand("command", [](const std::vector<std::string>& args) {
    return WithWindow(args, [&](HWND hwnd) {
      const int id = NumberArg(args, 1, -1);
      // The fallback of -1 makes a missing or non-numeric id end up here too.
      if (id < 0) return RemoteAnswer::Error("command takes a window and an id");
      // The id goes in the low word and the code in the high word: id 100 with code 1 is 65536 +
      // 100 = 65636.
      const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(NumberArg(args, 2, 0)));
      RemoteAnswer answer;
      // Posted from then, which ServeDriver runs after writing the reply, so a command that ends
      // the program does not cost the client its answer. hwnd and wParam are copied because the
      // request's own scope has ended by that time.
      answer.then = [hwnd, wParam] { PostMessage(hwnd, WM_COMMAND, wParam, 0); };
      return answer;
    });
  });
}

RemoteAnswer RunCommand(const std::vector<std::string>& request) {
  if (request.empty()) return RemoteAnswer::Error("empty request");
  // The command is copied under the lock and run after it is released. Commands can wait for
  // seconds, and one that called AddRemoteCommand would otherwise deadlock on this non-recursive
  // mutex.
  RemoteCommand command;
  {
    std::lock_guard<std::mutex> lock(CommandsMutex());
    auto it = Commands().find(request[0]);
    if (it != Commands().end()) command = it->second;
  }
  if (!command) return RemoteAnswer::Error("unknown command '" + request[0] + "'");
  return command(std::vector<std::string>(request.begin() + 1, request.end()));
}

// ----- the listener
void ServeDriver(int fd) {
  // Runs on the connection's own thread and owns fd. Requests on one connection are answered
  // strictly in turn, until the peer closes, sends a bad frame or cannot be written to.
  std::vector<std::string> request;
  while (ReadList(fd, &request)) {
    const RemoteAnswer answer = RunCommand(request);
    // The first string is the status and the rest are the values. RemoteDriver::Call relies on
    // this and, for an error, takes the string after the status as the message.
    std::vector<std::string> reply{answer.ok ? "ok" : "error"};
    reply.insert(reply.end(), answer.values.begin(), answer.values.end());
    if (!WriteList(fd, reply)) break;
    if (answer.then) answer.then();
  }
  ::close(fd);
}

// The path must be shorter than sun_path, as the copy includes the terminating zero and checks
// nothing. StartDriver and Connect both test the length first.
sockaddr_un DriverAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

void StartDriver(const std::string& path) {
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    std::fprintf(stderr, "palomet: PLMT_TEST_DRIVER path is too long: %s\n", path.c_str());
    return;
  }
  struct stat st;
  // lstat does not follow a symbolic link, so a link at this path counts as "not a socket" and is
  // refused, even if it points to one. A real socket has to be removed because bind fails on an
  // existing name.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      std::fprintf(stderr, "palomet: PLMT_TEST_DRIVER names a file that is not a socket: %s\n", path.c_str());
      return;
    }
    ::unlink(path.c_str());  // left by an earlier run
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un addr = DriverAddress(path);
  // bind creates the socket file with 0777 less the mask, and 0777 & ~0177 is 0600, so the file
  // has its narrow mode from the start. The mask belongs to the whole process, so it is put back
  // straight after bind.
  const mode_t oldMask = ::umask(0177);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(oldMask);
  if (!bound || ::listen(fd, 8) != 0) {
    std::fprintf(stderr, "palomet: the test driver cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return;
  }
  // The thread keeps the listening socket for as long as the program runs; nothing joins it or
  // tells it to stop.
  std::thread([fd] {
    for (;;) {
      const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        // These errors concern a single attempt or connection; any other one ends the listener.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
        ::close(c);  // another user's program is never served
        continue;
      }
      // ServeDriver takes over c and closes it. With a thread for each connection, one waiting in
      // "settle" does not hold up the others, but commands from different clients can run at the
      // same time and must allow for that.
      std::thread(ServeDriver, c).detach();
    }
  }).detach();
}

}  // namespace

// WM_NULL does nothing by itself; the wait ends when the window's thread gets round to answering
// it, so whatever it was busy with is done before "click" and "type" act. The result is ignored on
// purpose.
void WaitForWindowThread(HWND hwnd) {
  constexpr UINT kBusyLimitMs = 10000;  // a thread stuck longer gets the input anyway
  SendMessageTimeout(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, kBusyLimitMs, nullptr);
}

// steady_clock does not jump when the system time is set. Its starting point is arbitrary, so use
// differences between values, not a value as a date.
std::int64_t MonotonicNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A second command under the same name replaces the first. This takes CommandsMutex, so it must
// not be called with that mutex held.
void AddRemoteCommand(const std::string& name, RemoteCommand command) {
  std::lock_guard<std::mutex> lock(CommandsMutex());
  Commands()[name] = std::move(command);
}

// An unset variable and an empty one both give "", which EnsureRemoteDriver takes as "do not
// listen".
std::string RemoteDriverPath() {
  const char* path = std::getenv("PLMT_TEST_DRIVER");
  return path ? path : "";
}

// ----- the client
RemoteDriver::~RemoteDriver() {
  if (fd_ >= 0) ::close(fd_);
}

bool RemoteDriver::Connect(const std::string& socketPath, DWORD timeoutMs) {
  if (socketPath.size() >= sizeof(sockaddr_un::sun_path)) return false;
  const sockaddr_un addr = DriverAddress(socketPath);
  // Retrying until this time lets a test start the program and connect at once, before the program
  // is listening. A timeout of 0 still makes one attempt.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Each attempt gets a new socket, since one whose connect failed is not to be relied on for
    // another try.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      // An earlier connection is given up only once the new one stands, so a failed Connect leaves
      // it usable.
      if (fd_ >= 0) ::close(fd_);
      fd_ = fd;
      return true;
    }
    if (fd >= 0) ::close(fd);
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Sends one request and blocks until its reply comes. There is no lock, and replies carry nothing
// to match them to requests, so calls on one RemoteDriver must not overlap. On failure values is
// left untouched and the reason goes to lastError_ and, if given, error.
bool RemoteDriver::Call(const std::vector<std::string>& request, std::vector<std::string>* values, std::string* error) {
  std::vector<std::string> reply;
  lastError_.clear();
  if (fd_ < 0 || !WriteList(fd_, request) || !ReadList(fd_, &reply) || reply.empty()) {
    lastError_ = "the program does not answer";
  } else if (reply[0] != "ok") {
    lastError_ = reply.size() > 1 ? reply[1] : "refused";
  } else {
    if (values) values->assign(reply.begin() + 1, reply.end());
    return true;
  }
  if (error) *error = lastError_;
  return false;
}

// nullptr stands both for "nothing found" and for a failed call; lastError_ tells them apart,
// being empty after a call that succeeded.
HWND RemoteDriver::HandleCall(const std::vector<std::string>& request) {
  const std::string text = StringCall(request);
  return text.empty() ? nullptr : WindowHandleFromString(text);
}

std::string RemoteDriver::StringCall(const std::vector<std::string>& request) {
  std::vector<std::string> values;
  return Call(request, &values) && !values.empty() ? values[0] : std::string();
}

HWND RemoteDriver::FindWindow(const std::string& className, const std::string& title) {
  return HandleCall({"find", className, title});
}
HWND RemoteDriver::FindControl(HWND root, int id) {
  return HandleCall({"control", HandleText(root), "id", std::to_string(id)});
}
HWND RemoteDriver::FindControlByText(HWND root, const std::string& text, const std::string& className) {
  return HandleCall({"control", HandleText(root), "text", text, className});
}
HWND RemoteDriver::FindControlByClass(HWND root, const std::string& className, int index) {
  return HandleCall({"control", HandleText(root), "class", className, std::to_string(index)});
}

std::vector<HWND> RemoteDriver::TopLevelWindows() {
  std::vector<std::string> values;
  std::vector<HWND> out;
  if (Call({"windows"}, &values))
    for (const std::string& v : values) out.push_back(WindowHandleFromString(v));
  return out;
}

std::string RemoteDriver::Text(HWND hwnd) { return StringCall({"text", HandleText(hwnd)}); }
std::string RemoteDriver::ClassOf(HWND hwnd) { return StringCall({"class", HandleText(hwnd)}); }

int RemoteDriver::CheckState(HWND button) {
  const std::string state = StringCall({"checked", HandleText(button)});
  // -1 marks a failed call, as 0 is a real state: unchecked.
  return state.empty() ? -1 : std::atoi(state.c_str());
}

std::vector<std::string> RemoteDriver::ListViewColumns(HWND listView) {
  std::vector<std::string> values;
  // The result can be ignored because a failed Call leaves values empty. "columns" is not among
  // the commands of AddBuiltInCommands, so the program has to register it through
  // AddRemoteCommand.
  Call({"columns", HandleText(listView)}, &values);
  return values;
}

std::vector<std::vector<std::string>> RemoteDriver::ListViewRows(HWND listView) {
  // The answer: the column count, then the cells row by row.
  std::vector<std::string> values;
  std::vector<std::vector<std::string>> rows;
  if (!Call({"rows", HandleText(listView)}, &values) || values.empty()) return rows;
  // At least 1, because atoi gives 0 for text that is no number and a step of 0 would keep the
  // loop below from ending.
  const std::size_t columns = static_cast<std::size_t>(std::max(1, std::atoi(values[0].c_str())));
  // With "2", "a", "b", "c", "d" the rows are {a, b} and {c, d}. An incomplete last row is
  // dropped.
  for (std::size_t at = 1; at + columns <= values.size(); at += columns)
    rows.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(at), values.begin() + static_cast<std::ptrdiff_t>(at + columns));
  return rows;
}

std::vector<RemoteTreeItem> RemoteDriver::TreeItems(HWND treeView) {
  // The answer: depth and text of each item, depth first.
  std::vector<std::string> values;
  std::vector<RemoteTreeItem> items;
  if (!Call({"tree", HandleText(treeView)}, &values)) return items;
  // "0", "Root", "1", "Child" gives Root at depth 0 and Child at depth 1; a depth without a text
  // at the end is dropped.
  for (std::size_t at = 0; at + 2 <= values.size(); at += 2) items.push_back({std::atoi(values[at].c_str()), values[at + 1]});
  return items;
}

bool RemoteDriver::Click(HWND hwnd) { return Call({"click", HandleText(hwnd)}, nullptr); }
bool RemoteDriver::Type(HWND hwnd, const std::string& utf8) { return Call({"type", HandleText(hwnd), utf8}, nullptr); }
bool RemoteDriver::PostCommand(HWND hwnd, int id, int notifyCode) {
  return Call({"command", HandleText(hwnd), std::to_string(id), std::to_string(notifyCode)}, nullptr);
}
bool RemoteDriver::SavePng(HWND topLevel, const std::string& path) {
  return Call({"png", HandleText(topLevel), path}, nullptr);
}

std::int64_t RemoteDriver::Mouse(HWND window, MouseAction action, POINT client) {
  // Indexed by the value of action, so the order must match the enumerators of MouseAction.
  static const char* const kActions[] = {"move", "down", "up"};
  const std::string at = StringCall({"mouse", HandleText(window), kActions[static_cast<int>(action)],
                                     std::to_string(client.x), std::to_string(client.y)});
  return at.empty() ? -1 : std::strtoll(at.c_str(), nullptr, 10);
}

bool RemoteDriver::Settle(HWND window, DWORD timeoutMs) {
  return Call({"settle", HandleText(window), std::to_string(timeoutMs)}, nullptr);
}

bool RemoteDriver::ClientArea(HWND window, RECT* inTopLevel) {
  std::vector<std::string> values;
  // Anything but four values counts as failure, and inTopLevel then keeps what it held.
  if (!Call({"area", HandleText(window)}, &values) || values.size() != 4) return false;
  *inTopLevel = RECT{std::atoi(values[0].c_str()), std::atoi(values[1].c_str()), std::atoi(values[2].c_str()),
                     std::atoi(values[3].c_str())};
  return true;
}

int RemoteDriver::WatchPixel(HWND window, POINT client, COLORREF colour) {
  const std::string id =
      StringCall({"pixelwatch", HandleText(window), std::to_string(client.x), std::to_string(client.y), std::to_string(colour)});
  // 0 stands for a watch that could not be set up.
  return id.empty() ? 0 : std::atoi(id.c_str());
}

std::int64_t RemoteDriver::WaitPixel(int watch, DWORD timeoutMs) {
  const std::string at = StringCall({"pixelwait", std::to_string(watch), std::to_string(timeoutMs)});
  // -1 means that no time came back, whether the call failed or its answer was empty.
  return at.empty() ? -1 : std::strtoll(at.c_str(), nullptr, 10);
}

}  // namespace plat::test

namespace plat::win {

// Can be called repeatedly and from several threads: the first call decides, and a variable set
// after it has no effect.
void EnsureRemoteDriver() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string path = plat::test::RemoteDriverPath();
    if (path.empty()) return;  // nothing listens without the variable
    // Must come before StartDriver, or a client that connects at once could be told that a
    // built-in command is unknown. It also replaces commands registered earlier under the same
    // names.
    plat::test::AddBuiltInCommands();
    plat::test::StartDriver(path);
  });
}

}  // namespace plat::win
