/*
 * Checks the size and the look of owner-drawn menu items without opening a menu. A pen-width menu
 * is registered as a resource and loaded into a COwnerDrawMenu. DrawAt then plays the part of the
 * system, first asking an item for its size and then having it paint into an off-screen surface.
 * The tests count line pixels or read the background colour in the result.
 */
#include "OwnerDrawMenu.h"

#include <gtest/gtest.h>

#include "OffscreenSurface.h"
#include "plat/resource.h"

namespace {

constexpr UINT kPenMenu = 151;
const char* const kWidths[] = {"1/4 pt", "1/2 pt", "3/4 pt", "1 pt",   "1 1/2 pt",
                               "2 1/4 pt", "3 pt",  "4 1/2 pt", "6 pt", "8 pt"};

void RegisterPenMenu() {
  plat::MenuResource menu;
  menu.id = kPenMenu;
  plat::MenuItemResource popup;
  popup.flags = MF_POPUP;
  popup.text = "Pen";
  for (int i = 0; i < 10; ++i) {
    // Ids run from 2000 to 2009, so the item at position n has the id 2000 + n.
    popup.items.push_back({UINT(2000 + i), 0, kWidths[i], {}});
  }
  // The ten widths sit one level down, below the "Pen" entry. AppendFromResource puts them
  // straight into the target menu, as the count of 11 with the separator shows.
  menu.items.push_back(popup);
  plat::RegisterMenu(menu);
}

// The owner's set-up of the pen-width menu.
void BuildPenMenu(COwnerDrawMenu& menu) {
  // ASSERT_TRUE works only in functions that return void, which is why the menu is passed in and
  // not returned.
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.m_ItemSize = CRect(0, 0, 120, 20);
  menu.m_MarginLeft = 15;
  menu.m_MarginTop = menu.m_MarginRight = menu.m_MarginBottom = 2;
  // The colours are the backgrounds for plain, selected, checked, and both selected and checked
  // items, in that order.
  menu.SetColors(RGB(245, 245, 245), RGB(252, 230, 186), RGB(250, 199, 97), RGB(229, 125, 70));
  menu.SetTextColors(RGB(0, 0, 0), RGB(170, 170, 170), RGB(0, 0, 0));
  menu.ApplyBackground();
  ASSERT_TRUE(menu.AppendFromResource(kPenMenu));
}

struct Drawn {
  plat::Image image;
  MEASUREITEMSTRUCT measure;
};

Drawn DrawAt(COwnerDrawMenu& menu, int position, UINT state) {
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_ID;
  // The item data must be handed back unchanged in both structures, since it is how the menu
  // recognises its own item.
  menu.GetMenuItemInfo(UINT(position), &info, TRUE);
  Drawn drawn{};
  drawn.measure = {ODT_MENU, 0, info.wID, 0, 0, info.dwItemData};
  // Measuring comes first because the surface and the item rectangle take their height from the
  // answer.
  menu.MeasureItem(&drawn.measure);
  const int height = int(drawn.measure.itemHeight);
  drawn.image = RenderOffscreen(120, height, 0xFF000000u, [&](CDC& dc) {
    DRAWITEMSTRUCT item{ODT_MENU, 0, info.wID, ODA_DRAWENTIRE, state, nullptr, dc.GetSafeHdc(),
                        {0, 0, 120, height}, info.dwItemData};
    menu.DrawItem(&item);
  });
  return drawn;
}

// Rows of column x that hold the window text colour.
int LineRows(const plat::Image& image, int x) {
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  // Moves red from the low byte of the COLORREF to bits 16 to 23, to match the image pixels.
  const std::uint32_t want = std::uint32_t(GetRValue(text)) << 16 | GetGValue(text) << 8 | GetBValue(text);
  int rows = 0;
  for (int y = 0; y < image.height; ++y) rows += (image.pixels[std::size_t(y) * image.width + x] & 0xFFFFFF) == want;
  return rows;
}

TEST(OwnerDrawMenuTest, PenWidthItemsAreMeasuredAndDrawnWithGrowingLines) {
  RegisterPenMenu();
  COwnerDrawMenu menu;
  BuildPenMenu(menu);
  // The separator takes position 10, after the ten widths. It is owner-drawn too, so it is
  // measured by the same code.
  menu.AppendItem(MF_SEPARATOR | MF_OWNERDRAW, 0, "", 0);
  ASSERT_EQ(menu.GetMenuItemCount(), 11u);
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_BACKGROUND;
  ASSERT_TRUE(menu.GetMenuInfo(&info));
  EXPECT_NE(info.hbrBack, nullptr);

  const Drawn first = DrawAt(menu, 0, 0);
  EXPECT_EQ(first.measure.itemWidth, 120u);
  EXPECT_EQ(first.measure.itemHeight, 20u);
  // The line is as many pixels thick as the item's position plus one: 1 at position 0, 4 at
  // position 3 and 10 at position 9.
  EXPECT_EQ(LineRows(first.image, 80), 1);
  EXPECT_EQ(LineRows(first.image, 60), 0);   // the line starts at 69
  EXPECT_EQ(LineRows(first.image, 112), 0);  // and ends 9 pixels before the edge
  EXPECT_EQ(first.image.pixels[0] & 0xFFFFFF, 0xF5F5F5u);

  const Drawn separator = DrawAt(menu, 10, 0);
  // A separator is 10 pixels high, not the 20 of m_ItemSize.
  EXPECT_EQ(separator.measure.itemHeight, 10u);

  const Drawn last = DrawAt(menu, 9, 0);
  EXPECT_EQ(LineRows(last.image, 80), 10);
  // Fourth entry (1 pt) is position 3: a four-pixel line.
  EXPECT_EQ(LineRows(DrawAt(menu, 3, 0).image, 100), 4);
}

TEST(OwnerDrawMenuTest, BackgroundByState) {
  RegisterPenMenu();
  COwnerDrawMenu menu;
  BuildPenMenu(menu);
  struct Case {
    UINT state;
    std::uint32_t background;
  } cases[] = {{0, 0xF5F5F5}, {ODS_SELECTED, 0xFCE6BA}, {ODS_CHECKED, 0xFAC761},
               {ODS_SELECTED | ODS_CHECKED, 0xE57D46}, {ODS_GRAYED, 0xF5F5F5}};
  // A grayed item keeps the plain background, and selected with checked has a colour of its own.
  for (const auto& c : cases) {
    const Drawn drawn = DrawAt(menu, 1, c.state);
    // Inside the sunken frame, left of the text margin.
    EXPECT_EQ(drawn.image.pixels[5 * 120 + 5] & 0xFFFFFF, c.background) << c.state;
  }
}

}  // namespace
