// The text box and the font toolbar of the text tool.
#include "TextTool.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "DlgSkin.h"
#include "DrawingActions.h"
#include "plat/resource.h"
#include "plat/richedit.h"
#include "plat/tooltip.h"

namespace {

// Provides the two child dialogs of text entry: a box that grows with what is typed, and a strip
// of font controls. Their templates are registered in code, so that Create can find them by id.
// The strip keeps no link to the box: a changed control makes it gather the complete format with
// Current and hand that to its sink, whose owner passes it on to ApplyFormat. When typing is
// finished, the owner collects text, font and colour through GetText. The box sizes itself by
// answering the edit control's resize requests.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kStartSizeIndex = 4;  // 12 points
constexpr UINT kFocusTimer = 0;

PLAT_RESOURCES(TextToolResources) {
  plat::DialogResource box;
  box.id = kTextBoxDialog;
  box.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
  box.cx = 133;
  box.cy = 10;
  box.fontFace = "Arial";
  box.fontPointSize = 9;
  plat::RegisterDialog(std::move(box));

  plat::DialogResource strip;
  strip.id = kFontToolbarDialog;
  strip.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
  strip.cx = 380;
  strip.cy = 17;
  strip.fontFace = "Arial";
  strip.fontPointSize = 9;
  strip.items = {
      {"COMBOBOX", CDlgFontToolbar::kFaceId, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT,
       0, 2, 2, 110, 160, ""},
      {"COMBOBOX", CDlgFontToolbar::kSizeId, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 116,
       2, 34, 160, ""},
      {"BUTTON", CDlgFontToolbar::kColourId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 154, 2, 30, 13, ""},
      {"BUTTON", CDlgFontToolbar::kBoldId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP, 0, 188, 2,
       14, 13, "B"},
      {"BUTTON", CDlgFontToolbar::kItalicId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP, 0, 204,
       2, 14, 13, "I"},
      {"BUTTON", CDlgFontToolbar::kUnderlineId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP, 0,
       220, 2, 14, 13, "U"},
  };
  plat::RegisterDialog(std::move(strip));
  // The style buttons' pictures, drawn into the program folder by the picture script.
  for (const auto& [id, file] : {std::pair<UINT, const char*>{CDlgFontToolbar::kBoldPicture, "Res\\font_bold.bmp"},
                                 {CDlgFontToolbar::kItalicPicture, "Res\\font_italic.bmp"},
                                 {CDlgFontToolbar::kUnderlinePicture, "Res\\font_underline.bmp"}}) {
    plat::BinaryResource picture;
    picture.kind = plat::ResourceKind::Bitmap;
    picture.id = id;
    picture.file = file;
    plat::RegisterBinary(picture);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The text box.

CDlgTextBox::CDlgTextBox(DocShareService& docShare) : CDialog(kTextBoxDialog) { edit_.SetDocShare(&docShare); }

BOOL CDlgTextBox::CreateAt(CWnd* view, POINT client) {
  if (!Create(kTextBoxDialog, view)) return FALSE;
  // The template's size is in dialog units; this call sets the real place and size in client
  // pixels of the view.
  SetWindowPos(nullptr, client.x, client.y, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(SW_SHOW);
  edit_.SetFocus();
  return TRUE;
}

BOOL CDlgTextBox::OnInitDialog() {
  CDialog::OnInitDialog();
  const DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
  if (!edit_.Create(style, CRect(0, 0, kWidth, kHeight), this, kTextBoxEditId)) return FALSE;
  edit_.LimitText(kTextBoxMaxUnits);
  // Without this mask bit the control sends no EN_REQUESTRESIZE and the box would keep its first
  // size. The bit is added to the existing mask so that other notifications stay on.
  edit_.SetEventMask(edit_.GetEventMask() | ENM_REQUESTRESIZE);
  // Asks for one notification at once, so the empty box is fitted before the first key is typed.
  edit_.RequestResize();
  // CreateAt also sets the focus, but the mouse click that opened the box may still be in
  // progress; the timer sets it again about 10 ms later.
  SetTimer(kFocusTimer, 10, nullptr);
  // FALSE tells the dialog manager not to move the focus to a control of its own choice.
  return FALSE;
}

void CDlgTextBox::GetText(DocFontRecord& font, COLORREF& colour, std::u16string& text) const {
  // Line breaks stream out as two units: the record still takes at most the
  // box's limit.
  std::u16string buffer(kTextBoxMaxUnits, u'\0');
  LOGFONTA logFont{};
  const int bytes = edit_.GetFontAndText(logFont, colour, buffer.data(), kTextBoxMaxUnits * 2);
  // The control reports bytes, the string counts 16-bit units: 10 bytes leave 5 units. This also
  // cuts off the unused zeros of the buffer.
  buffer.resize(static_cast<std::size_t>(bytes) / 2);
  text = std::move(buffer);
  // The copy below is byte for byte, so the build must stop if the two font layouts ever drift
  // apart in size or in the place of the face name.
  static_assert(sizeof logFont == sizeof font && offsetof(LOGFONTA, lfFaceName) == offsetof(DocFontRecord, faceName));
  std::memcpy(&font, &logFont, sizeof font);
}

void CDlgTextBox::ApplyFormat(const TextFormat& format) {
  // Weights are plain GDI values: 700 is bold, 0 leaves the choice to the font mapper. A new
  // format can change the text's extent, hence the resize request that follows.
  edit_.Begin(format.face, format.size, format.colour, format.bold ? 700 : 0, format.italic, format.underline);
  edit_.RequestResize();
}

TextFormat CDlgTextBox::Format() const {
  return TextFormat{.face = edit_.Face(), .size = edit_.Size(), .colour = edit_.Colour(), .bold = edit_.Bold(),
                    .italic = edit_.Italic(), .underline = edit_.Underline()};
}

void CDlgTextBox::OnRequestResize(const RECT& wanted) {
  // The wanted rectangle is widened by one pixel and then held to the minimum: left 0 and right
  // 200 ask for 201, while an empty text still gets kMinWidth.
  const int width = std::max<int>(kMinWidth, wanted.right - wanted.left + 1);
  const int height = std::max<int>(kMinHeight, wanted.bottom - wanted.top + 1);
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Dialog and edit control share one size, so the edit keeps filling the box from corner to
  // corner.
  edit_.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CDlgTextBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == EN_REQUESTRESIZE && header->idFrom == kTextBoxEditId) {
      OnRequestResize(reinterpret_cast<const REQRESIZE*>(lParam)->rc);
      return 0;
    }
  }
  if (message == WM_TIMER && wParam == kFocusTimer) {
    // Windows timers repeat until killed; stopping it here makes this a single shot and keeps it
    // from pulling the focus back later.
    KillTimer(kFocusTimer);
    edit_.SetFocus();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The font toolbar.

CDlgFontToolbar::CDlgFontToolbar(TextFormatSink& sink, const DrawingToolState& tools)
    : CTkDialog(kFontToolbarDialog), sink_(sink), tools_(tools) {}

// The strip is created once and kept hidden; its owner shows it when a text box opens, so the
// chosen font lasts from one box to the next.
BOOL CDlgFontToolbar::CreateHidden(CWnd* view) {
  if (!Create(kFontToolbarDialog, view)) return FALSE;
  ShowWindow(SW_HIDE);
  return TRUE;
}

const char* CDlgFontToolbar::ToolTipText(UINT controlId) {
  switch (controlId) {
    case kFaceId: return "Font";
    case kSizeId: return "Font Size";
    case kColourId: return "Font Color";
    case kBoldId: return "Bold";
    case kItalicId: return "Italic";
    case kUnderlineId: return "Undereline";
    default: return "";
  }
}

BOOL CDlgFontToolbar::OnInitDialog() {
  CTkDialog::OnInitDialog();
  SetBackgroundColor(0xFFFFFF, FALSE);
  // The controls come from the template. They must be bound to their member objects before the
  // calls below can fill them.
  faces_.SubclassDlgItem(kFaceId, this);
  sizes_.SubclassDlgItem(kSizeId, this);
  colour_.SubclassDlgItem(kColourId, this);
  faces_.FillFonts();
  faces_.SelectFont("Arial");
  // The size list is created without CBS_SORT, so it keeps the table's order and kStartSizeIndex
  // selects 12. Sorted as text, "10" would come before "8" and the index would miss.
  for (int size : kSizes) sizes_.AddString(std::to_string(size).c_str());
  sizes_.SetCurSel(kStartSizeIndex);
  colour_.EnableAutomaticButton("Automatic", tools_.colour);
  colour_.EnableOtherButton("Other...");
  colour_.SetColumnsNumber(10);
  colour_.SetColor(tools_.colour);
  // A missing picture leaves the button's letter.
  const UINT buttons[] = {kBoldId, kItalicId, kUnderlineId};
  const UINT pictures[] = {kBoldPicture, kItalicPicture, kUnderlinePicture};
  for (int i = 0; i < 3; ++i)
    if (pictures_[i].LoadBitmap(pictures[i]))
      SendDlgItemMessage(static_cast<int>(buttons[i]), BM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(pictures_[i].GetSafeHandle()));
  plat::EnableToolTipsFor(GetSafeHwnd(), true);
  return TRUE;
}

// Usable even before the controls exist: each part is read only if its window is there, and
// otherwise falls back to the format's own face, size 10 or the tool's colour.
TextFormat CDlgFontToolbar::Current() const {
  TextFormat format;
  if (faces_.GetSafeHwnd()) {
    const CString face = faces_.GetSelFont();
    if (!face.IsEmpty()) format.face = static_cast<LPCTSTR>(face);
  }
  format.size = 10;
  if (sizes_.GetSafeHwnd() && sizes_.GetCurSel() >= 0) {
    CString item;
    sizes_.GetLBText(sizes_.GetCurSel(), item);
    const int size = std::atoi(item);
    if (size > 0) format.size = size;
  }
  format.colour = colour_.GetSafeHwnd() ? colour_.GetColor() : tools_.colour;
  // CLR_DEFAULT marks the automatic choice and is no colour to draw with, so the picker's
  // automatic colour takes its place.
  if (format.colour == CLR_DEFAULT) format.colour = colour_.GetAutomaticColor();
  format.bold = bold_, format.italic = italic_, format.underline = underline_;
  return format;
}

BOOL CDlgFontToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  bool changed = false;
  if ((id == kFaceId || id == kSizeId) && code == CBN_SELCHANGE) changed = true;
  else if (id == kColourId && code == BN_CLICKED) changed = true;
  else if (code == BN_CLICKED && (id == kBoldId || id == kItalicId || id == kUnderlineId)) {
    // The flags follow the self-toggling buttons by flipping on each click; Current reads the
    // flags, not the buttons. Code that sets a button's check directly would have to change the
    // flag as well.
    bool& flag = id == kBoldId ? bold_ : id == kItalicId ? italic_ : underline_;
    flag = !flag;
    changed = true;
  }
  if (!changed) return CTkDialog::OnCommand(wParam, lParam);
  sink_.ApplyTextFormat(Current());
  return TRUE;
}

BOOL CDlgFontToolbar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // The request may come in narrow or wide form, depending on the tooltip control, so both codes
  // are answered.
  if (header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW)) {
    AnswerToolTipText(header, CString(ToolTipText(ToolTipRequestControlId(header))));
    if (result) *result = 0;
    return TRUE;
  }
  return CTkDialog::OnNotify(wParam, lParam, result);
}
