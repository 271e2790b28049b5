/*
 * Drives the lobby's small dialogs with simulated clicks and window messages, then checks what
 * they show, send and return. A recorder window stands in as parent for the dialogs that report
 * back, and the tests pump the message queue before reading what it kept. Modal dialogs are
 * steered by a script set up before DoModal. The user directory, settings, server link and
 * dictionary address are shared by the whole process, so what one test leaves there is seen by the
 * next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DlgGisPage.h"
#include "DlgInviteUsers.h"
#include "DlgNetworkProblem.h"
#include "DlgTollCharge.h"
#include "DlgWebDictionary.h"
#include "FieldList.h"
#include "GlobalSettings.h"
#include "LobbyTestSupport.h"
#include "SessionTestSupport.h"
#include "ServerLink.h"
#include "UserRecords.h"
#include "ServerOptions.h"
#include "plat/display.h"
#include "plat/testdriver.h"
#include "plat/testhttp.h"

namespace {

// Stands for the in-conference window: keeps the answers it is sent.
class AnswerRecorder : public CWnd {
 public:
  std::vector<LPARAM> answers;
  std::vector<LPARAM> gisStates;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Both messages stop here and their lParam goes to the list of their kind. Other messages take
    // the normal CWnd route, which window creation depends on.
    if (message == WM_NETWORK_ANSWER || message == WM_GIS_PAGE_STATE) {
      (message == WM_NETWORK_ANSWER ? answers : gisStates).push_back(lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST(NetworkProblemTest, ButtonsAnswerAndTheQuestionStaysOpen) {
  AnswerRecorder room;
  ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CDlgNetworkProblem question(&room);
  ASSERT_TRUE(question.Create(IDD_NETWORK_PROBLEM, &room));
  question.ShowWindow(SW_SHOW);
  const HWND q = question.GetSafeHwnd();
  EXPECT_EQ(plat::test::Text(q), "네트워크 확인");
  for (const char* text : {"네트워크에 문제가 있는 것 같습니다.", "프로그램 종료 후에 강의실에 다시 입장해 주시기 바랍니다.",
                           "('예' 를  클릭하면 이 메시지는 무시됩니다.)", "지금 수업이 정상적으로 이루어 지고 있습니까 ?"})
    EXPECT_TRUE(plat::test::FindControlByText(q, text)) << text;

  plat::test::Click(plat::test::FindControlByText(q, "예"));
  plat::test::Pump();
  // The lists grow over the whole test, so each check names all answers so far: 0 for yes, 1 for
  // no.
  EXPECT_EQ(room.answers, (std::vector<LPARAM>{0}));
  plat::test::Click(plat::test::FindControlByText(q, "아니요"));
  plat::test::Pump();
  EXPECT_EQ(room.answers, (std::vector<LPARAM>{0, 1}));
  EXPECT_TRUE(::IsWindow(q) && plat::test::Visible(q)) << "neither button closes the question";

  // The close box stands for "아니요", and still closes nothing.
  question.SendMessage(WM_CLOSE);
  plat::test::Pump();
  EXPECT_EQ(room.answers, (std::vector<LPARAM>{0, 1, 1}));
  EXPECT_TRUE(::IsWindow(q));
  // The question goes before its parent, while both CWnd objects are still alive.
  question.DestroyWindow();
  room.DestroyWindow();
}

namespace {

// The seventh field is the room number, where 0 means the user is waiting. The tenth is free text,
// which the single-choice edition compares with the own user id.
void AddUser(const std::string& id, int room, const std::string& text = "") {
  const std::string record =
      session_test::Record({id, id + " alias", "0", "0", "0", "0", std::to_string(room), "User", "", text});
  TheUserDirectory().AddRecord(record.data(), static_cast<int>(record.size()));
}

// Gives each row as "id/alias" from top to bottom, so one comparison covers content, order and
// count.
std::vector<std::string> Rows(CDlgInviteUsers& dialog) {
  std::vector<std::string> rows;
  for (int i = 0; i < dialog.List().GetItemCount(); ++i)
    rows.push_back(std::string(dialog.List().GetItemText(i, 0).GetString()) + "/" +
                   dialog.List().GetItemText(i, 1).GetString());
  return rows;
}

bool InviteEnabled(HWND dialog) { return plat::test::Enabled(::GetDlgItem(dialog, IDOK)); }

class InviteTest : public ::testing::Test {
 protected:
  // The directory outlives the test, and users left in it would turn up in the next test's list.
  void TearDown() override { TheUserDirectory().RemoveAll(); }
  lobby_test::LobbyScope scope_{56};
};

}  // namespace

// Of four users, lee is in room 5 and ME is the own user in other letter case, so two remain. They
// are listed last added first: park in row 0, kim in row 1.
TEST_F(InviteTest, OnlyWaitingUsersInReverseOrderAndInviteNeedsACheck) {
  AddUser("kim", 0);
  AddUser("lee", 5);
  AddUser("ME", 0);
  AddUser("park", 0);
  CDlgInviteUsers dialog;
  plat::test::ModalScript script;
  // The steps have to be registered before DoModal, which returns only once the dialog has closed.
  script.Expect("Invite", [&](HWND hwnd) {
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"park/park alias", "kim/kim alias"}));
    EXPECT_FALSE(InviteEnabled(hwnd));
    // Sending the command directly bypasses the disabled button, so the dialog's own handler has
    // to refuse an empty choice.
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(::IsWindow(hwnd)) << "nothing checked: the dialog stays";
    dialog.List().SetCheck(1, TRUE);
    EXPECT_TRUE(InviteEnabled(hwnd));
    plat::test::Click(::GetDlgItem(hwnd, IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The choice is read after the window is gone, so it can't depend on the list control still
  // existing.
  EXPECT_EQ(dialog.GetChosen(), (std::vector<std::string>{"kim"}));
}

TEST_F(InviteTest, NobodyWaitingLeavesInviteDisabled) {
  AddUser("me", 0);
  AddUser("lee", 5);
  CDlgInviteUsers dialog;
  plat::test::ModalScript script;
  script.Expect("Invite", [&](HWND hwnd) {
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
    EXPECT_FALSE(InviteEnabled(hwnd));
    plat::test::Click(::GetDlgItem(hwnd, IDCANCEL));
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(dialog.GetChosen().empty());
}

// Here a user is listed only if the text field holds the own id, ignoring case: "me" and "ME"
// pass, "someone" does not.
TEST_F(InviteTest, SingleChoiceEditionKeepsOneCheckAndItsOwnUsers) {
  TheSettings().OriginalSiteCode = kSingleInviteEdition;
  AddUser("kim", 0, "me");
  AddUser("other", 0, "someone");
  AddUser("park", 0, "ME");
  AddUser("choi", 0, "me");
  CDlgInviteUsers dialog;
  plat::test::ModalScript script;
  script.Expect("Invite", [&](HWND hwnd) {
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"choi/choi alias", "park/park alias", "kim/kim alias"}));
    CListCtrl& list = dialog.List();
    // Each new check must clear the previous one: row 2 clears row 1, then row 0 clears row 2.
    // Ending on row 0 also covers the index that could be mistaken for no selection.
    list.SetCheck(1, TRUE);
    list.SetCheck(2, TRUE);
    EXPECT_FALSE(list.GetCheck(1));
    EXPECT_TRUE(list.GetCheck(2));
    list.SetCheck(0, TRUE);  // the first row clicked
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.GetCheck(2));
    plat::test::Click(::GetDlgItem(hwnd, IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetChosen(), (std::vector<std::string>{"choi"}));
}

namespace {

// Counts the balance requests that reach the server link and answers 1234.
std::vector<std::string> g_balanceRequests;

// Takes the place of the link's send function, so no network is used. Every command gets the same
// successful reply, but only 701 is counted, which keeps other traffic out of the totals.
int AnswerBalance(const ServerPacket* request, ServerPacket* reply, int, int) {
  // The body is copied by the header's length rather than up to a zero byte.
  if (request->header.command == 701) g_balanceRequests.emplace_back(request->body, request->header.length);
  const std::string body = BuildFieldList({"1234"});
  reply->header.command = request->header.command;
  reply->header.status = kServerStatusSuccess;
  reply->header.length = static_cast<std::uint16_t>(body.size());
  std::memcpy(reply->body, body.data(), body.size());
  return 1;
}

}  // namespace

// The id sits between an encoded opening %3C%25%3D and closing %25%3E, and is encoded itself. An &
// becomes %26, so it can't start a second query parameter, and a space becomes %20.
TEST(TollChargeTest, PageAddressKeepsTheMarkupEncoded) {
  EXPECT_EQ(TollPageAddress("10.0.0.5", "kim"), "http://10.0.0.5/Toll/frmTollWrite.asp?UserId=%3C%25%3Dkim%25%3E");
  EXPECT_EQ(TollPageAddress("host", "a&b c"), "http://host/Toll/frmTollWrite.asp?UserId=%3C%25%3Da%26b%20c%25%3E");
}

TEST(TollChargeTest, EachWayOfClosingAsksTheBalanceOnce) {
  lobby_test::LobbyScope scope(56);
  TheSettings().ServerAddress = "127.0.0.1:9";
  TheServerLink().SetSendFunction(&AnswerBalance);
  TheServerLink().SetConnected(true);
  g_balanceRequests.clear();
  AnswerRecorder room;
  ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CDlgTollCharge toll(&room);
  ASSERT_TRUE(toll.Create(IDD_TOLL_CHARGE, &room));
  const HWND page = toll.GetSafeHwnd();
  EXPECT_EQ(plat::test::Text(page), "톨 충전");
  const RECT frame = plat::test::ScreenRect(page);
  EXPECT_EQ(frame.right - frame.left, 520);
  EXPECT_EQ(frame.bottom - frame.top, 410);
  ASSERT_NE(toll.GetPage(), nullptr);

  struct Way {
    const char* name;
    std::function<void()> close;
  } ways[] = {
      {"OK", [&] { toll.SendMessage(WM_COMMAND, IDOK, 0); }},
      {"Cancel", [&] { toll.SendMessage(WM_COMMAND, IDCANCEL, 0); }},
      {"close box", [&] { toll.SendMessage(WM_CLOSE); }},
  };
  std::size_t asked = 0;
  for (const Way& way : ways) {
    toll.ShowWindow(SW_SHOW);
    // Reset before each way of closing, so that 1234 afterwards must come from a new reply and not
    // from the previous round.
    TheSettings().RemainingPoints = 0;
    way.close();
    plat::test::Pump();
    // The exact running count fails both when a way of closing asks nothing and when it asks
    // twice, for instance through OK and close handlers that both run.
    EXPECT_EQ(g_balanceRequests.size(), ++asked) << way.name;
    EXPECT_EQ(TheSettings().RemainingPoints, 1234) << way.name;
    EXPECT_FALSE(plat::test::Visible(page)) << way.name;
    EXPECT_TRUE(::IsWindow(page)) << way.name << ": kept to be shown again";
  }
  EXPECT_EQ(g_balanceRequests.front(), BuildFieldList({"me"}));
  toll.DestroyWindow();
  room.DestroyWindow();
  // The link outlives this test, so the fake sender is taken out again for the tests that follow.
  TheServerLink().SetSendFunction(nullptr);
  TheServerLink().SetConnected(false);
}

TEST(WebDictionaryTest, OneWindowOnTheSetPageHiddenByEscape) {
  plat::TestHttpServer server;
  server.SetPage("/dict", "<html><head><title>Dictionary</title></head><body>words</body></html>");
  // The address is set before the window is first shown, as that is when the page is opened.
  SetWebDictionaryAddress(server.Url("/dict"));
  CDlgWebDictionary* dictionary = ShowWebDictionary();
  ASSERT_NE(dictionary, nullptr);
  const HWND window = dictionary->GetSafeHwnd();
  EXPECT_EQ(plat::test::Text(window), "영어사전");
  EXPECT_EQ(::GetParent(window), nullptr);
  ASSERT_NE(dictionary->GetPage(), nullptr);
  // The page loads while messages are pumped, so the title is awaited rather than read at once.
  EXPECT_TRUE(plat::test::PumpUntil([&] {
    CString title;
    dictionary->GetPage()->GetLocationName(title);
    return std::string(title.GetString()) == "Dictionary";
  }));
  dictionary->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(plat::test::Visible(window));
  EXPECT_EQ(ShowWebDictionary(), dictionary) << "shown again, not made again";
  EXPECT_TRUE(plat::test::Visible(window));
  // Hiding keeps the one shared window alive, so it has to be destroyed explicitly.
  DestroyWebDictionary();
  EXPECT_FALSE(::IsWindow(window));
  SetWebDictionaryAddress("");
}

TEST(WebDictionaryTest, OnlyWebAddressesAreOpened) {
  struct Row {
    const char* address;
    bool web;
  } rows[] = {{"http://a/b", true}, {"HTTPS://a", true}, {"", false}, {"file:///etc/passwd", false},
              {"javascript:alert(1)", false}, {"httpx://a", false}};
  for (const Row& row : rows) EXPECT_EQ(IsWebAddress(row.address), row.web) << row.address;
  plat::TestHttpServer server;
  SetWebDictionaryAddress("file:///etc/passwd");
  CDlgWebDictionary* dictionary = ShowWebDictionary();
  ASSERT_NE(dictionary, nullptr);
  plat::test::Pump();
  CString url;
  dictionary->GetPage()->GetLocationURL(url);
  // The window still opens for a refused address, but its browser must not have gone to the file.
  EXPECT_EQ(std::string(url.GetString()).find("file:"), std::string::npos);
  DestroyWebDictionary();
  SetWebDictionaryAddress("");
}

namespace {

// Red is in the high byte, as in the screenshot pixels: Rgb(200, 60, 60) is 0xC83C3C. The Windows
// RGB macro puts red in the low byte, so the two can't be mixed.
constexpr uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

}  // namespace

TEST(GisPageTest, FramePiecesInPlaceAndTheInvertedBottomRowDrawsNothing) {
  lobby_test::LobbyScope scope(45);
  setenv("PLMT_DISPLAY", "headless", 1);
  ASSERT_EQ(plat::StartDisplay(), plat::DisplayBackend::Headless);
  // The destructor also runs when an ASSERT leaves the test early. Being declared before the
  // windows, it runs after theirs, so the display outlives them.
  struct StopDisplay {
    ~StopDisplay() { plat::StopDisplay(); }
  } stopDisplay;
  AnswerRecorder document;
  ASSERT_TRUE(document.CreateEx(0, AfxRegisterWndClass(0), "document", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400),
                                nullptr, 0));
  CDlgGisPage page(&document);
  ASSERT_TRUE(page.Create(IDD_GIS_PAGE, &document));
  page.MoveWindow(0, 0, 300, 400);
  page.ShowWindow(SW_SHOW);
  ASSERT_TRUE(page.IsBackgroundLoaded());
  ASSERT_TRUE(page.IsCreated());
  const RECT browser = plat::test::ClientRect(page.GetBrowser()->GetSafeHwnd());
  EXPECT_EQ(browser.right, 300);
  // The panel is 400 high and the browser starts at 4, which leaves 396.
  EXPECT_EQ(browser.bottom, 396) << "the browser fills the panel from 4 pixels below its top";

  page.GetBrowser()->ShowWindow(SW_HIDE);  // to see the whole frame
  plat::test::Pump();
  const lobby_test::ClientPixels shot(document.GetSafeHwnd());
  plat::SaveScreenshotPng(::testing::TempDir() + "gis-page.png", document.GetSafeHwnd());
  // The sample points lie 5 pixels inside the 300 x 400 panel's edges, or at its middle. The
  // bottom sample expects the fill colour, because no frame piece is drawn there.
  struct Piece {
    const char* name;
    int x, y;
    uint32_t colour;
  } pieces[] = {
      {"top-left corner", 5, 5, Rgb(200, 60, 60)},    {"top edge", 150, 5, Rgb(120, 40, 160)},
      {"top-right corner", 295, 5, Rgb(60, 160, 60)}, {"left edge", 5, 200, Rgb(160, 100, 40)},
      {"right edge", 295, 200, Rgb(100, 100, 100)},   {"bottom row untouched", 150, 395, Rgb(227, 227, 227)},
      {"middle filled", 150, 200, Rgb(227, 227, 227)},
  };
  for (const Piece& p : pieces) EXPECT_EQ(shot.At(p.x, p.y), p.colour) << p.name;
  // Every row is read but only every seventh column, which still hits any piece at least 7 pixels
  // wide.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 300; x += 7) ASSERT_NE(shot.At(x, y), Rgb(120, 0, 0)) << "an inverted piece drawn at " << x << "," << y;

  // Escape and the close box ask the document window to dock the page back.
  page.SendMessage(WM_COMMAND, IDCANCEL, 0);
  page.SendMessage(WM_CLOSE);
  page.SendMessage(WM_COMMAND, IDOK, 0);  // Enter does nothing
  plat::test::Pump();
  // Two entries for three messages: Escape and the close box each send 0, and Enter adds nothing.
  EXPECT_EQ(document.gisStates, (std::vector<LPARAM>{0, 0}));
  EXPECT_TRUE(::IsWindow(page.GetSafeHwnd()));
  page.DestroyWindow();
  document.DestroyWindow();
}

// Entry 7 of the server's texts holds the page address. One that is not a web address yields an
// empty string instead of being passed on.
TEST(GisPageTest, OnlyAWebAddressIsOpened) {
  lobby_test::LobbyScope scope(45);
  TheServerOptions().AText[7] = "http://127.0.0.1:9/map";
  EXPECT_EQ(GisPageAddress(), "http://127.0.0.1:9/map");
  TheServerOptions().AText[7] = "file:///etc/passwd";
  EXPECT_EQ(GisPageAddress(), "");
  TheServerOptions().AText[7].clear();
}
