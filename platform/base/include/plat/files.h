// Files, folders and paths.
//
// Paths: the client writes Windows-style paths ("Config\PLMT.ini",
// "C:\Data\x.txt"). Every function here accepts them: backslashes become '/',
// a drive letter ("C:") is dropped, and each component that does not exist
// under its exact name is matched without regard to (ASCII) case. Relative
// paths are taken from the current folder. Paths this layer returns
// (GetModuleFileName, SHGetFolderPath) are native, with '/' separators; client
// code that takes paths apart treats '/' and '\' alike.
//
// Sharing modes are enforced between the handles of this process (a second
// open that the first one's share mode refuses fails with
// ERROR_SHARING_VIOLATION); other processes are not checked.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "plat/handle.h"
#include "plat/types.h"

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_DIR_NOT_EMPTY
#define ERROR_DIR_NOT_EMPTY 145L
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_HIDDEN 0x2u
#define FILE_ATTRIBUTE_SYSTEM 0x4u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define CSIDL_PERSONAL 0x0005
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define SHGFP_TYPE_CURRENT 0

#ifndef S_OK
#define S_OK 0
#endif
#ifndef E_FAIL
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#endif

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// Open files. The security-attribute and overlapped arguments are accepted and
// must be null; flags other than attributes are ignored. Files are opened
// without text translation.
HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void* overlapped);
// Returns the new position's low 32 bits (and its high part in *distanceHigh).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL FlushFileBuffers(HANDLE file);
BOOL SetEndOfFile(HANDLE file);
// Times in FILETIME units (100 ns since 1601-01-01 UTC). Any pointer may be null.
// Linux keeps no creation time: the status-change time stands in for it, and
// setting it is accepted and ignored.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Attributes: DIRECTORY, READONLY (no write permission bit for the owner),
// NORMAL for a plain writable file.
DWORD GetFileAttributes(LPCTSTR path);
// Only READONLY changes anything (it clears or restores the write bits).
BOOL SetFileAttributes(LPCTSTR path, DWORD attributes);

BOOL CopyFile(LPCTSTR existing, LPCTSTR target, BOOL failIfExists);
BOOL MoveFile(LPCTSTR existing, LPCTSTR target);
// A read-only file is refused (ERROR_ACCESS_DENIED), as a folder is.
BOOL DeleteFile(LPCTSTR path);
BOOL CreateDirectory(LPCTSTR path, LPSECURITY_ATTRIBUTES securityAttributes);
BOOL RemoveDirectory(LPCTSTR path);

// Finds the entries of a folder whose names match the last component of
// `pattern` ('*' and '?' wildcards, case ignored; "*.*" matches every name).
// A pattern without wildcards finds that one entry. "." and ".." are listed
// for wildcard searches, as the client code expects and skips.
HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE search);

// `module` null: the path of the running program (from /proc/self/exe, or the
// test override). Returns the length copied, cut to `size` - 1 bytes.
DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD size);
// CSIDL_PROGRAM_FILES: $PLMT_PROGRAM_FILES or /opt; CSIDL_COMMON_APPDATA:
// $PLMT_COMMON_APPDATA or /var/lib; CSIDL_SYSTEM: $PLMT_SYSTEM_FOLDER or /usr/lib.
// CSIDL_PERSONAL: $XDG_DOCUMENTS_DIR or ~/Documents; CSIDL_LOCAL_APPDATA:
// $XDG_DATA_HOME or ~/.local/share. `path` holds MAX_PATH bytes.
HRESULT SHGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPTSTR path);

namespace plat {

// The native path a Windows-style path stands for (see above).
std::string ResolvePath(std::string_view path);

// Creates `nativePath` anew to write it (the partial file of a download):
// whatever has that name is removed first (a link is removed, never
// followed) and the file is created exclusively. nullptr on failure.
std::FILE* CreateFileAnew(const std::string& nativePath);

// Program file reported by GetModuleFileName(NULL); empty restores /proc/self/exe.
void SetProgramFileForTesting(const std::string& path);
std::string GetProgramFile();
// Folder of the program file, without a trailing separator.
std::string GetProgramFolder();
// The known folder of a CSIDL value; empty when unknown.
std::string GetKnownFolder(int csidl);

// True when `name` matches `pattern` ('*', '?'; ASCII case ignored). "*.*" and "*" match everything.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Deletes a folder with everything in it, clearing read-only marks on the way.
// True when the folder is gone afterwards.
bool DeleteFolderTree(std::string_view path);
// Creates a folder and its missing parents by walking: try the full path; when
// a parent is missing cut back one component and try again; after a success
// move forward one component. Stops at the full path, at another error, or
// after `maxAttempts` creation attempts. True when the folder exists at the end.
bool CreateFolderWalk(std::string_view path, int maxAttempts);

// The last component of a name that came from outside (a server, a peer, a
// list): the text after its last '\', '/' or ':'; empty when that is "." or
// "..". Joined to a folder it names a file in that folder and nowhere else.
std::string PlainFileName(std::string_view name);

// FILETIME <-> seconds/nanoseconds since 1970-01-01 UTC.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds = 0);
long long FileTimeToUnixSeconds(const FILETIME& time);
// Last-write times of two files compared in whole seconds: <0, 0, >0.
// False when either time cannot be read.
bool CompareLastWriteSeconds(std::string_view pathA, std::string_view pathB, int* result);

}  // namespace plat
