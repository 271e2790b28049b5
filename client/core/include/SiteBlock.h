// The edition block of the edition data file "Config\PLMT.dat".
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "plat/types.h"

// 1,700 bytes read from and written to file offset 465 of the edition data
// file, byte for byte. Texts are NUL-terminated inside their fixed width;
// integers are little-endian 32-bit values.
class SiteBlock {
 public:
  static constexpr long kFileOffset = 465;
  static constexpr std::size_t kSize = 1700;
  // The smallest edition data file that holds a whole block.
  static constexpr long kMinFileSize = kFileOffset + static_cast<long>(kSize);

  SiteBlock() { Clear(); }

  // Sets all 1,700 bytes to zero.
  void Clear();

  // True when the file opened, exactly 1,700 bytes were read at offset 465 and
  // every text field ends inside its width; otherwise the block stays as it was.
  bool Read(const std::string& path);
  // Writes the 1,700 bytes at offset 465 into an existing file (never creates
  // or truncates it); true when the file opened and the bytes were written.
  bool Write(const std::string& path) const;

  // True when the text of a fixed-width field ends inside it.
  static bool EndsInside(const char* field, std::size_t width) { return strnlen(field, width) < width; }
  // Text of a fixed-width field, never reading past its width.
  static std::string FieldText(const char* field, std::size_t width);

  char ProgramTitle[64];
  BYTE Reserved64[4];
  char AppFolderName[128];
  LONG SiteCode;
  LONG DefaultRoomSize;
  BYTE Reserved204[8];
  LONG LoginMode;
  LONG InstallKind;  // 3: the voice-engine library must be installed too
  BYTE Reserved220[4];
  LONG CompanyEdition;
  BYTE Reserved228[32];
  char ServerAddress[128];
  // The launcher's fields; each text runs to the next named field. Read does
  // not check them (stored files hold other bytes there): a reader checks
  // with EndsInside before it uses one.
  char VersionText[580];
  char AltServerAddress[140];
  char VersionLabel[136];
  char MainProgramFile[140];
  LONG DocRedrawFlag;
  LONG DocPageWidth;
  LONG DocPageHeight;
  BYTE Reserved1396[272];
  char UserIdPrefix[20];
  LONG UseUserIdPrefix;
  LONG ServerPort;
  LONG RelayServerPort;
};

static_assert(sizeof(SiteBlock) == SiteBlock::kSize);
