#include <cctype>

#include "SignInDialogs.h"
#include "StartupServicesFixture.h"
#include "plat/clock.h"

namespace {

// Runs the dialog: `act` works in it once it shows; a dialog still open
// afterwards is cancelled. The boxes it showed are returned.
template <class Dialog>
INT_PTR RunDialog(Dialog& dialog, std::function<void(HWND)> act) {
  plat::test::ModalScript modal;
  modal.Expect("Palomet", [act](HWND hwnd) {
    act(hwnd);
    if (::IsWindow(hwnd)) ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
  });
  return dialog.DoModal();
}

void PressSignIn(HWND dialog) { ::SendMessage(dialog, WM_DIALOG_NOTIFY, 0, 0); }

}  // namespace

TEST(SignInTexts, PrefixesBuyerIdsGuestIdsAndTheSignUpAddress) {
  EXPECT_EQ(IdWithoutPrefix("abuser", "ab"), "user");
  EXPECT_EQ(IdWithoutPrefix("xabuser", "ab"), "xabuser") << "only a leading prefix is cut";
  EXPECT_EQ(IdWithoutPrefix("user", ""), "user");
  EXPECT_EQ(OfferedBuyerId("COBUYER+0042", "CO"), "BUYER");
  EXPECT_EQ(OfferedBuyerId("BUY_ER_1", "CO"), "BUY_ER");
  EXPECT_EQ(OfferedBuyerId("XCOBUY", "CO"), "XCOBUY");
  EXPECT_EQ(GuestUserId("co", "nick ", 42), "CONICK +0042");
  EXPECT_EQ(GuestUserId("co", "nick", 123456), "CONICK+3468") << "123456 modulo 9999";
  EXPECT_EQ(SignUpAddress("srv", false, "ab"), "http://srv/admintool/html/register.htm?Lng=eng");
  EXPECT_EQ(SignUpAddress("srv", true, "a b&c"), "http://srv/admintool/html/aspregister.htm?Lng=eng&ccode=a%20b%26c");
}

using SignInDialogTest = StartupServicesTest;

TEST_F(SignInDialogTest, StoredIdLosesOnlyALeadingPrefixAndSignsInWithIt) {
  GlobalSettings& s = TheSettings();
  std::snprintf(s.Site.UserIdPrefix, sizeof s.Site.UserIdPrefix, "ab");
  s.Site.UseUserIdPrefix = 1;
  s.Site.CompanyEdition = 1;
  s.ServerAddress = "127.0.0.1";
  AddUser("abanna", "pw");
  s.id = "abanna";
  s.pw = "pw";
  std::string shownId, link;
  bool linkShown = false;
  CDlgSignIn dialog(&window_);
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Company code is not registered", IDOK);  // the company form of the test server
  EXPECT_EQ(RunDialog(dialog,
                [&](HWND hwnd) {
                  shownId = plat::test::Text(::GetDlgItem(hwnd, IDC_SIGN_IN_ID));
                  linkShown = plat::test::Visible(::GetDlgItem(hwnd, IDC_SIGN_UP_LINK));
                  link = dialog.GetSignUpAddress();
                  PressSignIn(hwnd);
                }),
            IDCANCEL);
  EXPECT_EQ(shownId, "anna");
  EXPECT_TRUE(linkShown);
  EXPECT_EQ(link, "http://127.0.0.1/admintool/html/aspregister.htm?Lng=eng&ccode=ab");
  bool sentWithPrefix = false;
  for (const auto& request : server_.Requests()) sentWithPrefix |= request.body.find("abanna") != std::string::npos;
  EXPECT_TRUE(sentWithPrefix) << "signed in with the prefix";
}

