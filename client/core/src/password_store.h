#pragma once

#include <string>

// The settings password as stored: protected for the current user, as Base64 text.
bool ProtectPassword(const std::string& password, std::string& stored);
// False when `stored` is not a value protected for this user.
bool UnprotectPassword(const std::string& stored, std::string& password);
