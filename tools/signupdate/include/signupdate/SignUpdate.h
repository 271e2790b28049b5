// The publisher's side of signed downloads, for tests and for trying the
// suite: an Ed25519 key pair (private key PEM written 0600, public key PEM)
// and detached signatures "<file>.sig" (the 64 raw signature bytes).
#pragma once

#include <string>

namespace signupdate {

bool MakeKeyPair(const std::string& privateKeyPath, const std::string& publicKeyPath);
// Writes `file` + ".sig".
bool SignFile(const std::string& privateKeyPath, const std::string& file);

}  // namespace signupdate
