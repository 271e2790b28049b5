// Lookups shared by the session's lists of owned records (vectors of
// unique_ptr to records with a `userId` member).
#pragma once

#include <algorithm>
#include <string_view>

#include "UserIdentity.h"

namespace owned_records {

inline std::string_view Id(const char* userId) { return userId ? userId : ""; }

// The first record of the id, compared as SameUserId.
template <class Records>
auto FindById(Records& records, const char* userId) {
  return std::find_if(records.begin(), records.end(), [&](const auto& r) { return SameUserId(r->userId, Id(userId)); });
}

template <class Records>
auto* FindPointerById(Records& records, const char* userId) {
  const auto it = FindById(records, userId);
  return it == records.end() ? nullptr : it->get();
}

template <class Records>
void RemoveAllOfId(Records& records, const char* userId) {
  std::erase_if(records, [&](const auto& r) { return SameUserId(r->userId, Id(userId)); });
}

// The record at the index; null out of range.
template <class Records>
auto* RecordAt(Records& records, int index) {
  return index >= 0 && static_cast<size_t>(index) < records.size() ? records[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace owned_records
