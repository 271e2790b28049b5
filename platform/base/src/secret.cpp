#include "plat/secret.h"
#include "plat/base64.h"
#include "plat/userfiles.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace plat {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr BYTE kHeader[] = {'P', 'S', 1};
constexpr std::size_t kHeaderSize = sizeof kHeader;

using Key = std::array<unsigned char, kKeySize>;

// The crypto library stays usable until the process ends: settings objects
// protect their secrets from static destructors, which run after the
// library's own exit handler would have freed it. Set when this library
// loads, before anything else in the process starts the crypto library.
[[maybe_unused]] const int g_cryptoKeptUntilExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);

// Reads the key; a file that is not the user's own regular 32-byte file is not
// used, and one readable by others is closed to them first.
std::optional<Key> ReadKey(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<Key> key;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
      st.st_size == static_cast<off_t>(kKeySize)) {
    if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    Key k;
    if (::read(fd, k.data(), k.size()) == static_cast<ssize_t>(k.size())) key = k;
  }
  ::close(fd);
  return key;
}

// Writes a new random key under a temporary name and links it into place, so
// that two processes racing to create it end up with the same key.
std::optional<Key> CreateKey(const std::string& path) {
  Key key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // created 0600
  if (fd < 0) return std::nullopt;
  const bool written = ::fchmod(fd, 0600) == 0 &&
                       ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  if (linked) return key;
  return ReadKey(path);  // another process was first
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

}  // namespace

std::string SecretKeyFile() { return UserConfigFolder() + "/secret.key"; }

std::optional<std::vector<BYTE>> ProtectSecret(const std::vector<BYTE>& plain) {
  const std::string path = SecretKeyFile();
  std::optional<Key> key = ReadKey(path);
  if (!key) key = CreateKey(path);
  if (!key) return std::nullopt;

  std::vector<BYTE> blob(kHeader, kHeader + kHeaderSize);
  blob.resize(kHeaderSize + kNonceSize + plain.size() + kTagSize);
  BYTE* nonce = blob.data() + kHeaderSize;
  BYTE* body = nonce + kNonceSize;
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return std::nullopt;
  Cipher ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, blob.data(), static_cast<int>(kHeaderSize)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &n, plain.data(), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + n, &n) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), body + plain.size()) != 1) {
    return std::nullopt;
  }
  return blob;
}

std::optional<std::vector<BYTE>> UnprotectSecret(const std::vector<BYTE>& blob) {
  if (blob.size() < kHeaderSize + kNonceSize + kTagSize || !std::equal(kHeader, kHeader + kHeaderSize, blob.begin())) {
    return std::nullopt;
  }
  const std::optional<Key> key = ReadKey(SecretKeyFile());
  if (!key) return std::nullopt;
  const BYTE* nonce = blob.data() + kHeaderSize;
  const BYTE* body = nonce + kNonceSize;
  const std::size_t length = blob.size() - kHeaderSize - kNonceSize - kTagSize;
  std::vector<BYTE> plain(length);
  std::array<BYTE, kTagSize> tag;
  std::copy(body + length, body + length + kTagSize, tag.begin());
  Cipher ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, blob.data(), static_cast<int>(kHeaderSize)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), plain.data(), &n, body, static_cast<int>(length)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &n) != 1) {
    return std::nullopt;  // the tag does not match: changed, damaged or not ours
  }
  return plain;
}

std::optional<std::string> ProtectSecretText(std::string_view plain) {
  auto blob = ProtectSecret(std::vector<BYTE>(plain.begin(), plain.end()));
  if (!blob) return std::nullopt;
  return EncodeBase64(*blob);
}

bool LooksLikeProtectedSecretText(std::string_view text) {
  const auto blob = DecodeBase64(text);
  return blob && blob->size() >= kHeaderSize + kNonceSize + kTagSize &&
         std::equal(kHeader, kHeader + kHeaderSize, blob->begin());
}

std::optional<std::string> UnprotectSecretText(std::string_view text) {
  auto blob = DecodeBase64(text);
  if (!blob) return std::nullopt;
  auto plain = UnprotectSecret(*blob);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

}  // namespace plat
