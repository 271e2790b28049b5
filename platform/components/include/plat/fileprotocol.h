// The file-transfer protocol between the file-transfer component and the
// file server (tools/fileserver): records over one TCP connection.
//
// Record: u32 length (little-endian; the bytes that follow it, 1 to
// kMaxRecordBody), u8 type, then the type's fields. Numbers are
// little-endian; a text is u16 byte count + UTF-8 bytes.
//
//   client -> server                        server -> client
//   Hello     u8 security mode, text user   Welcome  u32 code (0: session open,
//             (mode 2: and a 16-byte                 else the rejection code)
//             nonce; the link is then
//             sealed: plat/filelink.h)
//   List      text folder                   Item     text name, u8 folder,
//                                                    u64 size, u64 FILETIME
//   CreateFolder / DeleteFile /             Done     u32 code
//   DeleteFolder  text path
//   RenameFile / RenameFolder  text old, text new
//   Upload    text file, u64 size           Ready    u32 code, u64 size
//   Download  text file
//   Data      bytes (at most 64 KiB)        Data     bytes
//   End       u32 CRC-32 of the file        End      u32 CRC-32
//   Cancel
//
// One request at a time: every request is answered by Done, except
//  - List: Item records, then Done;
//  - Upload: Ready; with code 0 the client sends Data records and End (or
//    Cancel), and the server answers Done (100 for a wrong CRC);
//  - Download: Ready with the size; with code 0 the server sends Data
//    records and End, or Done with a failure code (also after a Cancel).
// Paths take '\' or '/' and are relative to the server's root; every
// component must be a plain name (not "." or "..", no ':'), else 302.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fileproto {

constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kMaxRecordBody = kChunkBytes + 1024;

enum class Type : std::uint8_t {
  Hello = 1,
  List = 2,
  CreateFolder = 3,
  DeleteFile = 4,
  DeleteFolder = 5,
  RenameFile = 6,
  RenameFolder = 7,
  Upload = 8,
  Download = 9,
  Data = 10,
  End = 11,
  Cancel = 12,
  Welcome = 20,
  Item = 21,
  Done = 22,
  Ready = 23,
  Challenge = 24,  // security mode 2 only (plat/filelink.h)
  Sealed = 30,
};

// Result codes (the component's and the server's, as the client reports them).
enum Code : std::uint32_t {
  kOk = 0,
  kIllegalOperation = 2,
  kNotConnected = 3,
  kWrongCrc = 100,
  kBrokenConnection = 101,
  kUserBreakClient = 200,
  kBusyClient = 205,
  kCannotGetFileInfoClient = 206,
  kCannotOpenFileClient = 212,
  kCannotCreateFileClient = 213,
  kCannotReadFileClient = 214,
  kCannotWriteFileClient = 215,
  kCannotRenameTempClient = 216,
  kCannotStartServer = 301,
  kAccessDenied = 302,
  kUserBreakServer = 303,
  kBusyServer = 307,
  kCannotGetFileInfoServer = 308,
  kCannotCreateFolderServer = 309,
  kCannotDeleteFolderServer = 310,
  kCannotDeleteFileServer = 311,
  kCannotRenameFolderServer = 312,
  kCannotRenameFileServer = 313,
  kCannotOpenFileServer = 314,
  kCannotCreateFileServer = 315,
  kCannotReadFileServer = 316,
  kCannotWriteFileServer = 317,
  kCannotRenameTempServer = 318,
};

// A record's type and fields.
struct Record {
  Type type = Type::Done;
  std::vector<std::uint8_t> body;  // the fields after the type byte
};

// Builds a record's fields.
class Writer {
 public:
  explicit Writer(Type type) { record_.type = type; }
  Writer& U8(std::uint8_t value);
  Writer& U32(std::uint32_t value);
  Writer& U64(std::uint64_t value);
  Writer& Text(std::string_view text);  // cut to 65,535 bytes
  Writer& Bytes(const void* data, size_t size);
  Record Take() { return std::move(record_); }

 private:
  Record record_;
};

// Reads a record's fields in order; every read fails (false) past the end.
class Reader {
 public:
  explicit Reader(const Record& record) : data_(record.body.data()), size_(record.body.size()) {}
  bool U8(std::uint8_t* value);
  bool U32(std::uint32_t* value);
  bool U64(std::uint64_t* value);
  bool Text(std::string* text);
  bool Bytes(size_t size, std::vector<std::uint8_t>* out);
  bool AtEnd() const { return offset_ == size_; }

 private:
  bool Take(size_t size, const std::uint8_t** at);
  const std::uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// The bytes of a record on the wire.
std::vector<std::uint8_t> Encode(const Record& record);

// Splits a byte stream into records. Feed() takes what arrived and returns
// false once the stream is malformed (a length of 0 or above
// kMaxRecordBody); Next() gives the complete records in order.
class Decoder {
 public:
  bool Feed(const void* data, size_t size);
  std::optional<Record> Next();
  bool Failed() const { return failed_; }

 private:
  std::vector<std::uint8_t> buffer_;
  size_t start_ = 0;
  bool failed_ = false;
};

// The components of a server path, or nothing when one is not a plain name
// ("." or "..", a ':' of a drive, a control character). Empty components
// (doubled or leading separators) are skipped.
std::optional<std::vector<std::string>> SplitServerPath(std::string_view path);

// CRC-32 (the zlib polynomial), continued from `crc`.
std::uint32_t Crc32(std::uint32_t crc, const void* data, size_t size);

// Blocking record I/O on a connected socket. SendRecord writes the whole
// record (false when the link broke); ReceiveRecord waits at most
// `timeoutMs` (-1: no limit) and gives nothing on a broken link, a malformed
// stream or the time-out (then *timedOut is set).
bool SendRecord(int socket, const Record& record);
std::optional<Record> ReceiveRecord(int socket, Decoder& decoder, int timeoutMs = -1, bool* timedOut = nullptr);

}  // namespace plat::fileproto
