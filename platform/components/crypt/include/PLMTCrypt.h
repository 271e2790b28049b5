// PLMTCrypt: encrypts whole files into ".ecf" copies and back.
//
// Layout of an ".ecf" file (all integers big-endian):
//   header  "PLMTECF1" (8), method (4), salt (16), nonce prefix (8)   = 36 bytes
//   chunks  sealed text (64 KiB, the last 0 to 64 KiB) + GCM tag (16)
// The file key is HKDF-SHA256 over the key given to SetMethod, with the
// file's random salt; the nonce of chunk i is the prefix followed by i (4
// bytes). Each chunk authenticates the header, its index (8) and a last-chunk
// flag (1), so a changed byte anywhere, a cut, an added or moved chunk, or
// another key fails. An empty file is one empty last chunk.
#pragma once

#include <string>

extern "C" {

// Holds `method` and the first `keyLength` bytes of `key` for every later
// call. A null key or a length below 1 holds nothing (both other calls then
// answer 0). Returns 1 when a key is held, else 0. Logs the method and the
// key length, never the key.
int PLMTCrypt_SetMethod(int method, const char* key, int keyLength);

// Writes the encrypted copy of `plainPath` to `encryptedPath` (replacing it);
// the plain file stays. Nonzero on success; on failure no encrypted file is
// left (it is written as "<encryptedPath>.part" and renamed at the end).
int PLMTCrypt_EncryptFile(const char* plainPath, const char* encryptedPath);

// Writes the plain file of `encryptedPath` to `plainPath` (replacing it).
// Nonzero when every chunk verified; on any failure (wrong key or method,
// damaged, cut or lengthened file) no plain file is left: the plain bytes go
// to "<plainPath>.part", renamed only after the last chunk verified.
int PLMTCrypt_DecryptFile(const char* encryptedPath, const char* plainPath);

}  // extern "C"

namespace plat::crypt {

// What SetMethod holds: -1 and empty before it (the callers' tests read them).
int HeldMethod();
std::string HeldKey();

}  // namespace plat::crypt
