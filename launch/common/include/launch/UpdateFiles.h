// What PLMTRun and PLMTChecker do with the files of an update: fetch a file
// from the web server block by block, check the publisher's signature before
// anything downloaded is run or unpacked, unpack a ZIP archive without ever
// writing outside its destination, and the folder and program helpers
// around them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace launch {

constexpr std::size_t kDownloadBlock = 4096;

// Copies `url` into `target` (see the download dialog): the progress range is
// the remote size / 4096 and the position the blocks written. An HTTP error
// status, an unreachable address or a block holding "Not Found" (as text up to
// its first zero byte) fails; a failure before the first block writes nothing.
// The target is created anew at the first block; 0 bytes succeed without a
// file. `cancelled` (may be empty) is asked between blocks.
bool DownloadToFile(const std::string& url, const std::string& target, const std::function<void(long)>& setRange,
                    const std::function<void(long)>& setPosition, const std::function<bool()>& cancelled = {});

// The publisher's public key installed with the program: "Config\publisher.pem"
// in the program folder.
std::string PublisherKeyPath();
// True when `signature` (64 bytes) is the publisher's Ed25519 signature of `file`.
bool VerifySignature(const std::string& file, const std::string& signature, const std::string& publicKeyPath);
// Fetches "<url>.sig" beside the file and checks `file` against it with the
// publisher's key. Unsigned or altered files fail; the signature file is removed.
bool VerifyDownload(const std::string& url, const std::string& file,
                    const std::string& publicKeyPath = PublisherKeyPath());

// A file name with no folder: not empty, no '/' or '\\', no drive colon, not "..".
bool IsPlainFileName(const std::string& name);
// A host name or dotted IPv4 address (letters, digits, '-', '.'), the only
// form an address from a user or a server takes in a URL.
bool IsHostText(const std::string& host);
// Each '/'-separated segment percent-encoded; nothing when a segment is "..".
bool EncodeUrlPath(const std::string& path, std::string* encoded);

// Creates every missing folder of `path`; at most 10 creation attempts.
void CreateFolderPath(const std::string& path);
// Deletes the folder with everything in it (read-only marks cleared).
void RemoveFolderTree(const std::string& folder);
// True when the program file exists ("name.exe" also as "name", as programs
// are started).
bool ProgramFileExists(const std::string& path);
// Starts `program` (an argument vector, no arguments) and waits until it ends.
bool RunAndWait(const std::string& program);

// ZIP archives through libzip.
enum class UnzipStatus { Ok, NoCentralDirectory, OpenFailed, UnsafeEntry, ExtractFailed };
class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  // NoCentralDirectory when the file has no central directory (another
  // disk of a multi-disk archive, or no archive at all).
  UnzipStatus Open(const std::string& path);
  void Close();
  long Count() const;
  // Extracts entry `index` under `destination` with its stored path, through a
  // 65,535-byte buffer. Absolute paths, drives, ".." components (with either
  // separator) and symbolic links are refused (UnsafeEntry), nothing written.
  UnzipStatus Extract(long index, const std::string& destination);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace launch
