/*
 * Serves one folder tree over TCP, as records that list, create, delete, rename, upload and
 * download below a root. Start validates the options, binds and launches an accept thread; each
 * accepted client gets its own thread, which runs the opening handshake and then answers requests
 * one after another. The request log, the hold on replies and the connection list share one mutex,
 * so no thread may be joined under it while it can still log or wait. Stop wakes the blocked
 * threads first and closes their sockets after joining them. Switches for holding, rejecting,
 * corrupting and dropping let a test steer the timing and failures.
 */
#include "fileserver/FileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "plat/filelink.h"
#include "plat/fileprotocol.h"

namespace fs = std::filesystem;
using namespace plat::fileproto;

namespace fileserver {

// One accepted client. The serving thread sets done as its last step; AcceptLoop or Stop then
// joins the thread before closing the socket, so the descriptor number cannot be reused under a
// running session.
struct FileServer::Connection {
  int socket = -1;
  std::thread thread;
  std::atomic<bool> done{false};
};

namespace {

// FILETIME (100 ns since 1601) of a file's last write.
std::uint64_t FileTimeOf(const fs::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  // Seconds and nanoseconds both become 100 ns ticks, then the distance from 1601 to 1970 is
  // added. 1.5 s after the Unix epoch gives 15000000 + 116444736000000000 = 116444736015000000. A
  // failed stat has already returned 0.
  const std::int64_t ticks = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 10000000 + info.st_mtim.tv_nsec / 100;
  return static_cast<std::uint64_t>(ticks + 116444736000000000LL);
}

Record DoneRecord(std::uint32_t code) { return Writer(Type::Done).U32(code).Take(); }

}  // namespace

FileServer::FileServer(Options options) : options_(std::move(options)) {}

// The threads capture this, so they must be joined before the members go away.
FileServer::~FileServer() { Stop(); }

bool FileServer::Start(std::string* error) {
  // Every failure in Start goes through here, so a half-opened listener is closed and listener_
  // returns to -1, which Stop reads as nothing to close.
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return false;
  };
  std::error_code exists;
  if (options_.root.empty() || !fs::is_directory(options_.root, exists)) return fail("no root folder " + options_.root);
  // One key without the other is an error. With both empty the server still starts, but keyPair_
  // stays empty and OpenSession refuses mode 2.
  if (!options_.publicKey.empty() || !options_.privateKey.empty()) {
    auto pair = DecodeKeyPair(options_.publicKey, options_.privateKey);
    if (!pair) return fail("the key pair is not two base64 texts of 128 bytes");
    keyPair_ = std::move(*pair);
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return fail("socket failed");
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options_.port));
  if (::inet_pton(AF_INET, options_.address.c_str(), &address.sin_addr) != 1) return fail("bad address " + options_.address);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail("cannot bind port " + std::to_string(options_.port));
  if (::listen(listener_, 16) != 0) return fail("listen failed");
  // The bound port is read back because port 0 lets the kernel choose one. The accept thread
  // starts last, when listener_ and port_ already have their final values.
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void FileServer::Stop() {
  // The exchange lets one caller do the work; a later call, such as the destructor's after an
  // explicit Stop, returns at once.
  if (stopping_.exchange(true)) return;
  // shutdown wakes the blocked accept. The close waits until the accept thread is joined, and from
  // then on no new connection can be added.
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  // Threads parked in WaitWhileHeld must be released before they are joined. stopping_ is already
  // set, so they do not wait again.
  HoldReplies(false);
  // The list is moved out under the lock and joined without it: a serving thread may still need
  // lock_ in Log or WaitWhileHeld, and joining it with the lock held would deadlock.
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    connections.swap(connections_);
  }
  // All sockets are shut down before the first join, so the sessions end side by side instead of
  // one after another.
  for (auto& connection : connections) ::shutdown(connection->socket, SHUT_RDWR);
  for (auto& connection : connections) {
    if (connection->thread.joinable()) connection->thread.join();
    ::close(connection->socket);
  }
}

