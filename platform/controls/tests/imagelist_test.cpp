/*
 * Checks image lists by drawing small solid-coloured images and reading the pixels back. Strip
 * builds the source bitmaps with a distinct left column, which serves as the transparent part or
 * as a marker, and Canvas gives a memory surface of known colour to draw on. Where the background
 * shows through the left column, the mask worked; where the edge colour shows, the pixel was
 * drawn. The last test uses a real window instead, to see that a drag image restores what it
 * covered.
 */
#include "plat/imagelist.h"

#include <gtest/gtest.h>

#include <vector>

#include "owner_window.h"

namespace {

// Differs from kMagenta by one step of green, so a mask that matched colours only roughly would be
// caught.
constexpr COLORREF kKey = RGB(255, 1, 255);  // the image lists' mask colour
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 220);

// A strip of `count` 4 x 4 images; image n is `colours[n]` with its left
// column in `edge`.
HBITMAP Strip(const std::vector<COLORREF>& colours, COLORREF edge) {
  plat::Image image;
  image.width = 4 * static_cast<int>(colours.size());
  image.height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < image.width; ++x) {
      // x % 4 is the column within an image and x / 4 the image number: x = 5 is column 1 of image
      // 1. The colours must hold one entry per image.
      const COLORREF c = (x % 4 == 0) ? edge : colours[x / 4];
      // Image pixels are opaque with red in bits 16 to 23, the reverse of COLORREF's byte order,
      // so the channels are moved one by one.
      image.pixels.push_back(0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
  return plat::CreateBitmapFromImage(image);
}

// A memory surface filled with `background`; reads back pixels.
class Canvas {
 public:
  explicit Canvas(COLORREF background) {
    plat::Image image;
    image.width = 16;
    image.height = 8;
    image.pixels.assign(16 * 8, 0xFF000000u | (GetRValue(background) << 16) | (GetGValue(background) << 8) |
                                    GetBValue(background));
    bitmap_ = plat::CreateBitmapFromImage(image);
    dc_ = CreateCompatibleDC(nullptr);
    // The previous bitmap is kept because the destructor must select it back before deleting its
    // own; a bitmap still selected into a DC cannot be deleted.
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST(ImageList, MaskColourPixelsAreLeftOutOfTransparentAndNormalDraws) {
  // Room for two images growing by one, so the third image added below makes the list grow.
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 1);
  ASSERT_TRUE(list);
  HBITMAP key = Strip({kRed, kGreen}, kKey);
  HBITMAP magenta = Strip({kRed}, kMagenta);
  // Adding returns the index of the first new image. This strip is 8 wide and yields images 0 and
  // 1, so the next one gets index 2.
  EXPECT_EQ(ImageList_AddMasked(list, key, kKey), 0);
  EXPECT_EQ(ImageList_AddMasked(list, magenta, kKey), 2);  // plain magenta is not the key
  EXPECT_EQ(ImageList_GetImageCount(list), 3);

  struct Case {
    int image;
    UINT style;
    COLORREF background;  // of the list
    COLORREF edge;        // expected at the image's left column
    COLORREF body;
  };
  const std::vector<Case> cases = {
      {0, ILD_TRANSPARENT, CLR_NONE, kBlue, kRed},
      {1, ILD_NORMAL, CLR_NONE, kBlue, kGreen},       // no background colour: transparent
      {1, ILD_NORMAL, RGB(9, 9, 9), RGB(9, 9, 9), kGreen},
      {0, ILD_TRANSPARENT, RGB(9, 9, 9), kBlue, kRed},
      {2, ILD_TRANSPARENT, CLR_NONE, kMagenta, kRed},
  };
  for (const Case& c : cases) {
    // A fresh canvas for each case, since pixels left by an earlier draw would look like a result.
    Canvas canvas(kBlue);
    ImageList_SetBkColor(list, c.background);
    ASSERT_TRUE(ImageList_Draw(list, c.image, canvas.dc(), 2, 2, c.style));
    // Drawn at (2, 2), the image covers 2 to 5 in both directions: x = 2 is its left column and x
    // = 4 its body.
    EXPECT_EQ(canvas.At(2, 3), c.edge) << c.image << " " << c.style;
    EXPECT_EQ(canvas.At(4, 3), c.body) << c.image << " " << c.style;
    EXPECT_EQ(canvas.At(1, 1), kBlue);  // nothing drawn outside the image
  }
  // Three images have the indexes 0 to 2, so 3 is just past the end.
  EXPECT_FALSE(ImageList_Draw(list, 3, GetDC(nullptr), 0, 0, ILD_NORMAL));
  DeleteObject(key);
  DeleteObject(magenta);
  ImageList_Destroy(list);
}

TEST(ImageList, WithoutAMaskEveryPixelIsDrawnAndMaskBitmapsWork) {
  HIMAGELIST plain = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
  HBITMAP strip = Strip({kRed}, kKey);
  ImageList_AddMasked(plain, strip, kKey);
  Canvas a(kBlue);
  ImageList_Draw(plain, 0, a.dc(), 0, 0, ILD_TRANSPARENT);
  // The list was created without ILC_MASK, so the key colour is an ordinary colour and gets drawn.
  EXPECT_EQ(a.At(0, 0), kKey);

  // A mask bitmap: white marks the transparent pixels.
  HIMAGELIST masked = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
  // Black body with a white left column: the column is masked out and the rest is drawn.
  HBITMAP mask = Strip({RGB(0, 0, 0)}, RGB(255, 255, 255));
  EXPECT_EQ(ImageList_Add(masked, strip, mask), 0);
  Canvas b(kBlue);
  ImageList_Draw(masked, 0, b.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(b.At(0, 0), kBlue);
  EXPECT_EQ(b.At(1, 0), kRed);
  DeleteObject(mask);
  DeleteObject(strip);
  ImageList_Destroy(plain);
  ImageList_Destroy(masked);
}

TEST(ImageList, RemoveAndReplaceKeepTheOtherImagesInOrder) {
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24, 4, 4);
  HBITMAP three = Strip({kRed, kGreen, kBlue}, kRed);
  EXPECT_EQ(ImageList_Add(list, three, nullptr), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  // The later images move down by one, so green is now at index 0.
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_FALSE(ImageList_Remove(list, 5));
  Canvas c(RGB(255, 255, 255));
  ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_NORMAL);
  EXPECT_EQ(c.At(2, 2), kGreen);
  HBITMAP one = Strip({kBlue}, kBlue);
  EXPECT_TRUE(ImageList_Replace(list, 0, one, nullptr));
  EXPECT_FALSE(ImageList_Replace(list, 7, one, nullptr));
  ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_NORMAL);
  EXPECT_EQ(c.At(2, 2), kBlue);
  // -1 removes all images, not one.
  EXPECT_TRUE(ImageList_Remove(list, -1));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  // A bitmap narrower than one image adds nothing.
  HIMAGELIST wide = ImageList_Create(8, 4, ILC_COLOR24, 1, 1);
  EXPECT_EQ(ImageList_Add(wide, one, nullptr), -1);
  DeleteObject(three);
  DeleteObject(one);
  ImageList_Destroy(list);
  ImageList_Destroy(wide);
}

TEST(ImageList, TheDragImageFollowsAndLeavesThePixelsAsTheyWere) {
  popuptest::OwnerWindow window(300, 300, 100, 100);
  HDC dc = GetDC(window.hwnd());
  RECT all{0, 0, 100, 100};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // A plain white background makes it visible whether the drag image puts back the pixels it
  // covered.
  FillRect(dc, &all, white);
  DeleteObject(white);
  ReleaseDC(window.hwnd(), dc);
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP strip = Strip({kRed}, kKey);
  ImageList_AddMasked(list, strip, kKey);

  // The hot spot (1, 1) is the point of the image held at the pointer, so at (20, 20) its corner
  // lies at (19, 19), which is 319 on screen.
  ASSERT_TRUE(ImageList_BeginDrag(list, 0, 1, 1));
  EXPECT_FALSE(ImageList_BeginDrag(list, 0, 0, 0));  // one drag at a time
  ASSERT_TRUE(ImageList_DragEnter(window.hwnd(), 20, 20));
  auto state = plat::GetDragImageState();
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(state.topLeft.x, 300 + 19);
  auto pixel = [&](int x, int y) { return popuptest::ScreenPixel(window.hwnd(), POINT{300 + x, 300 + y}); };
  EXPECT_EQ(pixel(21, 21), kRed);
  EXPECT_EQ(pixel(19, 19), RGB(255, 255, 255));  // the masked column stays
  ImageList_DragMove(40, 40);
  // The move must restore the old place before drawing at the new one, whose corner is (39, 39).
  EXPECT_EQ(pixel(21, 21), RGB(255, 255, 255));
  EXPECT_EQ(pixel(41, 41), kRed);
  ImageList_DragShowNolock(FALSE);
  EXPECT_EQ(pixel(41, 41), RGB(255, 255, 255));
  EXPECT_FALSE(plat::GetDragImageState().shown);
  ImageList_DragShowNolock(TRUE);
  // The image was shown again just before, so leaving and ending the drag have to erase it, not
  // merely drop the state.
  ImageList_DragLeave(window.hwnd());
  ImageList_EndDrag();
  EXPECT_EQ(pixel(41, 41), RGB(255, 255, 255));
  EXPECT_FALSE(plat::GetDragImageState().dragging);
  DeleteObject(strip);
  ImageList_Destroy(list);
}

}  // namespace
