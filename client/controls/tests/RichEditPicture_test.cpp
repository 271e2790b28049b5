/*
 * Checks that a bitmap put into a rich edit control lands at the selection, carries its number and
 * outlives the caller's bitmap. Bad arguments must throw and leave the control's pictures as they
 * were.
 */
#include "RichEditPicture.h"

#include <gtest/gtest.h>

#include "OffscreenSurface.h"
#include "plat/afxcview.h"

namespace {

TEST(RichEditPictureTest, PictureGoesAtTheSelectionWithItsValue) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "chat", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  CRichEditCtrl history;
  ASSERT_TRUE(history.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 200), &host, 4));
  history.SetWindowText("hello world");
  // An empty selection after "hello" marks the insertion point, so the picture must report
  // position 5.
  history.SetSel(5, 5);
  plat::Image picture;
  picture.width = picture.height = 8;
  picture.pixels.assign(64, 0xFFFF0000u);
  HBITMAP bitmap = plat::CreateBitmapFromImage(picture);
  InsertBitmapIntoRichEdit(history.GetSafeHwnd(), bitmap, 42);
  const auto pictures = plat::RichEditPictures(history.GetSafeHwnd());
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].position, 5);
  EXPECT_EQ(pictures[0].userValue, 42u);
  EXPECT_EQ(pictures[0].size.cx, 8);

  EXPECT_THROW(InsertBitmapIntoRichEdit(history.GetSafeHwnd(), nullptr, 1), CRichEditPictureError);
  // The host is a plain window, not a rich edit control, so even a valid bitmap is refused.
  EXPECT_THROW(InsertBitmapIntoRichEdit(host.GetSafeHwnd(), bitmap, 1), CRichEditPictureError);
  DeleteObject(bitmap);  // the control keeps its own copy
  EXPECT_EQ(plat::RichEditPictures(history.GetSafeHwnd()).size(), 1u);
  host.DestroyWindow();
}

}  // namespace
