// The key pair of the secure switch, from the program's configuration: the
// file "PLMTFSharing.ini" in the user's settings folder, section "Secure",
// keys "PublicKey" and "PrivateKey". The values are stored protected for the
// user (plat/secret.h). A value found in the clear is taken once and written
// back protected, so the key does not stay readable in the file; a protected
// value that no longer opens (changed, or another user's) counts as missing.
#pragma once

#include <string>

struct SecureKeys {
  std::string publicKey;
  std::string privateKey;
};

// The configuration file's path.
std::string SecureKeysFile();
// The two keys; a missing one is empty.
SecureKeys LoadSecureKeys(const std::string& file = SecureKeysFile());
