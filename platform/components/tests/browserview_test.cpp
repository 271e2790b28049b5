/*
 * Loads pages from a local test server into a BrowserView and checks the events it raises and the
 * text, title and address it ends up with. Loading is asynchronous, so the tests pump messages
 * until Recorder has logged what they wait for. Recorder also decides, through its cancel answers,
 * which navigations and pop-ups go ahead. The cases cover redirects, cancelling, nested pop-ups,
 * the page size limit, stalled and unreachable servers, and resolving of relative addresses.
 */
#include "plat/browserview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "components_test_util.h"
#include "plat/testhttp.h"

namespace {

struct Recorder : plat::BrowserEvents {
  void OnBeforeNavigate(plat::BrowserView&, const std::string& url, bool* cancel) override {
    log.push_back("before " + url);
    *cancel = url.find("forbidden") != std::string::npos;
  }
  void OnNewWindow(plat::BrowserView&, const std::string& url, bool* cancel) override {
    log.push_back("new " + url);
    *cancel = blockPopups || (!refusedPart.empty() && url.find(refusedPart) != std::string::npos);
  }
  void OnNavigateComplete(plat::BrowserView& view, const std::string& url) override {
    log.push_back("navigated " + url);
    // Notes whether the document already existed during this event. The field starts as true, so a
    // test that expects false also proves that the event came.
    readyAtNavigate = view.HasDocument();
  }
  void OnDocumentComplete(plat::BrowserView&, const std::string& url) override {
    log.push_back("complete " + url);
    ++completed;
  }
  std::vector<std::string> log;
  bool blockPopups = false;
  std::string refusedPart;  // pop-up addresses containing it are refused
  bool readyAtNavigate = true;
  int completed = 0;
};

class BrowserViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.Create(WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0));
    view.SetEvents(&events);
  }
  void LoadAndWait(const std::string& url) {
    // Read before Navigate, so a completion left from an earlier load in the same test cannot end
    // the wait.
    const int before = events.completed;
    view.Navigate(url);
    ASSERT_TRUE(comptest::PumpUntil([&] { return events.completed > before; }));
  }
  // Members are destroyed in reverse order: the view goes first, while the recorder it reports to
  // and the server it loads from still exist.
  plat::TestHttpServer server;
  Recorder events;
  plat::BrowserView view;
};

TEST_F(BrowserViewTest, PageAddressTitleAndTextAfterRedirect) {
  // The script holds a tag inside a string, and the text has entities and repeated blanks. None of
  // the script may show up in GetText, entities are decoded, and runs of blanks shrink to one.
  server.SetPage("/page", "<html><head><title>Room &amp; Board</title><script>var a = '<b>';</script></head>"
                          "<body><h1>Welcome</h1><p>First   line</p><p>Second &lt;line&gt;</p></body></html>");
  server.Set("/go", {302, "text/html", "", {"Location: /page"}});
  LoadAndWait(server.Url("/go"));
  const std::string page = server.Url("/page");
  // The question before navigating names the address asked for, while the two later events name
  // the one the redirect led to. The redirect itself raises no second question.
  EXPECT_EQ(events.log, (std::vector<std::string>{"before " + server.Url("/go"), "navigated " + page,
                                                  "complete " + page}));
  EXPECT_FALSE(events.readyAtNavigate);
  EXPECT_TRUE(view.HasDocument());
  EXPECT_FALSE(view.IsBusy());
  EXPECT_EQ(view.GetLocationURL(), page);
  EXPECT_EQ(view.GetLocationName(), "Room & Board");
  EXPECT_EQ(view.GetText(), "Welcome\nFirst line\nSecond <line>");
}

