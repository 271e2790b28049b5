// The studio's support routines: its folders, the ways it takes paths
// apart, numbers from ini files, folder creation, bold text, and the record
// senders to the drawing program.
//
// Paths are Windows-style texts as the rest of the library builds them; the
// routines that take them apart look for the last backslash.
#pragma once

#include <string>

#include "StudioRecords.h"
#include "plat/types.h"

// The user's documents folder, as the system reports it now.
std::string GetDocumentsFolder();
// "%s\StudioSystem" in the documents folder.
std::string GetStudioDataFolder();
// The folder of the running program's file (the main client's, not this
// library's), without a trailing separator.
std::string GetProgramFolder();

// The text before the last backslash; empty when there is none.
std::string GetPathFolder(const std::string& path);
// The text after the last backslash; the whole path when there is none.
std::string GetPathFileName(const std::string& path);
// The file name cut before its last dot; empty when the name has no dot.
std::string GetPathTitle(const std::string& path);
// Cuts the text at its last dot when that dot stands after the first character.
void StripExtension(std::string& path);
// The leading decimal number of a text (0 when there is none), kept within
// the range of an int.
int DecimalValue(const char* text);
// Whether a file or folder of that name is found.
bool FileExists(const std::string& path);
// 1 and the value when the key holds a non-empty value (at most 259
// characters, read as a decimal integer); 0 with `value` untouched otherwise.
int ReadProfileInt(const std::string& file, const char* section, const char* key, int* value);
// Creates the folder and its missing parents in at most 10 attempts; silent.
void CreateFolderPath(const std::string& path);
// The text in bold "굴림" of `points` size, transparent, in `colour`, with
// DrawText's `format`; the device context keeps its font.
void DrawBoldText(HDC dc, const std::string& text, RECT rect, COLORREF colour, UINT format, int points);

// The drawing program's window as the library knows it (StudioSettings).
HWND DrawingProgramWindow();
void SetDrawingProgramWindow(HWND window);

// Sends the first `length` bytes of `record` (its 20 bytes of fields and the
// text), with a zero byte written after them and counted, by WM_COPYDATA:
// data word `code`, wParam the drawing program's own window. Waits until it
// was handled and gives the result; 0 without sending while no drawing
// program is known (or for a length outside 20 .. 4,115).
LRESULT SendDrawRecord(int code, StudioDrawRecord& record, int length);
LRESULT SendDrawCommand(int code);
LRESULT SendDrawValues(int code, int value1, int value2);
// The text is cut at 4,095 bytes, never inside a character.
LRESULT SendDrawText(int code, const std::string& text);
LRESULT SendDrawNumber(int code, int number);