TEST_F(SignInDialogTest, EmptyFieldsKeepTheWindowOpenAnd140NeverAsksAPassword) {
  GlobalSettings& s = TheSettings();
  s.id.clear();
  s.pw.clear();
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Please enter user ID.", IDOK);
    boxes.Expect("Please enter room password.", IDOK);
    CDlgSignIn dialog(&window_);
    EXPECT_EQ(RunDialog(dialog,
                  [](HWND hwnd) {
                    PressSignIn(hwnd);
                    ::SetDlgItemText(hwnd, IDC_SIGN_IN_ID, "anna");
                    PressSignIn(hwnd);
                  }),
              IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].type & MB_TOPMOST, static_cast<UINT>(MB_TOPMOST));
    EXPECT_TRUE(server_.Requests().empty());
  }
  s.SetSiteCode(140);
  s.alias = "Ann";
  AddUser("anna", "7316");
  plat::test::MessageBoxScript boxes;
  bool passwordShown = true;
  CDlgSignIn dialog(&window_);
  EXPECT_EQ(RunDialog(dialog,
                [&](HWND hwnd) {
                  passwordShown = plat::test::Visible(::GetDlgItem(hwnd, IDC_SIGN_IN_PASSWORD));
                  ::SetDlgItemText(hwnd, IDC_SIGN_IN_ID, "anna");
                  PressSignIn(hwnd);
                }),
            IDOK);
  EXPECT_FALSE(passwordShown);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(s.pw, "7316");
  EXPECT_EQ(s.alias, "Ann");
  EXPECT_EQ(server_.RequestsFor(9).size(), 1u) << "the role sign-in";
}

TEST_F(SignInDialogTest, RoleSignInTakesIdsOfFourToTenCharacters) {
  GlobalSettings& s = TheSettings();
  s.SetSiteCode(128);
  s.CompanyCode = "co";
  const struct {
    const char* id;
    INT_PTR result;
  } cases[] = {{"abc", IDCANCEL}, {"abcd", IDOK}, {"abcdefghij", IDOK}, {"abcdefghijk", IDCANCEL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    plat::test::MessageBoxScript boxes;
    if (c.result == IDCANCEL) boxes.Expect("User ID should be within 4~10 characters.", IDOK);
    CDlgRoleSignIn dialog(&window_);
    EXPECT_EQ(RunDialog(dialog,
                  [&](HWND hwnd) {
                    ::SetDlgItemText(hwnd, IDC_SIGN_IN_ID, c.id);
                    ::SetDlgItemText(hwnd, IDC_SIGN_IN_ALIAS, "nick");
                    PressSignIn(hwnd);
                  }),
              c.result);
    if (c.result == IDOK) {
      std::string upper = c.id;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(s.id, "CO" + upper);
      EXPECT_EQ(s.RoomKey, "CO" + upper);
      EXPECT_EQ(s.IsLecturer, 1);
      EXPECT_EQ(s.UserType, 1);
      EXPECT_EQ(s.pw, "7316");
      EXPECT_EQ(s.RoomName, "Buyer Meeting");
    }
  }
  EXPECT_TRUE(server_.Requests().empty()) << "128 signs in on the room-list road";
}

TEST_F(SignInDialogTest, TwoGuestsOfOneNicknameGetDifferentIds) {
  GlobalSettings& s = TheSettings();
  s.SetSiteCode(129);
  s.CompanyCode = "co";
  plat::ManualClock clock(5000);
  plat::SetClock(&clock);
  std::string ids[2];
  for (std::string& id : ids) {
    CDlgRoleSignIn dialog(&window_);
    EXPECT_EQ(RunDialog(dialog,
                  [](HWND hwnd) {
                    ::SetDlgItemText(hwnd, IDC_SIGN_IN_ID, "host");
                    ::SetDlgItemText(hwnd, IDC_SIGN_IN_ALIAS, "guest");
                    ::SendDlgItemMessage(hwnd, IDC_ROLE_COMBO, CB_SETCURSEL, 1, 0);
                    PressSignIn(hwnd);
                  }),
              IDOK);
    id = s.id;
    clock.Advance(7);
  }
  plat::SetClock(nullptr);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(ids[0].rfind("COGUEST+", 0), 0u);
  EXPECT_EQ(s.buyerid, "COHOST");
  EXPECT_EQ(s.UserType, 6) << "Interpreter";
  EXPECT_EQ(s.IsLecturer, 0);

  plat::test::MessageBoxScript boxes;
  boxes.Expect("User Name should be within 4~10 characters.", IDOK);
  CDlgRoleSignIn shortName(&window_);
  EXPECT_EQ(RunDialog(shortName,
                [](HWND hwnd) {
                  ::SetDlgItemText(hwnd, IDC_SIGN_IN_ID, "host");
                  ::SetDlgItemText(hwnd, IDC_SIGN_IN_ALIAS, "abc");
                  PressSignIn(hwnd);
                }),
            IDCANCEL);
}
