// The drawing toolbar window.
#include "DlgDocToolbar.h"

#include <cstdio>

#include "OwnerDrawMenu.h"
#include "SkinButtonInfo.h"
#include "SkinLayout.h"
#include "plat/resource.h"

namespace {

// These are button indexes; the control id is kDocToolButtonBaseId plus the index.
constexpr int kColourButton = 20;
constexpr int kWidthButton = 21;
constexpr int kDrawingSwitchButton = 24;
// All three channels are equal, so the blue-first order of a COLORREF makes no difference here.
constexpr COLORREF kStripColour = 0xE3E3E3;
// Must match the names in the menu below and the stored widths, which run from 1 to 10.
constexpr int kWidthItems = 10;

PLAT_RESOURCES(DocToolbarResources) {
  plat::DialogResource strip;
  strip.id = kDocToolbarDialog;
  strip.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
  strip.cx = 540;
  strip.cy = 22;
  strip.fontFace = "Arial";
  strip.fontPointSize = 9;
  // The colour button is one unit in size and not visible. It is there for its picker, which
  // OnButton opens on behalf of the skin button.
  strip.items = {
      {"BUTTON", kDocToolColourId, WS_CHILD | BS_OWNERDRAW, 0, 0, 0, 1, 1, "Color"},
      {"COMBOBOX", kDocToolZoomId, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, 0, 0, 0, 33, 100, ""},
  };
  plat::RegisterDialog(std::move(strip));

  plat::MenuResource widths;
  widths.id = kPenWidthMenu;
  plat::MenuItemResource popup;
  popup.flags = MF_POPUP;
  popup.text = "Width";
  const char* const names[kWidthItems] = {"1/4 pt", "1/2 pt", "3/4 pt", "1 pt",  "1 1/2 pt",
                                          "2 1/4 pt", "3 1/2 pt", "4 1/2 pt", "6 pt", "8 pt"};
  // The command ids are consecutive, so WindowProc gets the item back by subtraction. "1 pt" is
  // item 3 and is stored as width 4.
  for (int k = 0; k < kWidthItems; ++k) popup.items.push_back({kPenWidthFirstCommand + static_cast<UINT>(k), 0, names[k], {}});
  widths.items.push_back(std::move(popup));
  plat::RegisterMenu(std::move(widths));
}

// Where the zoom box sits: by SiteCode, and for the edition data's 128 and 129.
POINT ZoomBoxPlace(int siteCode, int editionSiteCode) {
  // The site code is tested before the edition's, so site 45 with edition 128 still gets {673, 9}.
  if (siteCode == 45) return {673, 9};
  if (siteCode == 46) return {6, 522};
  if (siteCode == 71) return {707, 6};
  if (editionSiteCode == 128 || editionSiteCode == 129) return {650, 5};
  return {695, 5};
}

}  // namespace

CDlgDocToolbar::CDlgDocToolbar(DocToolbarHost& host, DrawingToolState& tools)
    : CDlgSkin(kDocToolbarDialog, nullptr), host_(host), tools_(tools) {}

CDlgDocToolbar::~CDlgDocToolbar() = default;

