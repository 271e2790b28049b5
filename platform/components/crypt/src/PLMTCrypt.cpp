#include "PLMTCrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/debugout.h"

namespace {

constexpr char kMagic[8] = {'P', 'L', 'M', 'T', 'E', 'C', 'F', '1'};
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kPrefixSize = 8;
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4 + kSaltSize + kPrefixSize;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr char kKeyInfo[] = "PLMTCrypt file key";

using Header = std::array<unsigned char, kHeaderSize>;
using FileKey = std::array<unsigned char, kKeySize>;

// The key is wiped whenever it is replaced and at exit.
struct HeldState {
  std::mutex mutex;
  int method = -1;
  std::string key;
  ~HeldState() { Wipe(); }
  void Wipe() {
    if (!key.empty()) OPENSSL_cleanse(key.data(), key.size());
    key.clear();
  }
};

HeldState& Held() {
  static HeldState state;
  return state;
}

// A copy of what SetMethod holds, taken once per call.
bool TakeHeld(int& method, std::string& key) {
  HeldState& held = Held();
  std::lock_guard<std::mutex> lock(held.mutex);
  if (held.key.empty()) return false;
  method = held.method;
  key = held.key;
  return true;
}

void Debug(const std::string& text) { OutputDebugString((text + "\n").c_str()); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

void PutBig(unsigned char* out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[i] = static_cast<unsigned char>(value & 0xFF);
}

bool DeriveKey(const std::string& key, const unsigned char* salt, FileKey& out) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                 &EVP_PKEY_CTX_free);
  std::size_t length = out.size();
  return ctx && EVP_PKEY_derive_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) > 0 &&
         EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, static_cast<int>(kSaltSize)) > 0 &&
         EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char*>(key.data()),
                                    static_cast<int>(key.size())) > 0 &&
         EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(kKeyInfo),
                                     static_cast<int>(sizeof(kKeyInfo) - 1)) > 0 &&
         EVP_PKEY_derive(ctx.get(), out.data(), &length) > 0 && length == out.size();
}

// One chunk's nonce and authenticated data.
struct ChunkFrame {
  std::array<unsigned char, 12> nonce{};
  std::array<unsigned char, kHeaderSize + 9> aad{};
  ChunkFrame(const Header& header, std::uint32_t index, bool last) {
    std::memcpy(nonce.data(), header.data() + kHeaderSize - kPrefixSize, kPrefixSize);
    PutBig(nonce.data() + kPrefixSize, index, 4);
    std::memcpy(aad.data(), header.data(), kHeaderSize);
    PutBig(aad.data() + kHeaderSize, index, 8);
    aad[kHeaderSize + 8] = last ? 1 : 0;
  }
};

// Seals or opens one chunk in place; `tag` is written (seal) or checked (open).
bool RunChunk(EVP_CIPHER_CTX* ctx, bool seal, const ChunkFrame& frame, unsigned char* data, std::size_t size,
              unsigned char* tag) {
  int outLength = 0;
  int finalLength = 0;
  const int aadSize = static_cast<int>(frame.aad.size());
  const int dataSize = static_cast<int>(size);
  if (seal) {
    return EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, frame.nonce.data()) > 0 &&
           EVP_EncryptUpdate(ctx, nullptr, &outLength, frame.aad.data(), aadSize) > 0 &&
           (size == 0 || EVP_EncryptUpdate(ctx, data, &outLength, data, dataSize) > 0) &&
           EVP_EncryptFinal_ex(ctx, data + size, &finalLength) > 0 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) > 0;
  }
  return EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, frame.nonce.data()) > 0 &&
         EVP_DecryptUpdate(ctx, nullptr, &outLength, frame.aad.data(), aadSize) > 0 &&
         (size == 0 || EVP_DecryptUpdate(ctx, data, &outLength, data, dataSize) > 0) &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) > 0 &&
         EVP_DecryptFinal_ex(ctx, data + size, &finalLength) > 0;
}

Cipher MakeCipher(bool seal, const FileKey& key) {
  Cipher ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return ctx;
  const int ok = seal ? EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr)
                      : EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  if (ok <= 0) ctx.reset();
  return ctx;
}

// Reads up to `size` bytes; fewer only at the end of the file.
std::size_t ReadFull(std::FILE* file, unsigned char* data, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const std::size_t got = std::fread(data + total, 1, size - total, file);
    if (got == 0) break;
    total += got;
  }
  return total;
}

