/*
 * Small helpers shared by the studio's dialogs and loaders: path cutting, ini numbers, bold text
 * and messages to the drawing program. The path functions work on text alone, without touching the
 * disk. SendDrawCommand, SendDrawValues and SendDrawText each fill a record on the stack and pass
 * it to SendDrawRecord, which takes the target window from the shared settings.
 */
#include "StudioSupport.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StudioSettings.h"
#include "plat/files.h"
#include "plat/gdi.h"
#include "plat/ini.h"
#include "plat/text.h"
#include "plat/win.h"

namespace {

constexpr int kFolderAttempts = 10;
constexpr char kBoldFace[] = "굴림";

// Paths from the system come with slashes, the library's own with backslashes.
size_t LastBackslash(const std::string& path) { return path.find_last_of("\\/"); }

}  // namespace

// Reads "12abc" as 12 and "abc" as 0. The clamp turns 3000000000 into 2147483647, where a bare
// cast would change the value. The text must not be null.
int DecimalValue(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);  // saturates instead of overflowing
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string GetDocumentsFolder() { return plat::GetKnownFolder(CSIDL_PERSONAL); }

std::string GetStudioDataFolder() { return GetDocumentsFolder() + "\\StudioSystem"; }

std::string GetProgramFolder() { return plat::GetProgramFolder(); }

std::string GetPathFolder(const std::string& path) {
  const size_t at = LastBackslash(path);
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string GetPathFileName(const std::string& path) {
  const size_t at = LastBackslash(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Only the last dot counts: "a.tar.gz" gives "a.tar", and ".ini" gives an empty title.
std::string GetPathTitle(const std::string& path) {
  const std::string name = GetPathFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

void StripExtension(std::string& path) {
  const size_t dot = path.rfind('.');
  // The last dot of the whole text is used, folders included, and a dot in first place is left
  // alone.
  if (dot != std::string::npos && dot > 0) path.resize(dot);
}

bool FileExists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int ReadProfileInt(const std::string& file, const char* section, const char* key, int* value) {
  char text[260] = {};
  // With an empty default, a missing key and an empty value look alike, and both give 0. A value
  // that is no number still counts as found and reads as 0.
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
  if (!text[0]) return 0;
  if (value) *value = DecimalValue(text);
  return 1;
}

void CreateFolderPath(const std::string& path) { plat::CreateFolderWalk(path, kFolderAttempts); }

void DrawBoldText(HDC dc, const std::string& text, RECT rect, COLORREF colour, UINT format, int points) {
  LOGFONT font{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", kBoldFace);
  font.lfWeight = FW_BOLD;
  // A negative height asks for the character height without internal leading. 10 points at 96 dots
  // per inch give 10 * 96 / 72 = 13, so -13.
  font.lfHeight = -(points * GetDeviceCaps(dc, LOGPIXELSY) / 72);
  HFONT bold = CreateFontIndirect(&font);
  HGDIOBJ previous = SelectObject(dc, bold);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previousColour = SetTextColor(dc, colour);
  DrawText(dc, text.c_str(), -1, &rect, format);
  SetTextColor(dc, previousColour);
  SetBkMode(dc, mode);
  // The old font must be back in the device context before the bold one is deleted, as a font
  // still selected must not be.
  SelectObject(dc, previous);
  DeleteObject(bold);
}

HWND DrawingProgramWindow() { return TheStudioSettings().drawingProgramWindow; }

void SetDrawingProgramWindow(HWND window) { TheStudioSettings().drawingProgramWindow = window; }

LRESULT SendDrawRecord(int code, StudioDrawRecord& record, int length) {
  HWND target = DrawingProgramWindow();
  const int textLength = length - kStudioDrawHeaderBytes;
  if (!target || textLength < 0 || textLength >= kStudioDrawTextBytes) return 0;
  // Ends the text at the given length whatever the buffer held. For a length of 20 this is
  // text[0], and 21 bytes are sent.
  record.text[textLength] = 0;
  COPYDATASTRUCT data{static_cast<ULONG_PTR>(code), static_cast<DWORD>(length + 1), &record};
  // SendMessage returns only after the receiver is done, so data and record may live on the stack.
  return SendMessage(target, WM_COPYDATA, reinterpret_cast<WPARAM>(target), reinterpret_cast<LPARAM>(&data));
}

LRESULT SendDrawCommand(int code) {
  StudioDrawRecord record;
  return SendDrawRecord(code, record, kStudioDrawHeaderBytes);
}

LRESULT SendDrawValues(int code, int value1, int value2) {
  StudioDrawRecord record;
  record.value1 = value1;
  record.value2 = value2;
  return SendDrawRecord(code, record, kStudioDrawHeaderBytes);
}

LRESULT SendDrawText(int code, const std::string& text) {
  StudioDrawRecord record;
  // The length is what was really copied, so field and bytes sent agree when a long text is cut.
  record.textLength = static_cast<std::int32_t>(plat::Utf8CopyTruncated(record.text, sizeof record.text, text));
  return SendDrawRecord(code, record, kStudioDrawHeaderBytes + record.textLength);
}

// The number travels as decimal text and not in value1: 42 is sent as "42" with a text length of
// 2.
LRESULT SendDrawNumber(int code, int number) {
  return SendDrawText(code, std::to_string(number));
}
