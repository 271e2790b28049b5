/*
 * Covers the studio's path helpers, its reading of numbers from ini files and the records it sends
 * to the drawing program. The path tests call the helpers on plain strings or on a private
 * temporary folder. The record tests register a real window, make it the known drawing program and
 * let its procedure store each WM_COPYDATA in g_heard, from where the bytes are read back with
 * ReadStudioDrawRecord. That target window is shared state of the code under test, so the test
 * that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StudioSupport.h"
#include "StudioTestSupport.h"
#include "plat/win.h"

namespace {

using studio_test::StudioFolders;

TEST(StudioPaths, TakenApartAtTheLastSeparator) {
  const struct {
    const char* path;
    const char* folder;
    const char* fileName;
    const char* title;
  } rows[] = {
      // path                          folder          file name   title
      {"C:\\a\\b.c.vrs", "C:\\a", "b.c.vrs", "b.c"},
      {"C:\\a\\readme", "C:\\a", "readme", ""},
      {"plain.txt", "", "plain.txt", "plain"},
      {"/home/u/Documents\\x.vrs", "/home/u/Documents", "x.vrs", "x"},
      {"C:\\a\\", "C:\\a", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(GetPathFolder(row.path), row.folder);
    EXPECT_EQ(GetPathFileName(row.path), row.fileName);
    EXPECT_EQ(GetPathTitle(row.path), row.title);
  }
  const struct {
    const char* before;
    const char* after;
  } strip[] = {{"x.vrs", "x"}, {".vrs", ".vrs"}, {"a.b.c", "a.b"}, {"none", "none"}};
  for (const auto& row : strip) {
    // StripExtension edits its argument in place, so it gets a copy. A leading dot alone does not
    // count as an extension, hence ".vrs" stays.
    std::string path = row.before;
    StripExtension(path);
    EXPECT_EQ(path, row.after) << row.before;
  }
}

TEST(StudioPaths, FoldersAndProfileNumbers) {
  StudioFolders folders;
  EXPECT_EQ(GetDocumentsFolder(), (folders.Root() / "docs").string());
  EXPECT_EQ(GetStudioDataFolder(), (folders.Root() / "docs").string() + "\\StudioSystem");

  const std::string ini = (folders.Root() / "n.ini").string();
  WritePrivateProfileStringA("s", "number", "42", ini.c_str());
  WritePrivateProfileStringA("s", "text", "abc", ini.c_str());
  WritePrivateProfileStringA("s", "long", std::string(300, '7').c_str(), ini.c_str());
  // A start value that no key contains, so an untouched result can be told from one that was read
  // as 0.
  int value = -5;
  EXPECT_EQ(ReadProfileInt(ini, "s", "missing", &value), 0);
  EXPECT_EQ(value, -5) << "untouched";
  EXPECT_EQ(ReadProfileInt(ini, "s", "number", &value), 1);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(ReadProfileInt(ini, "s", "text", &value), 1);
  // The return value says only that the key exists: "abc" is found and gives 0.
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ReadProfileInt(ini, "s", "long", &value), 1);  // only its first 259 characters are read
}

TEST(StudioPaths, FolderCreationRunsOutAfterTenAttempts) {
  StudioFolders folders;
  const std::string three = (folders.Root() / "a" / "b" / "c").string();
  CreateFolderPath(three);  // 5 attempts
  EXPECT_TRUE(std::filesystem::is_directory(three));
  const std::string six = (folders.Root() / "1" / "2" / "3" / "4" / "5" / "6").string();
  // Three missing levels take 2 * 3 - 1 = 5 attempts, six would take 11, one more than allowed.
  // The function gives up without an error, so callers have to check for the folder.
  CreateFolderPath(six);  // would need 11
  EXPECT_FALSE(std::filesystem::exists(six));
}

// A stand-in for the drawing program's window: keeps what each WM_COPYDATA
// carried.
struct Heard {
  WPARAM wParam = 0;
  ULONG_PTR code = 0;
  DWORD bytes = 0;
  std::string data;
};
// Global because the window procedure is a plain function with no access to the test's locals. It
// is cleared when the test starts.
std::vector<Heard> g_heard;

LRESULT CALLBACK DrawingProgramProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The bytes are copied because the sender's memory may be read only while the message is being
    // handled.
    g_heard.push_back({wParam, data->dwData, data->cbData,
                       std::string(static_cast<const char*>(data->lpData), data->cbData)});
    // This answer travels back through SendMessage and is the 1 that SendDrawText returns below.
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(DrawRecords, SentToTheDrawingProgramWithTheirCountedBytes) {
  StudioFolders folders;
  g_heard.clear();
  EXPECT_EQ(SendDrawCommand(1), 0) << "no drawing program known";
  EXPECT_EQ(SendDrawText(27, "abcd"), 0);
  EXPECT_TRUE(g_heard.empty());

  WNDCLASS wc{};
  wc.lpfnWndProc = DrawingProgramProc;
  wc.lpszClassName = "StudioDrawStandIn";
  RegisterClass(&wc);
  HWND drawing = CreateWindowEx(0, "StudioDrawStandIn", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetDrawingProgramWindow(drawing);

  EXPECT_EQ(SendDrawText(27, "abcd"), 1);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].code, 27u);
  // 20 bytes before the text, 4 of text and the closing zero. A record without text is therefore
  // 21 bytes.
  EXPECT_EQ(g_heard[0].bytes, 25u);
  EXPECT_EQ(g_heard[0].wParam, reinterpret_cast<WPARAM>(drawing));
  auto record = ReadStudioDrawRecord(g_heard[0].data.data(), g_heard[0].data.size());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->textLength, 4);
  EXPECT_STREQ(record->text, "abcd");
  EXPECT_EQ(g_heard[0].data.back(), '\0') << "the zero byte is counted";

  SendDrawValues(19, 0, 0);
  SendDrawNumber(28, 25);
  SendDrawCommand(30);
  ASSERT_EQ(g_heard.size(), 4u);
  EXPECT_EQ(g_heard[1].bytes, 21u);
  record = ReadStudioDrawRecord(g_heard[2].data.data(), g_heard[2].data.size());
  ASSERT_TRUE(record);
  EXPECT_STREQ(record->text, "25");
  EXPECT_EQ(g_heard[3].code, 30u);

  // A text longer than the field is cut at 4,095 bytes, never inside a character.
  std::string title(4094, 'a');
  title += "가";  // three bytes from 4,094 on
  SendDrawText(27, title);
  record = ReadStudioDrawRecord(g_heard.back().data.data(), g_heard.back().data.size());
  ASSERT_TRUE(record);
  // The whole text is 4,097 bytes. Cutting at 4,095 would keep one byte of the last character, so
  // the cut moves back to 4,094.
  EXPECT_EQ(record->textLength, 4094);
  EXPECT_EQ(g_heard.back().bytes, 20u + 4094u + 1u);

  // Code 7 passes a prepared record on unchanged.
  StudioDrawRecord relay;
  relay.textLength = 3;
  std::memcpy(relay.text, "\x01\x02\x03", 3);
  SendDrawRecord(7, relay, 23);
  // 23 bytes are passed, 20 before the text and 3 of text, and one zero byte is added in sending.
  EXPECT_EQ(g_heard.back().bytes, 24u);
  EXPECT_EQ(g_heard.back().data.substr(20, 3), "\x01\x02\x03");

  // The window is forgotten before it is destroyed, so that later sends do not go to a dead
  // handle.
  SetDrawingProgramWindow(nullptr);
  DestroyWindow(drawing);
}

TEST(DrawRecords, ReaderChecksWhatArrived) {
  StudioDrawRecord record;
  record.value1 = -3;
  record.textLength = 5;
  std::memcpy(record.text, "hello", 5);
  // Points into the record itself, so the later changes to textLength are seen without copying
  // again.
  const auto* bytes = reinterpret_cast<const char*>(&record);
  // 20 + 5 bytes are enough; the closing zero is optional for the reader. 24 cuts the text and 19
  // does not even hold the part before it.
  EXPECT_TRUE(ReadStudioDrawRecord(bytes, 25));
  EXPECT_TRUE(ReadStudioDrawRecord(bytes, 26));
  EXPECT_FALSE(ReadStudioDrawRecord(bytes, 24)) << "text cut short";
  EXPECT_FALSE(ReadStudioDrawRecord(bytes, 19));
  record.textLength = -1;
  // The full size is passed here, so only the length field can cause the refusal. The largest text
  // is 4,095 bytes, which puts 4,096 just outside.
  EXPECT_FALSE(ReadStudioDrawRecord(bytes, sizeof record));
  record.textLength = 4096;
  EXPECT_FALSE(ReadStudioDrawRecord(bytes, sizeof record));
}

}  // namespace
