// Base64 (the standard alphabet, '=' padding) for secrets and keys kept as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"

namespace plat {

std::string EncodeBase64(const std::vector<BYTE>& bytes);
// nullopt for a length that is not a multiple of 4, a character outside the
// alphabet, or padding anywhere but at the end.
std::optional<std::vector<BYTE>> DecodeBase64(std::string_view text);

}  // namespace plat
