// Update files: download, signature check, unpacking and folders (see UpdateFiles.h).
#include "launch/UpdateFiles.h"

#include <strings.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "plat/files.h"
#include "plat/inetsession.h"
#include "plat/kernel.h"

namespace launch {

namespace {

// Downloads update files, checks their signatures and unpacks zip archives, with helpers for
// names, hosts, URL paths and folders. DownloadToFile writes the remote file block by block, and
// VerifyDownload uses it again for the ".sig" file before VerifySignature checks the data against
// the publisher's key. ZipArchive holds one open archive, and Extract writes an entry only after
// its path and type have been checked. A failed download or extraction may leave a partial file at
// the target.
bool HasNotFound(const char* block, std::size_t size) {
  const std::size_t length = strnlen(block, size);
  return std::string_view(block, length).find("Not Found") != std::string_view::npos;
}

}  // namespace

bool DownloadToFile(const std::string& url, const std::string& target, const std::function<void(long)>& setRange,
                    const std::function<void(long)>& setPosition, const std::function<bool()>& cancelled) {
  plat::InternetSession session;
  const std::unique_ptr<plat::InternetFile> remote = session.OpenUrl(url);
  if (!remote || remote->StatusCode() < 200 || remote->StatusCode() > 299) return false;
  // The range counts whole blocks: 10000 bytes give 10000 / 4096 = 2. An unknown, negative length
  // gives 0.
  if (setRange) setRange(static_cast<long>(std::max<std::int64_t>(remote->ContentLength(), 0) / kDownloadBlock));
  std::FILE* out = nullptr;
  long blocks = 0;
  bool ok = false;
  for (;;) {
    if (cancelled && cancelled()) break;
    char block[kDownloadBlock] = {};
    long got = 0;
    // A block is whatever arrives up to 4096 bytes, as one read of the remote file gives it.
    while (got < static_cast<long>(sizeof block)) {
      const long n = remote->Read(block + got, sizeof block - static_cast<std::size_t>(got));
      if (n <= 0) {
        // A read error discards the whole block, including bytes already read into it.
        if (n < 0) got = -1;
        break;
      }
      got += n;
    }
    if (got < 0) break;
    // The end fell exactly on a block boundary, or the remote file is empty. An empty one gives
    // true without creating the target.
    if (got == 0) {
      ok = true;
      break;
    }
    // Catches an error page delivered with a success status. The search stops at the first zero
    // byte, so it covers only the leading text of a binary block.
    if (HasNotFound(block, static_cast<std::size_t>(got))) break;
    // Created only once a first block has passed the checks, so a failed request leaves an
    // existing target alone.
    if (!out && !(out = plat::CreateFileAnew(target))) break;
    if (std::fwrite(block, 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got)) break;
    if (setPosition) setPosition(++blocks);
    // The inner loop stops short only at the end of the data, so a short block is the last: 10000
    // bytes arrive as 4096, 4096 and 1808.
    if (got < static_cast<long>(sizeof block)) {
      ok = true;
      break;
    }
  }
  // fclose writes out what is still buffered, so a full disk may show only here.
  if (out && std::fclose(out) != 0) ok = false;
  return ok;
}

std::string PublisherKeyPath() { return plat::ResolvePath(plat::GetProgramFolder() + "\\Config\\publisher.pem"); }

bool VerifySignature(const std::string& file, const std::string& signature, const std::string& publicKeyPath) {
  FILE* keyFile = std::fopen(publicKeyPath.c_str(), "r");
  if (!keyFile) return false;
  EVP_PKEY* key = PEM_read_PUBKEY(keyFile, nullptr, nullptr, nullptr);
  std::fclose(keyFile);
  if (!key) return false;
  std::ifstream in(file, std::ios::binary);
  // The whole file is held in memory, because Ed25519 is verified in one call over the complete
  // message.
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // A file that failed to open has neither state, so it is not verified as if it were empty.
  const bool valid = in.good() || in.eof();
  // The digest argument stays null because Ed25519 brings its own hash. Both calls are compared
  // with 1, since OpenSSL may report errors as negative values.
  const bool verified = valid && context && EVP_PKEY_get_id(key) == EVP_PKEY_ED25519 &&
                        EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                                         signature.size(), data.data(), data.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return verified;
}

bool VerifyDownload(const std::string& url, const std::string& file, const std::string& publicKeyPath) {
  const std::string signatureFile = file + ".sig";
  const bool fetched = DownloadToFile(url + ".sig", signatureFile, {}, {});
  std::string signature;
  if (fetched) {
    std::ifstream in(signatureFile, std::ios::binary);
    signature.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Removed whether or not the download worked; the signature is already in memory.
  std::remove(signatureFile.c_str());
  // An Ed25519 signature is 64 raw bytes, so one stored as hex or base64 text is refused.
  return fetched && signature.size() == 64 && VerifySignature(file, signature, publicKeyPath);
}

bool IsPlainFileName(const std::string& name) {
  // Refuses whatever could lead to another folder or drive: "setup.exe" passes, "..\setup.exe" and
  // "C:setup.exe" don't.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

bool IsHostText(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  // unsigned char, because isalnum is undefined for negative values. A colon is refused, so the
  // text can't carry a port.
  for (unsigned char c : host)
    if (!std::isalnum(c) && c != '-' && c != '.') return false;
  return host.front() != '-' && host.front() != '.';
}

// Encodes each segment by itself so the slashes survive: "a b/c+.zip" becomes "a%20b/c%2B.zip". A
// "%" turns into "%25", so the path must not be encoded already. On false, `encoded` may hold the
// segments done so far.
bool EncodeUrlPath(const std::string& path, std::string* encoded) {
  encoded->clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment == "..") return false;
    for (unsigned char c : segment) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        *encoded += static_cast<char>(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        *encoded += escaped;
      }
    }
    if (slash == std::string::npos) return true;
    *encoded += '/';
    start = slash + 1;
  }
}

