// The "Network Status" window: a hidden dialog that shows the counters of the
// conference while it runs. Its rows come from CRelayStatusModel.
#include "RelayStatusWindow.h"

#include <iterator>

#include "RelayClient.h"
#include "plat/dialog.h"
#include "plat/listview.h"
#include "plat/resource.h"

namespace relay {
namespace {

// Dialog resources and the controls inside a dialog are looked up separately, so the dialog and
// its Send list can share 25000.
constexpr UINT kStatusDialogId = 25000;
constexpr UINT kSendListId = 25000;
constexpr UINT kReceiveListId = 25001;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 500;
// Posted by DeferStatusRows and handled in StatusDialogProc. It carries no data: the rows are
// fetched when it is handled.
constexpr UINT kRowsChangedMessage = WM_APP + 1;

// The style has no WS_VISIBLE, which keeps the new dialog hidden until ShowStatusWindow. The
// module name must be the one CreateStatusWindow passes, or the dialog is not found. Close has the
// id IDCANCEL, so it takes the same WM_COMMAND path as Escape.
PLAT_RESOURCES(RelayStatusDialog) {
  plat::DialogResource d;
  d.id = kStatusDialogId;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  d.cx = 455;
  d.cy = 304;
  d.caption = "Network Status";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"STATIC", static_cast<UINT>(-1), WS_VISIBLE, 0, 7, 7, 100, 9, "Send"},
      {WC_LISTVIEW, kSendListId, WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 7, 18, 441, 40, ""},
      {"STATIC", static_cast<UINT>(-1), WS_VISIBLE, 0, 7, 64, 100, 9, "Receive"},
      {WC_LISTVIEW, kReceiveListId, WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 7, 75, 441, 200, ""},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 398, 283, 50, 14, "Close"},
  };
  plat::RegisterDialog(std::move(d), plat::ResourceModule("PLMTRUDPorxy"));
}

struct Column {
  const char* title;
  int width;
};
// The Receive list has these six and then the address, port and status.
constexpr Column kCounterColumns[] = {{"UserID", 200}, {"Control", 60}, {"Audio", 60},
                                      {"Video", 60},   {"Doc", 60},     {"Text", 60}};
constexpr Column kPeerColumns[] = {{"IPAddress", 100}, {"Port", 60}, {"Status", 100}};

// Inserts the columns at first, first + 1 and so on, so a second call can go on where an earlier
// one ended: the counters take indexes 0 to 5 and the peer columns 6 to 8.
void AddColumns(HWND list, const Column* columns, int count, int first) {
  for (int i = 0; i < count; ++i) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = columns[i].width;
    column.pszText = const_cast<char*>(columns[i].title);
    column.iSubItem = first + i;
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(first + i), reinterpret_cast<LPARAM>(&column));
  }
}

void SetUpList(HWND list, bool withPeerColumns) {
  const LPARAM look = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(look), look);
  constexpr int counterCount = static_cast<int>(std::size(kCounterColumns));
  AddColumns(list, kCounterColumns, counterCount, 0);
  if (withPeerColumns) AddColumns(list, kPeerColumns, static_cast<int>(std::size(kPeerColumns)), counterCount);
}

// Changes the list in place instead of clearing it: surplus rows go from the end, present rows get
// new texts and missing rows are inserted. A row needs at least one text, because column 0 is what
// creates the item.
void ShowRows(HWND list, const std::vector<std::vector<std::string>>& rows) {
  if (!list) return;
  const int wanted = static_cast<int>(rows.size());
  int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  while (count > wanted) SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(--count), 0);
  for (int row = 0; row < wanted; ++row) {
    const std::vector<std::string>& texts = rows[row];
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    for (std::size_t column = 0; column < texts.size(); ++column) {
      item.iSubItem = static_cast<int>(column);
      item.pszText = const_cast<char*>(texts[column].c_str());
      // The other columns can be set only on an item that exists. With one row shown and two
      // wanted, row 1 is inserted at column 0 and count becomes 2, so its later columns take the
      // other branch.
      if (row >= count && column == 0) {
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        ++count;
      } else {
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      }
    }
  }
}

INT_PTR CALLBACK StatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetUpList(GetDlgItem(dialog, kSendListId), false);
      SetUpList(GetDlgItem(dialog, kReceiveListId), true);
      return TRUE;
    case WM_COMMAND:
      // Close, Enter and Escape only hide the window.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ShowWindow(dialog, SW_HIDE);
        if (CRelayClient* client = Client()) {
          // The flag is changed under statusMutex. Without a client there is no flag to update,
          // and the window is hidden all the same.
          std::lock_guard<std::mutex> lock(client->statusMutex());
          client->status().visible = false;
        }
        return TRUE;
      }
      return FALSE;
    case kRowsChangedMessage:
      if (CRelayClient* client = Client()) client->ShowStatusRows();
      return TRUE;
    case WM_TIMER:
      if (wParam == kRefreshTimer) {
        if (CRelayClient* client = Client()) client->RefreshStatus();
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Gives null when the dialog cannot be created; the functions below accept a null window and do
// nothing with it.
HWND CreateStatusWindow(HWND owner) {
  plat::RegisterStandardControls();  // the list view class comes with the controls library
  return CreateDialogParam(plat::ResourceModule("PLMTRUDPorxy"), MAKEINTRESOURCE(kStatusDialogId), owner,
                           StatusDialogProc, 0);
}

void StartStatusRefresh(HWND window) {
  // Setting a timer with the same id on the same window replaces it, so a repeated start leaves
  // one timer. With no callback, its ticks arrive as WM_TIMER in StatusDialogProc.
  if (window) SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
}

void StopStatusRefresh(HWND window) {
  if (!window) return;
  // KillTimer does not take back a WM_TIMER already in the queue, so RefreshStatus can still be
  // called after this.
  KillTimer(window, kRefreshTimer);
  ShowWindow(window, SW_HIDE);
}

void ShowStatusWindow(HWND window) {
  if (window) ShowWindow(window, SW_SHOW);
}

bool DeferStatusRows(HWND window) {
  // A false result leaves it to the caller to pass the rows to ShowStatusRows directly.
  if (!window || GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) return false;
  PostMessage(window, kRowsChangedMessage, 0, 0);
  return true;
}

void ShowStatusRows(HWND window, const std::vector<std::vector<std::string>>& sendRows,
                    const std::vector<std::vector<std::string>>& receiveRows) {
  if (!window) return;
  ShowRows(GetDlgItem(window, kSendListId), sendRows);
  ShowRows(GetDlgItem(window, kReceiveListId), receiveRows);
}

}  // namespace relay
