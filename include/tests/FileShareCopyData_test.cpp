/*
 * Checks the fixed 516-byte record that carries a file share command: 4 bytes of head, then 512
 * bytes of text with its zero. The builder's results are examined directly, then one record is
 * offered to the reader with varying data words, byte counts and damage. The text's end is found
 * by its zero, so the length field may be wrong but the zero may not be absent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FileShareCopyData.h"

namespace {

TEST(FileShareCopyData, BuilderZeroFillsAndCutsOnACharacterBoundary) {
  const FileShareCopyData record = MakeFileShareCopyData(FileShareCode::DownloadDone, "\\DocFiles\\a.doc,C:\\Temp,");
  EXPECT_EQ(record.code, 50);
  EXPECT_EQ(record.zero, 0);
  EXPECT_EQ(record.textLength, 24);
  EXPECT_STREQ(record.text, "\\DocFiles\\a.doc,C:\\Temp,");
  for (size_t i = 24; i < sizeof record.text; ++i) ASSERT_EQ(record.text[i], 0) << i;

  std::string korean;
  while (korean.size() < 600) korean += "파";  // three bytes each: 170 fit in 511
  const FileShareCopyData cut = MakeFileShareCopyData(FileShareCode::UploadJob, korean);
  // 511 bytes are left beside the zero; 170 characters fill 510, and one more byte would split the
  // next character.
  EXPECT_EQ(cut.textLength, 510);
  EXPECT_EQ(std::string(cut.text), korean.substr(0, 510));
  EXPECT_EQ(cut.text[511], 0);
}

TEST(FileShareCopyData, ReaderAcceptsOnlyWholeRecordsOfItsDataWord) {
  FileShareCopyData record = MakeFileShareCopyData(FileShareCode::UploadJob, "7,C:\\a.txt,\\DocFiles\\,1,");
  const struct {
    const char* name;
    ULONG_PTR word;
    DWORD bytes;
    bool accepted;
  } rows[] = {
      {"whole record", kFileShareCopyDataWord, 516, true},
      {"one byte short", kFileShareCopyDataWord, 515, false},
      {"one byte long", kFileShareCopyDataWord, 517, false},
      {"another data word", 420000002, 516, false},
  };
  // The same record serves all rows, so only the data word or the byte count can cause a refusal.
  for (const auto& row : rows) {
    const auto message = ReadFileShareCopyData(row.word, row.bytes, &record);
    ASSERT_EQ(message.has_value(), row.accepted) << row.name;
    if (message) {
      EXPECT_EQ(message->code, 17);
      EXPECT_EQ(message->text, "7,C:\\a.txt,\\DocFiles\\,1,");
    }
  }
  // The length field is not trusted; a text without its zero is refused.
  record.textLength = 9999;
  EXPECT_EQ(ReadFileShareCopyData(kFileShareCopyDataWord, 516, &record)->text, "7,C:\\a.txt,\\DocFiles\\,1,");
  std::memset(record.text, 'x', sizeof record.text);
  EXPECT_FALSE(ReadFileShareCopyData(kFileShareCopyDataWord, 516, &record));
  EXPECT_FALSE(ReadFileShareCopyData(kFileShareCopyDataWord, 516, nullptr));
}

}  // namespace
