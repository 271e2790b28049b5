// The web loader control as a page uses it: created by its ProgID from the
// registry, placed in a page window, called by name; programs it starts are
// stand-ins in its installation folder; the manager server runs on a
// loopback address of its own.
#include <algorithm>

#include <gtest/gtest.h>

#include "mngrserver/MngrServer.h"
#include "pagehost/PageHost.h"
#include "pagehost/TestInstall.h"
#include "plat/display.h"
#include "plat/registry.h"

namespace {

using pagehost::Argument;
using pagehost::CallResult;
using Args = std::vector<Argument>;

const char kProgId[] = "PLMTWLOADER.PLMTWLoaderCtrl.1";
const char kClassKey[] = "CLSID\\{7D2A4AE4-0254-433E-BBC2-7ED8664EEF08}";

// Gives 13 arguments: the product, "S", "R", param1 and nine empty texts. In the launch line the
// first three follow the leading comma, and param1 comes after language and title: product A gives
// ",A,S,R,1,Palomet,P," with nine empty fields before the next number.
Args RunArgs(const std::string& product, const std::string& param1 = "P") {
  Args args = {product, std::string("S"), std::string("R"), param1};
  for (int i = 0; i < 9; ++i) args.emplace_back(std::string());
  return args;
}

// Programs started one after another run as separate processes and may report in another order
// than they were started, so lists of launches are compared sorted. The list comes in by value,
// which leaves the caller's own order as it was.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A key that cannot be opened for reading counts as absent, whatever the reason.
bool KeyExists(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// An empty name reads the key's default value. A key or value that is not there gives an empty
// text, because the buffer starts out zeroed; the values read here have to fit its 512 bytes.
std::string ReadValue(const std::string& key, const char* name = "") {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
  char data[512] = {};
  DWORD size = sizeof data;
  RegQueryValueEx(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  return data;
}

// The recorder is declared before the page, so it exists before the control is created and is
// destroyed after it. Boxes shown at any time in the control's life can be recorded.
class WebLoader : public ::testing::Test {
 protected:
  // The steps build on each other: TestInstall fills in library_, Register writes that library's
  // keys, and Create finds the class through its ProgID. The page has no window yet, so a test
  // that needs a ready control calls GiveWindow itself.
  void SetUp() override {
    standIns_ = &pagehost::TestInstall(PLMTWLOADER_LIBRARY, LAUNCH_STANDIN, &library_);
    ASSERT_EQ(pagehost::ControlPage::Register(library_), S_OK);
    ASSERT_EQ(page_.Create(kProgId), S_OK);
  }
  CallResult Call(const std::string& method, const Args& args = {}) { return page_.Call(method, args); }

  pagehost::StandInFolder* standIns_ = nullptr;
  std::string library_;
  pagehost::BoxRecorder boxes_;
  pagehost::ControlPage page_;
};

TEST_F(WebLoader, RunExBeforeTheWindowShowsEntryZeroThenStartsTheUpdaterWithTheLine) {
  EXPECT_EQ(Call("RunEx", RunArgs("A")).value, "0");
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|초기화 작업 중 입니다..."}));
  EXPECT_TRUE(page_.Events().empty());
  ASSERT_EQ(page_.GiveWindow(), S_OK);
  EXPECT_EQ(page_.Events(), (std::vector<std::string>{"OnLoad"}));
  // The language becomes the field before the title; without this call it is 0.
  Call("SetLang", {1L});
  const CallResult result = Call("RunEx", RunArgs("A"));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.value, "0");
  EXPECT_EQ(standIns_->WaitStarted(1),
            (std::vector<std::string>{"PLMTWUdr|,A,S,R,1,Palomet,P,,,,,,,,,,1,,,0,80,7084,0,"}));
}

// Of the second call, its first text L does reach the line in place of L0. Its protocol, ports and
// remaining texts do not: 1, 8080 and a to d stay from the first call. The ports given as 0 in the
// first call come out as 7084 and 0.
TEST_F(WebLoader, SetOptionChoosesTheCheckerAndAWrongProtocolKeepsTheSettings) {
  ASSERT_EQ(page_.GiveWindow(), S_OK);
  Call("SetLang", {1L});
  EXPECT_TRUE(Call("SetOption", {std::string("L0"), 1L, 8080L, 0L, 0L, std::string("a"), std::string("b"),
                                 std::string("c"), std::string("d")})
                  .ok);
  EXPECT_TRUE(Call("SetOption", {std::string("L"), 2L, 1L, 2L, 3L, std::string("w"), std::string("x"),
                                 std::string("y"), std::string("z")})
                  .ok);
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|Invalid parameter (Protocol : 2)"}));
  Call("DeviceTest", {std::string("A")});
  EXPECT_EQ(standIns_->WaitStarted(1),
            (std::vector<std::string>{"PLMTChecker|,A,,,1,Palomet,,,,,,,,,,,7,,,1,8080,7084,0,L,a,b,c,d,"}));
}

// Zero and negative ports are treated alike: 0 becomes 80, -5 becomes 7084, and the third port's
// default is 0 itself. A SetOption call that is accepted also moves later launches from PLMTWUdr
// to PLMTChecker and adds its five texts to the end of the line.
TEST_F(WebLoader, SetOptionPortsBelowOneTakeTheirDefaults) {
  ASSERT_EQ(page_.GiveWindow(), S_OK);
  Call("SetLang", {1L});
  Call("SetOption", {std::string("L"), 1L, 0L, -5L, 0L, std::string("a"), std::string("b"), std::string("c"),
                     std::string("d")});
  Call("RunEx", RunArgs("A"));
  EXPECT_EQ(standIns_->WaitStarted(1),
            (std::vector<std::string>{"PLMTChecker|,A,S,R,1,Palomet,P,,,,,,,,,,1,,,1,80,7084,0,L,a,b,c,d,"}));
}

TEST_F(WebLoader, EachLaunchMethodWritesItsLine) {
  ASSERT_EQ(page_.GiveWindow(), S_OK);
  // No row calls SetOption or SetProtocol, so every line ends with the same defaults: protocol 0,
  // the ports 80, 7084 and 0, and a closing comma.
  const std::string tail = ",0,80,7084,0,";
  // The line holds what lies between the program's name and the common tail, from the leading
  // comma on.
  struct Row {
    const char* method;
    Args args;
    std::string line;
  };
  // The number after the ten parameter fields is the mode, and for the media methods it depends on
  // the argument: MediaPlay gives 4 for 0 and 9 but 8 for 3, MediaPlayEx gives 13 for 6 and 12 for
  // 5. Some methods do not pass their arguments straight on: ReplayEx leaves out "S", SetUserPos
  // writes its first text a second time in the third field, and MngrContents brings its own
  // product and program name.
  const std::vector<Row> rows = {
      {"MediaPlay", {std::string("M0"), std::string("f0"), 0L}, ",M0,,,0,Palomet,,,,,,,,,,,4,f0,"},
      {"MediaPlay", {std::string("M9"), std::string("f9"), 9L}, ",M9,,,0,Palomet,,,,,,,,,,,4,f9,"},
      {"MediaPlay", {std::string("M3"), std::string("f3"), 3L}, ",M3,,,0,Palomet,,,,,,,,,,,8,f3,"},
      {"MediaPlayEx", {std::string("X6"), std::string("S"), 6L, std::string("g")}, ",X6,S,,0,Palomet,,,,,,,,,,,13,g,"},
      {"MediaPlayEx", {std::string("X5"), std::string("S"), 5L, std::string("g")}, ",X5,S,,0,Palomet,,,,,,,,,,,12,g,"},
      {"Replay", {std::string("RP"), std::string("r")}, ",RP,,,0,Palomet,,,,,,,,,,,6,r,"},
      {"ReplayEx", {std::string("RX"), std::string("S"), std::string("r")}, ",RX,,,0,Palomet,,,,,,,,,,,5,r,"},
      {"MoviePlay", {std::string("MV"), std::string("S"), std::string("m")}, ",MV,S,,0,Palomet,,,,,,,,,,,8,m,"},
      {"SetUserPos", {std::string("UP"), std::string("S"), 12L, 30L}, ",UP,S,UP,0,Palomet,12,30,,,,,,,,,9,,"},
      {"MngrContents", {std::string("10.0.0.9")},
       ",PLMT Admintool,10.0.0.9,PLMTMngrTools.exe,0,Palomet,1,,,,,,,,,,3,,"},
      {"SendMessage", {std::string("SM"), std::string("S"), std::string("me"), std::string("you"), 2L, std::string("hi")},
       ",SM,S,,0,Palomet,me,you,2,hi,,,,,,,16,,"},
      {"RunCorr", RunArgs("RC"), ",RC,S,R,0,Palomet,P,,,,,,,,,,14,,"},
      {"RunComp", RunArgs("CP"), ",CP,S,R,0,Palomet,P,,,,,,,,,,15,,"},
      {"RunProc", RunArgs("PR"), ",PR,S,R,0,Palomet,P,,,,,,,,,,1,,"},
  };
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    EXPECT_TRUE(Call(row.method, row.args).ok) << row.method;
    expected.push_back("PLMTWUdr|" + row.line + tail);
  }
  // The wait is for all rows together, since the launches are not collected one by one in the
  // loop.
  EXPECT_EQ(Sorted(standIns_->WaitStarted(rows.size())), Sorted(expected));
}

// That nothing started cannot be waited for, so the test ends with one launch that must succeed.
// The list then holds exactly that marker line; a program started by an earlier call would appear
// as well or in its place.
TEST_F(WebLoader, RefusedCallsStartNothing) {
  // Before the window: Exec shows entry 0; after it, Exec starts nothing.
  Call("Exec", RunArgs("E"));
  ASSERT_EQ(page_.GiveWindow(), S_OK);
  EXPECT_TRUE(Call("Exec", RunArgs("E")).ok);
  // Texts with a comma or a control character would shift the line's fields.
  EXPECT_EQ(Call("RunEx", RunArgs("A,B")).code, E_INVALIDARG);
  EXPECT_EQ(Call("RunEx", RunArgs("A", "P\n")).code, E_INVALIDARG);
  EXPECT_EQ(Call("DeviceTest", {std::string("A,1")}).code, E_INVALIDARG);
  EXPECT_EQ(Call("SetTitle", {std::string("T,x")}).code, E_INVALIDARG);
  // The refused options must not switch the checker on: the marker below is still started through
  // PLMTWUdr and carries no option texts.
  EXPECT_EQ(Call("SetOption", {std::string("L,x"), 1L, 0L, 0L, 0L, std::string("a"), std::string("b"),
                               std::string("c"), std::string("d")})
                .code,
            E_INVALIDARG);
  // Protocol 7 is ignored without a box; the marker launch shows protocol 0.
  EXPECT_TRUE(Call("SetProtocol", {7L}).ok);
  Call("SetTitle", {std::string("Marker")});
  Call("DeviceTest", {std::string("A")});
  EXPECT_EQ(standIns_->WaitStarted(1), (std::vector<std::string>{"PLMTWUdr|,A,,,0,Marker,,,,,,,,,,,7,,,0,80,7084,0,"}));
  // The one box is from the Exec before the window. The refused texts and protocol 7 add none.
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|초기화 작업 중 입니다..."}));
}

// No window is given here: the manager methods work without one and do not show the box that RunEx
// shows. They take an address but no port, so the server has to listen on 7084, the default seen
// in the launch lines.
TEST_F(WebLoader, ManagerServerMethods) {
  mngrserver::MngrServer server({.address = "", .port = 7084});
  ASSERT_TRUE(server.Start());
  const std::string address = server.Address();
  server.AllowUser("alice");
  Call("SetRoomConfig", {std::string("A"), address, 12L, 15L, 3L});
  Call("SetTalkMethod", {std::string("A"), address, std::string("bob"), 2L});
  // Success is silent; only a failed change shows a box.
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(server.Rooms().at(12).frameRate, 15);
  EXPECT_EQ(Call("IsPossibleLogin", {address, std::string("alice")}).value, "1");
  EXPECT_EQ(Call("IsPossibleLogin", {address, std::string("eve")}).value, "0");
  // From here the server answers both requests with the scripted status, so the same two calls as
  // above now each end in a message.
  server.ScriptStatus(72, 3);
  server.ScriptStatus(76, 3);
  Call("SetRoomConfig", {std::string("A"), address, 12L, 15L, 3L});
  Call("SetTalkMethod", {std::string("A"), address, std::string("bob"), 2L});
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|회의실 정보변경 실패", "Palomet|음정전송 정보변경 실패"}));
}

// VISRegister takes argument lists of different lengths: 9 and 14 pass, 15 is one too many. A text
// that is no number fails as a type mismatch, and an unknown name fails with the error of the name
// lookup, before any method is invoked.
TEST_F(WebLoader, DispatchTableCountsAndTheAboutBox) {
  Args nine(9, Argument(std::string("v")));
  Args fourteen(14, Argument(std::string("v")));
  Args fifteen(15, Argument(std::string("v")));
  EXPECT_EQ(Call("VISRegister", nine).value, "1");
  EXPECT_EQ(Call("VISRegister", fourteen).value, "1");
  EXPECT_EQ(Call("VISRegister", fifteen).code, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call("SetRoomConfig", {std::string("A"), std::string("S"), std::string("twelve"), 1L, 1L}).code,
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call("NoSuchMethod").code, DISP_E_UNKNOWNNAME);
  EXPECT_TRUE(Call("AboutBox").ok);
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"About PLMTWLoader Control|PLMTWLoader Control, Version 1.0"}));
}

