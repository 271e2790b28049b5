// The main form of the remote-support programs: its pages, lamps, tray icon
// and priority list.
#include <gtest/gtest.h>

#include "KeepPicture.h"
#include "plat/controls.h"
#include "plat/display.h"
#include "plat/testdriver.h"
#include "remote/DeskMainForm.h"

namespace {

namespace desk = plat::desk;
using remote::DeskMainForm;
using remote::LampColours;
using remote::MainFormKind;
namespace test = plat::test;

// A pixel of a capture as a COLORREF.
COLORREF PixelAt(const plat::Image& image, int x, int y) {
  // Pixels are stored row by row, so the index is y * width + x: in a 273-pixel-wide picture the
  // point 236,43 is entry 43 * 273 + 236 = 11975. Nothing checks the bounds, so the caller must
  // pass a point inside the picture.
  const std::uint32_t argb = image.pixels[static_cast<size_t>(y * image.width + x)];
  // A COLORREF keeps red in its lowest byte while the capture keeps blue there, so the channels
  // are taken apart and put together again instead of masking off the alpha. For example
  // 0xFF000080 becomes RGB(0, 0, 128).
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}


// Starts a display for each test and takes it down afterwards. Tests open their form through Open,
// which notes the window so that TearDown can destroy it even when an assertion ended the test
// early.
class MainForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 leaves a value that is already set in the environment untouched.
    setenv("PLMT_DISPLAY", "headless", 0);  // a real display when asked for
    plat::StartDisplay();
  }
  void TearDown() override {
    // The window goes before the display it lives on. A test that opened nothing leaves a null
    // handle, for which IsWindow is false.
    if (IsWindow(window_)) DestroyWindow(window_);
    plat::StopDisplay();
  }
  // Returns null when the form could not be created, so callers assert on the result before using
  // it.
  DeskMainForm* Open(MainFormKind kind, const char* caption, int width, int height) {
    DeskMainForm* form = DeskMainForm::Create(kind, caption, width, height);
    window_ = form ? form->Handle() : nullptr;
    return form;
  }
  HWND window_ = nullptr;
};

// Needs no window or display, because LampColours works out both colours from its three arguments
// alone.
TEST(MainFormLamps, ColoursByStateAndLink) {
  const COLORREF grey = RGB(128, 128, 128), navy = RGB(0, 0, 128), green = RGB(0, 128, 0);
  struct Row {
    desk::ConnectionState state;
    desk::Link link;
    int cycle;
    COLORREF fill, rim;
  };
  // The rows show what each argument decides. Without a connection the link matters: grey for
  // sending, red for receiving. While sending, the fill stays green and the cycle picks the rim:
  // black at 0, white at 3, grey at 5 and black again at 6, so the cycle has six steps. The raw
  // value 9 reaches the fallback, magenta with a red rim.
  const Row rows[] = {
      {desk::ConnectionState::NotConnected, desk::Link::Sending, 0, grey, grey},
      {desk::ConnectionState::NotConnected, desk::Link::Receiving, 0, RGB(255, 0, 0), RGB(128, 0, 0)},
      {desk::ConnectionState::Open, desk::Link::Receiving, 0, navy, navy},
      {desk::ConnectionState::Sending, desk::Link::Sending, 0, green, RGB(0, 0, 0)},
      {desk::ConnectionState::Sending, desk::Link::Sending, 3, green, RGB(255, 255, 255)},
      {desk::ConnectionState::Sending, desk::Link::Sending, 5, green, grey},
      {desk::ConnectionState::Sending, desk::Link::Sending, 6, green, RGB(0, 0, 0)},  // the cycle starts again
      {desk::ConnectionState::Receiving, desk::Link::Receiving, 0, RGB(0, 255, 0), RGB(0, 255, 0)},
      {static_cast<desk::ConnectionState>(9), desk::Link::Sending, 0, RGB(255, 0, 255), RGB(255, 0, 0)},
  };
  for (const Row& row : rows) {
    const remote::LampLook look = LampColours(row.state, row.link, row.cycle);
    EXPECT_EQ(look.fill, row.fill) << static_cast<int>(row.state) << " " << row.cycle;
    EXPECT_EQ(look.rim, row.rim) << static_cast<int>(row.state) << " " << row.cycle;
  }
}

