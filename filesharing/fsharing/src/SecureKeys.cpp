/*
 * Each key is read from the configuration file and opened for the current user; a clear value is
 * rewritten in protected form as a side effect of loading, so the file must be writable for that
 * step to last.
 */
#include "SecureKeys.h"

#include "plat/debugout.h"
#include "plat/ini.h"
#include "plat/secret.h"
#include "plat/userfiles.h"

namespace {

constexpr char kSection[] = "Secure";

std::string ReadKey(const char* name, const std::string& file) {
  char value[1024] = {};
  GetPrivateProfileStringA(kSection, name, "", value, sizeof value, file.c_str());
  const std::string stored = value;
  if (stored.empty()) return {};
  if (auto plain = plat::UnprotectSecretText(stored)) return *plain;
  // This test comes before the clear-text branch; without it an unreadable sealed value would be
  // returned as a key and sealed again.
  if (plat::LooksLikeProtectedSecretText(stored)) {
    OutputDebugString("PLMTFSharing: a stored key could not be read (changed or stored by another user)\n");
    return {};
  }
  // Found in the clear: protect it in place.
  if (auto protectedText = plat::ProtectSecretText(stored))
    WritePrivateProfileStringA(kSection, name, protectedText->c_str(), file.c_str());
  return stored;
}

}  // namespace

std::string SecureKeysFile() { return plat::UserConfigFolder() + "/PLMTFSharing.ini"; }

SecureKeys LoadSecureKeys(const std::string& file) {
  return SecureKeys{ReadKey("PublicKey", file), ReadKey("PrivateKey", file)};
}
