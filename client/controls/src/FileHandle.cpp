/*
 * Owns one file handle opened for reading and answers questions about its size and times.
 * OpenForRead fills handle_, the queries read it, and Close, which the destructor also runs, sets
 * it back to null.
 */
#include "FileHandle.h"

#include "plat/files.h"
#include "plat/handle.h"
#include "plat/kernel.h"

CFileHandle::~CFileHandle() { Close(); }

bool CFileHandle::OpenForRead(LPCTSTR path) {
  Close();
  HANDLE h = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Stored after the check, so a failed open leaves null, the one value the other methods test
  // for.
  handle_ = h;
  return true;
}

bool CFileHandle::HasContent(LPCTSTR path) {
  // Replaces whatever file this object had open, and leaves it closed afterwards.
  if (!OpenForRead(path)) return false;
  const DWORD size = GetSize();
  Close();
  return size != 0;
}

bool CFileHandle::Close() {
  if (!handle_) return false;
  const BOOL closed = CloseHandle(handle_);
  handle_ = nullptr;
  return closed != FALSE;
}

DWORD CFileHandle::GetSize() const {
  if (!handle_) return 0;
  const DWORD size = ::GetFileSize(handle_, nullptr);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

bool CFileHandle::ReadTime(Stamp which, SYSTEMTIME& time) const {
  if (!handle_) return false;
  FILETIME creation, access, write;
  if (!GetFileTime(handle_, &creation, &access, &write)) return false;
  const FILETIME& chosen = which == Stamp::Creation ? creation : (which == Stamp::LastAccess ? access : write);
  SYSTEMTIME converted;
  if (!FileTimeToSystemTime(&chosen, &converted)) return false;
  // Written last, so the caller's value survives a failed query or conversion.
  time = converted;
  return true;
}

void CFileHandle::GetCreationTime(SYSTEMTIME& time) const { ReadTime(Stamp::Creation, time); }
void CFileHandle::GetLastAccessTime(SYSTEMTIME& time) const { ReadTime(Stamp::LastAccess, time); }
bool CFileHandle::GetLastWriteTime(SYSTEMTIME& time) const { return ReadTime(Stamp::LastWrite, time); }
