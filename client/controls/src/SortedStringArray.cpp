#include "SortedStringArray.h"

#include <algorithm>

#include "plat/text.h"

void CSortedStringArray::Sort() {
  // Stable, so that texts equal but for case keep their order.
  std::stable_sort(begin(), end(),
                   [](const std::string& a, const std::string& b) { return plat::CompareNoCase(a, b) < 0; });
}
