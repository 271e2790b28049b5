/*
 * Shows the items of a scenario in a dialog: a list view with one row per item beside a column of
 * buttons. AppendRow writes the rows for AddCameraRow and AddItemRow, and keeps path, rectangle
 * and number as text in columns of zero width. NumberOfRow reads the number back, and
 * RemoveRowByNumber finds a row by it, so numbers identify items while row indexes shift. Closing
 * a scenario clears the list and puts back an empty camera row.
 */
#include "DlgStageList.h"

#include <cstdio>
#include <cstdlib>

#include "StudioSupport.h"
#include "plat/listview.h"
#include "plat/resource.h"
#include "plat/text.h"

namespace {

enum Button : UINT {
  kNewFromFile = 1070,
  kNewFromColour = 1074,
  kOpen = 1072,
  kAddFile = 1071,
  kDesktop = 1058,
  kCancelCapture = 1060,
  kCloseScenario = 1037,
  kUp = 1055,
  kDown = 1056,
  kDelete = 1006,
  kSave = 1073,
  kSaveAs = 1075,
  kQuitProgram = 1059,
  kUpload = 1061,
  kAddAction = 1057,
  kProgress = 1003,
};

// Used as subitem indexes, so the order must match the column table in OnInitDialog.
enum Column { kNameColumn, kKindColumn, kPathColumn, kRectColumn, kNumberColumn, kKind2Column };

PLAT_RESOURCES(StageListResource) {
  plat::DialogResource d;
  d.id = kStageListDialogId;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  d.cx = 320;
  d.cy = 220;
  d.caption = "시나리오 만들기";
  d.fontFace = "굴림";
  d.fontPointSize = 9;
  const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  struct Item {
    UINT id;
    const char* text;
    bool visible;
  };
  const Item buttons[] = {
      {kNewFromFile, "새로 만들기(파일)...", true}, {kNewFromColour, "새로 만들기(색상)...", false},
      {kOpen, "열기...", true},                     {kAddFile, "파일 추가...", true},
      {kDesktop, "바탕화면", true},                 {kCancelCapture, "캡처 취소", true},
      {kCloseScenario, "닫기...", true},            {kUp, "위로", true},
      {kDown, "아래로", true},                      {kDelete, "삭제", true},
      {kSave, "저장...", true},                     {kSaveAs, "다른 이름으로 저장...", true},
      {kQuitProgram, "프로그램 종료", true},        {kUpload, "시나리오 업로드...", true},
      {kAddAction, "액션 추가", false},
  };
  // Each button takes 13 units, hidden ones too: "새로 만들기(색상)..." leaves a gap at y 20, and the
  // fifteenth button stands at 7 + 14 * 13 = 189, inside the dialog's height of 220.
  short y = 7;
  for (const Item& item : buttons) {
    d.items.push_back({"BUTTON", item.id, item.visible ? button : (button & ~DWORD(WS_VISIBLE)), 0, 228, y, 85, 12,
                       item.text});
    y = static_cast<short>(y + 13);
  }
  d.items.push_back({WC_LISTVIEW, kStageListControlId,
                     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 7, 7,
                     214, 190, ""});
  d.items.push_back({"msctls_progress32", kProgress, 0, 0, 7, 201, 214, 10, ""});  // hidden
  plat::RegisterDialog(std::move(d), plat::ResourceModule("PLMTVRStudio"));
}

// Compares exactly, so the extension must come in lower case and without its dot, as KindText
// prepares it.
bool HasExtension(const std::string& extension, std::initializer_list<const char*> list) {
  for (const char* candidate : list)
    if (extension == candidate) return true;
  return false;
}

// Each number is followed by a comma, the last one too: 0, 0, 640, 480 gives "0,0,640,480,". Four
// numbers of at most 11 characters, the commas and the zero byte need 49 of the 64 bytes.
std::string RectText(int left, int top, int right, int bottom) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,", left, top, right, bottom);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgStageList, CDialog)
ON_BN_CLICKED(kNewFromFile, OnRefreshCaption)
ON_BN_CLICKED(kNewFromColour, OnRefreshCaption)
ON_BN_CLICKED(kOpen, OnRefreshCaption)
ON_BN_CLICKED(kAddFile, OnRefreshCaption)
ON_BN_CLICKED(kDesktop, OnRefreshCaption)
ON_BN_CLICKED(kCancelCapture, OnRefreshCaption)
ON_BN_CLICKED(kCloseScenario, OnCloseScenario)
ON_BN_CLICKED(kUp, OnNothing)
ON_BN_CLICKED(kDown, OnNothing)
ON_BN_CLICKED(kDelete, OnNothing)
ON_BN_CLICKED(kSave, OnNothing)
ON_BN_CLICKED(kSaveAs, OnNothing)
ON_BN_CLICKED(kQuitProgram, OnNothing)
ON_BN_CLICKED(kUpload, OnNothing)
ON_NOTIFY(LVN_ITEMCHANGED, kStageListControlId, OnListItemChanged)
END_MESSAGE_MAP()

CDlgStageList::CDlgStageList(CWnd* parent) : CDialog(kStageListDialogId, parent) {}

BOOL CDlgStageList::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateFolderPath(GetStudioDataFolder() + "\\Scnarios");
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // Placed near the right edge of the primary screen: 1920 pixels wide and a client width of 500
  // give x = 1410. SWP_NOSIZE makes the two zero sizes ignored, and SWP_HIDEWINDOW leaves the
  // dialog hidden until it is shown elsewhere.
  SetWindowPos(nullptr, GetSystemMetrics(SM_CXSCREEN) - client.Width() - 10, 10, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // Attaches list_ to the control made from the template; the style and column calls below need
  // that window.
  list_.SubclassDlgItem(kStageListControlId, this);
  list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const struct {
    const char* header;
    int width;
  } columns[] = {{"파일명", 180}, {"구분", 60}, {"경로", 0}, {"위치", 0}, {"인덱스", 0}, {"구분2", 0}};
  int index = 0;
  for (const auto& column : columns) list_.InsertColumn(index++, column.header, LVCFMT_LEFT, column.width);
  RefreshCaption();
  return TRUE;
}

// The extension is what follows the last dot, in lower case: "C:\a\Photo.JPG" gives "jpg" and the
// image text. Without a dot, or with the last dot in a folder name, nothing matches and the text
// for unknown kinds is returned. An mp3 is listed under the video text.
std::string CDlgStageList::KindText(const std::string& path) {
  const size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : plat::AsciiLower(path.substr(dot + 1));
  if (HasExtension(extension, {"bmp", "gif", "jpg", "jpeg", "png", "ico", "tif", "tiff", "tga", "pcx", "wbmp", "wmf",
                               "emf", "jp2", "jpc", "pnm", "pgm", "ppm"}))
    return "이미지";
  if (HasExtension(extension, {"avi", "mp4", "flv", "f4v", "fla", "mp3", "wmv"})) return "동영상";
  if (extension == "swf") return "플레쉬";
  return "알수없슴";
}

int CDlgStageList::AppendRow(const std::string& name, const std::string& kind, const std::string& path, int left,
                             int top, int right, int bottom, int number) {
  // Inserting at the current count appends the row. The returned index is needed for the other
  // columns, which can be filled only once the row exists.
  const int row = list_.InsertItem(list_.GetItemCount(), name.c_str());
  list_.SetItemText(row, kKindColumn, kind.c_str());
  list_.SetItemText(row, kPathColumn, path.c_str());
  list_.SetItemText(row, kRectColumn, RectText(left, top, right, bottom).c_str());
  list_.SetItemText(row, kNumberColumn, std::to_string(number).c_str());
  list_.SetItemText(row, kKind2Column, "");
  return row;
}

// The first argument is ignored, as the camera row has number 0. The earlier row 0 is removed
// first, so repeated calls do not pile up camera rows; the new one goes to the end. Returns the
// row index, whereas AddItemRow returns the item number.
int CDlgStageList::AddCameraRow(int, int left, int top, int right, int bottom) {
  RemoveRowByNumber(0);
  return AppendRow("영상", "카메라", "", left, top, right, bottom, 0);
}

int CDlgStageList::AddItemRow(int number, const std::string& path, int left, int top, int right, int bottom) {
  // The name shown is the file name without its extension, "photo" for "C:\a\photo.jpg"; a file
  // name without a dot gives an empty name. The hidden path column keeps the full path.
  AppendRow(GetPathTitle(path), KindText(path), path, left, top, right, bottom, number);
  return number;
}

int CDlgStageList::RowCount() const { return list_.GetItemCount(); }

// -1 for a row outside the list. The number is read back from the text AppendRow stored.
int CDlgStageList::NumberOfRow(int row) const {
  if (row < 0 || row >= RowCount()) return -1;
  return std::atoi(list_.GetItemText(row, kNumberColumn));
}

void CDlgStageList::RemoveRowByNumber(int number) {
  for (int row = 0; row < RowCount(); ++row) {
    if (NumberOfRow(row) == number) {
      // Deleting moves the later rows up by one, so the loop must not simply go on with its index.
      // Only the first match is removed; an unknown number changes nothing.
      list_.DeleteItem(row);
      return;
    }
  }
}

// Leaves no row at all, not even the camera's, unlike OnCloseScenario.
void CDlgStageList::Empty() {
  list_.DeleteAllItems();
  RefreshCaption();
}

void CDlgStageList::RefreshCaption() {
  SetWindowText(("시나리오 - " + scenarioName_).c_str());
}

void CDlgStageList::OnRefreshCaption() { RefreshCaption(); }

void CDlgStageList::OnCloseScenario() {
  list_.DeleteAllItems();
  // The number 0 and an all-zero rectangle: the camera stays listed, but without a place.
  AddCameraRow(0, 0, 0, 0, 0);
  RefreshCaption();
}

void CDlgStageList::OnListItemChanged(NMHDR*, LRESULT* result) {
  RefreshCaption();
  if (result) *result = 0;
}
