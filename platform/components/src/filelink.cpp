/*
 * Carries protocol records over a socket, in the clear until Link::Seal succeeds and with
 * AES-256-GCM from then on. Seal derives one key per direction from the decoded key pair and both
 * nonces, and hands them to a Sealer. Send then wraps each record in a Sealed one, and Receive
 * unwraps it. Both ends must seal at the same point of the stream, with the same inputs and
 * opposite sides, because the record counters start at 0 there.
 */
#include "plat/filelink.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>

#include "plat/base64.h"

namespace plat::fileproto {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kGcmNonceBytes = 12;

using Key = std::array<unsigned char, kKeyBytes>;

// HKDF-SHA256: key material the pair, salt the two nonces, and the direction
// as the info, so the two directions never share a key.
std::optional<Key> DeriveKey(const std::vector<std::uint8_t>& pair, const LinkNonce& clientNonce,
                             const LinkNonce& serverNonce, std::string_view direction) {
  // The client's nonce comes first on both ends; another order would give a different salt and so
  // different keys.
  std::vector<unsigned char> salt(clientNonce.begin(), clientNonce.end());
  salt.insert(salt.end(), serverNonce.begin(), serverNonce.end());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  if (!ctx) return std::nullopt;
  Key key;
  size_t size = key.size();
  // The chain stops at the first failing step. size goes in as the room in key and comes back as
  // the bytes written, so a short result is refused too.
  const bool ok = EVP_PKEY_derive_init(ctx) > 0 && EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256()) > 0 &&
                  EVP_PKEY_CTX_set1_hkdf_salt(ctx, salt.data(), static_cast<int>(salt.size())) > 0 &&
                  EVP_PKEY_CTX_set1_hkdf_key(ctx, pair.data(), static_cast<int>(pair.size())) > 0 &&
                  EVP_PKEY_CTX_add1_hkdf_info(ctx, reinterpret_cast<const unsigned char*>(direction.data()),
                                              static_cast<int>(direction.size())) > 0 &&
                  EVP_PKEY_derive(ctx, key.data(), &size) > 0 && size == key.size();
  EVP_PKEY_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return key;
}

}  // namespace

// AES-256-GCM in one direction: the nonce is the record's number, counted
// from 0 on each side, so the receiver needs nothing sent beside the tag.
class Link::Sealer {
 public:
  Sealer(const Key& sendKey, const Key& receiveKey) : sendKey_(sendKey), receiveKey_(receiveKey) {}
  ~Sealer() {
    if (ctx_) EVP_CIPHER_CTX_free(ctx_);
  }

  bool Seal(const Record& record, Record& out) {
    out.type = Type::Sealed;
    // The sealed body is the real type, the original body and the tag. A body of 10 bytes has 11
    // encrypted bytes, followed by kSealTagBytes of tag.
    out.body.resize(1 + record.body.size() + kSealTagBytes);
    out.body[0] = static_cast<std::uint8_t>(record.type);
    std::copy(record.body.begin(), record.body.end(), out.body.begin() + 1);
    const size_t plainBytes = 1 + record.body.size();
    unsigned char* tag = out.body.data() + plainBytes;
    // The counter moves on even if Run fails, so no number is used twice under this key; GCM must
    // not repeat a nonce.
    return Run(true, sendKey_, sent_++, out.body.data(), plainBytes, tag);
  }

  std::optional<Record> Open(Record sealed) {
    // The smallest sealed record is a type byte and a tag, which also makes body[0] valid below.
    if (sealed.type != Type::Sealed || sealed.body.size() < 1 + kSealTagBytes) return std::nullopt;
    const size_t plainBytes = sealed.body.size() - kSealTagBytes;
    // The number is not sent, so a lost, repeated or reordered record gets the wrong nonce and
    // fails its tag check.
    if (!Run(false, receiveKey_, received_++, sealed.body.data(), plainBytes, sealed.body.data() + plainBytes))
      return std::nullopt;
    Record record;
    record.type = static_cast<Type>(sealed.body[0]);
    sealed.body.resize(plainBytes);
    sealed.body.erase(sealed.body.begin());
    record.body = std::move(sealed.body);
    return record;
  }