void CreateFolderPath(const std::string& path) {
  std::error_code ignored;
  int attempts = 0;
  std::filesystem::path built;
  for (const auto& part : std::filesystem::path(path)) {
    built /= part;
    if (std::filesystem::is_directory(built, ignored)) continue;
    // Only missing levels count: ten can be created in one call, and an eleventh ends it. Nothing
    // is reported, so a caller who needs the folder must check for it.
    if (++attempts > 10) return;
    if (!std::filesystem::create_directory(built, ignored)) return;
  }
}

void RemoveFolderTree(const std::string& folder) { plat::DeleteFolderTree(folder); }

bool ProgramFileExists(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored)) return true;
  // Lets a Windows-style name find a program stored without the suffix: "tool.EXE" also matches
  // "tool".
  const bool exe = path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0;
  return exe && std::filesystem::exists(path.substr(0, path.size() - 4), ignored);
}

bool RunAndWait(const std::string& program) {
  plat::RunProcessAndWait({program, {}, ""});
  return true;
}

// ---------------------------------------------------------------------------

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
};

ZipArchive::ZipArchive() : handle_(std::make_unique<Handle>()) {}
ZipArchive::~ZipArchive() { Close(); }

UnzipStatus ZipArchive::Open(const std::string& path) {
  // The old archive goes first, so after a failed Open none is open and Count gives 0.
  Close();
  int error = 0;
  handle_->archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (handle_->archive) return UnzipStatus::Ok;
  return error == ZIP_ER_NOZIP ? UnzipStatus::NoCentralDirectory : UnzipStatus::OpenFailed;
}

void ZipArchive::Close() {
  // Nothing was changed, so the archive is discarded rather than written back.
  if (handle_->archive) zip_discard(handle_->archive);
  handle_->archive = nullptr;
}

long ZipArchive::Count() const {
  return handle_->archive ? static_cast<long>(zip_get_num_entries(handle_->archive, 0)) : 0;
}

namespace {

// The stored path as folders and a name; false when it could reach outside
// the destination (absolute, a drive, a ".." with either separator).
bool SafeEntryPath(const std::string& stored, std::filesystem::path* relative) {
  if (stored.empty() || stored[0] == '/' || stored[0] == '\\' || stored.find(':') != std::string::npos) return false;
  std::string normal = stored;
  // Backslashes count as separators, so "..\x" is caught by the same test as "../x".
  for (char& c : normal)
    if (c == '\\') c = '/';
  std::filesystem::path out;
  std::size_t start = 0;
  // With a trailing slash, start reaches the size; substr then gives an empty part, which is
  // skipped, and the loop ends.
  while (start <= normal.size()) {
    const std::size_t slash = normal.find('/', start);
    const std::string part = normal.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return false;
    // Empty and "." parts vanish: "a/./b//c.txt" becomes a/b/c.txt.
    if (!part.empty() && part != ".") out /= part;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  *relative = out;
  // A name such as "./" leaves nothing and is refused, since it would mean the destination itself.
  return !out.empty();
}

bool IsLinkEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  // Unix archives keep the file mode in the upper 16 bits. A link is refused because later entries
  // could be written through it to a place outside the destination.
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

}  // namespace

UnzipStatus ZipArchive::Extract(long index, const std::string& destination) {
  zip_t* archive = handle_->archive;
  if (!archive) return UnzipStatus::ExtractFailed;
  const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
  std::filesystem::path relative;
  if (!name || !SafeEntryPath(name, &relative) || IsLinkEntry(archive, static_cast<zip_uint64_t>(index)))
    return UnzipStatus::UnsafeEntry;
  const std::filesystem::path target = std::filesystem::path(destination) / relative;
  std::error_code error;
  const std::string stored = name;
  // A trailing separator marks a folder entry. The stored name is tested because `relative` has
  // already lost that separator.
  if (stored.back() == '/' || stored.back() == '\\') {
    std::filesystem::create_directories(target, error);
    return error ? UnzipStatus::ExtractFailed : UnzipStatus::Ok;
  }
  // An archive need not list its folders, so a file entry creates its own.
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return UnzipStatus::ExtractFailed;
  zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (!entry) return UnzipStatus::ExtractFailed;
  // Opened after the entry, so an entry that can't be read doesn't touch an existing file.
  std::FILE* out = plat::CreateFileAnew(target.string());
  bool ok = out != nullptr;
  std::vector<char> buffer(65535);
  while (ok) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    // Negative means damaged data or a read error, 0 the normal end.
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) == static_cast<std::size_t>(n);
  }
  zip_fclose(entry);
  if (out && std::fclose(out) != 0) ok = false;
  return ok ? UnzipStatus::Ok : UnzipStatus::ExtractFailed;
}

}  // namespace launch
