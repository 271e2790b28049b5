/*
 * Shows a window with a list view, a tree view, a read-only rich-edit history and a one-line
 * input. WM_CREATE makes the four children, fills list and tree from the same table of people, and
 * puts InputProc in front of the input's own procedure. A typed line reaches SendInputLine either
 * from InputProc or from an IDOK command, and goes through AppendLine to the history. Dropped
 * files become further list rows, and a click on a column header sorts the rows by their text.
 * Sorting finds a row by its item data, so that value has to be unique in the list.
 */
#include "lists_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "plat/dragdrop.h"
#include "plat/listview.h"
#include "plat/richedit.h"
#include "plat/text.h"
#include "plat/treeview.h"

namespace listsdemo {
namespace {

constexpr const char* kClass = "ListsDemoWindow";
// Window property on the input control that holds the procedure InputProc replaced.
constexpr const char* kInputProcProp = "listsdemo.inputproc";

struct Person {
  const char* alias;
  const char* place;
  const char* id;
  const char* group;
};
// A person's position in this table becomes the item data of the list row, 0 to 4. The place
// appears only in the list and the group only in the tree.
const Person kPeople[] = {
    {"김민준", "Room 12 (Design)", "minjun", "Design"},
    {"Alice", "Lobby", "alice", "Engineering"},
    {"Bob", "Room 3 (Weekly)", "bob", "Engineering"},
    {"이서연", "Lobby", "seoyeon", "Design"},
    {"Carol", "Room 3 (Weekly)", "carol", "Support"},
};

HWND Child(HWND window, int id) { return GetDlgItem(window, id); }

// Inserts the row with its first column, then sets the other two, which need an existing row. The
// row number comes from LVM_INSERTITEM, since the control has the last word on where the item
// lands. `data` must differ from that of every other row, because ByText looks rows up by it.
void AddRow(HWND list, const std::string& alias, const std::string& place, const std::string& id, LPARAM data) {
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<char*>(alias.c_str());
  item.lParam = data;
  const int row = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
  LVITEM sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<char*>(place.c_str());
  SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
  sub.iSubItem = 2;
  sub.pszText = const_cast<char*>(id.c_str());
  SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

void FillList(HWND list) {
  // A mask of 0 in wParam applies all the styles given in lParam.
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
  const struct {
    // The width of 0 hides the User ID column, yet its text stays stored in each row. Columns come
    // before rows, so that AddRow has sub-items to fill.
    const char* title;
    int width;
  } columns[] = {{"Alias", 100}, {"Currently In", 150}, {"User ID", 0}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>(columns[i].title);
    col.cx = columns[i].width;
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
  }
  LPARAM data = 0;
  for (const Person& p : kPeople) AddRow(list, p.alias, p.place, p.id, data++);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, const char* text) {
  TVINSERTSTRUCT in{};
  in.hParent = parent;
  // TVI_SORT places the item alphabetically among its siblings, so the order of the calls does not
  // show in the tree.
  in.hInsertAfter = TVI_SORT;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = const_cast<char*>(text);
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

void FillTree(HWND tree) {
  // Groups met so far, with their tree items. The first person creates Design and Alice creates
  // Engineering; Bob and the fourth person find theirs here, and Carol adds Support.
  std::vector<std::pair<std::string, HTREEITEM>> groups;
  for (const Person& p : kPeople) {
    HTREEITEM group = nullptr;
    for (auto& [name, item] : groups)
      if (name == p.group) group = item;
    if (!group) {
      group = Insert(tree, TVI_ROOT, p.group);
      groups.emplace_back(p.group, group);
    }
    Insert(tree, group, p.alias);
  }
  // Expanding waits until the children are in, because an item without children has nothing to
  // expand.
  for (auto& [name, item] : groups) SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// Appends `text` at the end of the history in one format and paragraph indent.
void AppendStyled(HWND history, const std::string& text, DWORD effects, COLORREF colour, LONG indentTwips) {
  // The length before and after the insertion marks out the new text. The paragraph format is set
  // with the caret at the end, so it reaches only the last paragraph; that one is empty as long as
  // earlier text ended in a line break, as AppendLine ensures.
  const LONG end = static_cast<LONG>(SendMessage(history, EM_GETTEXTLENGTHEX, 0, 0));
  CHARRANGE at{end, end};
  SendMessage(history, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT;
  pf.dxStartIndent = pf.dxRightIndent = indentTwips;
  SendMessage(history, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  SendMessage(history, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  // Measured again instead of adding text.size(), because the control may count differently from
  // bytes: a Korean syllable takes three bytes in UTF-8, and a line break may be stored as one
  // character.
  const LONG after = static_cast<LONG>(SendMessage(history, EM_GETTEXTLENGTHEX, 0, 0));
  CHARRANGE range{end, after};
  SendMessage(history, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMAT cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = 0xE000000F;
  cf.dwEffects = effects;
  // Heights are in twips, a twentieth of a point, so 200 is 10 points.
  cf.yHeight = 200;
  cf.crTextColor = colour;
  std::strcpy(cf.szFaceName, "Arial");
  SendMessage(history, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  // Drops the selection, so the new text is not left highlighted, and then scrolls it into view.
  CHARRANGE caret{after, after};
  SendMessage(history, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  SendMessage(history, WM_VSCROLL, SB_BOTTOM, 0);
}

void AppendLine(HWND history, const std::string& who, const std::string& line) {
  AppendStyled(history, who + " says\r\n", CFE_BOLD, RGB(110, 110, 110), 0);
  AppendStyled(history, line + "\r\n", 0, RGB(0, 0, 0), 100);
}

// Sends the line on Enter and passes on what it does not handle. GetKeyState is negative while a
// key is down, so Enter with Ctrl held is not taken as a send.
LRESULT CALLBACK InputProc(HWND input, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetProp(input, kInputProcProp));
  if (msg == WM_KEYDOWN && wParam == VK_RETURN && GetKeyState(VK_CONTROL) >= 0) {
    SendInputLine(GetParent(input));
    return 0;
  }
  // TranslateMessage turns the same key press into a character message as well; it is dropped so
  // that the input gets no line break.
  if (msg == WM_CHAR && (wParam == '\r' || wParam == '\n')) return 0;
  return CallWindowProc(previous, input, msg, wParam, lParam);
}

// The left column is fixed at 270 and the tree at 150 high; the rest follows the window. With a
// client area of 700 by 420 the list spans y 8 to 254, the tree 262 to 412, the history 8 to 376
// and the input 384 to 412, each 8 apart.
void Layout(HWND window) {
  RECT rc;
  GetClientRect(window, &rc);
  const int w = rc.right, h = rc.bottom;
  const int gap = 8, left = 270, treeHeight = 150;
  MoveWindow(Child(window, kListId), gap, gap, left - gap, h - treeHeight - 3 * gap, TRUE);
  MoveWindow(Child(window, kTreeId), gap, h - treeHeight - gap, left - gap, treeHeight, TRUE);
  MoveWindow(Child(window, kHistoryId), left + gap, gap, w - left - 2 * gap, h - 3 * gap - 28, TRUE);
  MoveWindow(Child(window, kInputId), left + gap, h - gap - 28, w - left - 2 * gap, 28, TRUE);
}

void OnDrop(HWND window, HDROP drop) {
  HWND list = Child(window, kListId);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Without a buffer the call returns the length without the terminator, hence the extra byte
    // and the resize after copying. For /tmp/a.txt the length is 10, the last slash is at 4 and
    // the first column shows a.txt.
    const UINT length = DragQueryFile(drop, i, nullptr, 0);
    std::string path(length + 1, '\0');
    DragQueryFile(drop, i, path.data(), length + 1);
    path.resize(length);
    const std::size_t slash = path.find_last_of('/');
    // No code here removes rows, so the row count is a fresh item data value: the first dropped
    // file gets 5 after the five people.
    AddRow(list, slash == std::string::npos ? path : path.substr(slash + 1), "Dropped file", path,
           static_cast<LPARAM>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)));
  }
  DragFinish(drop);
}

int CALLBACK ByText(LPARAM a, LPARAM b, LPARAM sortParam) {
  // The sort parameter carries the list and the column: rows are found by their data.
  const auto* info = reinterpret_cast<const std::pair<HWND, int>*>(sortParam);
  auto text = [&](LPARAM data) {
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = data;
    const int row = static_cast<int>(SendMessage(info->first, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    // Text beyond 259 bytes is cut, so longer paths are compared by their beginning only. The
    // comparison below ignores case.
    char buffer[260] = {};
    LVITEM item{};
    item.iSubItem = info->second;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessage(info->first, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return std::string(buffer);
  };
  return lstrcmpi(text(a).c_str(), text(b).c_str());
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      HWND list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                                 0, 0, 10, 10, hwnd, reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
      HWND tree = CreateWindowEx(WS_EX_CLIENTEDGE, WC_TREEVIEW, "",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                 0, 0, 10, 10, hwnd, reinterpret_cast<HMENU>(kTreeId), nullptr, nullptr);
      HWND history = CreateWindowEx(WS_EX_CLIENTEDGE, RICHEDIT_CLASSA, "",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                                    10, 10, hwnd, reinterpret_cast<HMENU>(kHistoryId), nullptr, nullptr);
      HWND input = CreateWindowEx(WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                  0, 0, 10, 10, hwnd, reinterpret_cast<HMENU>(kInputId), nullptr, nullptr);
      // Returning -1 makes CreateWindowEx destroy the window and return null.
      if (!list || !tree || !history || !input) return -1;
      FillList(list);
      FillTree(tree);
      SendMessage(history, EM_SETBKGNDCOLOR, 0, RGB(0xFE, 0xF8, 0xE9));
      SendMessage(history, EM_SETEVENTMASK, 0, ENM_LINK);
      // Detection is switched on before the sample lines go in, so the address in the first one is
      // recognised as it is added.
      SendMessage(history, EM_AUTOURLDETECT, TRUE, 0);
      SendMessage(input, EM_EXLIMITTEXT, 0, 1000);
      // The old procedure is stored before the switch, because InputProc reads it for each message
      // from the first one on.
      SetProp(input, kInputProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtr(input, GWLP_WNDPROC)));
      SetWindowLongPtr(input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InputProc));
      AppendLine(history, "Alice", "안녕하세요! The notes are at http://example.com/notes");
      AppendLine(history, "김민준", "반갑습니다 — type below and press Enter.");
      DragAcceptFiles(hwnd, TRUE);
      Layout(hwnd);
      return 0;
    }
    case WM_SIZE:
      Layout(hwnd);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kListId && header->code == LVN_COLUMNCLICK) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // A local is enough, since SendMessage returns only after the sort is done. The order is
        // ascending on every click.
        std::pair<HWND, int> info{header->hwndFrom, nm->iSubItem};
        SendMessage(header->hwndFrom, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&info), reinterpret_cast<LPARAM>(&ByText));
      }
      return 0;
    }
    case WM_DROPFILES:
      OnDrop(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH brush = CreateSolidBrush(RGB(227, 227, 227));
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
      return 0;
    case WM_COMMAND:
      // Dialog keys from the program's loop (IsDialogMessage), whichever
      // control has the focus: Escape closes, Enter sends the input line.
      if (LOWORD(wParam) == IDCANCEL) DestroyWindow(hwnd);
      // With IsDialogMessage in the loop Enter becomes IDOK; without it the key reaches InputProc.
      // The focus check keeps Enter in the list or tree from sending the line.
      if (LOWORD(wParam) == IDOK && GetFocus() == Child(hwnd, kInputId)) SendInputLine(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Registers the class on the first call only, as a second registration of the same name would
// fail. The children are ready on return because WM_CREATE runs inside CreateWindowEx; the window
// is still hidden, so the caller has to show it.
HWND CreateListsWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &WindowProc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, kClass, "Lists", WS_OVERLAPPEDWINDOW, 60, 60, 720, 460, nullptr, nullptr, nullptr, nullptr);
}

// Returns false and leaves the history alone when the input is empty; a line of spaces is still
// sent. The buffer has one byte more than the text for the terminator, which the resize cuts off
// again.
bool SendInputLine(HWND window) {
  HWND input = Child(window, kInputId);
  const int length = GetWindowTextLength(input);
  if (length <= 0) return false;
  std::string line(static_cast<std::size_t>(length) + 1, '\0');
  GetWindowText(input, line.data(), length + 1);
  line.resize(static_cast<std::size_t>(length));
  AppendLine(Child(window, kHistoryId), "Me", line);
  SetWindowText(input, "");
  return true;
}

// Returns the plain text without its formatting; an empty history gives an empty string.
std::string HistoryText(HWND window) {
  HWND history = Child(window, kHistoryId);
  const int length = GetWindowTextLength(history);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  GetWindowText(history, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace listsdemo
