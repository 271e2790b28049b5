// Sealing of client <-> gateway bodies and the login proof (OpenSSL).
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <string>

#include "plat/deskwire.h"

namespace plat::desk {

namespace {

// Seals and opens message bodies with AES-256-GCM and makes the keyed proof used at login.
// DeriveSealKey comes first, since Seal, Unseal and LoginProof take its result. Seal puts a nonce
// from RandomBytes in front and the tag behind, and Unseal takes the same layout apart. Failure
// shows as an empty result from Seal and as nullopt from Unseal. No state is kept between calls.
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

SealKey DeriveSealKey(std::string_view secureKey) {
  // The prefix is part of the key material: both ends must use the same one or neither can open
  // the other's bodies.
  const std::string material = "deskportal/1" + std::string(secureKey);
  SealKey key;
  SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), key.bytes);
  return key;
}

Bytes RandomBytes(size_t count) {
  Bytes out(count);
  if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1) out.assign(count, 0);
  return out;
}

Bytes Seal(const SealKey& key, const Bytes& plain) {
  Bytes out = RandomBytes(kNonceBytes);
  // GCM cipher text is as long as the plain text, so 5 bytes of plain text give 12 + 5 + 16 = 33.
  out.resize(kNonceBytes + plain.size() + kTagBytes);
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int written = 0;
  int finalBytes = 0;
  // The tag can be fetched only after EncryptFinal, so the order of this chain matters. An empty
  // body skips the update and still gets a tag.
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, out.data()) != 1 ||
      (!plain.empty() && EVP_EncryptUpdate(context.get(), out.data() + kNonceBytes, &written, plain.data(),
                                           static_cast<int>(plain.size())) != 1) ||
      EVP_EncryptFinal_ex(context.get(), out.data() + kNonceBytes + written, &finalBytes) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                          out.data() + kNonceBytes + plain.size()) != 1)
    return {};
  return out;
}

std::optional<Bytes> Unseal(const SealKey& key, const void* data, size_t size) {
  // Also keeps the subtraction below from wrapping; exactly 28 bytes is a sealed empty body.
  if (size < kNonceBytes + kTagBytes) return std::nullopt;
  const auto* at = static_cast<const std::uint8_t*>(data);
  const size_t cipherBytes = size - kNonceBytes - kTagBytes;
  Bytes plain(cipherBytes);
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int written = 0;
  int finalBytes = 0;
  Bytes tag(at + kNonceBytes + cipherBytes, at + size);
  // DecryptFinal checks the tag, so the tag must be set before it, and the plain text is not
  // returned unless it succeeds.
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, at) != 1 ||
      (cipherBytes && EVP_DecryptUpdate(context.get(), plain.data(), &written, at + kNonceBytes,
                                        static_cast<int>(cipherBytes)) != 1) ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), plain.data() + written, &finalBytes) != 1)
    return std::nullopt;
  return plain;
}

Bytes LoginProof(const SealKey& key, const Bytes& serverNonce, std::string_view userName) {
  Bytes message = {'l', 'o', 'g', 'i', 'n'};
  message.insert(message.end(), serverNonce.begin(), serverNonce.end());
  message.insert(message.end(), userName.begin(), userName.end());
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.bytes, sizeof key.bytes, message.data(), message.size(), out.data(), &size);
  // The buffer has room for the largest digest and is cut to the 32 bytes SHA-256 gives.
  out.resize(size);
  return out;
}

bool SameBytes(const Bytes& a, const Bytes& b) {
  return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace plat::desk
