/*
 * Tests menus in three layers: the menu handles and their items, pop-up menus while they are
 * tracked, and the menu bar of a captioned window. Tracking blocks until the menu closes, so
 * anything that needs the open menu happens in a hook that runs meanwhile; it returns the command
 * to choose, or 0 to leave the choice to injected input. The owner window's handler records or
 * answers the messages that the menus send. Commands are posted, so the queue has to be pumped
 * before the recorded ones are compared.
 */
#include "plat/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owner_window.h"
#include "plat/resource.h"

namespace {

using popuptest::OwnerWindow;
using popuptest::ScreenPixel;

// The flags decide whether item is a position or a command. The buffer starts zeroed and longer
// texts are cut to fit it.
std::string TextOf(HMENU menu, UINT item, UINT flags) {
  char buffer[64] = {};
  GetMenuString(menu, item, buffer, sizeof buffer, flags);
  return buffer;
}

PLAT_RESOURCES(MenuTestResources) {
  plat::MenuResource menu;
  menu.id = 151;
  plat::MenuItemResource pen;
  pen.flags = MF_POPUP;
  pen.text = "Pen";
  // Positions in this sub-menu are 0 for 32771, 1 for the checked 32772, 2 for the separator and 3
  // for the grayed 32773; the tests address items both ways.
  pen.items = {{32771, 0, "1/4 pt", {}}, {32772, MF_CHECKED, "1/2 pt", {}}, {0, MF_SEPARATOR, "", {}},
               {32773, MF_GRAYED, "&Erase\tDel", {}}};
  menu.items = {pen, {32780, 0, "About", {}}};
  plat::RegisterMenu(std::move(menu));
}

TEST(MenuModel, LoadedMenusAnswerByPositionAndByCommand) {
  HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(151));
  ASSERT_TRUE(bar);
  EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(9999)), nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  HMENU pen = GetSubMenu(bar, 0);
  ASSERT_TRUE(pen);
  EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a sub-menu
  EXPECT_EQ(GetMenuItemID(pen, 1), 32772u);
  EXPECT_EQ(GetMenuItemCount(pen), 4);
  EXPECT_EQ(TextOf(pen, 0, MF_BYPOSITION), "1/4 pt");
  EXPECT_EQ(TextOf(bar, 32773, MF_BYCOMMAND), "&Erase\tDel");  // found through the sub-menu
  // The search compares the visible caption: the & mark and the shortcut after the tab in
  // "&Erase\tDel" are ignored, and sub-menus are searched too.
  EXPECT_EQ(plat::FindMenuItemByText(bar, "Erase"), 32773u);
  // For an item that opens a sub-menu the state carries the sub-menu's item count in its second
  // byte: four items give 0x400, and MF_POPUP adds 0x10.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>((4 << 8) | MF_POPUP));
  EXPECT_EQ(GetMenuState(pen, 32772, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(pen, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(pen, 40000, MF_BYCOMMAND), static_cast<UINT>(-1));

  // Enable and check answer the previous state.
  EXPECT_EQ(EnableMenuItem(bar, 32773, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(bar, 32773, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  // An unknown command answers -1, which cannot be mistaken for an earlier state such as
  // MF_ENABLED, whose value is 0.
  EXPECT_EQ(EnableMenuItem(bar, 40000, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
  EXPECT_EQ(CheckMenuItem(pen, 0, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  // Addresses the item that was checked by position just above, so the previous state has to be
  // MF_CHECKED.
  EXPECT_EQ(CheckMenuItem(pen, 32771, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));

  // Modify keeps the place; remove by command and by position.
  EXPECT_TRUE(ModifyMenu(pen, 32771, MF_BYCOMMAND | MF_STRING, 32790, "Thin"));
  EXPECT_EQ(GetMenuItemID(pen, 0), 32790u);
  EXPECT_EQ(TextOf(pen, 0, MF_BYPOSITION), "Thin");
  // The item lives in the Pen sub-menu, yet the bar is passed: removal by command searches
  // downwards. The second call fails because the item is gone.
  EXPECT_TRUE(RemoveMenu(bar, 32790, MF_BYCOMMAND));
  EXPECT_FALSE(RemoveMenu(bar, 32790, MF_BYCOMMAND));
  // With "Thin" removed, the sub-menu holds 1/2 pt, the separator and Erase, so the separator has
  // moved from position 2 to 1.
  EXPECT_TRUE(RemoveMenu(pen, 1, MF_BYPOSITION));  // the separator
  EXPECT_EQ(GetMenuItemCount(pen), 2);
  EXPECT_FALSE(DeleteMenu(pen, 5, MF_BYPOSITION));

  // Removing a sub-menu keeps it; deleting destroys it.
  EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  // A removed sub-menu no longer belongs to the bar and would have to be destroyed separately;
  // inserting it again hands it back, so the later DeleteMenu destroys it.
  EXPECT_TRUE(IsMenu(pen));
  ASSERT_TRUE(InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(pen), "Pen"));
  EXPECT_EQ(GetSubMenu(bar, 0), pen);
  EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(pen));
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
}

TEST(MenuModel, MenuInfoReachesSubMenusOnlyWhenAsked) {
  HMENU top = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  HBRUSH brush = CreateSolidBrush(RGB(245, 245, 245));
  // The mask names the members that are set or read; here that is the background brush alone, and
  // the other fields are ignored.
  MENUINFO info{sizeof(MENUINFO), MIM_BACKGROUND, 0, 0, brush, 0, 0};
  ASSERT_TRUE(SetMenuInfo(top, &info));
  MENUINFO read{sizeof(MENUINFO), MIM_BACKGROUND, 0, 0, nullptr, 0, 0};
  GetMenuInfo(sub, &read);
  // The brush was set on the parent without MIM_APPLYTOSUBMENUS, so the sub-menu still has none.
  EXPECT_EQ(read.hbrBack, nullptr);
  info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
  SetMenuInfo(top, &info);
  GetMenuInfo(sub, &read);
  EXPECT_EQ(read.hbrBack, brush);
  // Destroying the top menu takes the attached sub-menu with it. The brush stays the test's own
  // and is deleted once no menu uses it.
  DestroyMenu(top);
  DeleteObject(brush);
}

class PopupMenuTest : public ::testing::Test {
 protected:
  // The hook outlives a single menu, so it is removed before the next test can open one. Pumping
  // then delivers leftover messages while the owner window still exists.
  void TearDown() override {
    plat::SetPopupMenuHook({});
    plat::PumpPending();
  }
  // Runs the pop-up with a hook that may look at it and answers `choose`.
  UINT Run(HMENU menu, UINT flags, std::function<UINT(HWND, HMENU)> look) {
    // The hook has to be installed first, because TrackPopupMenu does not return until the menu
    // has closed.
    plat::SetPopupMenuHook(std::move(look));
    RECT wr;
    GetWindowRect(owner_.hwnd(), &wr);
    SetFocus(owner_.hwnd());  // keys go to the focus window; the menu takes them from the queue
    const UINT result = TrackPopupMenu(menu, flags, wr.left + 20, wr.top + 20, 0, owner_.hwnd(), nullptr);
    // A chosen command is posted to the owner, so it reaches the handler, and commands_, only when
    // the queue is pumped.
    plat::PumpPending();
    return result;
  }
  std::vector<UINT> commands_;
  std::vector<HMENU> initialised_;
  // Declared last and therefore destroyed first, so the vectors that a handler writes to are still
  // there while the window goes away.
  OwnerWindow owner_;
};

TEST_F(PopupMenuTest, TheChosenCommandIsPostedToTheOwnerOrReturned) {
  // Returning false means the message was only observed and still gets its normal processing.
  owner_.handler = [this](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg == WM_COMMAND) commands_.push_back(LOWORD(wParam));
    return false;
  };
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 201, "Full screen");
  AppendMenu(menu, MF_STRING | MF_GRAYED, 202, "Close");
  // Runs while the menu is open. The two refused choices, one grayed and one unknown, must leave
  // it open, so that the returned 201 is what ends it.
  const UINT sent = Run(menu, TPM_RIGHTBUTTON, [](HWND popup, HMENU m) {
    EXPECT_EQ(plat::PopupMenuOf(popup), m);
    EXPECT_EQ(plat::OpenPopupMenus(), std::vector<HWND>{popup});
    EXPECT_FALSE(plat::ChoosePopupMenuItem(popup, 202));  // grayed
    EXPECT_FALSE(plat::ChoosePopupMenuItem(popup, 999));
    return plat::FindMenuItemByText(m, "Full screen");
  });
  EXPECT_TRUE(sent);
  EXPECT_EQ(commands_, std::vector<UINT>{201});
  EXPECT_TRUE(plat::OpenPopupMenus().empty());

  commands_.clear();
  // With TPM_RETURNCMD the command is the return value and the owner must not be sent WM_COMMAND
  // as well; without the flag the result above merely says that tracking worked.
  EXPECT_EQ(Run(menu, TPM_RETURNCMD, [](HWND, HMENU) -> UINT { return 201; }), 201u);
  EXPECT_TRUE(commands_.empty());
  DestroyMenu(menu);
}

TEST_F(PopupMenuTest, ClicksAndKeysOnTheShownMenu) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 301, "One");
  AppendMenu(menu, MF_STRING, 302, "Two");
  // A click on the second row chooses it.
  EXPECT_EQ(Run(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                [](HWND popup, HMENU) -> UINT {
                  // The item rectangle is in screen coordinates, so its centre can be injected
                  // without conversion.
                  RECT r;
                  EXPECT_TRUE(plat::PopupMenuItemRect(popup, 1, &r));
                  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
                  plat::InjectMouseMove(x, y);
                  // The right button can choose an item here because the menu is tracked with
                  // TPM_RIGHTBUTTON.
                  plat::InjectMouseButton(plat::MouseButton::Right, true, x, y);
                  plat::InjectMouseButton(plat::MouseButton::Right, false, x, y);
                  return 0;
                }),
            302u);
  // Down, down, Enter.
  EXPECT_EQ(Run(menu, TPM_RETURNCMD,
                [](HWND, HMENU) -> UINT {
                  // Nothing is highlighted at first: one Down reaches "One", the second reaches
                  // "Two", and Enter chooses it, 302.
                  for (UINT vk : {VK_DOWN, VK_DOWN, VK_RETURN}) {
                    plat::InjectKey(vk, true);
                    plat::InjectKey(vk, false);
                  }
                  return 0;
                }),
            302u);
  // A mnemonic letter chooses its item.
  HMENU lettered = CreatePopupMenu();
  AppendMenu(lettered, MF_STRING, 311, "Refresh(&R)");
  // The caption marks its letter twice, as &x and as &X; both stand for the same key and the
  // choice must still be this one item.
  AppendMenu(lettered, MF_STRING, 312, "E&xit(&X)");
  EXPECT_EQ(Run(lettered, TPM_RETURNCMD,
                [](HWND, HMENU) -> UINT {
                  plat::InjectKey('X', true);
                  plat::InjectKey('X', false);
                  return 0;
                }),
            312u);
  DestroyMenu(lettered);
  // Escape and a click elsewhere choose nothing.
  EXPECT_EQ(Run(menu, TPM_RETURNCMD,
                [](HWND, HMENU) -> UINT {
                  plat::InjectKey(VK_ESCAPE, true);
                  plat::InjectKey(VK_ESCAPE, false);
                  return 0;
                }),
            0u);
  EXPECT_EQ(Run(menu, TPM_RETURNCMD,
                [](HWND popup, HMENU) -> UINT {
                  RECT r;
                  GetWindowRect(popup, &r);
                  // A point 40 pixels beyond the lower right corner is outside the menu, so the
                  // click dismisses it and the result is 0.
                  plat::InjectMouseButton(plat::MouseButton::Left, true, r.right + 40, r.bottom + 40);
                  plat::InjectMouseButton(plat::MouseButton::Left, false, r.right + 40, r.bottom + 40);
                  return 0;
                }),
            0u);
  DestroyMenu(menu);
}

TEST_F(PopupMenuTest, ChangesMadeWhileInitialisingShow) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 401, "Mute");
  AppendMenu(menu, MF_STRING, 402, "Kick");
  // WM_INITMENUPOPUP arrives before the menu is measured and shown, so the new text, the grayed
  // state and the added row must all be part of what appears.
  owner_.handler = [this](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg != WM_INITMENUPOPUP) return false;
    HMENU m = reinterpret_cast<HMENU>(wParam);
    initialised_.push_back(m);
    // Keeps the command 401 and changes just the caption, which is why choosing "Unmute" still
    // gives 401.
    ModifyMenu(m, 401, MF_BYCOMMAND | MF_STRING, 401, "Unmute");
    EnableMenuItem(m, 402, MF_BYCOMMAND | MF_GRAYED);
    AppendMenu(m, MF_STRING, 403, "Added");
    return true;
  };
  std::vector<plat::MenuItemView> seen;
  const UINT chosen = Run(menu, TPM_RETURNCMD, [&](HWND popup, HMENU m) -> UINT {
    // Taken while the menu is open and compared after Run returns.
    seen = plat::MenuItems(m);
    EXPECT_FALSE(plat::ChoosePopupMenuItem(popup, 402));
    RECT third;
    EXPECT_TRUE(plat::PopupMenuItemRect(popup, 2, &third));  // the added row is laid out
    return plat::FindMenuItemByText(m, "Unmute");
  });
  EXPECT_EQ(chosen, 401u);
  EXPECT_EQ(initialised_, std::vector<HMENU>{menu});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "Unmute");
  EXPECT_TRUE(seen[1].state & MF_GRAYED);
  DestroyMenu(menu);
}