 private:
  // En- or decrypts `data` in place; the tag is written, or checked.
  bool Run(bool encrypt, const Key& key, std::uint64_t number, unsigned char* data, size_t size,
           unsigned char* tag) {
    if (!ctx_) ctx_ = EVP_CIPHER_CTX_new();
    if (!ctx_) return false;
    unsigned char nonce[kGcmNonceBytes] = {};
    // Four zero bytes, then the number with its lowest byte first: record 258 puts 02 01 at
    // nonce[4] and nonce[5].
    for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<unsigned char>(number >> (8 * i));
    int length = 0;
    if (EVP_CipherInit_ex(ctx_, EVP_aes_256_gcm(), nullptr, key.data(), nonce, encrypt ? 1 : 0) != 1) return false;
    // When decrypting, the expected tag has to be in place before the final call, which compares
    // it.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_SET_TAG, kSealTagBytes, tag) != 1) return false;
    if (size > 0 && EVP_CipherUpdate(ctx_, data, &length, data, static_cast<int>(size)) != 1) return false;
    unsigned char rest[16];
    if (EVP_CipherFinal_ex(ctx_, rest, &length) != 1) return false;  // a wrong tag fails here
    return !encrypt || EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_GET_TAG, kSealTagBytes, tag) == 1;
  }

  Key sendKey_;
  Key receiveKey_;
  std::uint64_t sent_ = 0;
  std::uint64_t received_ = 0;
  EVP_CIPHER_CTX* ctx_ = nullptr;
};

std::optional<std::vector<std::uint8_t>> DecodeKeyPair(std::string_view publicKey, std::string_view privateKey) {
  const auto first = DecodeBase64(publicKey);
  const auto second = DecodeBase64(privateKey);
  // Both halves must decode to exactly kKeyPairBytes; they are joined public first, and both ends
  // need that same order.
  if (!first || !second || first->size() != kKeyPairBytes || second->size() != kKeyPairBytes) return std::nullopt;
  std::vector<std::uint8_t> pair(first->begin(), first->end());
  pair.insert(pair.end(), second->begin(), second->end());
  return pair;
}

LinkNonce NewLinkNonce() {
  LinkNonce nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) std::abort();  // no randomness: nothing is safe
  return nonce;
}

Link::Link(int socket) : socket_(socket) {}
Link::~Link() = default;

bool Link::Send(const Record& record) {
  if (!sealer_) return SendRecord(socket_, record);
  return sealer_->Seal(record, sealed_) && SendRecord(socket_, sealed_);
}

std::optional<Record> Link::Receive(int timeoutMs, bool* timedOut) {
  auto record = ReceiveRecord(socket_, decoder_, timeoutMs, timedOut);
  // Once sealed, a record that arrives unsealed is refused by Open and gives an empty result with
  // timedOut still false.
  if (!record || !sealer_) return record;
  return sealer_->Open(std::move(*record));
}

bool Link::Seal(LinkSide side, const std::vector<std::uint8_t>& keyPair, const LinkNonce& clientNonce,
                const LinkNonce& serverNonce) {
  const auto toServer = DeriveKey(keyPair, clientNonce, serverNonce, "file link: client to server");
  const auto toClient = DeriveKey(keyPair, clientNonce, serverNonce, "file link: server to client");
  if (!toServer || !toClient) return false;
  // The client sends with the to-server key and the server with the to-client key. A failed
  // derivation returns earlier and leaves the present sealer_ in place.
  sealer_ = side == LinkSide::Client ? std::make_unique<Sealer>(*toServer, *toClient)
                                     : std::make_unique<Sealer>(*toClient, *toServer);
  return true;
}

}  // namespace plat::fileproto
