// FileShareCopyData: the 516-byte record that the main client and the
// file-sharing program exchange with WM_COPYDATA (data word 420000001,
// wParam 0), in both directions. Little-endian:
//   offset 0  u8        code
//   offset 1  u8        0
//   offset 2  u16       text length in bytes, without the zero
//   offset 4  char[512] text, zero-terminated, the rest zero-filled
// Readers take the text up to its zero and do not trust the length field.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "plat/text.h"
#include "plat/types.h"

constexpr ULONG_PTR kFileShareCopyDataWord = 420000001;
constexpr size_t kFileShareTextBytes = 512;

struct FileShareCopyData {
  std::uint8_t code;
  std::uint8_t zero;
  std::uint16_t textLength;
  char text[kFileShareTextBytes];
};
static_assert(sizeof(FileShareCopyData) == 516);

// The codes of the record.
enum class FileShareCode : std::uint8_t {
  Ready = 1,             // to the client: "%d,%d," own window, 1 session open / 0 rejected
  Quit = 2,              // to the program
  UploadJob = 17,        // to the program: a job for the job list
  DownloadJob = 49,      // to the program: a job for the job list
  PriorityUpload = 81,   // to the program: a job for the priority list
  PriorityDownload = 82, // to the program: a job for the priority list
  UploadAccepted = 33,   // to the client: field 0 of the job
  UploadDone = 32,       // to the client: field 0 of the job
  DownloadDone = 50,     // to the client: "%s,%s," fields 1 and 2 of the job
  TimedOut = 65,         // to the client: a job took 60 s, the program ends (mode not 0)
  TimedOutModeZero = 66, // the same in mode 0
};

// A zero-filled record; the text is cut to 511 bytes without splitting a
// UTF-8 character.
inline FileShareCopyData MakeFileShareCopyData(FileShareCode code, std::string_view text = {}) {
  FileShareCopyData record;
  std::memset(&record, 0, sizeof record);
  record.code = static_cast<std::uint8_t>(code);
  const size_t bytes = plat::Utf8CopyTruncated(record.text, sizeof record.text, text);
  record.textLength = static_cast<std::uint16_t>(bytes);
  return record;
}

struct FileShareMessage {
  std::uint8_t code;
  std::string text;
};

// The record a received copy-data carries, or nothing when the data word is
// not 420000001, the size is not 516 bytes, or the text field holds no zero.
inline std::optional<FileShareMessage> ReadFileShareCopyData(ULONG_PTR dataWord, DWORD bytes, const void* data) {
  if (dataWord != kFileShareCopyDataWord || bytes != sizeof(FileShareCopyData) || !data) return std::nullopt;
  FileShareCopyData record;
  std::memcpy(&record, data, sizeof record);
  const void* end = std::memchr(record.text, 0, sizeof record.text);
  if (!end) return std::nullopt;
  return FileShareMessage{record.code, std::string(record.text, static_cast<const char*>(end) - record.text)};
}
