#pragma once

#include <string>

// Query-value encoding: unreserved characters stay, every other byte becomes %XX.
std::string PercentEncode(const std::string& text);