TEST_F(PopupMenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  // Holds copies of the fields needed later, since the structure behind lParam is valid only
  // during the message.
  struct Drawn {
    UINT id;
    ULONG_PTR data;
    RECT rect;
    UINT state;
    HWND item;
  };
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<Drawn> drawn;
  owner_.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // Recorded before the size is filled in, so it shows what the menu passed to its owner.
      measured.push_back(*mis);
      mis->itemWidth = 120;
      // The separator is appended with null data and gets 10 pixels; the other items carry 1 and 2
      // and get 20.
      mis->itemHeight = mis->itemData == 0 ? 10 : 20;
      *result = TRUE;
      return true;
    }
    if (msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      drawn.push_back({dis->itemID, dis->itemData, dis->rcItem, dis->itemState, dis->hwndItem});
      // Gives the two items different colours, so a pixel read from the screen tells which item
      // was painted there.
      HBRUSH brush = CreateSolidBrush(dis->itemID == 501 ? RGB(250, 199, 97) : RGB(229, 125, 70));
      FillRect(dis->hDC, &dis->rcItem, brush);
      DeleteObject(brush);
      *result = TRUE;
      return true;
    }
    return false;
  };
  HMENU menu = CreatePopupMenu();
  // For an owner-drawn item the last argument is not text but a value that comes back as itemData
  // when the item is measured and drawn.
  AppendMenu(menu, MF_OWNERDRAW, 501, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1)));
  AppendMenu(menu, MF_OWNERDRAW | MF_CHECKED, 502, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(2)));
  AppendMenu(menu, MF_OWNERDRAW | MF_SEPARATOR, 0, nullptr);
  COLORREF first = 0, second = 0;
  RECT firstRect{}, secondRect{};
  Run(menu, TPM_RETURNCMD, [&](HWND popup, HMENU) -> UINT {
    plat::PopupMenuItemRect(popup, 0, &firstRect);
    plat::PopupMenuItemRect(popup, 1, &secondRect);
    // Rectangles and pixels are read inside the hook because the menu window is gone once Run
    // returns.
    first = ScreenPixel(popup, POINT{firstRect.left + 5, firstRect.top + 5});
    second = ScreenPixel(popup, POINT{secondRect.left + 5, secondRect.top + 5});
    // Closes the menu from inside; together with the returned 0 this ends tracking without a
    // choice.
    EXPECT_TRUE(EndMenu());
    return 0;
  });
  ASSERT_EQ(measured.size(), 3u);
  EXPECT_EQ(measured[0].CtlType, static_cast<UINT>(ODT_MENU));
  EXPECT_EQ(measured[0].itemID, 501u);
  EXPECT_EQ(measured[1].itemData, 2u);
  EXPECT_EQ(firstRect.right - firstRect.left, 120);
  EXPECT_EQ(firstRect.bottom - firstRect.top, 20);
  EXPECT_EQ(secondRect.top, firstRect.bottom);
  // A menu may be painted more than once, so at least three draws are required and the first pass
  // is examined.
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].id, 501u);
  EXPECT_EQ(drawn[0].data, 1u);
  // A menu item has no window of its own, so hwndItem carries the menu handle.
  EXPECT_EQ(drawn[0].item, reinterpret_cast<HWND>(menu));
  EXPECT_EQ(drawn[0].rect.right - drawn[0].rect.left, 120);
  EXPECT_TRUE(drawn[1].state & ODS_CHECKED);
  EXPECT_EQ(first, RGB(250, 199, 97));
  EXPECT_EQ(second, RGB(229, 125, 70));
  DestroyMenu(menu);
}

