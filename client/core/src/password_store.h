#pragma once

#include <string>

// The settings password as stored: protected for the current user, as Base64 text.
bool ProtectPassword(const std::string& password, std::string& stored);
// False when `stored` is not a value protected for this user.
bool UnprotectPassword(const std::string& stored, std::string& password);
// The password a stored value stands for: the protected value's password; a
// value in the protected form that does not unprotect (changed, damaged, of
// another user) counts as missing (empty, and said in the log); any other
// value is the plain password of an older file.
std::string StoredPassword(const std::string& stored);
