// One connection of the file-transfer protocol (plat/fileprotocol.h) as a
// link of records, plain or sealed.
//
// Security mode 2 seals the link. Both ends hold the same key pair: two texts
// of 172 base64 characters (128 bytes each). The opening then runs
//
//   client -> server   Hello      u8 2, text user, 16-byte client nonce
//   server -> client   Challenge  16-byte server nonce   (Welcome 302 when the
//                                                          server has no pair)
//   client -> server   Sealed(Hello)   proves the client holds the pair
//   server -> client   Sealed(Welcome 0), or plain Welcome 302 when the proof
//                      does not open: the pairs differ
//
// and from the client's sealed Hello on, every record in either direction
// travels as a Sealed record: AES-256-GCM over the record's type byte and
// fields, followed by the 16-byte tag. Each direction has its own key, derived
// with HKDF-SHA256 from the pair and both nonces, and its own counter as the
// GCM nonce, so a record replayed, reordered, dropped or changed fails to
// open and ends the link.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "plat/fileprotocol.h"

namespace plat::fileproto {

constexpr size_t kLinkNonceBytes = 16;
constexpr size_t kKeyPairBytes = 128;  // each of the two keys, decoded
constexpr size_t kSealTagBytes = 16;

using LinkNonce = std::array<std::uint8_t, kLinkNonceBytes>;

// The two keys decoded and joined, or nothing when either is not base64 of
// exactly 128 bytes.
std::optional<std::vector<std::uint8_t>> DecodeKeyPair(std::string_view publicKey, std::string_view privateKey);

// A fresh random nonce.
LinkNonce NewLinkNonce();

enum class LinkSide { Client, Server };

class Link {
 public:
  explicit Link(int socket);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // False when the link broke (or the record cannot be sealed).
  bool Send(const Record& record);
  // The next record, opened when the link is sealed. Nothing on a broken or
  // malformed link, a record that fails to open, a plain record on a sealed
  // link, or the time-out (then *timedOut is set).
  std::optional<Record> Receive(int timeoutMs = -1, bool* timedOut = nullptr);

  // From now on records are sealed under the keys of this side, derived from
  // the pair and the two nonces. False when the keys cannot be made.
  bool Seal(LinkSide side, const std::vector<std::uint8_t>& keyPair, const LinkNonce& clientNonce,
            const LinkNonce& serverNonce);
  bool Sealed() const { return sealer_ != nullptr; }

  int Socket() const { return socket_; }

 private:
  class Sealer;
  int socket_;
  Decoder decoder_;
  std::unique_ptr<Sealer> sealer_;
  Record sealed_;  // reused for every sealed record sent
};

}  // namespace plat::fileproto