TEST_F(PopupMenuTest, SubMenusOpenWithTheirOwnInitialisationAndBackground) {
  HMENU top = CreatePopupMenu();
  HMENU widths = CreatePopupMenu();
  AppendMenu(widths, MF_STRING, 601, "1 pt");
  AppendMenu(widths, MF_STRING, 602, "2 pt");
  AppendMenu(top, MF_STRING, 600, "Colour");
  AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(widths), "Width");
  HBRUSH brush = CreateSolidBrush(RGB(245, 245, 245));
  // Applying the brush to sub-menus here reaches "Width" because that menu is already attached.
  MENUINFO info{sizeof(MENUINFO), MIM_BACKGROUND | MIM_APPLYTOSUBMENUS, 0, 0, brush, 0, 0};
  SetMenuInfo(top, &info);
  std::vector<std::pair<HMENU, int>> inits;
  owner_.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (msg == WM_INITMENUPOPUP) inits.emplace_back(reinterpret_cast<HMENU>(wParam), LOWORD(lParam));
    return false;
  };
  COLORREF background = 0;
  const UINT chosen = Run(top, TPM_RETURNCMD, [&](HWND popup, HMENU) -> UINT {
    RECT row;
    plat::PopupMenuItemRect(popup, 1, &row);
    // A point near the right end and top of the row avoids the caption. It is read before the
    // mouse moves there, as hovering would change the row's colour.
    background = ScreenPixel(popup, POINT{row.right - 3, row.top + 2});
    plat::InjectMouseMove((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    // Processes the injected move, which opens the sub-menu while the hook is still running.
    plat::PumpPending();
    const auto open = plat::OpenPopupMenus();
    EXPECT_EQ(open.size(), 2u);
    // The expectation above does not stop the hook, so this guards the access to open[1] and lets
    // the menu go on without a choice.
    if (open.size() != 2) return 0;
    EXPECT_EQ(plat::PopupMenuOf(open[1]), widths);
    return 602;
  });
  EXPECT_EQ(chosen, 602u);
  EXPECT_EQ(background, RGB(245, 245, 245));
  ASSERT_EQ(inits.size(), 2u);
  // The second notice belongs to the sub-menu, and the low word of lParam is its position in the
  // parent, 1.
  EXPECT_EQ(inits[1], std::make_pair(widths, 1));
  DestroyMenu(top);
  DeleteObject(brush);
}

}  // namespace