void FileServer::HoldReplies(bool hold) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = hold;
    // Releasing also disarms the prefix; otherwise the next matching request would hold the
    // replies again.
    if (!hold) holdFrom_.clear();
  }
  released_.notify_all();
}

// Arms a hold that begins when a logged line starts with this text: "DELETE" matches "DELETE
// \a.txt". An empty text disarms it without releasing a hold already in force.
void FileServer::HoldRepliesFrom(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  holdFrom_ = request;
}

std::vector<std::string> FileServer::RequestLog() const {
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

// Requests are logged before their reply is sent, so a matching line holds back its own reply too.
// held_ and the log change under one lock, so whoever sees the line in RequestLog knows that the
// hold is already set.
void FileServer::Log(std::string line) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!holdFrom_.empty() && line.rfind(holdFrom_, 0) == 0) held_ = true;
  log_.push_back(std::move(line));
}

// Blocks the calling connection's thread, not the accept thread. The hold is shared by all
// connections, and stopping ends the wait even if held_ is still true.
void FileServer::WaitWhileHeld() {
  std::unique_lock<std::mutex> hold(lock_);
  released_.wait(hold, [this] { return !held_ || stopping_; });
}

void FileServer::AcceptLoop() {
  while (!stopping_) {
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) {
      if (stopping_) return;
      continue;
    }
    // Replies are small records, and without this Nagle's algorithm could delay them.
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Joining under lock_ cannot deadlock below, because done is set after Serve has returned and
    // the thread needs the lock no more.
    std::lock_guard<std::mutex> hold(lock_);
    // Finished connections are reaped here, so a long run does not pile them up.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        ::close((*it)->socket);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    // The thread keeps a pointer to the heap object, which stays put when the vector grows and
    // moves its unique_ptrs.
    Connection* served = connection.get();
    connection->thread = std::thread([this, served] {
      Serve(*served);
      ::shutdown(served->socket, SHUT_RDWR);  // the client hears the end now, not when the socket is reaped
      served->done = true;
    });
    connections_.push_back(std::move(connection));
  }
}

// The opening: Hello, then Welcome. In security mode 2 the challenge and the
// client's sealed Hello come between them, and the Welcome travels sealed.
bool FileServer::OpenSession(Link& link) {
  auto hello = link.Receive();
  if (!hello || hello->type != Type::Hello) return false;
  Reader reader(*hello);
  std::uint8_t mode = 0;
  std::string user;
  if (!reader.U8(&mode) || !reader.Text(&user)) return false;
  Log(mode == 2 ? "HELLO sealed" : "HELLO");
  // The client is told the code even when it is refused, but the result is true only for kOk that
  // was really sent. Serve leaves on false, which ends the connection.
  auto welcome = [&](std::uint32_t code) {
    WaitWhileHeld();
    return link.Send(Writer(Type::Welcome).U32(code).Take()) && code == kOk;
  };
  if (mode != 2) return welcome(rejectCode_);
  std::vector<std::uint8_t> nonce;
  if (!reader.Bytes(kLinkNonceBytes, &nonce)) return false;
  // Without a pair the refusal goes out as a plain Welcome, before any Challenge; mode 2 does not
  // fall back to an unsealed session.
  if (keyPair_.empty()) return welcome(kAccessDenied);
  LinkNonce clientNonce;
  std::copy(nonce.begin(), nonce.end(), clientNonce.begin());
  const LinkNonce serverNonce = NewLinkNonce();
  // The Challenge carries the server's nonce, which the client needs before it can seal, so it
  // must leave before Seal changes the link.
  if (!link.Send(Writer(Type::Challenge).Bytes(serverNonce.data(), serverNonce.size()).Take())) return false;
  if (!link.Seal(LinkSide::Server, keyPair_, clientNonce, serverNonce)) return false;
  // This second Hello arrives through the sealed link, so reading it as a Hello shows that the
  // client sealed with matching keys.
  auto proof = link.Receive();
  if (!proof || proof->type != Type::Hello) {
    // Another pair: the client finds the link closed and reports 302.
    Log("HELLO refused: the key pairs differ");
    return false;
  }
  return welcome(rejectCode_);
}

