// A skinned dialog: tiled background picture, caption text, an overlay badge,
// shaped picture buttons that report clicks to the dialog, and a picture slider.
//
//   skindialog_demo                     shows the dialog until it is closed
//   skindialog_demo --screenshot FILE   paints, saves the dialog as PNG and exits
// The display comes from the environment (PLMT_DISPLAY=sdl for a real window).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BitmapSlider.h"
#include "DlgSkin.h"
#include "SkinButton.h"
#include "plat/display.h"
#include "plat/signals.h"
#include "plat/files.h"

namespace {

constexpr UINT kDialogId = 9301;
constexpr UINT kStatusId = 1001;
constexpr UINT kSliderId = 1002;
constexpr UINT kFirstButtonId = 4357;
constexpr int kWidth = 360;
constexpr int kHeight = 240;

// The template gives its sizes in dialog units; OnInitDialog later sets the sizes in pixels. The
// id must match the one that the constructor and Create use.
PLAT_RESOURCES(SkinDemoDialog) {
  plat::DialogResource d;
  d.id = kDialogId;
  d.style = WS_POPUP;
  d.caption = "Skinned dialog";
  d.cx = 200;
  d.cy = 120;
  d.items = {{"STATIC", kStatusId, WS_CHILD | WS_VISIBLE, 0, 10, 90, 180, 10, "Click a button"}};
  plat::RegisterDialog(std::move(d));
}

std::string SkinFile(const char* name) { return plat::GetProgramFolder() + "/skin/" + name; }

// The dialog owns its skinned controls and hears from them through two messages: WM_DIALOG_NOTIFY
// carries a button's row and WM_SLIDER_MOVED a position, both in lParam. Either handler writes the
// outcome into the status line.
class CSkinDemoDialog : public CDlgSkin {
 public:
  CSkinDemoDialog() : CDlgSkin(kDialogId, nullptr) {}

 protected:
  BOOL OnInitDialog() override {
    CDlgSkin::OnInitDialog();
    // This comes before the client area is measured, because the caption and the stamp are placed
    // from its width. With a client width of 360 the stamp starts at x = 290.
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    GetClientRect(&client);
    SetBackgroundPicture(SkinFile("background.bmp").c_str(), kTiled, 0, FALSE);
    SetCaptionTextRect(0, 0, client.Width(), 36, "Palomet skinned controls");
    SetStampPicture(client.Width() - 70, 46, SkinFile("overlay.bmp").c_str());
    const char* captions[] = {"One", "Two", "Close"};
    for (int row = 0; row < 3; ++row) {
      // The row given here is the number OnDialogNotify tests: 2 is the button captioned "Close",
      // so the captions and that test must change together.
      auto button = std::make_unique<CSkinCommandButton>(row, 0);
      // Buttons stand 70 pixels apart, at x = 20, 90 and 160, with ids 4357 to 4359.
      if (button->CreateFromFile(0x50010000, 20 + row * 70, 50, SkinFile("strip4.bmp").c_str(), 4, TRUE, 0, this,
                                 kFirstButtonId + row)) {
        button->SetCaption(captions[row], 8, 0, 50, 40, RGB(255, 255, 255), 9, TRUE);
        button->SetToolTip(0, captions[row]);
        // Only a button that was created is kept; a failed one is freed at the end of its pass and
        // the dialog goes on without it. Holding pointers keeps each button at a fixed address
        // while the vector grows.
        buttons_.push_back(std::move(button));
      }
    }
    // The label already exists from the template. Attaching status_ to it gives OnCtlColor a
    // handle to compare, and the move replaces the template's position with pixels.
    status_.SubclassDlgItem(kStatusId, this);
    status_.MoveWindow(20, 110, 300, 20);
    AddToolTip(kStatusId, "What the buttons did");
    slider_.Create("", WS_VISIBLE | SS_NOTIFY, CRect(20, 150, 220, 170), this, kSliderId);
    slider_.SetChannelBitmapFiles(SkinFile("channel.bmp").c_str(), nullptr, FALSE, 0, 0, 0);
    slider_.SetThumbBitmapFiles(SkinFile("thumb.bmp").c_str(), nullptr, TRUE, kSkinTransparent, 0, 0);
    slider_.SetPos(40);
    return TRUE;
  }
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    HBRUSH brush = CDlgSkin::OnCtlColor(dc, control, ctlColor);
    // Set after the base class call, so that white wins over any text colour chosen there.
    if (dc && control && control->m_hWnd == status_.m_hWnd) dc->SetTextColor(RGB(255, 255, 255));
    return brush;
  }
  // The dialog is modeless, made with Create, so it is destroyed here rather than ended as a modal
  // one. The quit message is what ends the loop in main.
  void OnCancel() override {
    DestroyWindow();
    PostQuitMessage(0);
  }
  afx_msg LRESULT OnDialogNotify(WPARAM, LPARAM row) {
    if (row == 2) {
      OnCancel();
      return 0;
    }
    char text[64];
    // Rows count from 0 and the text from 1, so row 0 reads "Button 1 was clicked".
    std::snprintf(text, sizeof(text), "Button %ld was clicked", static_cast<long>(row) + 1);
    status_.SetWindowText(text);
    RedrawWindow();
    return 0;
  }
  afx_msg LRESULT OnSliderMoved(WPARAM, LPARAM position) {
    char text[64];
    std::snprintf(text, sizeof(text), "Slider at %ld", static_cast<long>(position));
    status_.SetWindowText(text);
    RedrawWindow();
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<std::unique_ptr<CSkinCommandButton>> buttons_;
  CStatic status_;
  CBitmapSlider slider_;
};

BEGIN_MESSAGE_MAP(CSkinDemoDialog, CDlgSkin)
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_DIALOG_NOTIFY, OnDialogNotify)
  ON_MESSAGE(WM_SLIDER_MOVED, OnSliderMoved)
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  // Stopping one short of the end means that a final --screenshot without a file name is ignored
  // and the dialog simply opens. If the option is repeated, the last file wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
  }
  const plat::DisplayBackend backend = plat::StartDisplay();
  std::fprintf(stderr, "skindialog_demo: %s display\n", backend == plat::DisplayBackend::Sdl ? "SDL" : "headless");
  CSkinDemoDialog dialog;
  if (!dialog.Create(kDialogId, nullptr)) {
    std::fprintf(stderr, "skindialog_demo: the dialog could not be created\n");
    return 2;
  }
  dialog.CenterWindow();
  dialog.ShowWindow(SW_SHOW);
  if (!screenshot.empty()) {
    // The message loop is not running in this mode, so the dialog and its children are told to
    // paint now, before the capture.
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    plat::PumpPending();
    // The capture needs the live window, so the result is kept until after the teardown.
    const bool ok = plat::SaveScreenshotPng(screenshot, dialog.m_hWnd);
    dialog.DestroyWindow();
    plat::StopDisplay();
    if (!ok) std::fprintf(stderr, "skindialog_demo: no screenshot\n");
    return ok ? 0 : 1;
  }
  // Ctrl+C or SIGTERM closes the window as its close button would.
  plat::CloseMainWindowOnSignals([main = dialog.m_hWnd] { return main; });
  plat::SayWhenHeadless("skindialog_demo");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    // The framework sees each message first; one that it consumes must not be dispatched again.
    if (AfxPreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  plat::StopDisplay();
  return 0;
}
