// The remote test driver's commands that need the controls and the display:
// list-view columns, rows, the selection and check boxes, tree items, clicks on
// a menu bar, and pictures of windows or of the screen. Added when the library
// is loaded; the driver runs them on its thread.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "plat/controls.h"
#include "plat/display.h"
#include "plat/listview.h"
#include "plat/menu.h"
#include "plat/testdriver.h"
#include "plat/treeview.h"

namespace plat {
namespace {

using test::RemoteAnswer;

// Bytes per text including the closing NUL; longer cell and item texts arrive cut.
constexpr int kCellText = 1024;

// Takes the window from the first argument and runs the reader only on an existing window. With no
// arguments the handle is null, which ends in the same error.
RemoteAnswer WithControl(const std::vector<std::string>& args, const std::function<RemoteAnswer(HWND)>& read) {
  const HWND hwnd = args.empty() ? nullptr : WindowHandleFromString(args[0]);
  if (!IsWindow(hwnd)) return RemoteAnswer::Error("no such window");
  return read(hwnd);
}

// Counts the columns through the header control, as the list view is asked only for the texts.
// Without a header the result is empty.
std::vector<std::string> ListViewColumns(HWND listView) {
  const HWND header = reinterpret_cast<HWND>(SendMessage(listView, LVM_GETHEADER, 0, 0));
  const int count = header ? static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  std::vector<std::string> columns;
  for (int i = 0; i < count; ++i) {
    // Cleared for each column, so a request that fails gives an empty text and not the previous
    // one.
    char text[kCellText] = {};
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    SendMessage(listView, LVM_GETCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    columns.emplace_back(text);
  }
  return columns;
}

// Answers in one flat list: the column count first, then the cells row by row. Two rows of three
// columns make seven values. At least one column is assumed, so a list without a header still
// reports its item texts.
RemoteAnswer ListViewRows(HWND listView) {
  const int columns = std::max<int>(1, static_cast<int>(ListViewColumns(listView).size()));
  const int rows = static_cast<int>(SendMessage(listView, LVM_GETITEMCOUNT, 0, 0));
  RemoteAnswer answer = RemoteAnswer::Values({std::to_string(columns)});
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      char text[kCellText] = {};
      LVITEM item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessage(listView, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      answer.values.emplace_back(text);
    }
  }
  return answer;
}

// Adds a depth and a text for each item, parents before their children. Siblings are walked in the
// loop and children by recursion; a null first item adds nothing, which ends the recursion.
void TreeItems(HWND tree, HTREEITEM first, int depth, RemoteAnswer* answer) {
  for (HTREEITEM item = first; item;
       item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    char text[kCellText] = {};
    TVITEM record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = text;
    record.cchTextMax = sizeof text;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&record));
    answer->values.push_back(std::to_string(depth));
    answer->values.emplace_back(text);
    const auto child =
        reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    TreeItems(tree, child, depth + 1, answer);
  }
}

// The initialiser runs while the library loads and registers the commands; the value itself only
// gives it something to initialise.
const bool addedAtLoad = [] {
  test::AddRemoteCommand("columns", [](const std::vector<std::string>& args) {
    return WithControl(args, [](HWND hwnd) { return RemoteAnswer::Values(ListViewColumns(hwnd)); });
  });
  test::AddRemoteCommand("rows", [](const std::vector<std::string>& args) { return WithControl(args, ListViewRows); });
  // checkrow <list view> <row> <0 or 1>: ticks or clears a row's check box
  // as a click on it would (the parent is told of the change).
  test::AddRemoteCommand("checkrow", [](const std::vector<std::string>& args) {
    if (args.size() != 3) return RemoteAnswer::Error("checkrow takes a list view, a row and 0 or 1");
    return WithControl(args, [&](HWND listView) {
      const int row = std::atoi(args[1].c_str());
      if (row < 0 || row >= static_cast<int>(SendMessage(listView, LVM_GETITEMCOUNT, 0, 0)))
        return RemoteAnswer::Error("no such row");
      // The mask limits the change to the state image, so the row's selection and focus stay as
      // they are.
      LVITEM item{};
      item.stateMask = LVIS_STATEIMAGEMASK;
      // State image 2 is the ticked box and 1 the empty one. Any argument other than "1" clears
      // the box.
      item.state = INDEXTOSTATEIMAGEMASK(args[2] == "1" ? 2 : 1);
      SendMessage(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      return RemoteAnswer{};
    });
  });
  test::AddRemoteCommand("tree", [](const std::vector<std::string>& args) {
    return WithControl(args, [](HWND tree) {
      RemoteAnswer answer;
      // Top-level items have depth 0. An empty tree gives an answer without values.
      TreeItems(tree, reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, &answer);
      return answer;
    });
  });
  // png <window or empty for the screen> <path>
  test::AddRemoteCommand("png", [](const std::vector<std::string>& args) {
    if (args.size() != 2) return RemoteAnswer::Error("png takes a window (or nothing for the screen) and a path");
    // Null stands for the whole screen.
    HWND window = nullptr;
    if (!args[0].empty()) {
      window = WindowHandleFromString(args[0]);
      if (!IsWindow(window)) return RemoteAnswer::Error("no such window");
      // A control inside a window leads to a picture of its whole top-level window.
      window = GetAncestor(window, GA_ROOT);
    }
    if (!SaveScreenshotPng(args[1], window)) return RemoteAnswer::Error("cannot write " + args[1]);
    return RemoteAnswer{};
  });
  // menubar <window> <position>: a click on that item of the window's menu bar.
  test::AddRemoteCommand("menubar", [](const std::vector<std::string>& args) {
    return WithControl(args, [&](HWND window) {
      RECT item{};
      // With a missing or surplus argument the position becomes -1, which is no item's index.
      const int position = args.size() == 2 ? std::atoi(args[1].c_str()) : -1;
      test::WaitForWindowThread(window);
      if (!MenuBarItemRect(window, position, &item)) return RemoteAnswer::Error("no such menu bar item");
      // The click goes to the middle of the item: edges at 40 and 100 give x = 70. The pointer is
      // moved there first, then the button goes down and up at the same point.
      const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
      InjectMouseMove(x, y);
      InjectMouseButton(MouseButton::Left, true, x, y);
      InjectMouseButton(MouseButton::Left, false, x, y);
      return RemoteAnswer{};
    });
  });
  // selectrow <list view> <row>: selects and focuses the row, as a click on it would.
  test::AddRemoteCommand("selectrow", [](const std::vector<std::string>& args) {
    return WithControl(args, [&](HWND listView) {
      // A missing row number becomes -1 and fails the range check below.
      const int row = args.size() == 2 ? std::atoi(args[1].c_str()) : -1;
      if (row < 0 || row >= static_cast<int>(SendMessage(listView, LVM_GETITEMCOUNT, 0, 0)))
        return RemoteAnswer::Error("no such row");
      LVITEM item{};
      // The same two bits stand in the mask and in the state, so both are switched on and the
      // row's check box is left alone.
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      item.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessage(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      return RemoteAnswer{};
    });
  });
  return true;
}();

}  // namespace
}  // namespace plat
