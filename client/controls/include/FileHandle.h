// A thin owner of one open file handle, used to read a file's size and time
// stamps without reading the file.
#pragma once

#include "plat/cstring.h"
#include "plat/types.h"

class CFileHandle {
 public:
  CFileHandle() = default;
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;
  virtual ~CFileHandle();

  // Opens an existing file for reading, letting others read it too. A handle
  // held before is closed first; on failure the object holds none.
  bool OpenForRead(LPCTSTR path);
  // True when the file opens and its size is not 0 (the handle is closed again).
  bool HasContent(LPCTSTR path);
  // False when there was no handle, else the result of closing it.
  bool Close();
  // The size in bytes (low 32 bits); 0 without a handle or when it cannot be read.
  DWORD GetSize() const;
  // Times in coordinated universal time; the record stays untouched on failure.
  void GetCreationTime(SYSTEMTIME& time) const;
  void GetLastAccessTime(SYSTEMTIME& time) const;
  bool GetLastWriteTime(SYSTEMTIME& time) const;

 private:
  enum class Stamp { Creation, LastAccess, LastWrite };
  bool ReadTime(Stamp which, SYSTEMTIME& time) const;

  HANDLE handle_ = nullptr;
};
