// Pictures and memory streams of the component core: a picture object over a
// bitmap (saved in the bitmap file form) and a stream over a global memory
// block, as a program uses them to write a bitmap to a file.
#pragma once

#include "plat/com.h"
#include "plat/comobj.h"
#include "plat/gdi.h"
#include "plat/globalmem.h"

// A stream whose bytes live in a global memory block. A null block makes a new
// one. With deleteOnRelease the block is freed with the stream's last reference;
// otherwise it stays the caller's and holds what was written (the block grows
// as the stream does).
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream);

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1

struct PICTDESC {
  UINT cbSizeofstruct;
  UINT picType;
  union {
    struct {
      HBITMAP hbitmap;
      HPALETTE hpal;
    } bmp;
  };
};
using LPPICTDESC = PICTDESC*;

using OLE_HANDLE = UINT_PTR;
inline constexpr IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// The members of a picture that are used here.
struct IPicture : IUnknown {
  virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT get_Type(SHORT* type) = 0;
  // Writes the picture in its file form to `stream` at its position (a bitmap:
  // a 24-bit bottom-up bitmap file); *size (when given) gets the bytes written.
  virtual HRESULT SaveAsFile(LPSTREAM stream, BOOL saveMemCopy, LONG* size) = 0;

 protected:
  ~IPicture() = default;
};
using LPPICTURE = IPicture*;
PLAT_INTERFACE_ID(IPicture, IID_IPicture);

// A picture of `desc` (bitmaps only). With own FALSE the bitmap stays the
// caller's and is never deleted by the picture.
HRESULT OleCreatePictureIndirect(LPPICTDESC desc, REFIID iid, BOOL own, LPVOID* picture);
