// The studio's two binary records, little-endian, laid out byte for byte as
// peers and files hold them:
//  - ScenarioItem: one item of a ".vrs" scenario file (300 bytes, stored as
//    an ini structure value);
//  - StudioDrawRecord: the data of a WM_COPYDATA to or from the drawing
//    program (20 bytes of fields, then the text and one zero byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

constexpr int kScenarioPathBytes = 260;  // 259 characters and the zero byte

struct ScenarioItem {
  std::int32_t kind = 0;  // 0 background, 1 presenter, 2 stage media item
  std::int32_t reserved = 0;
  std::int32_t value = 0;
  std::int32_t tag = 0;
  std::int32_t option = 0;
  std::uint32_t colour = 0;  // RGB, red in the low byte
  char path[kScenarioPathBytes] = {};
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};
static_assert(sizeof(ScenarioItem) == 300);
static_assert(offsetof(ScenarioItem, tag) == 12 && offsetof(ScenarioItem, colour) == 20);
static_assert(offsetof(ScenarioItem, path) == 24 && offsetof(ScenarioItem, left) == 284);
static_assert(offsetof(ScenarioItem, bottom) == 296);

// The item in 300 bytes, or nothing when they are not 300 or the path holds
// no zero byte (a damaged item: its path would run into the rectangle).
std::optional<ScenarioItem> ReadScenarioItem(const void* bytes, std::size_t size);

constexpr int kStudioDrawTextBytes = 4096;
constexpr int kStudioDrawHeaderBytes = 20;

struct StudioDrawRecord {
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
  std::int32_t value1 = 0;
  std::int32_t value2 = 0;
  std::int32_t textLength = 0;
  char text[kStudioDrawTextBytes] = {};
};
static_assert(sizeof(StudioDrawRecord) == 4116);
static_assert(offsetof(StudioDrawRecord, textLength) == 16 && offsetof(StudioDrawRecord, text) == 20);

// The record in what arrived: the 20 bytes of fields and the text length
// they announce must both be there (the zero byte after the text may be
// missing; the copy always has one). Nothing for anything shorter, a negative
// length or one beyond the text field.
std::optional<StudioDrawRecord> ReadStudioDrawRecord(const void* bytes, std::size_t size);