namespace {

TEST_F(PopupMenuTest, MenuBarMenusDropWithTheBarsNotices) {
  HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(151));
  ASSERT_TRUE(SetMenu(owner_.hwnd(), bar));
  EXPECT_EQ(GetMenu(owner_.hwnd()), bar);
  std::vector<std::pair<UINT, WPARAM>> notices;
  owner_.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (msg == WM_INITMENU) notices.emplace_back(msg, wParam);
    // Keeps the position from the low word of lParam, not the menu handle, so the final comparison
    // expects 0 for "Pen".
    if (msg == WM_INITMENUPOPUP) notices.emplace_back(msg, LOWORD(lParam));
    if (msg == WM_COMMAND) commands_.push_back(LOWORD(wParam));
    return false;
  };
  plat::SetPopupMenuHook([](HWND, HMENU m) { return plat::FindMenuItemByText(m, "1/2 pt"); });
  // Opens the first drop-down and answers the command chosen by the hook. The command is also
  // posted, which the pump and the check after it confirm.
  EXPECT_EQ(plat::OpenMenuBarItem(owner_.hwnd(), 0), 32772u);
  plat::PumpPending();
  EXPECT_EQ(commands_, std::vector<UINT>{32772});
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], std::make_pair(static_cast<UINT>(WM_INITMENU), reinterpret_cast<WPARAM>(bar)));
  EXPECT_EQ(notices[1], std::make_pair(static_cast<UINT>(WM_INITMENUPOPUP), static_cast<WPARAM>(0)));
  EXPECT_EQ(plat::OpenMenuBarItem(owner_.hwnd(), 1), 0u);  // "About" is a command, not a menu
  // The window gives up the bar before it is destroyed, so it is never left with a dead handle.
  SetMenu(owner_.hwnd(), nullptr);
  DestroyMenu(bar);
}

}  // namespace