TEST_F(BrowserViewTest, CancelledNavigationFetchesNothing) {
  // Recorder cancels addresses containing "forbidden", so the view must be idle as soon as
  // Navigate returns, with no pumping.
  view.Navigate(server.Url("/forbidden"));
  EXPECT_FALSE(view.IsBusy());
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(BrowserViewTest, PopupOpensUnlessRefused) {
  server.SetPage("/opener", "<title>Opener</title><script>window.open('/popup', 'ad');</script>");
  server.SetPage("/popup", "<title>Popup</title>");
  events.blockPopups = true;
  LoadAndWait(server.Url("/opener"));
  // The question about the pop-up is the last entry, so it comes after the page's own completion.
  EXPECT_EQ(events.log.back(), "new " + server.Url("/popup"));
  EXPECT_TRUE(view.OpenedWindows().empty());

  events.blockPopups = false;
  // Loading the same page again with the block lifted shows that only the answer decides whether a
  // window opens.
  LoadAndWait(server.Url("/opener"));
  ASSERT_EQ(view.OpenedWindows().size(), 1u);
  const plat::BrowserView& popup = *view.OpenedWindows().front();
  ASSERT_TRUE(comptest::PumpUntil([&] { return popup.HasDocument(); }));
  EXPECT_EQ(popup.GetLocationName(), "Popup");
  EXPECT_EQ(popup.GetLocationURL(), server.Url("/popup"));
}

TEST_F(BrowserViewTest, PopupsOfPopupsFollowTheOwnersRule) {
  server.SetPage("/opener", "<title>Opener</title><script>window.open('/popup');</script>");
  server.SetPage("/popup", "<title>Popup</title><script>window.open('/advert');</script>");
  server.SetPage("/advert", "<title>Advert</title>");
  // Only the inner pop-up is refused, so the first one opens and gets to run its own script.
  events.refusedPart = "advert";
  LoadAndWait(server.Url("/opener"));
  ASSERT_EQ(view.OpenedWindows().size(), 1u);
  const plat::BrowserView& popup = *view.OpenedWindows().front();
  ASSERT_TRUE(comptest::PumpUntil([&] { return popup.HasDocument(); }));
  // Waiting for the question matters: without it the empty list below could simply mean that the
  // script had not run yet.
  ASSERT_TRUE(comptest::PumpUntil([&] { return events.log.back() == "new " + server.Url("/advert"); }));
  EXPECT_TRUE(popup.OpenedWindows().empty()) << "the pop-up's own pop-up was asked about and refused";
  const auto asked = server.Requests();
  // A refused window must not even request its page.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/advert"), 0);
}

TEST_F(BrowserViewTest, APageBeyondTheSizeLimitIsStoppedWithAnErrorPage) {
  struct Row {
    const char* name;
    std::size_t bodyBytes;
    bool shown;
  };
  const Row rows[] = {{"within the limit", 2000, true}, {"beyond the limit", 5000, false}};
  view.SetMaxPageBytes(2048);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string html = "<title>Big</title><body>";
    // Pads the page to exactly bodyBytes. The opening tags take 24 bytes, so the 2000-byte page
    // gets 1976 letters. The two sizes lie on either side of the 2048-byte limit.
    html += std::string(row.bodyBytes - html.size(), 'z');
    server.SetPage("/big", html);
    LoadAndWait(server.Url("/big"));
    if (row.shown) {
      EXPECT_EQ(view.GetLocationName(), "Big");
    } else {
      EXPECT_EQ(view.GetText(), "The page is too large to display (more than 2 KB).");
    }
  }
  EXPECT_EQ(plat::kDefaultMaxPageBytes, 4u << 20);
}

TEST_F(BrowserViewTest, PageStillLoadingIsNavigatedButNotComplete) {
  plat::TestHttpServer::Response slow{200, "text/html", "<title>Slow</title><body>" + std::string(5000, 'z')};
  // The server stops after 100 bytes of a body of about 5000, which keeps the page in the state
  // between navigated and complete.
  slow.stallAfter = 100;
  server.Set("/slow", slow);
  view.Navigate(server.Url("/slow"));
  // The two entries are the question before navigating and the navigated event; a completion would
  // make a third.
  ASSERT_TRUE(comptest::PumpUntil([&] { return events.log.size() == 2; }));
  EXPECT_EQ(events.log.back(), "navigated " + server.Url("/slow"));
  EXPECT_TRUE(view.IsBusy());
  EXPECT_FALSE(view.HasDocument());
  view.Stop();
  EXPECT_FALSE(view.IsBusy());
}

TEST_F(BrowserViewTest, UnreachableAddressShowsAnErrorPage) {
  // Nothing is expected to listen on port 1 of this machine, so the connection fails. LoadAndWait
  // still returns, because the error page raises a completion event too.
  const std::string url = "http://127.0.0.1:1/";
  LoadAndWait(url);
  EXPECT_EQ(view.GetText(), "The page cannot be displayed.");
}

TEST(ResolveUrlTest, RelativeAndAbsolute) {
  // A leading slash replaces the whole path but keeps host and port, a bare name replaces only the
  // last segment, and a full address is taken as it is.
  EXPECT_EQ(plat::ResolveUrl("http://h:8/a/b", "/x"), "http://h:8/x");
  EXPECT_EQ(plat::ResolveUrl("http://h/a/b", "c"), "http://h/a/c");
  EXPECT_EQ(plat::ResolveUrl("http://h/a/b", "https://o/p"), "https://o/p");
}

}  // namespace