TEST_F(MainForm, HostPagesShowAlone) {
  DeskMainForm* form = Open(MainFormKind::Host, "Palomet DeskHost", 273, 406);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(test::Text(form->Handle()), "Palomet DeskHost");
  EXPECT_EQ(form->Text("lblTitle"), "DeskHost");
  EXPECT_EQ(form->Text("lblVersion"), "v3.12");
  EXPECT_EQ(form->Text("btnLogin"), "START");
  EXPECT_EQ(form->Text("xAdvanced"), "Change Settings");
  EXPECT_EQ(form->Text("pService"), "DeskHost can also run as a Windows Service ...");
  // IsWindowVisible is true only when the parents are visible too, so the form must be shown
  // before the visibility of its controls means anything.
  ShowWindow(form->Handle(), SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(form->Control("btnInstall")));
  EXPECT_FALSE(IsWindowVisible(form->Control("eConnected")));
  form->SetStatus("Click \"START\" to log in and start Hosting.");
  KeepPicture(form->Handle(), "deskhost-setup");
  form->ShowPage(DeskMainForm::Work);
  EXPECT_FALSE(IsWindowVisible(form->Control("btnLogin")));
  EXPECT_TRUE(IsWindowVisible(form->Control("eConnected")));
  EXPECT_FALSE(IsWindowVisible(form->Control("pDrop")));  // until a viewer comes
  EXPECT_EQ(form->Text("cPriority"), "NORMAL");
  form->SetLamp(desk::Link::Sending, desk::ConnectionState::Open);
  form->SetLamp(desk::Link::Receiving, desk::ConnectionState::Receiving);
  // Index 0 is the sending lamp: it has the navy of Open, not the bright green just set for
  // receiving.
  EXPECT_EQ(form->Lamp(0).fill, RGB(0, 0, 128));
  // The lamps as painted: the centre of each.
  test::Pump();
  plat::Image picture;
  ASSERT_TRUE(plat::CaptureWindow(form->Handle(), &picture));
  const int y = 36 + 7;
  // The lamps are placed from the right edge: 273 - 40 - 4 + 7 = 236 for sending and 20 more, 256,
  // for receiving. The 7 added here and to y leads from a lamp's corner to its centre, so a change
  // of form width or lamp size must be repeated here.
  const int sendX = 273 - 2 * 20 - 4 + 7, receiveX = sendX + 20;
  EXPECT_EQ(PixelAt(picture, sendX, y), RGB(0, 0, 128));
  EXPECT_EQ(PixelAt(picture, receiveX, y), RGB(0, 255, 0));
  KeepPicture(form->Handle(), "deskhost-hosting");
}

TEST_F(MainForm, ControlPageAndTray) {
  DeskMainForm* form = Open(MainFormKind::Viewer, "DeskViewer 3.0", 274, 375);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Text("lblTitle"), "DeskViewer");
  EXPECT_EQ(form->Text("btnLogin"), "LOG IN");
  // The install button exists on the host form only; asking for a control that the form lacks
  // gives null.
  EXPECT_EQ(form->Control("btnInstall"), nullptr);
  HWND role = form->Control("cControlMode");
  EXPECT_EQ(SendMessage(role, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(form->Text("cControlMode"), "Supporter");
  ShowWindow(form->Handle(), SW_SHOW);
  form->SetStatus("Click \"LOG IN\" to connect to the Gateway.");
  KeepPicture(form->Handle(), "deskviewer-setup");
  form->ShowPage(DeskMainForm::Work);
  EXPECT_TRUE(IsWindowVisible(form->Control("eHosts")));
  KeepPicture(form->Handle(), "deskviewer-control");
  // Minimize puts the form in the tray; releasing a button on the icon brings it back.
  test::Click(form->Control("btnMinimize"));
  EXPECT_TRUE(form->InTray());
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  // The last parameter carries the mouse event on the icon. A mere move must leave the form in the
  // tray, so it is sent before the button release that restores it.
  SendMessage(form->Handle(), remote::kTrayMessage, 1, WM_MOUSEMOVE);
  EXPECT_TRUE(form->InTray());
  SendMessage(form->Handle(), remote::kTrayMessage, 1, WM_RBUTTONUP);
  EXPECT_FALSE(form->InTray());
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

}  // namespace
