/*
 * Builds the world the portal tests run in: a gateway, two logged-in clients with their modules,
 * and windows that can be clicked on a headless display. The display is started once per suite,
 * while gateway, clients and folder are new for each test. Callbacks only count or store what
 * happened, and they run while messages are pumped, so every wait here is a PumpFor on such a
 * count. Tests call StartBoth first, then OpenDesktop if they need the picture.
 */
#include "DeskPortalFixture.h"

#include <unistd.h>

namespace desktest {

namespace {

constexpr char kWindowClass[] = "DeskPortalTestWindow";

LRESULT CALLBACK ClickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    auto* window = reinterpret_cast<ClickWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // The pointer is null for messages that arrive while the window is still being created, before
    // the constructor stores it.
    if (window) window->clicks.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

ClickWindow::ClickWindow(int x, int y, int width, int height, COLORREF fill) {
  // A popup has no frame, so client (0, 0) is exactly the screen point (x, y) the tests calculate
  // with.
  hwnd = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, "click target", WS_POPUP | WS_VISIBLE, x, y, width, height,
                         nullptr, nullptr, nullptr, nullptr);
  // The window keeps this address, so the object must not be moved or copied while the window
  // lives.
  SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Fill(RECT{0, 0, width, height}, fill);
}

ClickWindow::~ClickWindow() { DestroyWindow(hwnd); }

void ClickWindow::Fill(RECT area, COLORREF colour) {
  // Draws straight to the window; ClickProc has no painting of its own that would restore the
  // colour later.
  HDC dc = GetDC(hwnd);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  ReleaseDC(hwnd, dc);
}

Portal::Portal(int port, const std::string& name, const std::string& key, const std::string& password) {
  client.gateAddr = "127.0.0.1";
  client.gatePort = std::to_string(port);
  client.secureKey = key;
  client.loginUserName = name;
  client.loginPassword = password;
  client.retryOtherCalls = 1;
  // The callbacks hold this object's address, so a Portal has to stay where it was built.
  client.onLogIn = [this] { ++logins; };
  client.onStart = [this] { ++starts; };
  client.onLogOut = [this] { ++logouts; };
  client.onError = [this](const std::string& text) { errors.push_back(text); };
  client.onFatalError = [this](const std::string& text) { fatals.push_back(text); };
  client.onUserLoggedIn = [this](const std::string& user) { usersIn.push_back(user); };
  client.onUserLoggedOut = [this](const std::string& user) { usersOut.push_back(user); };
}

bool Portal::LogIn() {
  const int before = starts;
  client.Activate();
  // A fatal error ends the wait early but still gives false, since only a new start counts.
  // Comparing with the count before lets a portal log in again.
  return PumpFor([&] { return starts > before || !fatals.empty(); }) && starts > before;
}

void DeskPortalTest::SetUpTestSuite() {
  // The display choice and the screen size have to be in place before StartDisplay.
  setenv("PLMT_DISPLAY", "headless", 1);
  plat::SetScreenSize(320, 240);
  WNDCLASS wc{};
  wc.lpfnWndProc = ClickProc;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  plat::StartDisplay();
}

void DeskPortalTest::TearDownTestSuite() { plat::StopDisplay(); }

void DeskPortalTest::SetUp() {
  deskgateway::Options options;
  options.secureKey = kKey;
  options.password = kPassword;
  gateway = std::make_unique<deskgateway::DeskGateway>(options);
  ASSERT_TRUE(gateway->Start());
  // Process id and test name keep parallel runs apart.
  folder = std::filesystem::temp_directory_path() / ("deskportal-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  host = std::make_unique<Portal>(gateway->Port(), "host");
  ctl = std::make_unique<Portal>(gateway->Port(), "ctl");
  hostDesk.SetClient(&host->client);
  hostChat.SetClient(&host->client);
  hostFiles.SetClient(&host->client);
  // Chat and file transfer take their rights from the desktop module, which is why tests switch
  // userChat and userUpload on hostDesk.
  hostChat.rights = &hostDesk;
  hostChat.onNewUI = [this](const std::string& user) { hostChatLink.Bind(&hostChat, user); };
  hostFiles.rights = &hostDesk;
  hostFiles.inbox = (folder / "host-inbox").string();
  hostBarrier.SetClient(&host->client);
  ctlBarrier.SetClient(&ctl->client);
  ctlDesk.SetClient(&ctl->client);
  ctlChat.SetClient(&ctl->client);
  ctlFiles.SetClient(&ctl->client);
  ctlFiles.inbox = (folder / "ctl-inbox").string();
  ctlDesk.onNewUI = [this](const std::string& user) { view.Bind(&ctlDesk, user); };
  ctlChat.onNewUI = [this](const std::string& user) { ctlChatLink.Bind(&ctlChat, user); };
}

void DeskPortalTest::TearDown() {
  // The links let go of their modules first, then the clients leave while the gateway still runs;
  // the folder goes last, when nothing writes to it.
  view.Unbind();
  hostChatLink.Unbind();
  ctlChatLink.Unbind();
  host->client.Disconnect();
  ctl->client.Disconnect();
  gateway->Stop();
  std::filesystem::remove_all(folder);
}

void DeskPortalTest::StartBoth() {
  // A failed ASSERT returns only from this helper; the test itself goes on with the failure
  // recorded.
  ASSERT_TRUE(host->LogIn());
  ASSERT_TRUE(ctl->LogIn());
}

void DeskPortalTest::OpenDesktop() {
  ctlDesk.Open("host");
  // The count is never reset, so this waits only for the first picture of a test.
  ASSERT_TRUE(PumpFor([&] { return view.data > 0; }));
}

COLORREF DeskPortalTest::At(const plat::Image& image, int x, int y) {
  // CLR_INVALID equals no RGB value, so a wait on a pixel simply goes on until the image is large
  // enough. Coordinates must not be negative.
  if (x >= image.width || y >= image.height) return CLR_INVALID;
  const std::uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
  // Swaps the order: 0xC80000 in the image becomes RGB(200, 0, 0), which is 0x0000C8.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool DeskPortalTest::ViewerShows(int x, int y, COLORREF colour) {
  return PumpFor([&] { return At(view.Screen(), x, y) == colour; });
}

void DeskPortalTest::Barrier() {
  // A mark travels behind everything sent before it.
  const int expected = ++barriers;
  ctlBarrier.Mark("host");
  ASSERT_TRUE(PumpFor([&] { return hostBarrier.seen == expected; }));
}

}  // namespace desktest
