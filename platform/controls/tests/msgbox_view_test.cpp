#include <gtest/gtest.h>

#include <vector>

#include "owner_window.h"

namespace {

using popuptest::ScreenPixel;

struct Look {
  RECT window{};
  POINT client{};  // screen position of the client area
  std::vector<HWND> buttons;
  HWND text = nullptr;
};

BOOL CALLBACK Collect(HWND child, LPARAM lParam) {
  auto* look = reinterpret_cast<Look*>(lParam);
  if (GetDlgCtrlID(child) == 0xFFFF) {
    look->text = child;
  } else {
    look->buttons.push_back(child);
  }
  return TRUE;
}

bool Dark(COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }

TEST(MessageBoxLook, CaptionIconTextAndButtonsAreDrawn) {
  struct Case {
    UINT type;
    COLORREF iconCentre;  // the icon's colour a little off its centre
    std::size_t buttons;
  };
  const std::vector<Case> cases = {
      {MB_OK | MB_ICONERROR, RGB(204, 32, 32), 1},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, RGB(0, 102, 204), 2},
      {MB_OKCANCEL, RGB(255, 255, 255), 2},  // no icon: the text area is plain
  };
  for (const Case& c : cases) {
    Look look;
    plat::SetMessageBoxHook([&](const plat::MessageBoxInfo& info) {
      plat::PumpPending();
      GetWindowRect(info.box, &look.window);
      ClientToScreen(info.box, &look.client);
      EnumChildWindows(info.box, &Collect, reinterpret_cast<LPARAM>(&look));
      // Caption bar above the client area.
      EXPECT_EQ(ScreenPixel(info.box, POINT{look.window.left + 30, look.window.top + 2}), RGB(0, 84, 166));
      // The icon's place.
      EXPECT_EQ(ScreenPixel(info.box, POINT{look.client.x + 16 + 8, look.client.y + 14 + 16}), c.iconCentre);
      // Some dark text pixels in the text line.
      RECT tr;
      GetWindowRect(look.text, &tr);
      bool dark = false;
      for (int x = tr.left; x < tr.right && !dark; ++x)
        for (int y = tr.top; y < tr.top + 16 && !dark; ++y) dark = Dark(ScreenPixel(info.box, POINT{x, y}));
      EXPECT_TRUE(dark);
      // The default button is framed in the accent colour, the others in grey.
      const std::size_t def = std::min<std::size_t>((c.type & MB_DEFMASK) >> 8, look.buttons.size() - 1);
      for (std::size_t i = 0; i < look.buttons.size(); ++i) {
        RECT br;
        GetWindowRect(look.buttons[i], &br);
        const COLORREF frame = ScreenPixel(info.box, POINT{br.left, (br.top + br.bottom) / 2});
        EXPECT_EQ(frame == plat::ControlAccentColour(), i == def) << i;
      }
      return IDOK;
    });
    EXPECT_EQ(MessageBox(nullptr, "The file could not be sent.", "Palomet", c.type), IDOK);
    EXPECT_EQ(look.buttons.size(), c.buttons);
    plat::SetMessageBoxHook({});
  }
}

}  // namespace