BOOL CDlgDocToolbar::CreateStrip(CWnd* parent) {
  if (!Create(kDocToolbarDialog, parent)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Sizes the strip first and then fills buttons_ by index. A slot stays empty when its button is
// not created, so code that uses Button() has to test for null.
void CDlgDocToolbar::CreateButtons() {
  CSkinLayout layout;
  // The strip is the catalogue's toolbar rectangle in the strip colour.
  SetBackgroundPicture(nullptr, kTiled, kStripColour, FALSE);
  const RECT strip = layout.GetDocToolBarRect();
  SetWindowPos(nullptr, 0, 0, strip.right - strip.left, strip.bottom - strip.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The last button exists only when option D 31 is on.
  const int count = host_.Option('D', 31) ? kDocToolButtonCount : kDocToolButtonCount - 1;
  for (int i = 0; i < count; ++i) {
    SkinButtonInfo info{};
    // A button whose skin entry is missing is not created.
    if (!layout.GetDocToolButton(i, info, 0)) continue;
    auto button = std::make_unique<CSkinCommandButton>(i, 0);
    // The button is still owned by the local pointer here, so a failed creation discards it.
    if (!button->CreateFromInfo(info, this, kDocToolButtonBaseId + static_cast<UINT>(i))) continue;
    if (info.tip[0]) AddToolTip(kDocToolButtonBaseId + static_cast<UINT>(i), info.tip);
    buttons_[static_cast<std::size_t>(i)] = std::move(button);
  }
  if (CSkinCommandButton* swatch = Button(kColourButton)) {
    if (host_.Option('D', 9)) swatch->SetColourSwatchRect(6, 17, 20, 21);
    else swatch->SetColourSwatchRect(4, 15, 22, 21);
  }
}

// The order matters: the buttons must exist before the swatch and Refresh touch them, and the
// drawing tools must be set before their colours are read. The zoom box is attached before it is
// placed or filled.
BOOL CDlgDocToolbar::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  CreateButtons();
  EnableToolTips(TRUE);
  const ToolbarRoles roles = host_.Roles();
  StartDrawingTools(roles.siteCode, roles.editionSiteCode, SeparateMarker(), tools_);
  UpdateSwatch();
  zoomBox_.SubclassDlgItem(kDocToolZoomId, this);
  colourButton_.SubclassDlgItem(kDocToolColourId, this);
  const POINT place = ZoomBoxPlace(roles.siteCode, roles.editionSiteCode);
  // For a combo box the height includes the opened list, so 200 is not the height of the closed
  // box.
  zoomBox_.SetWindowPos(nullptr, place.x, place.y, 50, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  AddToolTip(kDocToolZoomId, "Zoom-in/Zoom-out");
  if (roles.siteCode == 79) zoomBox_.ShowWindow(SW_HIDE);
  if (roles.editionSiteCode == 128 || roles.editionSiteCode == 129) {
    for (int hidden : {14, 16})
      if (CSkinCommandButton* b = Button(hidden)) b->ShowWindow(SW_HIDE);
  }
  Refresh();
  // Brings the switch button's picture in line with the host's current drawing mode; CreateButtons
  // made it with variant 0.
  if (host_.Option('D', 31)) SetButtonVariant(kDrawingSwitchButton, host_.FreeDrawing() ? 1 : 0);
  colourButton_.EnableAutomaticButton("Automatic", tools_.colour);
  colourButton_.EnableOtherButton("Other...");
  colourButton_.SetColumnsNumber(10);
  colourButton_.SetColor(tools_.colour);
  const int start = ZoomStartIndex(host_.Option('A', 6));
  const auto items = ZoomItems();
  // A start index of 7 means that the list has an eighth item, the fit choice. Otherwise only
  // items 0 to 6 are added, and hasFitItem_ keeps later code from selecting the absent one.
  hasFitItem_ = start == 7;
  for (int i = 0; i < (hasFitItem_ ? 8 : 7); ++i) zoomBox_.AddString(items[static_cast<std::size_t>(i)]);
  if (hasFitItem_) {
    host_.SetFitFlag(true);
    tools_.zoomSetting = kZoomFit;
  }
  zoomBox_.SetCurSel(start);
  return TRUE;
}

// With a separate marker, the marker tool shows its own colour and every other tool shows the
// pen's; without one, a single colour serves all tools.
COLORREF CDlgDocToolbar::SwatchColour() {
  if (!SeparateMarker()) return tools_.colour;
  return tools_.tool == kToolMarker ? tools_.markerColour : tools_.penColour;
}

void CDlgDocToolbar::UpdateSwatch() {
  if (CSkinCommandButton* swatch = Button(kColourButton)) swatch->SetColourSwatch(SwatchColour());
}

// An index out of range, a button that was not created or a variant without a skin entry leaves
// the toolbar as it is. Picture and tip change together.
void CDlgDocToolbar::SetButtonVariant(int index, int variant) {
  CSkinCommandButton* button = index >= 0 && index < kDocToolButtonCount ? Button(index) : nullptr;
  if (!button) return;
  SkinButtonInfo info{};
  if (!CSkinLayout().GetDocToolButton(index, info, variant)) return;
  button->SetBitmapFile(info.picturePath);
  SetToolTipText(kDocToolButtonBaseId + static_cast<UINT>(index), info.tip);
  button->Invalidate();
}

// RefreshToolbarButtons works out state_ from the roles and the current tool, and the rest applies
// it to the windows. Call this after changing the tool, as OnButton does.
void CDlgDocToolbar::Refresh() {
  RefreshToolbarButtons(host_.Roles(), tools_.tool, firstRefresh_, state_);
  for (int i = 0; i < kDocToolButtonCount; ++i) {
    if (CSkinCommandButton* b = Button(i)) b->EnableWindow(state_.enabled[static_cast<std::size_t>(i)]);
  }
  if (state_.button23Hidden)
    if (CSkinCommandButton* b = Button(23)) b->ShowWindow(SW_HIDE);
  // The box has no window handle until OnInitDialog attaches it.
  if (zoomBox_.GetSafeHwnd()) zoomBox_.EnableWindow(state_.zoomBox);
}

// Indexes 7 to 18 select a tool, three others have their own handling, and the rest go to the
// host. So 12 becomes the current tool, while 5 runs document action 5. The special cases must
// stay ahead of the general range test, which would otherwise take them too.
void CDlgDocToolbar::OnButton(int index) {
  if (index >= 7 && index <= 18) {
    tools_.tool = index;
  } else if (index == kColourButton) {
    // The picker opens as if the colour button were clicked.
    colourButton_.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // Both mouse messages are posted, so the picker opens after this handler has finished its
    // focus change and refresh. The chosen colour comes later as a BN_CLICKED command.
    colourButton_.PostMessage(WM_LBUTTONUP, 0, 0);
  } else if (index == kWidthButton) {
    ShowPenWidthMenu();
  } else if (index == kDrawingSwitchButton) {
    host_.SetFreeDrawing(!host_.FreeDrawing());
    SetButtonVariant(kDrawingSwitchButton, host_.FreeDrawing() ? 1 : 0);
  } else if (index >= 0 && index < kDocToolButtonCount) {
    host_.RunDocumentAction(index);
  }
  // The text tool is left out, so choosing it neither moves the focus nor ends an open text box.
  if (index != kToolText) {
    host_.FocusDocumentWindow();
    // An open text box is committed before anything else happens on the page.
    if (HWND view = host_.PageView()) ::SendMessage(view, WM_DOCVIEW_TEXT_END, 0, 1);
  }
  // The tool may have changed between marker and pen, which can have different colours.
  UpdateSwatch();
  Refresh();
}

// Stored widths count from 1 and menu items from 0: width 4 marks item 3.
int CDlgDocToolbar::MarkedWidthItem() { return ChosenWidth(tools_, SeparateMarker()) - 1; }

void CDlgDocToolbar::ShowPenWidthMenu() {
  // The items of menu 151, drawn in the toolkit menu's colours with a line
  // of each width.
  COwnerDrawMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.m_MarginLeft = 15;
  menu.m_MarginTop = menu.m_MarginRight = menu.m_MarginBottom = 2;
  menu.SetColors(kWidthMenuColours[0], kWidthMenuColours[1], kWidthMenuColours[2], kWidthMenuColours[3]);
  menu.SetTextColors(RGB(0, 0, 0), RGB(170, 170, 170), RGB(0, 0, 0));
  menu.ApplyBackground();
  if (!menu.AppendFromResource(kPenWidthMenu)) return;
  const int marked = MarkedWidthItem();
  // A stored width outside the menu leaves all items unchecked.
  if (marked >= 0 && marked < kWidthItems) menu.CheckMenuItem(kPenWidthFirstCommand + static_cast<UINT>(marked), MF_CHECKED);
  POINT at{};
  GetCursorPos(&at);
  // The choice is not returned here; it arrives as a WM_COMMAND that WindowProc hands to
  // ChooseWidth.
  menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
}

void CDlgDocToolbar::ChooseWidth(int k) {
  if (k < 0 || k >= kWidthItems) return;
  // ChosenWidth yields a reference to the width in use, so this assignment changes tools_ itself.
  // The eraser cursor is rebuilt afterwards, once the new width is in place.
  ChosenWidth(tools_, SeparateMarker()) = k + 1;
  host_.RebuildEraserCursor();
}

// Applies the user's own choice and also sends it on through the host. ApplyReceivedZoom does not
// send, so a zoom that came in is not echoed back.
void CDlgDocToolbar::OnZoomChosen() {
  // Taken when the box posts its message: the box shows the choice by then.
  CString text;
  zoomBox_.GetWindowText(text);
  const std::string typed = static_cast<LPCTSTR>(text);
  if (typed == kZoomFitText) {
    host_.SetFitFlag(true);
    host_.ApplyZoom(1.0f);
    tools_.zoomSetting = kZoomFit;
    host_.SendZoom(kZoomFit);
  } else {
    const std::optional<int> percent = ReadZoomChoice(typed);
    // Leaves before any state changes, so the page keeps its zoom and the typed text stays in the
    // box.
    if (!percent) {
      const std::string title = host_.ProgramTitle();
      ::MessageBox(GetSafeHwnd(), "Invalid zoom in value. Maximum zoom in value is 300%.", title.c_str(),
                   MB_OK | MB_ICONERROR | MB_TOPMOST);
      return;
    }
    char shown[16];
    // Rewrites the entry in one form: a percent of 150 is shown as "150%" and applied as the
    // factor 1.5.
    std::snprintf(shown, sizeof shown, "%d%%", *percent);
    zoomBox_.SetWindowText(shown);
    // A start of -1 removes the selection that the edit field would otherwise show.
    zoomBox_.SetEditSel(-1, 0);
    host_.SetFitFlag(false);
    host_.ApplyZoom(static_cast<float>(*percent) * 0.01f);
    tools_.zoomSetting = *percent;
    host_.SendZoom(*percent);
  }
  host_.FocusDocumentWindow();
}

void CDlgDocToolbar::ApplyReceivedZoom(int zoom) {
  if (zoom == kZoomFit) {
    CString text;
    zoomBox_.GetWindowText(text);
    // If the box already shows the fit text, there is nothing to apply.
    if (text != kZoomFitText) {
      // Without the fit item the box is left without a selection.
      zoomBox_.SetCurSel(hasFitItem_ ? 7 : -1);
      host_.SetFitFlag(true);
      host_.ApplyZoom(1.0f);
      tools_.zoomSetting = kZoomFit;
    }
    return;
  }
  // Values outside 1 to 300 are ignored, apart from kZoomFit, which was handled above.
  if (zoom < 1 || zoom > 300) return;
  // An equal percentage is skipped only while fit is off; leaving fit mode still has to clear the
  // flag and apply the factor.
  if (zoom == GetZoomPercent() && !host_.FitFlag()) return;
  ShowZoom(zoom);
  host_.ApplyZoom(static_cast<float>(zoom) * 0.01f);
}

// Updates the box, the fit flag and the stored setting but does not scale the page;
// ApplyReceivedZoom calls ApplyZoom itself after this.
void CDlgDocToolbar::ShowZoom(int zoom) {
  if (zoom == kZoomFit) {
    zoomBox_.SetCurSel(hasFitItem_ ? 7 : -1);
    host_.SetFitFlag(true);
  } else {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d%%", zoom);
    // Clearing the selection also empties the edit field, so it must come before the new text is
    // set.
    zoomBox_.SetCurSel(-1);
    zoomBox_.SetWindowText(shown);
    host_.SetFitFlag(false);
  }
  tools_.zoomSetting = zoom;
}

// Reads the text in the box rather than the stored setting, so the result follows whatever is
// typed there.
int CDlgDocToolbar::GetZoomPercent() {
  CString text;
  zoomBox_.GetWindowText(text);
  return ZoomPercentOfText(static_cast<LPCTSTR>(text));
}

LRESULT CDlgDocToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DIALOG_NOTIFY:
      // The button index travels in lParam.
      OnButton(static_cast<int>(lParam));
      return 0;
    case WM_DOCTOOLBAR_REFRESH:
      Refresh();
      return 0;
    case WM_ENTER_COMBO:
      OnZoomChosen();
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (id == kDocToolColourId && HIWORD(wParam) == BN_CLICKED) {
        // Writes through the reference to the colour of the current tool, so the swatch has to be
        // redrawn from it afterwards.
        ChosenColour(tools_, SeparateMarker()) = colourButton_.GetColor();
        UpdateSwatch();
        return 0;
      }
      // Accepts exactly the ten width commands; other commands go on to the base class.
      if (id >= kPenWidthFirstCommand && id < kPenWidthFirstCommand + kWidthItems) {
        ChooseWidth(static_cast<int>(id - kPenWidthFirstCommand));
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}