// One connection: the opening, then requests until the link ends.
void FileServer::Serve(Connection& connection) {
  const int socket = connection.socket;
  Link link(socket);
  const fs::path root = fs::path(options_.root);

  // Every reply passes the hold first. False means that the link failed, and the callers then end
  // the session.
  auto reply = [&](const Record& record) {
    WaitWhileHeld();
    return link.Send(record);
  };
  // Turns a client's path into one below the root, part by part. A path that SplitServerPath
  // refuses gives nullopt, which the requests answer with kAccessDenied.
  auto resolve = [&](const std::string& text) -> std::optional<fs::path> {
    auto parts = SplitServerPath(text);
    if (!parts) return std::nullopt;
    fs::path path = root;
    for (const std::string& part : *parts) path /= part;
    return path;
  };
  // A path without parts, such as "\", resolves to the root itself, which delete, rename and
  // upload must not touch.
  auto isRoot = [&](const fs::path& path) { return path == root; };

  if (!OpenSession(link)) return;

  while (!stopping_) {
    auto request = link.Receive();
    if (!request) return;
    Reader reader(*request);
    std::string first, second;
    std::error_code error;
    // A request whose fields cannot be read ends the connection without a reply. A refused or
    // failed operation is answered with a code, and the session goes on.
    switch (request->type) {
      case Type::List: {
        if (!reader.Text(&first)) return;
        Log("LIST " + first);
        auto folder = resolve(first);
        if (!folder) {
          if (!reply(DoneRecord(kAccessDenied))) return;
          break;
        }
        if (!fs::is_directory(*folder, error)) {
          if (!reply(DoneRecord(kCannotGetFileInfoServer))) return;
          break;
        }
        // Entries are streamed as one Item each, in whatever order the directory yields them, and
        // the Done record closes the list.
        for (const auto& entry : fs::directory_iterator(*folder, error)) {
          const bool isFolder = entry.is_directory(error);
          const std::uint64_t size = isFolder ? 0 : entry.file_size(error);
          if (!reply(Writer(Type::Item)
                         .Text(entry.path().filename().string())
                         .U8(isFolder ? 1 : 0)
                         .U64(size)
                         .U64(FileTimeOf(entry.path()))
                         .Take()))
            return;
        }
        if (!reply(DoneRecord(kOk))) return;
        break;
      }
      case Type::CreateFolder: {
        if (!reader.Text(&first)) return;
        Log("MKDIR " + first);
        auto folder = resolve(first);
        std::uint32_t code = kOk;
        // create_directories also makes missing parents, and returns false when it created
        // nothing. That counts as failure here because an existing folder was accepted one step
        // earlier.
        if (!folder) code = kAccessDenied;
        else if (fs::is_directory(*folder, error)) code = kOk;  // an existing folder is "created"
        else if (!fs::create_directories(*folder, error) || error) code = kCannotCreateFolderServer;
        if (!reply(DoneRecord(code))) return;
        break;
      }
      case Type::DeleteFile: {
        if (!reader.Text(&first)) return;
        Log("DELETE " + first);
        auto file = resolve(first);
        std::uint32_t code = kOk;
        // symlink_status looks at the name itself, so a symbolic link is not a regular file and is
        // refused. A missing file fails the same test and gets kCannotDeleteFileServer.
        if (!file || isRoot(*file)) code = kAccessDenied;
        else if (!fs::is_regular_file(fs::symlink_status(*file, error)) || !fs::remove(*file, error))
          code = kCannotDeleteFileServer;
        if (!reply(DoneRecord(code))) return;
        break;
      }
      case Type::DeleteFolder: {
        if (!reader.Text(&first)) return;
        Log("RMDIR " + first);
        auto folder = resolve(first);
        std::uint32_t code = kOk;
        if (!folder || isRoot(*folder)) code = kAccessDenied;
        else if (!fs::is_directory(fs::symlink_status(*folder, error))) code = kCannotDeleteFolderServer;
        else if (fs::remove_all(*folder, error) == static_cast<std::uintmax_t>(-1) || error)
          code = kCannotDeleteFolderServer;  // remove_all does not follow symbolic links
        if (!reply(DoneRecord(code))) return;
        break;
      }
      case Type::RenameFile:
      case Type::RenameFolder: {
        if (!reader.Text(&first) || !reader.Text(&second)) return;
        const bool folders = request->type == Type::RenameFolder;
        Log(std::string(folders ? "RENDIR " : "REN ") + first + " " + second);
        auto from = resolve(first);
        auto to = resolve(second);
        const std::uint32_t failed = folders ? kCannotRenameFolderServer : kCannotRenameFileServer;
        std::uint32_t code = kOk;
        // An existing target is refused up front, since rename would replace a file of that name.
        // The source must also be of the kind the request names.
        if (!from || !to || isRoot(*from) || isRoot(*to)) code = kAccessDenied;
        else if ((folders ? !fs::is_directory(*from, error) : !fs::is_regular_file(*from, error)) ||
                 fs::exists(*to, error))
          code = failed;
        else {
          fs::rename(*from, *to, error);
          if (error) code = failed;
        }
        if (!reply(DoneRecord(code))) return;
        break;
      }
      case Type::Upload: {
        std::uint64_t size = 0;
        if (!reader.Text(&first) || !reader.U64(&size)) return;
        Log("UPLOAD " + first + " " + std::to_string(size));
        auto file = resolve(first);
        if (!file || isRoot(*file)) {
          if (!reply(Writer(Type::Ready).U32(kAccessDenied).U64(0).Take())) return;
          break;
        }
        // The bytes go to a hidden neighbour, "report.bin" to ".report.bin.upload", so the real
        // name appears when the upload is complete. Being in the same folder lets the final rename
        // replace the target in one step.
        const fs::path temporary = file->parent_path() / ("." + file->filename().string() + ".upload");
        std::ofstream out;
        if (fs::is_directory(file->parent_path(), error) && !fs::is_directory(*file, error))
          out.open(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
          if (!reply(Writer(Type::Ready).U32(kCannotCreateFileServer).U64(0).Take())) return;
          break;
        }
        if (!reply(Writer(Type::Ready).U32(kOk).U64(size).Take())) {
          fs::remove(temporary, error);
          return;
        }
        std::uint32_t crc = Crc32(0, nullptr, 0);
        std::uint64_t received = 0;
        // Stays empty while the transfer runs. A lost link leaves the loop with it still empty,
        // which leads to removal of the temporary file and no Done record.
        std::optional<std::uint32_t> code;
        bool linkLost = false;
        while (!code) {
          auto part = link.Receive();
          if (!part) {
            linkLost = true;
            break;
          }
          if (part->type == Type::Data) {
            out.write(reinterpret_cast<const char*>(part->body.data()), static_cast<std::streamsize>(part->body.size()));
            crc = Crc32(crc, part->body.data(), part->body.size());
            received += part->body.size();
            // Zero switches the drop off. With 65536 and chunks of 64 KiB, the first chunk reaches
            // the limit and breaks the link.
            const std::uint64_t dropAt = dropAfter_;
            if (dropAt && received >= dropAt) {
              linkLost = true;  // the test's broken link
              break;
            }
          } else if (part->type == Type::End) {
            std::uint32_t expected = 0;
            Reader end(*part);
            // Closing flushes the last buffered bytes, so a write error shows in the stream state
            // before the rename can publish the file.
            out.close();
            if (!end.U32(&expected) || expected != crc) code = kWrongCrc;
            else if (!out) code = kCannotWriteFileServer;
            else {
              fs::rename(temporary, *file, error);
              code = error ? kCannotRenameTempServer : kOk;
            }
          } else if (part->type == Type::Cancel) {
            code = kUserBreakServer;
          } else {
            code = kIllegalOperation;
          }
        }
        if (out.is_open()) out.close();
        // Runs before the shutdown below, so a client that sees this link break will not find the
        // partial file still there.
        if (!code || *code != kOk) fs::remove(temporary, error);
        if (linkLost) {
          ::shutdown(socket, SHUT_RDWR);
          return;
        }
        if (!reply(DoneRecord(*code))) return;
        break;
      }
      case Type::Download: {
        if (!reader.Text(&first)) return;
        Log("DOWNLOAD " + first);
        auto file = resolve(first);
        std::ifstream in;
        std::uint64_t size = 0;
        std::uint32_t refusal = kOk;
        // The root needs no check of its own, as it is not a regular file.
        if (!file) refusal = kAccessDenied;
        else if (!fs::is_regular_file(*file, error)) refusal = kCannotOpenFileServer;
        else {
          // The size is fixed here: bytes appended later are not sent, and a file that shrinks
          // meanwhile ends with kCannotReadFileServer.
          size = fs::file_size(*file, error);
          in.open(*file, std::ios::binary);
          if (!in || error) refusal = kCannotOpenFileServer;
        }
        if (!reply(Writer(Type::Ready).U32(refusal).U64(size).Take())) return;
        // The Ready record already carried the refusal, so no Done follows.
        if (refusal != kOk) break;
        Record data{Type::Data, {}};  // read straight into the record, reused for every chunk
        std::uint32_t crc = Crc32(0, nullptr, 0);
        std::uint64_t sent = 0;
        std::optional<std::uint32_t> stopCode;
        while (sent < size) {
          // A Cancel may be waiting between chunks.
          bool timedOut = false;
          // A zero timeout makes this a poll. Nothing waiting sets timedOut and the next chunk
          // goes out; any record other than Cancel stops the transfer as illegal.
          if (auto incoming = link.Receive(0, &timedOut)) {
            stopCode = incoming->type == Type::Cancel ? kUserBreakServer : kIllegalOperation;
            break;
          } else if (!timedOut) {
            return;  // the link is gone
          }
          // The last chunk is whatever remains: with 64 KiB chunks, 204817 bytes go out as three
          // full ones and one of 8209.
          const size_t want = static_cast<size_t>(std::min<std::uint64_t>(kChunkBytes, size - sent));
          data.body.resize(want);
          in.read(reinterpret_cast<char*>(data.body.data()), static_cast<std::streamsize>(want));
          if (in.gcount() != static_cast<std::streamsize>(want)) {
            stopCode = kCannotReadFileServer;
            break;
          }
          // The checksum is taken before the deliberate flip, so the End record describes the true
          // bytes and the client's own sum will differ.
          crc = Crc32(crc, data.body.data(), want);
          if (sent == 0 && corrupt_) data.body[0] ^= 0x5A;
          WaitWhileHeld();
          if (!link.Send(data)) return;
          sent += want;
          const std::uint64_t dropAt = dropAfter_;
          if (dropAt && sent >= dropAt) {
            ::shutdown(socket, SHUT_RDWR);
            return;
          }
        }
        // Success ends with End and the checksum, a stopped transfer with Done and its code. An
        // empty file skips the loop and gets End straight after Ready.
        if (!reply(stopCode ? DoneRecord(*stopCode) : Writer(Type::End).U32(crc).Take())) return;
        break;
      }
      case Type::Cancel:
        break;  // a Cancel that met the end of its transfer: nothing to stop
      default:
        Log("UNKNOWN " + std::to_string(static_cast<int>(request->type)));
        if (!reply(DoneRecord(kIllegalOperation))) return;
        break;
    }
  }
}

}  // namespace fileserver
