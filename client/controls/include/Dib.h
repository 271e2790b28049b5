// One device-independent bitmap in memory (header, colour table, bottom-up
// rows padded to 4 bytes) with its palette, read from and written to BMP
// files and drawn through the device-independent blits.
#pragma once

#include "plat/afx.h"

class CDib;

// A logical palette built from a CDib's colour table.
class CDibPalette : public CPalette {
 public:
  explicit CDibPalette(const CDib& dib);
};

class CDib {
 public:
  CDib() = default;
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;
  virtual ~CDib();

  // Draws the part `source` (top-down picture coordinates) at (x, y), unscaled.
  virtual int DrawPart(HDC dc, int x, int y, const RECT& source);
  // The same at the destination rectangle's position (no scaling).
  virtual int DrawRect(HDC dc, const RECT& destination, const RECT& source);
  virtual int StretchDraw(HDC dc, int x, int y, int width, int height);
  virtual int Draw(HDC dc, int x, int y);
  virtual BOOL Load(LPCTSTR path);
  // Reads a BMP file from the file's current position.
  virtual BOOL Read(HANDLE file);
  virtual BOOL Save(LPCTSTR path);
  virtual BOOL Write(HANDLE file);

  void Free();
  BOOL CreateFromBitmap(HDC dc, HBITMAP bitmap);
  BOOL LoadFromResource(UINT id);
  BOOL LoadPictureFile(LPCTSTR path);

  bool IsEmpty() const { return info_ == nullptr || bits_ == nullptr; }
  BITMAPINFO* GetBitmapInfo() const { return info_; }
  RGBQUAD* GetColourTable() const;
  BYTE* GetBits() const { return bits_; }
  int GetWidth() const;
  int GetHeight() const;
  int GetBitCount() const;
  int GetColourCount() const;
  int GetPaletteEntryCount() const;
  int GetRowBytes() const;
  int GetPackedRowBytes() const;
  void PadRows();
  void PackRows();
  BOOL CreatePalette();
  CPalette* GetPalette() const { return palette_; }
  // The error of the last failed creation or read ("" after success).
  const char* GetLastError() const { return lastError_; }

 private:
  struct Failure {
    const char* text;
  };
  void FreeData();
  BOOL ReadFrom(HANDLE file);
  template <typename Draw>
  int WithPalette(HDC dc, Draw draw);

  BITMAPINFO* info_ = nullptr;
  BYTE* bits_ = nullptr;
  CDibPalette* palette_ = nullptr;
  bool rowsPadded_ = true;
  const char* lastError_ = "";
};