// SetUp has already registered the library, so the keys are read at once. The status 131473 is
// kMiscStatus, 0x20191, in decimal. Removing the keys does not disturb other tests, as each one
// registers again in its own SetUp.
TEST_F(WebLoader, RegistrationWritesAndUnregistrationRemovesTheClassKeys) {
  const std::string classKey = kClassKey;
  EXPECT_EQ(ReadValue(classKey + "\\InprocServer32"), library_);
  EXPECT_EQ(ReadValue(classKey + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(ReadValue(classKey + "\\ProgID"), kProgId);
  EXPECT_TRUE(KeyExists(classKey + "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
  EXPECT_TRUE(KeyExists(classKey + "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
  EXPECT_EQ(ReadValue("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409"),
            "Controls safely scriptable!");
  EXPECT_TRUE(KeyExists("PLMTWLOADER.PLMTWLoaderPropPage.1"));
  EXPECT_TRUE(KeyExists("TypeLib\\{D4969787-5968-4C3F-B628-46EF0D1D0971}"));
  EXPECT_EQ(pagehost::ControlPage::Unregister(library_), S_OK);
  EXPECT_FALSE(KeyExists(classKey));
  EXPECT_FALSE(KeyExists(kProgId));
  EXPECT_FALSE(KeyExists("PLMTWLOADER.PLMTWLoaderPropPage.1"));
  EXPECT_FALSE(KeyExists("TypeLib\\{D4969787-5968-4C3F-B628-46EF0D1D0971}\\1.0"));
  // The category key is shared by all controls that name it, so it has to outlive the removal of
  // one of them.
  EXPECT_TRUE(KeyExists("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
}

TEST_F(WebLoader, DrawsAWhiteRectangleWithAnInscribedEllipse) {
  plat::StartDisplay();
  ASSERT_EQ(page_.GiveWindow(), S_OK);
  // Painting has to be finished before the screen is captured, so the pending paint is forced and
  // the message queue emptied first.
  UpdateWindow(page_.ControlWindow());
  plat::PumpPending();
  RECT rect{};
  GetWindowRect(page_.ControlWindow(), &rect);
  POINT origin{0, 0};
  ClientToScreen(page_.ControlWindow(), &origin);
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  // Turns a point of the control into an index of the screen's rows and drops the top byte, which
  // is no colour. With the origin at 10,20 on a screen 800 wide, pixel(3, 3) reads index (20 + 3)
  // * 800 + 10 + 3 = 18413.
  const auto pixel = [&](int x, int y) { return screen.pixels[(origin.y + y) * screen.width + origin.x + x] & 0xFFFFFFu; };
  // The size is that of the whole window and the origin that of its client area, which fit
  // together as long as the control has no border.
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  EXPECT_EQ(pixel(width / 2, height / 2), 0xFFFFFFu);  // inside the ellipse
  EXPECT_EQ(pixel(3, 3), 0xFFFFFFu);                   // a corner outside it
  EXPECT_EQ(pixel(0, height / 2), 0x000000u);          // the frame
  EXPECT_EQ(pixel(width / 2, 0), 0x000000u);           // where the ellipse meets the frame
}

}  // namespace
