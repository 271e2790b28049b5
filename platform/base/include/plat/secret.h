// Per-user protection of secrets (stored passwords): authenticated encryption
// (AES-256-GCM) under a random key of the user's own, kept in a 0600 file
// "secret.key" in $XDG_CONFIG_HOME/palomet (else ~/.config/palomet). A blob
// protected for one user cannot be read by another, and a blob that was
// changed in any byte is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"

namespace plat {

// The blob: "PS", a version byte, a 12-byte nonce, the cipher text and a
// 16-byte tag. The key file is created on first use. nullopt when no key can
// be made or read.
std::optional<std::vector<BYTE>> ProtectSecret(const std::vector<BYTE>& plain);
// nullopt for a damaged, changed or foreign blob, or when the key is missing.
std::optional<std::vector<BYTE>> UnprotectSecret(const std::vector<BYTE>& blob);

// The same as text for an ini value: the blob in base64.
std::optional<std::string> ProtectSecretText(std::string_view plain);
std::optional<std::string> UnprotectSecretText(std::string_view text);
// Whether `text` has the form ProtectSecretText gives (whether or not it still
// unprotects): such a value that fails to unprotect was changed, damaged or
// made for another user, and is never taken as a plain value.
bool LooksLikeProtectedSecretText(std::string_view text);

// Where the user's key lives.
std::string SecretKeyFile();

}  // namespace plat