namespace {

// A captioned window with a bar of two drop-down menus and a command.
class MenuBarTest : public ::testing::Test {
 protected:
  // Builds the menus but does not attach the bar; the tests call SetMenu themselves, so one of
  // them can measure the window without a bar first.
  void SetUp() override {
    SetWindowLongPtr(owner_.hwnd(), GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    file_ = CreatePopupMenu();
    AppendMenu(file_, MF_STRING, 401, "&Open");
    AppendMenu(file_, MF_STRING, 402, "E&xit");
    edit_ = CreatePopupMenu();
    AppendMenu(edit_, MF_STRING, 411, "&Copy");
    bar_ = CreateMenu();
    AppendMenu(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), "&File");
    AppendMenu(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(edit_), "&Edit");
    AppendMenu(bar_, MF_STRING, 420, "&About");
    owner_.handler = [this](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
      if (msg == WM_COMMAND) commands_.push_back(LOWORD(wParam));
      if (msg == WM_INITMENUPOPUP) dropped_.push_back(reinterpret_cast<HMENU>(wParam));
      return false;
    };
  }
  void TearDown() override {
    plat::SetPopupMenuHook({});
    SetMenu(owner_.hwnd(), nullptr);
    // Destroys the bar with both attached drop-downs, so file_ and edit_ must not be destroyed
    // separately.
    DestroyMenu(bar_);
    plat::PumpPending();
  }
  // The bar has to be attached, otherwise there is no rectangle and the expectation fails. The
  // result is in screen coordinates, ready for Click.
  POINT ItemCentre(int position) {
    RECT r{};
    EXPECT_TRUE(plat::MenuBarItemRect(owner_.hwnd(), position, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Only queues the input. The menu opens when messages are pumped, so a hook has to be set before
  // pumping starts.
  void Click(POINT at) {
    plat::InjectMouseMove(at.x, at.y);
    plat::InjectMouseButton(plat::MouseButton::Left, true, at.x, at.y);
    plat::InjectMouseButton(plat::MouseButton::Left, false, at.x, at.y);
  }
  OwnerWindow owner_{100, 100, 300, 200};
  HMENU bar_ = nullptr, file_ = nullptr, edit_ = nullptr;
  std::vector<UINT> commands_;
  std::vector<HMENU> dropped_;
};

TEST_F(MenuBarTest, TheBarTakesItsLineFromTheClientAreaUnderTheCaption) {
  RECT before, after, wr;
  GetClientRect(owner_.hwnd(), &before);
  ASSERT_TRUE(SetMenu(owner_.hwnd(), bar_));
  GetClientRect(owner_.hwnd(), &after);
  // The bar takes exactly one menu line from the client height; the width stays as it was.
  EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(after.right, before.right);
  GetWindowRect(owner_.hwnd(), &wr);
  POINT clientOrigin{0, 0};
  ClientToScreen(owner_.hwnd(), &clientOrigin);
  RECT file{}, about{};
  ASSERT_TRUE(plat::MenuBarItemRect(owner_.hwnd(), 0, &file));
  ASSERT_TRUE(plat::MenuBarItemRect(owner_.hwnd(), 2, &about));
  EXPECT_EQ(file.bottom, clientOrigin.y);  // right on top of the client area
  EXPECT_EQ(file.top, clientOrigin.y - GetSystemMetrics(SM_CYMENU));
  EXPECT_LT(file.right, about.left);
  // The bar has items 0 to 2, so position 3 must be refused.
  EXPECT_FALSE(plat::MenuBarItemRect(owner_.hwnd(), 3, &about));
  // The band is drawn: its face between the items' text, the caption above it.
  EXPECT_EQ(ScreenPixel(owner_.hwnd(), POINT{file.left + 1, file.top + 1}), RGB(240, 240, 240));
  // WM_NCHITTEST expects screen coordinates, which the bar rectangle already uses.
  const POINT hit{file.left + 2, file.top + 2};
  EXPECT_EQ(SendMessage(owner_.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(hit.x, hit.y)), HTMENU);
  // Taking the menu away gives the line back.
  SetMenu(owner_.hwnd(), nullptr);
  GetClientRect(owner_.hwnd(), &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_FALSE(plat::MenuBarItemRect(owner_.hwnd(), 0, &file));
}

TEST_F(MenuBarTest, AClickDropsTheMenuUnderItsItemAndTheChoiceComesAsACommand) {
  ASSERT_TRUE(SetMenu(owner_.hwnd(), bar_));
  RECT fileItem{};
  ASSERT_TRUE(plat::MenuBarItemRect(owner_.hwnd(), 0, &fileItem));
  // Starts with a value that no drawn pixel has, so the colour check fails if the hook never ran.
  COLORREF openFace = CLR_INVALID;
  RECT popupRect{};
  // Records the drop-down's place and the bar item's colour while the menu is open, since the
  // highlight is gone after it closes, and then chooses 402.
  plat::SetPopupMenuHook([&](HWND popup, HMENU) {
    GetWindowRect(popup, &popupRect);
    openFace = ScreenPixel(owner_.hwnd(), POINT{fileItem.left + 1, fileItem.top + 1});
    return UINT{402};
  });
  Click(ItemCentre(0));
  // The limit makes a command that never arrives fail the test instead of hanging it.
  ASSERT_TRUE(plat::PumpUntil([&] { return !commands_.empty(); }, 10000));
  EXPECT_EQ(commands_, std::vector<UINT>{402});
  EXPECT_EQ(dropped_, std::vector<HMENU>{file_});
  EXPECT_EQ(popupRect.left, fileItem.left);
  EXPECT_EQ(popupRect.top, fileItem.bottom);
  EXPECT_EQ(openFace, RGB(0, 120, 215));  // the open item is highlighted
  // Closed again: the item is back to the bar's face.
  EXPECT_EQ(ScreenPixel(owner_.hwnd(), POINT{fileItem.left + 1, fileItem.top + 1}), RGB(240, 240, 240));
  // A command on the bar itself acts at once.
  commands_.clear();
  Click(ItemCentre(2));
  ASSERT_TRUE(plat::PumpUntil([&] { return !commands_.empty(); }, 10000));
  EXPECT_EQ(commands_, std::vector<UINT>{420});
}

TEST_F(MenuBarTest, TheMouseAndTheArrowKeysMoveAlongTheBar) {
  ASSERT_TRUE(SetMenu(owner_.hwnd(), bar_));
  const POINT edit = ItemCentre(1);
  int opened = 0;
  // Runs once per opened drop-down. The first "File" moves the mouse to "Edit", "Edit" sends Left,
  // and the third opening, "File" again, chooses 401.
  plat::SetPopupMenuHook([&](HWND, HMENU m) {
    ++opened;
    // The count separates the first visit to "File" from the second; with the handle alone the
    // mouse would be sent to "Edit" again and 401 would never be chosen.
    if (m == file_ && opened == 1) {
      plat::InjectMouseMove(edit.x, edit.y);  // over "Edit": its menu replaces "File"'s
      return UINT{0};
    }
    if (m == edit_ && opened == 2) {
      SetFocus(owner_.hwnd());
      plat::InjectKey(VK_LEFT, true);  // back to "File" (the command "About" is skipped the other way)
      plat::InjectKey(VK_LEFT, false);
      return UINT{0};
    }
    return m == file_ ? UINT{401} : UINT{0};
  });
  Click(ItemCentre(0));
  ASSERT_TRUE(plat::PumpUntil([&] { return !commands_.empty(); }, 10000));
  EXPECT_EQ(commands_, std::vector<UINT>{401});
  // Three openings in this order show that each move closed one drop-down and opened its
  // neighbour.
  EXPECT_EQ(dropped_, (std::vector<HMENU>{file_, edit_, file_}));
}

}  // namespace

namespace {

TEST_F(MenuBarTest, AClickOnTheBarOfAnInactiveWindowActivatesItAndDropsTheMenu) {
  ASSERT_TRUE(SetMenu(owner_.hwnd(), bar_));
  OwnerWindow other{500, 400, 100, 100};
  // Makes the second window active, so the click that follows really meets an inactive owner.
  SetActiveWindow(other.hwnd());
  plat::PumpPending();
  plat::SetPopupMenuHook([](HWND, HMENU) { return UINT{401}; });
  // One click has to do both jobs: bring the owner to the front and open the menu, with no second
  // click needed.
  Click(ItemCentre(0));
  ASSERT_TRUE(plat::PumpUntil([&] { return !commands_.empty(); }, 10000));
  EXPECT_EQ(commands_, std::vector<UINT>{401});
  EXPECT_EQ(GetActiveWindow(), owner_.hwnd());
}

}  // namespace
