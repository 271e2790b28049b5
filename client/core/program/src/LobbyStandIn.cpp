/*
 * Shows who signed in, in a plain window whose text is built on opening and drawn again from that
 * copy at each paint. Closing it posts the exit command to the startup window and leaves this
 * window standing until it is destroyed from elsewhere, at the latest by its destructor.
 */
#include "LobbyStandIn.h"

#include <string>

namespace {
// The startup window's "Exit..." command.
constexpr UINT kLobbyExitCommandId = 32772;
}  // namespace

#include "GlobalSettings.h"
#include "StartupWindow.h"

CLobbyStandIn::~CLobbyStandIn() {
  if (GetSafeHwnd()) DestroyWindow();
}

bool CLobbyStandIn::Open(const GlobalSettings& settings) {
  text_ = "Signed in as " + settings.id + " (" + settings.alias + ")";
  const std::string caption = settings.GetProgramTitle() + " - Lobby";
  if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), caption.c_str(),
                WS_OVERLAPPEDWINDOW, 0, 0, 480, 320, nullptr, nullptr)) {
    return false;
  }
  CenterWindow();
  ShowWindow(SW_SHOW);
  UpdateWindow();
  return true;
}

LRESULT CLobbyStandIn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &paint);
    ::TextOut(dc, 16, 16, text_.c_str(), static_cast<int>(text_.size()));
    ::EndPaint(GetSafeHwnd(), &paint);
    return 0;
  }
  if (message == WM_CLOSE) {
    // Closing the lobby ends the session, as the lobby's own exit does.
    if (HWND startup = GetStartupWindowHandle()) ::PostMessage(startup, WM_COMMAND, kLobbyExitCommandId, 0);
    // The default handler would destroy the window, so it is not called.
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
