/*
 * Moves one fixed-size binary record between memory and a set offset inside an existing file, byte
 * for byte. Reading fills a local copy that replaces the object only after the full size has
 * arrived and the checked texts proved terminated, so a failed read leaves the object as it was.
 * Writing sends the object's bytes as they stand.
 */
#include "SiteBlock.h"

#include <cstdio>
#include <cstring>

#include "plat/files.h"
#include "plat/kernel.h"

// The members' offsets are part of the file format, so a moved or resized field stops the build
// here instead of misreading existing files.
static_assert(offsetof(SiteBlock, AppFolderName) == 68);
static_assert(offsetof(SiteBlock, SiteCode) == 196);
static_assert(offsetof(SiteBlock, DefaultRoomSize) == 200);
static_assert(offsetof(SiteBlock, LoginMode) == 212);
static_assert(offsetof(SiteBlock, CompanyEdition) == 224);
static_assert(offsetof(SiteBlock, ServerAddress) == 260);
static_assert(offsetof(SiteBlock, DocRedrawFlag) == 1384);
static_assert(offsetof(SiteBlock, DocPageWidth) == 1388);
static_assert(offsetof(SiteBlock, DocPageHeight) == 1392);
static_assert(offsetof(SiteBlock, UserIdPrefix) == 1668);
static_assert(offsetof(SiteBlock, UseUserIdPrefix) == 1688);
static_assert(offsetof(SiteBlock, ServerPort) == 1692);
static_assert(offsetof(SiteBlock, InstallKind) == 216);
static_assert(offsetof(SiteBlock, VersionText) == 388);
static_assert(offsetof(SiteBlock, AltServerAddress) == 968);
static_assert(offsetof(SiteBlock, VersionLabel) == 1108);
static_assert(offsetof(SiteBlock, MainProgramFile) == 1244);
static_assert(offsetof(SiteBlock, RelayServerPort) == 1696);

void SiteBlock::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(SiteBlock)); }

std::string SiteBlock::FieldText(const char* field, std::size_t width) {
  // Stops at the field's width, so a text that fills its field without a zero byte is not read
  // past its end.
  return std::string(field, strnlen(field, width));
}

namespace {

// A block is usable only when every text ends inside its field.
bool TextsTerminated(const SiteBlock& block) {
  // strnlen gives the full width when it finds no zero byte, so a smaller result proves
  // termination.
  return strnlen(block.ProgramTitle, sizeof(block.ProgramTitle)) < sizeof(block.ProgramTitle) &&
         strnlen(block.AppFolderName, sizeof(block.AppFolderName)) < sizeof(block.AppFolderName) &&
         strnlen(block.ServerAddress, sizeof(block.ServerAddress)) < sizeof(block.ServerAddress) &&
         strnlen(block.UserIdPrefix, sizeof(block.UserIdPrefix)) < sizeof(block.UserIdPrefix);
}

}  // namespace

bool SiteBlock::Read(const std::string& path) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  SiteBlock loaded;
  DWORD got = 0;
  // A short read, as from a truncated file, counts as a failure even when ReadFile itself
  // succeeds.
  const bool ok = SetFilePointer(file, kFileOffset, nullptr, FILE_BEGIN) == static_cast<DWORD>(kFileOffset) &&
                  ReadFile(file, &loaded, kSize, &got, nullptr) && got == kSize;
  CloseHandle(file);
  if (!ok || !TextsTerminated(loaded)) return false;
  *this = loaded;
  return true;
}

bool SiteBlock::Write(const std::string& path) const {
  // OPEN_EXISTING makes a missing file a failure and keeps the bytes around the record.
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = SetFilePointer(file, kFileOffset, nullptr, FILE_BEGIN) == static_cast<DWORD>(kFileOffset) &&
                  WriteFile(file, this, kSize, &written, nullptr) && written == kSize;
  CloseHandle(file);
  return ok;
}
