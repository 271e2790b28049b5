// Free functions the whole client uses to find its folders, take paths apart,
// test and clean files, read and write ini values, check and convert texts and
// format times. Paths may use '\' or '/' as separator (paths from the platform
// are native); extensions and names compare without regard to case.
#pragma once

#include "plat/cstring.h"
#include "plat/types.h"

// Conversion work areas: longer input is cut there.
constexpr int kTextWorkAreaBytes = 38400;

// Folders (never with a trailing separator).
CString GetModuleFolder();
// CSIDL_PERSONAL or CSIDL_LOCAL_APPDATA; empty when the folder is unknown.
CString GetShellFolder(int folderId);

// Parts of a path.
CString GetParentFolder(const CString& path);   // before the last separator; empty when none
CString GetFileName(const CString& path);       // after the last separator; the whole text when none
CString GetUrlFileName(const CString& address); // after the last '/'; the whole text when none
CString GetFileTitle(const CString& path);      // file name before its last dot; empty without a dot
CString GetFileExtension(const CString& name);  // after the last dot; empty without one
// Appends ".extension" when the name has no dot or its last dot is its first character.
void AppendExtensionIfMissing(CString& name, const CString& extension);

// Files and folders.
bool FileExists(const CString& path);            // anything matches (wildcards allowed)
bool IsDirectory(const CString& path);           // first match has exactly the folder attribute
DWORD GetFileSizeOfPath(const CString& path);    // 0 when it cannot be read
void DeleteFilesInFolder(const CString& folder); // the files directly in it; folders stay
int CountRecordedFiles(const CString& folder);   // files with extension AVI or WAV
bool IsVideoFile(const CString& name);           // avi, wmv, mp4
bool IsAudioFile(const CString& name);           // wav, mp3

// Ini values (at most 259 characters of a value are read).
int ReadIniString(const CString& file, const CString& section, const CString& key, CString& value);
CString ReadIniValue(const CString& file, const CString& section, const CString& key);
void WriteIniString(const CString& file, const CString& section, const CString& key, const CString& value);

// Texts.
bool HasQuoteCharacter(const CString& text);  // an apostrophe, backslash or double quote
bool IsSingleByteText(const CString& text);   // no two neighbouring bytes with the top bit set
// 1234567 and "KB" give "1,234,567KB".
CString FormatThousands(long long number, const CString& unit);
// UTF-16LE of `text` (cut at kTextWorkAreaBytes of input) into `buffer` of
// `bufferBytes` bytes, cut on a character boundary and always followed by a
// zero unit. Returns the bytes written, the zero unit included (0 when the
// buffer cannot hold even the zero).
int NarrowToWide(const char* text, void* buffer, int bufferBytes);
// A zero-terminated UTF-16 text into `buffer` of `bufferBytes` bytes
// (kTextWorkAreaBytes by default), cut on a character boundary and
// zero-terminated. Returns the bytes written, the zero included.
int WideToNarrow(const WCHAR* text, char* buffer, int bufferBytes = kTextWorkAreaBytes);

// Time.
CString FormatLocalTime(bool dateOnly);  // "%04d%02d%02d" or "%04d/%02d/%02d %02d:%02d:%02d"
CString FormatSystemTime(const SYSTEMTIME& time);
// "yyyy-mm-dd hh:mm:ss" (separators not examined) into year..second; 1 on
// success, 0 and the record untouched for a text shorter than 19 characters.
int ParseDateTimeText(const CString& text, SYSTEMTIME& time);
