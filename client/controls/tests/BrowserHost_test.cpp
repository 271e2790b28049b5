// The view host inside a dialog item and the page views over a local server.
#include <gtest/gtest.h>

#include "BrowserHostWnd.h"
#include "CDFVDocTemplate.h"
#include "CDFVDocument.h"
#include "CDFVFrameWnd.h"
#include "GlobalSettings.h"
#include "HtmlViews.h"
#include "plat/resource.h"
#include "plat/testdriver.h"
#include "plat/testhttp.h"

namespace {

// The same id goes to the static control made in Make and to host.Create, and that is how the host
// finds the window it has to replace.
constexpr UINT kPlaceholder = 1005;

// A dialog that shares web addresses the way the document sharing window does.
class ShareDialog : public CWnd, public CWebAddressSharer {
 public:
  // Has to succeed before host.Create runs, because the placeholder must already exist inside the
  // dialog. The static sits at (20, 30) and measures 300 x 200, so its rectangle in client
  // coordinates is (20, 30, 320, 230).
  BOOL Make() {
    if (!CreateEx(0, AfxRegisterWndClass(0), "share", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0))
      return FALSE;
    return ::CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 30, 300, 200, m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlaceholder)), nullptr, nullptr) != nullptr;
  }
  // Joins both values with a bar, so a page without a title is recorded as "|" followed by its
  // address.
  void ShareWebAddress(const std::string& title, const std::string& address) override {
    shared.push_back(title + "|" + address);
  }
  std::vector<std::string> shared;
};

class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::RegisterString(128, "Page\nPage\nPage\n\n\n");
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(host.Create(&dialog, kPlaceholder, 128, RUNTIME_CLASS(CDocumentEx), RUNTIME_CLASS(CMainFrame),
                            RUNTIME_CLASS(CHtmlURLShare), WS_CHILD | WS_VISIBLE | WS_BORDER, 0));
    CFrameWnd* frame = host.GetTemplate()->m_pLastFrame;
    ASSERT_NE(frame, nullptr);
    // Looks through the frame's direct children only. FromHandlePermanent gives null for a window
    // that has no lasting CWnd object, and dynamic_cast passes that null on, so such children are
    // skipped.
    for (CWnd* child = frame->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (auto* found = dynamic_cast<CHtmlURLShare*>(CWnd::FromHandlePermanent(child->GetSafeHwnd()))) view = found;
    }
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // The settings object outlives the fixture, so the flag is cleared here even when a test stops
    // early with popups still blocked.
    TheSettings().popupblock = 0;
    dialog.DestroyWindow();
  }
  void Load(const std::string& url) {
    // Navigation finishes through messages, so the queue is pumped until the document is ready and
    // the browser idle. A failed assertion here leaves only Load; the calling test goes on.
    view->Navigate2(url.c_str());
    ASSERT_TRUE(plat::test::PumpUntil([&] { return view->IsDocumentReady() && !view->GetBusy(); }));
  }
  plat::TestHttpServer server;
  ShareDialog dialog;
  CBrowserHostWnd host;
  CHtmlURLShare* view = nullptr;
};

TEST_F(BrowserHostTest, TheViewTakesThePlaceholdersPlace) {
  CFrameWnd* frame = host.GetTemplate()->m_pLastFrame;
  CRect placed;
  frame->GetWindowRect(&placed);
  dialog.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(20, 30, 320, 230));
  EXPECT_EQ(::GetParent(frame->GetSafeHwnd()), dialog.GetSafeHwnd());
  EXPECT_NE(view->GetBrowser(), nullptr);
}

TEST_F(BrowserHostTest, CompletedNavigationsAreSharedWithTheRightAddress) {
  server.SetPage("/page", "<title>Agenda</title><body>Monday</body>");
  Load(server.Url("/page"));
  // The page was still loading when its navigation completed.
  ASSERT_EQ(dialog.shared.size(), 1u);
  EXPECT_EQ(dialog.shared[0], "|" + server.Url("/page"));
  EXPECT_TRUE(view->GetSilent());
  // A loaded page is shared with the browser's current address and its title.
  view->OnNavigateComplete2("http://127.0.0.1:1/elsewhere");
  // The address passed in differs from the loaded one, so an entry with the server's address can
  // only have come from the browser.
  ASSERT_EQ(dialog.shared.size(), 2u);
  EXPECT_EQ(dialog.shared[1], "Agenda|" + server.Url("/page"));
}

TEST_F(BrowserHostTest, PopupBlockSetting) {
  server.SetPage("/opener", "<title>Opener</title><script>window.open('/ad')</script>");
  server.SetPage("/ad", "<title>Ad</title>");
  TheSettings().popupblock = 1;
  Load(server.Url("/opener"));
  EXPECT_TRUE(view->GetBrowser()->OpenedWindows().empty());
  TheSettings().popupblock = 0;
  Load(server.Url("/opener"));
  EXPECT_EQ(view->GetBrowser()->OpenedWindows().size(), 1u);
}

TEST(HtmlBrowserTest, PanelPagesHaveNoBorder) {
  ShareDialog dialog;
  ASSERT_TRUE(dialog.Make());
  // Allocated with new and never deleted here, since the view frees itself when its window goes.
  auto* page = new CHtmlBrowser;
  ASSERT_TRUE(page->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 200, 100), &dialog, 77));
  EXPECT_FALSE(page->GetStyle() & WS_BORDER);
  EXPECT_NE(page->GetBrowser(), nullptr);
  dialog.DestroyWindow();  // the view deletes itself with its window
}

}  // namespace
