// The file-transfer component "bsFileClientSDK.FileClient": a dispatch object
// whose members start work on the file server and whose outcomes come back as
// events of IFileClientEvents on the thread that created it.
//
// Rules:
//  - A session has its own thread that owns the socket; the object's members
//    only queue work for it. One request runs at a time: another is refused
//    (FALSE, last error 205); without a session a request is refused with 3;
//    an upload of a file that cannot be read with 212.
//  - Connecting waits at most 10 s; no server gives OnSessionRejected(101).
//    A link that breaks gives one OnSessionClosed(101) and no done event for
//    the request it carried.
//  - A download is written to "<folder>/<plain name>.part" and renamed at the
//    end (216 when that fails); a failed or cancelled (200) download leaves no
//    file. Progress (64-bit counts as lo/hi) comes for the first 64 KiB chunk,
//    then at most every 100 ms, and for the last chunk.
//  - The compress flag is accepted and not used. Security mode 2 seals the
//    link with the key pair of PublicKey and PrivateKey (plat/filelink.h); a
//    session in mode 2 without a usable pair is rejected with 2, one whose
//    server holds another pair with 302. The keys stay in memory only.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plat/com.h"
#include "plat/comevents.h"
#include "plat/comobj.h"
#include "plat/fileclientevents.h"
#include "plat/filelink.h"
#include "plat/fileprotocol.h"
#include "plat/files.h"
#include "plat/handle.h"

namespace fs = std::filesystem;
using namespace plat::fileproto;

namespace {

// The class, and the event interface its users sink.
constexpr CLSID kFileClientClass = {0x3E9A6C51, 0x4B7D, 0x4F12, {0x8C, 0x3A, 0x5D, 0x61, 0x7E, 0x20, 0x91, 0x4B}};
constexpr int kConnectWaitMs = 10000;

using namespace plat::fileclient;

std::atomic<int> g_objects{0};

VARIANT I4(std::int64_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = static_cast<LONG>(static_cast<std::uint32_t>(value));
  return v;
}

VARIANT Bool(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// The argument `index` as text / integer, with the variant conversions.
std::string TextArgument(DISPPARAMS* params, UINT index) {
  VARIANT* given = plat::DispatchArgument(params, index);
  if (!given) return "";
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, given, 0, VT_BSTR))) return "";
  std::string out = plat::Utf8FromBstr(text.bstrVal);
  VariantClear(&text);
  return out;
}

LONG IntegerArgument(DISPPARAMS* params, UINT index) {
  VARIANT* given = plat::DispatchArgument(params, index);
  if (!given) return 0;
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, given, 0, VT_I4))) return 0;
  return number.lVal;
}

// Connects with a time limit; -1 on failure.
int ConnectWithin(const std::string& host, int port, int waitMs) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
  const int socket = ::socket(found->ai_family, found->ai_socktype, 0);
  if (socket < 0) {
    ::freeaddrinfo(found);
    return -1;
  }
  const int flags = ::fcntl(socket, F_GETFL, 0);
  ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
  int result = ::connect(socket, found->ai_addr, found->ai_addrlen);
  ::freeaddrinfo(found);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd wait{socket, POLLOUT, 0};
    if (::poll(&wait, 1, waitMs) == 1) {
      int error = 0;
      socklen_t size = sizeof error;
      ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
      result = error == 0 ? 0 : -1;
    } else {
      result = -1;
    }
  }
  if (result != 0) {
    ::close(socket);
    return -1;
  }
  ::fcntl(socket, F_SETFL, flags);
  const int yes = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return socket;
}

