// Pictures in the chat history: a bitmap inserted into a rich edit as a
// static picture object.
#pragma once

#include <stdexcept>

#include "plat/win.h"

// Raised when a step of the insertion fails, with the failing result.
class CRichEditPictureError : public std::runtime_error {
 public:
  explicit CRichEditPictureError(HRESULT result)
      : std::runtime_error("the picture could not be inserted"), Result(result) {}
  HRESULT Result;
};

// Inserts `bitmap` at the current selection of the rich edit `edit` as a
// static picture whose user value is `userValue`; the control keeps its own
// copy of the bitmap. Throws CRichEditPictureError when it cannot be done.
void InsertBitmapIntoRichEdit(HWND edit, HBITMAP bitmap, DWORD userValue);
