// TMainForm: the visible main form of DeskHost, DeskControl and DeskViewer
// (hidden while the main client drives a program; its pages, tray icon and
// lamps serve a user who brings it up). Borderless, with its own title bar
// (the program's name, "v3.12", Minimize and X; dragging the bar moves the
// form), two pages shown alone (Setup, and Hosting or Control), the status
// line at the bottom and two status lamps. The programs give the buttons
// their work; the form owns the look and the rules of its controls.
//
// Controls are found by their component names: "btnGateway", "eUserName",
// "ePassword", "xSavePassword", "xAutoConnect", "btnLogin" (START or LOG IN),
// "btnLogout", "cPriority", "lblStatus", "btnMinimize", "btnClose"; DeskHost
// adds "xAdvanced" (Change Settings), "btnInstall", "btnRun", "btnStop",
// "btnUninstall", "eConnected", "btnSettings", "pDrop"; DeskControl and
// DeskViewer add "eHosts", "btnChat", "btnFile", "btnDesktop",
// "cControlMode", "xMapKeys", "xExactCursor", "xSmoothView", "btnHelp".
#pragma once

#include <functional>
#include <map>
#include <string>

#include "plat/deskportal.h"
#include "remote/FormWindow.h"

namespace remote {

enum class MainFormKind { Host, Control, Viewer };

// Window messages of the main form.
constexpr UINT kTrayMessage = 1025;

// A lamp: the fill and the rim. Not connected grey (the receiving lamp red
// with a maroon rim), open navy, sending green with a rim cycling black,
// grey, silver, white, silver, grey at every call, receiving lime, anything
// else fuchsia with a red rim.
struct LampLook {
  COLORREF fill, rim;
};
LampLook LampColours(plat::desk::ConnectionState state, plat::desk::Link link, int cycle);

// The priority list ("HIGH", "NORMAL", "LOW") as the process's priority;
// a refused raise is ignored.
void ApplyProcessPriority(int index);

// The HELP texts of the Control page.
extern const char kControlKeysHelp[];
extern const char kViewerKeysHelp[];

class DeskMainForm : public FormWindow {
 public:
  enum Page { Setup, Work };  // Work: Hosting (DeskHost) or Control
  // Hidden; `caption` is the window's, the title bar shows the program's name.
  static DeskMainForm* Create(MainFormKind kind, const char* caption, int width, int height);

  HWND Control(const std::string& name) const;
  void ShowPage(Page page);
  Page CurrentPage() const { return page_; }
  void SetStatus(const std::string& text);
  std::string Status() const;
  // The lamps: 0 the sending link, 1 the receiving link.
  void SetLamp(plat::desk::Link link, plat::desk::ConnectionState state);
  void ResetLamps();
  LampLook Lamp(int index) const { return lamps_[index]; }
  // Minimize: a tray icon (callback 1025, the program's tip) and the form
  // hidden; releasing a mouse button on the icon restores it.
  void ToTray();
  void FromTray();
  void RemoveTrayIcon();
  bool InTray() const { return inTray_; }
  bool Checked(const std::string& name) const;
  void SetChecked(const std::string& name, bool on);
  std::string Text(const std::string& name) const;

  // The program sees every message first; `handled` set keeps it from the form.
  std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)> onMessage;
  // A click or change of a named control.
  std::function<void(const std::string& name, UINT code)> onControl;

 protected:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  explicit DeskMainForm(MainFormKind kind) : kind_(kind) {}
  void Build(int width, int height);
  HWND Add(Page page, const std::string& name, HWND control);
  void Paint();
  RECT LampRect(int index) const;

  MainFormKind kind_;
  Page page_ = Setup;
  std::map<std::string, HWND> controls_;
  std::map<std::string, Page> pages_;  // controls that belong to one page
  LampLook lamps_[2]{};
  int cycle_ = 0;
  bool inTray_ = false;
  int width_ = 0, height_ = 0;
  HBRUSH titleBrush_ = nullptr;
};

}  // namespace remote