class FileClient final : public plat::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  FileClient() { ++g_objects; }
  ~FileClient() override {
    StopSession();
    events_.UnadviseAll();
    --g_objects;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (result) VariantInit(result);
    auto accepted = [&](bool ok) {
      if (result) *result = Bool(ok);
      return S_OK;
    };
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    switch (id) {
      case kSecurityMode:
        if (put) securityMode_ = IntegerArgument(params, 0);
        else if (result) *result = I4(securityMode_);
        return S_OK;
      case kPublicKey:
      case kPrivateKey: {
        // Keys are held in memory for the sessions and never written anywhere.
        if (!put) return S_OK;
        std::lock_guard<std::mutex> hold(keyLock_);
        (id == kPublicKey ? publicKey_ : privateKey_) = TextArgument(params, 0);
        return S_OK;
      }
      case kOpenSession:
        OpenSession(TextArgument(params, 0), IntegerArgument(params, 1));
        return S_OK;
      case kCloseSession: StopSession(); return S_OK;
      case kListFolder: return accepted(Queue(Job{Job::List, TextArgument(params, 0)}));
      case kCreateFolder: return accepted(Queue(Job{Job::CreateFolder, TextArgument(params, 0)}));
      case kDeleteFile: return accepted(Queue(Job{Job::DeleteFile, TextArgument(params, 0)}));
      case kDeleteFolder: return accepted(Queue(Job{Job::DeleteFolder, TextArgument(params, 0)}));
      case kRenameFile:
        return accepted(Queue(Job{Job::RenameFile, TextArgument(params, 0), TextArgument(params, 1)}));
      case kRenameFolder:
        return accepted(Queue(Job{Job::RenameFolder, TextArgument(params, 0), TextArgument(params, 1)}));
      case kDownload: return accepted(Queue(Job{Job::Download, TextArgument(params, 0), TextArgument(params, 1)}));
      case kUpload: return accepted(Queue(Job{Job::Upload, TextArgument(params, 0), TextArgument(params, 1)}));
      case kCancelDownload: return accepted(Cancel(Job::Download));
      case kCancelUpload: return accepted(Cancel(Job::Upload));
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return events_.Find(iid, point); }

 private:
  struct Job {
    enum Kind { List, CreateFolder, DeleteFile, DeleteFolder, RenameFile, RenameFolder, Download, Upload } kind;
    std::string first;
    std::string second = {};
  };

  // State shared with the session thread.
  struct Session {
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Job> job;  // the request waiting or running
    bool open = false;       // the server accepted the session and the link is up
    bool stop = false;
    std::atomic<bool> cancel{false};
    int socket = -1;
  };

  void Raise(DISPID id, const std::vector<VARIANT>& arguments = {}) {
    plat::RaiseOnCreator(creator_, events_, id, arguments);
  }

  void OpenSession(const std::string& host, int port) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    StopSessionLocked();
    session_ = std::make_shared<Session>();
    // The thread keeps the object (and its creator window) alive while it runs.
    AddRef();
    thread_ = std::thread([this, session = session_, host, port] {
      RunSession(*session, host, port);
      Release();
    });
  }

  void StopSession() {
    std::lock_guard<std::mutex> hold(sessionLock_);
    StopSessionLocked();
  }

  void StopSessionLocked() {
    if (!session_) return;
    {
      std::lock_guard<std::mutex> hold(session_->lock);
      session_->stop = true;
      if (session_->socket >= 0) ::shutdown(session_->socket, SHUT_RDWR);
    }
    session_->wake.notify_all();
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();  // the last release came from it
      else thread_.join();
    }
    session_.reset();
  }

  bool Queue(Job job) {
    std::lock_guard<std::mutex> holdSession(sessionLock_);
    if (!session_) {
      SetLastError(kNotConnected);
      return false;
    }
    if (job.kind == Job::Upload) {
      std::ifstream probe(plat::ResolvePath(job.first), std::ios::binary);
      if (!probe || fs::is_directory(plat::ResolvePath(job.first))) {
        SetLastError(kCannotOpenFileClient);
        return false;
      }
    }
    {
      std::lock_guard<std::mutex> hold(session_->lock);
      if (!session_->open) {
        SetLastError(kNotConnected);
        return false;
      }
      if (session_->job) {
        SetLastError(kBusyClient);
        return false;
      }
      session_->cancel = false;
      session_->job = std::move(job);
    }
    session_->wake.notify_all();
    return true;
  }

  bool Cancel(Job::Kind kind) {
    std::lock_guard<std::mutex> holdSession(sessionLock_);
    if (!session_) return false;
    std::lock_guard<std::mutex> hold(session_->lock);
    if (!session_->job || session_->job->kind != kind) return false;
    session_->cancel = true;
    return true;
  }

  // ---- the session thread

  void RunSession(Session& session, const std::string& host, int port) {
    const int socket = ConnectWithin(host, port, kConnectWaitMs);
    if (socket < 0) {
      Raise(kOnSessionRejected, {I4(kBrokenConnection)});
      return;
    }
    {
      std::lock_guard<std::mutex> hold(session.lock);
      session.socket = socket;
      if (session.stop) ::shutdown(socket, SHUT_RDWR);
    }
    Link link(socket);
    const std::uint32_t code = Open(link);
    if (code != kOk) {
      if (!Stopping(session)) Raise(kOnSessionRejected, {I4(code)});
      CloseSocket(session);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(session.lock);
      session.open = true;
    }
    Raise(kOnSessionOpen);
    for (;;) {
      std::optional<Job> job;
      {
        std::unique_lock<std::mutex> hold(session.lock);
        session.wake.wait(hold, [&] { return session.stop || session.job; });
        if (session.stop) break;
        job = session.job;
      }
      // A request that ends clears itself (Finish); one cut by a broken link
      // is dropped here.
      const bool linkUp = Run(session, link, *job);
      if (!linkUp) {
        {
          std::lock_guard<std::mutex> hold(session.lock);
          session.job.reset();
          session.open = false;
        }
        if (!Stopping(session)) Raise(kOnSessionClosed, {I4(kBrokenConnection)});
        break;
      }
    }
    CloseSocket(session);
  }

  // The opening (plat/filelink.h): the server's Welcome code, 101 when the
  // link broke or no answer came within the connect wait. In security mode 2
  // a server that cannot open our sealed Hello (another key pair) closes the
  // link: that is its refusal, 302.
  std::uint32_t Open(Link& link) {
    const int mode = securityMode_;
    Writer hello(Type::Hello);
    hello.U8(static_cast<std::uint8_t>(mode)).Text("");
    std::vector<std::uint8_t> keyPair;
    LinkNonce clientNonce{};
    if (mode == 2) {
      std::lock_guard<std::mutex> hold(keyLock_);
      auto pair = DecodeKeyPair(publicKey_, privateKey_);
      if (!pair) return kIllegalOperation;  // no usable pair: never fall back to an open link
      keyPair = std::move(*pair);
      clientNonce = NewLinkNonce();
      hello.Bytes(clientNonce.data(), clientNonce.size());
    }
    const Record helloRecord = hello.Take();
    if (!link.Send(helloRecord)) return kBrokenConnection;
    auto answer = link.Receive(kConnectWaitMs);
    if (!answer) return kBrokenConnection;
    if (mode == 2 && answer->type == Type::Challenge) {
      std::vector<std::uint8_t> nonce;
      LinkNonce serverNonce{};
      if (!Reader(*answer).Bytes(kLinkNonceBytes, &nonce)) return kIllegalOperation;
      std::copy(nonce.begin(), nonce.end(), serverNonce.begin());
      if (!link.Seal(LinkSide::Client, keyPair, clientNonce, serverNonce) || !link.Send(helloRecord))
        return kBrokenConnection;
      answer = link.Receive(kConnectWaitMs);
      if (!answer) return kAccessDenied;
    } else if (mode == 2 && answer->type == Type::Welcome) {
      std::uint32_t code = kIllegalOperation;
      Reader(*answer).U32(&code);
      return code == kOk ? kIllegalOperation : code;  // an unsealed session is never taken for a sealed one
    }
    std::uint32_t code = kIllegalOperation;
    if (answer->type != Type::Welcome || !Reader(*answer).U32(&code)) return kIllegalOperation;
    return code;
  }

  // A request's done event: the component is free for the next request
  // before its user hears of the end of this one.
  void Finish(Session& session, DISPID id, const std::vector<VARIANT>& arguments) {
    {
      std::lock_guard<std::mutex> hold(session.lock);
      session.job.reset();
    }
    Raise(id, arguments);
  }

  static bool Stopping(Session& session) {
    std::lock_guard<std::mutex> hold(session.lock);
    return session.stop;
  }

  static void CloseSocket(Session& session) {
    std::lock_guard<std::mutex> hold(session.lock);
    session.open = false;
    if (session.socket >= 0) ::close(session.socket);
    session.socket = -1;
  }

  // Runs one request; false when the link broke (no done event then).
  bool Run(Session& session, Link& link, const Job& job) {
    auto simple = [&](Type type, Event done) {
      Writer request(type);
      request.Text(job.first);
      if (type == Type::RenameFile || type == Type::RenameFolder) request.Text(job.second);
      if (!link.Send(request.Take())) return false;
      auto answer = link.Receive();
      std::uint32_t code = kIllegalOperation;
      if (!answer) return false;
      if (answer->type == Type::Done) Reader(*answer).U32(&code);
      Finish(session, done, {I4(code)});
      return true;
    };
    switch (job.kind) {
      case Job::CreateFolder: return simple(Type::CreateFolder, kOnCreateFolderDone);
      case Job::DeleteFile: return simple(Type::DeleteFile, kOnDeleteFileDone);
      case Job::DeleteFolder: return simple(Type::DeleteFolder, kOnDeleteFolderDone);
      case Job::RenameFile: return simple(Type::RenameFile, kOnRenameFileDone);
      case Job::RenameFolder: return simple(Type::RenameFolder, kOnRenameFolderDone);
      case Job::List: return List(session, link, job);
      case Job::Upload: return Upload(session, link, job);
      case Job::Download: return Download(session, link, job);
    }
    return true;
  }

  bool List(Session& session, Link& link, const Job& job) {
    if (!link.Send(Writer(Type::List).Text(job.first).Take())) return false;
    for (;;) {
      auto answer = link.Receive();
      if (!answer) return false;
      Reader reader(*answer);
      if (answer->type == Type::Item) {
        std::string name;
        std::uint8_t folder = 0;
        std::uint64_t size = 0, time = 0;
        if (!reader.Text(&name) || !reader.U8(&folder) || !reader.U64(&size) || !reader.U64(&time)) return false;
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = plat::BstrFromUtf8(name);
        Raise(kOnHaveListItem, {text, Bool(folder != 0), I4(size), I4(size >> 32), I4(time), I4(time >> 32)});
        VariantClear(&text);
        continue;
      }
      std::uint32_t code = kIllegalOperation;
      if (answer->type == Type::Done) reader.U32(&code);
      Finish(session, kOnListFolderDone, {I4(code)});
      return true;
    }
  }

  // Progress goes out for the first chunk, then at most every 100 ms, and
  // always for the last one: the user sees it move without an event per chunk.
  struct ProgressPacer {
    std::chrono::steady_clock::time_point last{};
    bool Due(std::uint64_t count, std::uint64_t size) {
      const auto now = std::chrono::steady_clock::now();
      if (count < size && last != std::chrono::steady_clock::time_point{} && now - last < std::chrono::milliseconds(100))
        return false;
      last = now;
      return true;
    }
  };

  void Progress(Event id, ProgressPacer& pacer, std::uint64_t count, std::uint64_t size) {
    if (pacer.Due(count, size)) Raise(id, {I4(count), I4(count >> 32), I4(size), I4(size >> 32)});
  }

  bool Upload(Session& session, Link& link, const Job& job) {
    std::ifstream in(plat::ResolvePath(job.first), std::ios::binary);
    std::error_code error;
    const std::uint64_t size = fs::file_size(plat::ResolvePath(job.first), error);
    if (!in || error) {
      Finish(session, kOnUploadDone, {I4(kCannotOpenFileClient)});
      return true;
    }
    std::string remote = job.second;
    if (!remote.empty() && remote.back() != '\\' && remote.back() != '/') remote += '\\';
    remote += plat::PlainFileName(job.first);
    if (!link.Send(Writer(Type::Upload).Text(remote).U64(size).Take())) return false;
    auto ready = link.Receive();
    if (!ready) return false;
    std::uint32_t code = kIllegalOperation;
    if (ready->type == Type::Ready) Reader(*ready).U32(&code);
    if (code != kOk) {
      Finish(session, kOnUploadDone, {I4(code)});
      return true;
    }
    Record data{Type::Data, {}};  // read straight into the record, reused for every chunk
    ProgressPacer pacer;
    std::uint32_t crc = Crc32(0, nullptr, 0);
    std::uint64_t sent = 0;
    bool cancelled = false, readFailed = false;
    while (sent < size) {
      if (session.cancel) {
        cancelled = true;
        break;
      }
      const size_t want = static_cast<size_t>(std::min<std::uint64_t>(kChunkBytes, size - sent));
      data.body.resize(want);
      in.read(reinterpret_cast<char*>(data.body.data()), static_cast<std::streamsize>(want));
      if (in.gcount() != static_cast<std::streamsize>(want)) {
        readFailed = true;
        break;
      }
      crc = Crc32(crc, data.body.data(), want);
      if (!link.Send(data)) return false;
      sent += want;
      Progress(kOnUploadProgress, pacer, sent, size);
    }
    const bool stopped = cancelled || readFailed;
    if (!link.Send(stopped ? Writer(Type::Cancel).Take() : Writer(Type::End).U32(crc).Take())) return false;
    auto done = link.Receive();
    if (!done) return false;
    code = kIllegalOperation;
    if (done->type == Type::Done) Reader(*done).U32(&code);
    if (cancelled) code = kUserBreakClient;
    if (readFailed) code = kCannotReadFileClient;
    Finish(session, kOnUploadDone, {I4(code)});
    return true;
  }

  bool Download(Session& session, Link& link, const Job& job) {
    const std::string name = plat::PlainFileName(job.first);
    const fs::path target = fs::path(plat::ResolvePath(job.second)) / name;
    const fs::path part = target.string() + ".part";
    std::error_code error;
    if (!link.Send(Writer(Type::Download).Text(job.first).Take())) return false;
    auto ready = link.Receive();
    if (!ready) return false;
    std::uint32_t code = kIllegalOperation;
    std::uint64_t size = 0;
    if (ready->type == Type::Ready) {
      Reader reader(*ready);
      reader.U32(&code);
      reader.U64(&size);
    }
    if (code != kOk) {
      Finish(session, kOnDownloadDone, {I4(code)});
      return true;
    }
    // Never through a link planted at the partial file's name.
    std::FILE* out = name.empty() ? nullptr : plat::CreateFileAnew(part.string());
    bool writeFailed = false;
    bool cancelSent = false;
    ProgressPacer pacer;
    std::uint32_t crc = Crc32(0, nullptr, 0);
    std::uint64_t received = 0;
    std::optional<std::uint32_t> result;
    if (!out) {
      // Nowhere to write: stop the server's stream and report it.
      if (!link.Send(Writer(Type::Cancel).Take())) return false;
      cancelSent = true;
      result = kCannotCreateFileClient;
    }
    for (;;) {
      if (!cancelSent && session.cancel) {
        if (!link.Send(Writer(Type::Cancel).Take())) break;
        cancelSent = true;
        result = kUserBreakClient;
      }
      auto record = link.Receive();
      if (!record) {
        if (out) std::fclose(out);
        fs::remove(part, error);
        return false;
      }
      if (record->type == Type::Data) {
        if (cancelSent) continue;  // what was on its way before the Cancel
        if (!writeFailed && std::fwrite(record->body.data(), 1, record->body.size(), out) != record->body.size())
          writeFailed = true;
        if (writeFailed && !result) {
          result = kCannotWriteFileClient;
          if (!link.Send(Writer(Type::Cancel).Take())) break;
          cancelSent = true;
        }
        crc = Crc32(crc, record->body.data(), record->body.size());
        received += record->body.size();
        Progress(kOnDownloadProgress, pacer, received, size);
        continue;
      }
      std::uint32_t value = kIllegalOperation;
      Reader(*record).U32(&value);
      if (record->type == Type::End) {
        if (!result) result = value == crc && received == size ? kOk : kWrongCrc;
      } else if (!result) {
        result = value;  // Done with the server's failure code
      }
      break;
    }
    if (out && std::fclose(out) != 0) writeFailed = true;
    if (result && *result == kOk && writeFailed) result = kCannotWriteFileClient;
    if (result && *result == kOk) {
      fs::rename(part, target, error);
      if (error) result = kCannotRenameTempClient;
    }
    if (!result || *result != kOk) fs::remove(part, error);
    Finish(session, kOnDownloadDone, {I4(result ? *result : kBrokenConnection)});
    return true;
  }

  plat::CreatorThread creator_;
  plat::ConnectionPoint events_{this, plat::kFileClientEventsIid};
  // The object may be called from several threads (a worker holding it
  // through CoMarshalInterThreadInterfaceInStream): this lock guards the
  // session and its thread.
  std::mutex sessionLock_;
  std::shared_ptr<Session> session_;
  std::thread thread_;
  std::atomic<LONG> securityMode_{0};
  std::mutex keyLock_;  // the keys are read by the session thread
  std::string publicKey_;
  std::string privateKey_;
};

HRESULT CreateFileClient(REFIID iid, void** object) { return plat::CreateComObject<FileClient>(iid, object); }

// Offered in every process that loads the library.
const plat::ComClassRegistration g_registration({kFileClientClass, plat::kFileClientProgId, CreateFileClient});

std::string LibraryPath() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&CreateFileClient), &info) || !info.dli_fname) return "";
  return info.dli_fname;
}

}  // namespace

#define FILECLIENT_EXPORT extern "C" __attribute__((visibility("default")))

FILECLIENT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(clsid == kFileClientClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return plat::CreateClassFactory(CreateFileClient, iid, object);
}

FILECLIENT_EXPORT HRESULT DllCanUnloadNow() { return g_objects.load() == 0 ? S_OK : S_FALSE; }

FILECLIENT_EXPORT HRESULT DllRegisterServer() {
  return plat::RegisterServerClass(kFileClientClass, plat::kFileClientProgId, "FileClient Class", LibraryPath(),
                                   "Apartment");
}

FILECLIENT_EXPORT HRESULT DllUnregisterServer() {
  return plat::UnregisterServerClass(kFileClientClass, plat::kFileClientProgId);
}
