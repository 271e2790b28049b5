// The one reader of decimal numbers in texts from the server, peers and records:
// leading blanks, an optional sign, then digits up to the first other byte, as
// the classic conversion reads them. A value beyond 32 bits saturates at the
// nearest int limit instead of wrapping; a text without digits reads as 0.
#pragma once

#include <string_view>

int ParseDecimalField(std::string_view text);
