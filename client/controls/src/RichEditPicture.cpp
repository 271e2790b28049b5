/*
 * Inserts a bitmap into a rich edit window and turns a failed insertion into a thrown
 * CRichEditPictureError.
 */
#include "RichEditPicture.h"

#include "plat/richedit.h"

namespace {
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005u);
}  // namespace

void InsertBitmapIntoRichEdit(HWND edit, HBITMAP bitmap, DWORD userValue) {
  if (!plat::RichEditInsertPicture(edit, bitmap, userValue)) throw CRichEditPictureError(kFailed);
}