// The output of one call: written to "<path>.part", renamed by Commit; removed
// when the call ends without committing.
class PartFile {
 public:
  explicit PartFile(std::string path) : path_(std::move(path)), part_(path_ + ".part") {
    file_.reset(std::fopen(part_.c_str(), "wb"));
  }
  ~PartFile() {
    if (!committed_) {
      file_.reset();
      std::remove(part_.c_str());
    }
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  bool Open() const { return file_ != nullptr; }
  bool Write(const unsigned char* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file_.get()) == size;
  }
  bool Commit() {
    if (std::fclose(file_.release()) != 0) return false;
    if (std::rename(part_.c_str(), path_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string path_;
  std::string part_;
  File file_;
  bool committed_ = false;
};

bool Fail(const char* call, const std::string& why) {
  Debug(std::string(call) + ": " + why);
  return false;
}

// Derives the file key from the held key and the header's salt and makes the
// cipher; both keys are wiped before it returns.
Cipher MakeFileCipher(bool seal, std::string& key, const Header& header) {
  FileKey fileKey{};
  const bool derived = DeriveKey(key, header.data() + sizeof(kMagic) + 4, fileKey);
  OPENSSL_cleanse(key.data(), key.size());
  Cipher ctx = derived ? MakeCipher(seal, fileKey) : Cipher();
  OPENSSL_cleanse(fileKey.data(), fileKey.size());
  return ctx;
}

// Seals (plain chunks in) or opens (sealed chunks in) every chunk of `in`
// after the header into `out`. Two buffers: the chunk being worked and the
// next one read ahead, so the last chunk is known when it is worked.
bool RunChunks(const char* call, bool seal, EVP_CIPHER_CTX* ctx, const Header& header, std::FILE* in,
               PartFile& out) {
  const std::size_t readSize = seal ? kChunkSize : kChunkSize + kTagSize;
  std::vector<unsigned char> current(kChunkSize + kTagSize);
  std::vector<unsigned char> next(kChunkSize + kTagSize);
  std::size_t currentSize = ReadFull(in, current.data(), readSize);
  for (std::uint32_t index = 0;; ++index) {
    const std::size_t nextSize = currentSize == readSize ? ReadFull(in, next.data(), readSize) : 0;
    if (std::ferror(in)) return Fail(call, "cannot read the file");
    const bool last = nextSize == 0;
    if (!seal && currentSize < kTagSize) return Fail(call, "cut file");
    const std::size_t textSize = seal ? currentSize : currentSize - kTagSize;
    if (!RunChunk(ctx, seal, ChunkFrame(header, index, last), current.data(), textSize, current.data() + textSize))
      return Fail(call, "chunk " + std::to_string(index) + (seal ? " not sealed" : " failed to verify"));
    if (!out.Write(current.data(), seal ? textSize + kTagSize : textSize)) return Fail(call, "cannot write the file");
    if (last) return true;
    if (index == UINT32_MAX) return Fail(call, "file too large");
    current.swap(next);
    currentSize = nextSize;
  }
}

bool Encrypt(const char* plainPath, const char* encryptedPath) {
  constexpr const char* kCall = "PLMTCrypt_EncryptFile";
  int method = 0;
  std::string key;
  if (!TakeHeld(method, key)) return Fail(kCall, "no method set");
  if (!plainPath || !encryptedPath) return Fail(kCall, "no path");
  File in(std::fopen(plainPath, "rb"));
  if (!in) return Fail(kCall, "cannot read the plain file");
  Header header{};
  std::memcpy(header.data(), kMagic, sizeof(kMagic));
  PutBig(header.data() + sizeof(kMagic), static_cast<std::uint32_t>(method), 4);
  if (RAND_bytes(header.data() + sizeof(kMagic) + 4, static_cast<int>(kSaltSize + kPrefixSize)) != 1)
    return Fail(kCall, "no random bytes");
  Cipher ctx = MakeFileCipher(true, key, header);
  if (!ctx) return Fail(kCall, "cipher not ready");
  PartFile out(encryptedPath);
  if (!out.Open() || !out.Write(header.data(), header.size())) return Fail(kCall, "cannot write the encrypted file");
  if (!RunChunks(kCall, true, ctx.get(), header, in.get(), out)) return false;
  return out.Commit() || Fail(kCall, "cannot write the encrypted file");
}

bool Decrypt(const char* encryptedPath, const char* plainPath) {
  constexpr const char* kCall = "PLMTCrypt_DecryptFile";
  int method = 0;
  std::string key;
  if (!TakeHeld(method, key)) return Fail(kCall, "no method set");
  if (!encryptedPath || !plainPath) return Fail(kCall, "no path");
  File in(std::fopen(encryptedPath, "rb"));
  if (!in) return Fail(kCall, "cannot read the encrypted file");
  Header header{};
  std::array<unsigned char, 4> expectedMethod{};
  PutBig(expectedMethod.data(), static_cast<std::uint32_t>(method), 4);
  if (ReadFull(in.get(), header.data(), header.size()) != header.size() ||
      std::memcmp(header.data(), kMagic, sizeof(kMagic)) != 0)
    return Fail(kCall, "not an encrypted file");
  if (std::memcmp(header.data() + sizeof(kMagic), expectedMethod.data(), 4) != 0)
    return Fail(kCall, "another method");
  Cipher ctx = MakeFileCipher(false, key, header);
  if (!ctx) return Fail(kCall, "cipher not ready");
  PartFile out(plainPath);
  if (!out.Open()) return Fail(kCall, "cannot write the plain file");
  if (!RunChunks(kCall, false, ctx.get(), header, in.get(), out)) return false;
  return out.Commit() || Fail(kCall, "cannot write the plain file");
}

}  // namespace

extern "C" {

int PLMTCrypt_SetMethod(int method, const char* key, int keyLength) {
  HeldState& held = Held();
  const std::size_t length = (key && keyLength > 0) ? strnlen(key, static_cast<std::size_t>(keyLength)) : 0;
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    held.Wipe();
    held.key.assign(key ? key : "", length);
    held.method = length > 0 ? method : -1;
  }
  Debug("PLMTCrypt_SetMethod: method " + std::to_string(method) + ", key length " + std::to_string(length));
  return length > 0 ? 1 : 0;
}

int PLMTCrypt_EncryptFile(const char* plainPath, const char* encryptedPath) {
  return Encrypt(plainPath, encryptedPath) ? 1 : 0;
}

int PLMTCrypt_DecryptFile(const char* encryptedPath, const char* plainPath) {
  return Decrypt(encryptedPath, plainPath) ? 1 : 0;
}

}  // extern "C"

namespace plat::crypt {

int HeldMethod() {
  std::lock_guard<std::mutex> lock(Held().mutex);
  return Held().method;
}

std::string HeldKey() {
  std::lock_guard<std::mutex> lock(Held().mutex);
  return Held().key;
}

}  // namespace plat::crypt
