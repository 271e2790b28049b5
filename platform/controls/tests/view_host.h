// A parent window for the list, tree and rich edit tests: it keeps a copy of
// every notification record its children send and answers from hooks.
#pragma once

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "plat/listview.h"
#include "plat/richedit.h"
#include "plat/testdriver.h"
#include "plat/treeview.h"

namespace viewtest {

// One flat record for all message kinds: only the member that fits the sender and code is filled,
// the rest stay zero. The structures are copied because the sender's originals need not outlive
// the message. Pointers inside the copies may be stale later, which is why edited text is kept as
// a string.
struct Notice {
  UINT msg = 0;   // WM_NOTIFY, WM_COMMAND, WM_DRAWITEM, WM_MEASUREITEM
  UINT code = 0;  // notification code (WM_COMMAND: HIWORD of wParam)
  NMLISTVIEW list{};
  NMITEMACTIVATE activate{};
  NMTREEVIEW tree{};
  NMLVCUSTOMDRAW listDraw{};
  NMTVCUSTOMDRAW treeDraw{};
  DRAWITEMSTRUCT draw{};
  ENLINK link{};
  REQRESIZE resize{};
  std::string text;  // label edit text
  // Tells a null text pointer from an empty label; both leave the text empty.
  bool textNull = false;
};

class ViewHost {
 public:
  explicit ViewHost(int width = 500, int height = 400) {
    static std::once_flag once;
    // The window class belongs to the process while hosts come and go, so it is registered only
    // for the first one.
    std::call_once(once, [] {
      WNDCLASS wc{};
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &ViewHost::Proc;
      // Room for one pointer in each window, where Proc keeps its ViewHost.
      wc.cbWndExtra = sizeof(void*);
      wc.lpszClassName = "ViewTestHost";
      RegisterClass(&wc);
    });
    // The last argument hands this object to WM_NCCREATE, where Proc stores it.
    hwnd_ = CreateWindowEx(0, "ViewTestHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, this);
  }
  ~ViewHost() {
    // A test may already have destroyed the window. Members are destroyed after this body, so
    // notices sent during the teardown still find the list and the hook alive.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  // The window holds this object's address, so a copy would share the window without receiving its
  // messages.
  ViewHost(const ViewHost&) = delete;
  ViewHost& operator=(const ViewHost&) = delete;

  HWND hwnd() const { return hwnd_; }
  HWND Add(const char* cls, DWORD style, int x, int y, int w, int h, int id, DWORD exStyle = 0, const char* text = "") {
    // For a child window the menu argument carries the control's id.
    return CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }

  std::vector<Notice> notices;
  std::function<LRESULT(const NMHDR&, LPARAM)> answer;  // WM_NOTIFY answers (0 without)
  UINT measuredHeight = 0;                              // WM_MEASUREITEM answer (0: leave)

  // The message is checked too, because draw and measure records leave their code at 0. The result
  // holds copies, so it stays usable after the notices are cleared.
  std::vector<Notice> Of(UINT code) const {
    std::vector<Notice> out;
    for (const Notice& n : notices)
      if (n.code == code && (n.msg == WM_NOTIFY || n.msg == WM_COMMAND)) out.push_back(n);
    return out;
  }
  std::vector<Notice> Messages(UINT msg) const {
    std::vector<Notice> out;
    for (const Notice& n : notices)
      if (n.msg == msg) out.push_back(n);
    return out;
  }
  // Leaves out custom draw, whose number and timing depend on repainting and would blur the order
  // of the other notices.
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const Notice& n : notices)
      if (n.msg == WM_NOTIFY && n.code != NM_CUSTOMDRAW) out.push_back(n.code);
    return out;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<ViewHost*>(GetWindowLongPtr(hwnd, 0));
    // Messages that arrive before WM_NCCREATE has stored the pointer get default handling.
    if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
    Notice n;
    n.msg = msg;
    switch (msg) {
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        n.code = header->code;
        char cls[64] = {};
        GetClassName(header->hwndFrom, cls, sizeof cls);
        // The sender's class decides what lParam points to: NM_CUSTOMDRAW, for one, comes from
        // lists and trees with different structures behind it.
        const std::string kind = cls;
        if (kind == WC_LISTVIEW) {
          if (n.code == NM_CUSTOMDRAW) n.listDraw = *reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam);
          else if (n.code == NM_CLICK || n.code == NM_RCLICK || n.code == NM_DBLCLK || n.code == LVN_ITEMACTIVATE)
            n.activate = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
          else if (n.code == LVN_BEGINLABELEDIT || n.code == LVN_ENDLABELEDIT) {
            const auto* info = reinterpret_cast<const NMLVDISPINFO*>(lParam);
            n.textNull = info->item.pszText == nullptr;
            if (info->item.pszText) n.text = info->item.pszText;
            // Label edit notices carry an NMLVDISPINFO, so only the item index is moved into the
            // list record.
            n.list.iItem = info->item.iItem;
          } else if (n.code != LVN_KEYDOWN && n.code != NM_SETFOCUS && n.code != NM_KILLFOCUS)
            n.list = *reinterpret_cast<const NMLISTVIEW*>(lParam);  // the focus notices are a bare NMHDR
        } else if (kind == WC_TREEVIEW) {
          if (n.code == NM_CUSTOMDRAW) n.treeDraw = *reinterpret_cast<const NMTVCUSTOMDRAW*>(lParam);
          else if (n.code != NM_CLICK && n.code != NM_RCLICK && n.code != NM_DBLCLK && n.code != TVN_KEYDOWN &&
                   n.code != NM_SETFOCUS && n.code != NM_KILLFOCUS)
            n.tree = *reinterpret_cast<const NMTREEVIEW*>(lParam);
        } else if (n.code == EN_LINK) {
          n.link = *reinterpret_cast<const ENLINK*>(lParam);
        } else if (n.code == EN_REQUESTRESIZE) {
          n.resize = *reinterpret_cast<const REQRESIZE*>(lParam);
        }
        // Recorded before the hook runs, so a refused notice is counted as well and the hook can
        // already see it in the list.
        self->notices.push_back(n);
        return self->answer ? self->answer(*header, lParam) : 0;
      }
      case WM_COMMAND:
        n.code = HIWORD(wParam);
        self->notices.push_back(n);
        return 0;
      case WM_DRAWITEM:
        n.draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        self->notices.push_back(n);
        return TRUE;
      case WM_MEASUREITEM:
        self->notices.push_back(n);
        // Without a set height the value that the control suggested stands.
        if (self->measuredHeight) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = self->measuredHeight;
        return TRUE;
      default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
  }

  HWND hwnd_ = nullptr;
};

// UpdateWindow paints at once instead of waiting for the message loop, so the paint's notices are
// recorded when this returns.
inline void Paint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

}  // namespace viewtest
