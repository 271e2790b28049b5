/*
 * Builds a modeless dialog from a template made in code, gives its controls sample content and
 * answers their messages. CreateSampleDialog hands the template to the dialog manager, which sends
 * WM_INITDIALOG to SampleProc before the creation call returns, so Fill has run by the time the
 * window is shown. After that SampleProc paints the background and the owner-drawn button, passes
 * the slider's value to the horizontal progress bar and moves the scroll bar. OK and Cancel
 * destroy the window, and a flag shared by the whole file decides whether the message loop ends
 * too.
 */
#include "sample_dialog.h"

#include <string>

namespace demo {
namespace {

// One flag serves every dialog made here, so the latest call to CreateSampleDialog also decides
// for dialogs that are already open.
bool quitWhenClosed = false;

// Positions and sizes are in dialog units, which scale with the dialog's font, not in pixels. The
// order of the add calls is the order in which Tab visits the controls.
plat::DialogResource SampleTemplate() {
  plat::DialogResource d;
  d.id = 0;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.x = 20;
  d.y = 20;
  d.cx = 320;
  d.cy = 226;
  d.caption = "Controls";
  auto add = [&d](const char* cls, UINT id, DWORD style, short x, short y, short cx, short cy, const char* text = "",
                  DWORD exStyle = 0) {
    plat::DialogItemResource item;
    item.className = cls;
    item.id = id;
    item.style = WS_VISIBLE | style;
    item.exStyle = exStyle;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.text = text;
    d.items.push_back(item);
  };
  add(WC_BUTTON, kGroup, BS_GROUPBOX, 7, 4, 140, 82, "Buttons");
  add(WC_BUTTON, kPush, BS_PUSHBUTTON | WS_TABSTOP, 14, 16, 56, 14, "Push");
  add(WC_BUTTON, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 16, 56, 14, "Default");
  add(WC_BUTTON, kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 14, 36, 60, 10, "Check");
  // WS_GROUP here and on the owner-drawn button bounds the radio group: choosing one radio button
  // clears the other, and the arrow keys stay between the two.
  add(WC_BUTTON, kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 50, 60, 10, "Radio A");
  add(WC_BUTTON, kRadioB, BS_AUTORADIOBUTTON, 80, 50, 60, 10, "Radio B");
  add(WC_BUTTON, kOwnerDrawn, BS_OWNERDRAW | WS_TABSTOP | WS_GROUP, 14, 64, 122, 16, "Owner-drawn");
  add(WC_STATIC, kLabel, SS_LEFT, 154, 6, 60, 10, "Label text");
  add(WC_STATIC, kNotifyLabel, SS_NOTIFY | SS_CENTER | SS_SUNKEN, 216, 5, 97, 11, "Click me");
  add(WC_EDIT, kEdit, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 154, 20, 159, 13, "Single line");
  add(WC_EDIT, kPassword, WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 154, 37, 159, 13, "secret");
  add(WC_EDIT, kMultiLine, WS_BORDER | ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP, 154, 54, 159, 32,
      "First line\r\nSecond line");
  // For a combo box the height of 80 covers the opened list as well, not just the field.
  add(WC_COMBOBOX, kDropList, CBS_DROPDOWNLIST | WS_TABSTOP, 7, 92, 100, 80);
  add(WC_COMBOBOX, kDropDown, CBS_DROPDOWN | WS_TABSTOP, 113, 92, 100, 80);
  add(WC_LISTBOX, kList, WS_BORDER | LBS_NOTIFY | WS_TABSTOP, 7, 110, 100, 52);
  add(TRACKBAR_CLASS, kSlider, WS_TABSTOP, 113, 110, 100, 18);
  add(PROGRESS_CLASS, kProgress, PBS_SMOOTH, 113, 132, 100, 10);
  add(WC_SCROLLBAR, kScrollBar, SBS_HORZ, 113, 148, 100, 10);
  add(PROGRESS_CLASS, kVerticalProgress, PBS_VERTICAL | PBS_SMOOTH, 219, 110, 10, 48);
  add(WC_TABCONTROL, kTabs, WS_TABSTOP, 236, 92, 77, 66);
  add(DATETIMEPICK_CLASS, kDate, DTS_SHORTDATEFORMAT | WS_TABSTOP, 7, 170, 100, 14);
  add(DATETIMEPICK_CLASS, kTime, DTS_TIMEFORMAT | WS_TABSTOP, 113, 170, 100, 14);
  add(ANIMATE_CLASS, kAnimation, ACS_CENTER, 219, 166, 28, 28);
  add(WC_BUTTON, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 263, 206, 50, 14, "Cancel");
  return d;
}

// A strip of four coloured squares for the animation control.
HBITMAP MakeStrip() {
  constexpr int kSize = 24;
  plat::Image image;
  image.width = kSize * 4;
  image.height = kSize;
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
  const std::uint32_t colours[] = {0xFFE81123u, 0xFFFFB900u, 0xFF107C10u, 0xFF0078D7u};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int frame = x / kSize, fx = x % kSize;
      // A disc of radius 10 around (12, 12) in each square. At x = 36, y = 12 the frame is 1 and
      // fx is 12, so the distance is 0 and the pixel takes colours[1]; at x = 24 fx is 0, 144
      // exceeds 100 and the pixel is white.
      const bool inside = (fx - 12) * (fx - 12) + (y - 12) * (y - 12) <= 100;
      image.pixels[static_cast<std::size_t>(y * image.width + x)] = inside ? colours[frame] : 0xFFFFFFFFu;
    }
  }
  return plat::CreateBitmapFromImage(image);
}

