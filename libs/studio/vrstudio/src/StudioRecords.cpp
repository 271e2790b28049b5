/*
 * Turns raw bytes into the two record types, checking length and text bounds before a record is
 * handed out, so callers can use the texts as zero-ended strings.
 */
#include "StudioRecords.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the records are copied as they lie in memory");

std::optional<ScenarioItem> ReadScenarioItem(const void* bytes, std::size_t size) {
  if (!bytes || size != sizeof(ScenarioItem)) return std::nullopt;
  ScenarioItem item;
  // Copied and not cast, because the source may lie at any alignment.
  std::memcpy(static_cast<void*>(&item), bytes, sizeof item);
  if (!std::memchr(item.path, 0, sizeof item.path)) return std::nullopt;
  return item;
}

std::optional<StudioDrawRecord> ReadStudioDrawRecord(const void* bytes, std::size_t size) {
  if (!bytes || size < static_cast<std::size_t>(kStudioDrawHeaderBytes)) return std::nullopt;
  StudioDrawRecord record;
  const auto* fields = static_cast<const char*>(bytes);
  std::memcpy(&record.reserved1, fields, 4);
  std::memcpy(&record.reserved2, fields + 4, 4);
  std::memcpy(&record.value1, fields + 8, 4);
  std::memcpy(&record.value2, fields + 12, 4);
  std::memcpy(&record.textLength, fields + 16, 4);
  // A text of 5 bytes needs 25 bytes in all. The longest is 4,095, which leaves text[4095] for the
  // zero byte; the sign is tested first because the size comparison is unsigned.
  if (record.textLength < 0 || record.textLength >= kStudioDrawTextBytes ||
      size < static_cast<std::size_t>(kStudioDrawHeaderBytes + record.textLength))
    return std::nullopt;
  std::memcpy(record.text, static_cast<const char*>(bytes) + kStudioDrawHeaderBytes,
              static_cast<std::size_t>(record.textLength));
  record.text[record.textLength] = 0;
  return record;
}
