/*
 * Converts the settings password between plain and stored form; a failed conversion leaves the
 * output argument unchanged.
 */
#include "password_store.h"

#include "Log.h"
#include "plat/secret.h"

bool ProtectPassword(const std::string& password, std::string& stored) {
  const auto text = plat::ProtectSecretText(password);
  if (!text) return false;
  stored = *text;
  return true;
}

bool UnprotectPassword(const std::string& stored, std::string& password) {
  const auto plain = plat::UnprotectSecretText(stored);
  if (!plain) return false;
  password = *plain;
  return true;
}

std::string StoredPassword(const std::string& stored) {
  std::string password;
  if (UnprotectPassword(stored, password)) return password;
  // Without this test a damaged protected value would fall through and its Base64 text would be
  // taken for the password.
  if (plat::LooksLikeProtectedSecretText(stored)) {
    WriteLog("The saved password could not be read (changed or saved by another user); it is treated as missing.");
    return {};
  }
  return stored;
}