void Fill(HWND dialog) {
  for (const char* s : {"Korean 한국어", "English", "Español"}) {
    SendDlgItemMessage(dialog, kDropList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(dialog, kDropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  // No sorting style is set on these controls, so indexes follow the order of insertion: 1 is
  // English, 0 the Korean entry.
  SendDlgItemMessage(dialog, kDropList, CB_SETCURSEL, 1, 0);
  SendDlgItemMessage(dialog, kDropDown, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 1, 0);
  CheckDlgButton(dialog, kCheck, BST_CHECKED);
  CheckDlgButton(dialog, kRadioA, BST_CHECKED);
  // Slider and progress bar start apart, at 60 and 40; the bar takes the slider's value only when
  // WM_HSCROLL arrives.
  SendDlgItemMessage(dialog, kSlider, TBM_SETPOS, TRUE, 60);
  SendDlgItemMessage(dialog, kProgress, PBM_SETPOS, 40, 0);
  SendDlgItemMessage(dialog, kVerticalProgress, PBM_SETBARCOLOR, 0, RGB(0, 120, 215));
  SendDlgItemMessage(dialog, kVerticalProgress, PBM_SETPOS, 70, 0);
  // Range 0 to 100, page 25, position 30. The page takes up part of the range, so the highest
  // position is 100 - 25 + 1 = 76.
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 25, 30, 0};
  SetScrollInfo(GetDlgItem(dialog, kScrollBar), SB_CTL, &info, TRUE);
  HWND tabs = GetDlgItem(dialog, kTabs);
  const char* pages[] = {"One", "Two"};
  for (int i = 0; i < 2; ++i) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(pages[i]);
    SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  SYSTEMTIME st{};
  st.wYear = 2009;
  st.wMonth = 8;
  st.wDay = 27;
  st.wHour = 14;
  st.wMinute = 30;
  SendDlgItemMessage(dialog, kDate, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  SendDlgItemMessage(dialog, kTime, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  HBITMAP strip = MakeStrip();
  HWND animation = GetDlgItem(dialog, kAnimation);
  // The 24 must match kSize in MakeStrip, and the white is the strip's own background.
  plat::AnimateOpenStrip(animation, strip, 24, RGB(255, 255, 255), 250);
  DeleteObject(strip);
  // A count of -1 repeats without end; the range runs from frame 0 to 0xFFFF, which means the last
  // frame.
  SendMessage(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
}

// Paints face, caption and focus mark, since the system draws none of them for an owner-drawn
// button. The caption is fixed here, not read from the control, so a new text in the template
// needs the same change here.
void DrawOwnerButton(const DRAWITEMSTRUCT* dis) {
  HBRUSH brush = CreateSolidBrush(kOwnerDrawnColour);
  FillRect(dis->hDC, &dis->rcItem, brush);
  DeleteObject(brush);
  RECT text = dis->rcItem;
  if (dis->itemState & ODS_SELECTED) {
    text.left += 1;
    text.top += 1;
  }
  SetBkMode(dis->hDC, TRANSPARENT);
  SetTextColor(dis->hDC, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dis->hDC, GetStockObject(DEFAULT_GUI_FONT));
  DrawText(dis->hDC, "Owner-drawn", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dis->hDC, old);
  if (dis->itemState & ODS_FOCUS) {
    RECT focus = dis->rcItem;
    focus.left += 2;
    focus.top += 2;
    focus.right -= 2;
    focus.bottom -= 2;
    DrawFocusRect(dis->hDC, &focus);
  }
}

INT_PTR CALLBACK SampleProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      Fill(dialog);
      return TRUE;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(dialog, &rc);
      HBRUSH face = CreateSolidBrush(plat::ControlFaceColour());
      FillRect(reinterpret_cast<HDC>(wParam), &rc, face);
      DeleteObject(face);
      // TRUE from a dialog procedure only says that the message was handled; the result for the
      // sender goes through DWLP_MSGRESULT, where 1 means the background is erased. It is set last
      // because messages handled in between can overwrite it.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wParam == kOwnerDrawn) {
        DrawOwnerButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_HSCROLL:
      // The scroll bar follows the user; the trackbar moves itself.
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kScrollBar)) {
        HWND bar = reinterpret_cast<HWND>(lParam);
        // A scroll bar control reports the user's action but leaves the move to its parent. From
        // 30, a click on the page area to the right gives 55.
        int pos = GetScrollPos(bar, SB_CTL);
        switch (LOWORD(wParam)) {
          case SB_LINELEFT: pos -= 1; break;
          case SB_LINERIGHT: pos += 1; break;
          case SB_PAGELEFT: pos -= 25; break;
          case SB_PAGERIGHT: pos += 25; break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
          default: break;
        }
        SetScrollPos(bar, SB_CTL, pos, TRUE);
      } else {
        const auto pos = SendDlgItemMessage(dialog, kSlider, TBM_GETPOS, 0, 0);
        SendDlgItemMessage(dialog, kProgress, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // A modeless dialog ends with DestroyWindow; EndDialog is for modal ones. Escape arrives
        // here too, as IDCANCEL from IsDialogMessage.
        DestroyWindow(dialog);
        if (quitWhenClosed) PostQuitMessage(0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

HWND CreateSampleDialog(HWND owner, bool quitOnClose) {
  // The window classes must exist before the template is used, or creating the controls fails.
  plat::RegisterStandardControls();
  quitWhenClosed = quitOnClose;
  static const plat::DialogResource sample = SampleTemplate();
  HWND dialog = CreateDialogIndirectParam(nullptr, &sample, owner, &SampleProc, 0);
  // The template has no WS_VISIBLE, so the filled dialog appears only here. A failed creation
  // returns null to the caller.
  if (dialog) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

}  // namespace demo
