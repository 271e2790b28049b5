// The browser plug-in under the page host's browser: entry points, the
// script object's methods and properties, page calls and the user-list check
// against the manager server on a loopback address of its own.
#include <dlfcn.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "mngrserver/MngrServer.h"
#include "npplmtwmngr/PluginInterface.h"
#include "pagehost/PageHost.h"
#include "pagehost/TestInstall.h"

namespace {

using pagehost::Argument;
using Args = std::vector<Argument>;

// Builds the exact text the plug-in hands to the browser for a page call, since the recorded
// scripts are compared as whole strings. Wrapped("eventLoad()") gives "try{eventLoad()} catch(e)
// {} void(0);".
std::string Wrapped(const std::string& call) { return "try{" + call + "} catch(e) {} void(0);"; }

// The full argument list of RunEx: the product, three short texts and nine empty ones, thirteen in
// all. The empty ones must be texts too, because RunEx refuses a number in such a place;
// ArgumentRules alters this list to show that.
Args RunArgs(const std::string& product) {
  Args args = {product, std::string("S"), std::string("R"), std::string("P")};
  for (int i = 0; i < 9; ++i) args.emplace_back(std::string());
  return args;
}

// Members go in reverse order, so page_ shuts the plug-in down while boxes_ still catches its
// message boxes. The installation folder and its log last for the whole test program, so the exact
// comparisons of started lines expect no lines from an earlier test in the same process.
class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    standIns_ = &pagehost::TestInstall(NPPLMTWMNGR_LIBRARY, LAUNCH_STANDIN, &library_);
    ASSERT_EQ(page_.Load(library_), 0);
    ASSERT_EQ(page_.NewInstance(), 0);
  }
  pagehost::CallResult Call(const std::string& method, const Args& args = {}) { return page_.Call(method, args); }

  pagehost::StandInFolder* standIns_ = nullptr;
  std::string library_;
  pagehost::BoxRecorder boxes_;
  pagehost::PluginPage page_;
};

// Calls the exported functions directly, without PluginPage, to control each table field. A
// browser table of 195 bytes fails on its size, while 196 passes that check and gets as far as the
// version. The version holds the major number in its high byte: (1 << 8) | 22 is major 1 and is
// refused, plain 22 is major 0 and is accepted.
TEST(PluginEntryPoints, RefuseShortTablesAndNewerBrowsers) {
  void* library = dlopen(NPPLMTWMNGR_LIBRARY, RTLD_NOW);
  ASSERT_TRUE(library);
  auto entryPoints = reinterpret_cast<NP_GetEntryPointsFunction>(dlsym(library, "NP_GetEntryPoints"));
  auto initialize = reinterpret_cast<NP_InitializeFunction>(dlsym(library, "NP_Initialize"));
  ASSERT_TRUE(entryPoints && initialize);
  NPPluginFuncs functions{};
  EXPECT_EQ(entryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  functions.size = 59;
  EXPECT_EQ(entryPoints(&functions), NPERR_INVALID_FUNCTABLE_ERROR);
  functions.size = sizeof functions;
  EXPECT_EQ(entryPoints(&functions), NPERR_NO_ERROR);
  EXPECT_EQ(functions.version, 22);
  EXPECT_EQ(functions.writeready(nullptr, nullptr), 0x0FFFFFFF);
  NPNetscapeFuncs browser{};
  EXPECT_EQ(initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  browser.size = 195;
  EXPECT_EQ(initialize(&browser), NPERR_INVALID_FUNCTABLE_ERROR);
  browser.size = 196;
  browser.version = (1 << 8) | 22;
  EXPECT_EQ(initialize(&browser), NPERR_INCOMPATIBLE_VERSION_ERROR);
  browser.version = 22;
  EXPECT_EQ(initialize(&browser), NPERR_NO_ERROR);
}

// The load event is already there after NewInstance, before the page has given a window.
TEST_F(Plugin, AnnouncesItselfAndAnswersItsProperties) {
  EXPECT_EQ(page_.PageCalls(), (std::vector<std::string>{Wrapped("eventLoad()")}));
  EXPECT_EQ(page_.Value("name"), "NPPLMTWMngr");
  EXPECT_EQ(page_.Value("description"), "NPPLMTWMngr web infterface plugin");
  EXPECT_EQ(page_.Get("Initial").value, "17");
  EXPECT_EQ(page_.Get("PluginType").value, "[object]");
  EXPECT_TRUE(page_.Construct("PluginType").ok);
  EXPECT_EQ(page_.CallDefault().value, "default method return val");
  EXPECT_FALSE(Call("NoSuchMethod").ok);
}

// Without a window RunEx answers 0 and shows a box. With one, the web port 8080 and the manager
// port 9000 set beforehand are back at 80 and 7084 in the started line, while the file port 7
// survives.
TEST_F(Plugin, RunExResetsThePortsAndNeedsAWindow) {
  EXPECT_EQ(Call("RunEx", RunArgs("A")).value, "0");
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|초기화 작업 중 입니다..."}));
  ASSERT_EQ(page_.GiveWindow(), 0);
  Call("SetWSPort", {8080L});
  Call("SetMSPort", {9000L});
  Call("SetFSPort", {7L});
  EXPECT_TRUE(Call("RunEx", RunArgs("A")).ok);
  EXPECT_EQ(standIns_->WaitStarted(1),
            (std::vector<std::string>{"PLMTWUdr|,A,S,R,0,Palomet,P,,,,,,,,,,1,,,0,80,7084,7,"}));
}

// These refusals are silent: the call fails and no box appears. Started programs get their values
// as one comma-separated argument, so a comma inside a title or device text would shift the fields
// after it.
TEST_F(Plugin, ArgumentRules) {
  ASSERT_EQ(page_.GiveWindow(), 0);
  Args twelve = RunArgs("A");
  twelve.pop_back();
  EXPECT_FALSE(Call("RunEx", twelve).ok);
  Args withNumber = RunArgs("A");
  withNumber[5] = 5L;
  EXPECT_FALSE(Call("RunEx", withNumber).ok);
  EXPECT_FALSE(Call("SetTitle", {std::string(256, 't')}).ok);
  EXPECT_FALSE(Call("SetTitle", {std::string("a,b")}).ok);
  EXPECT_FALSE(Call("SetProtocol", {2L}).ok);
  EXPECT_FALSE(Call("DeviceTest", {std::string("A,B")}).ok);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // A floating-point number is truncated.
  EXPECT_TRUE(Call("SetUserPos", {std::string("U"), std::string("S"), 15.9, 30L}).ok);
  EXPECT_EQ(standIns_->WaitStarted(1), (std::vector<std::string>{"PLMTWUdr|,U,S,U,0,Palomet,15,30,,,,,,,,,9,,,0,80,7084,0,"}));
}

// Unlike SetProtocol, SetOption reports a bad protocol in a box. The numbers after the first text
// are protocol, web, manager and file port: 1, -1, 0, 5 arrives as 1,-1,7084,5, so only the
// manager port's 0 was replaced.
TEST_F(Plugin, SetOptionPortsAndTheChecker) {
  ASSERT_EQ(page_.GiveWindow(), 0);
  Call("SetLang", {1L});
  EXPECT_FALSE(Call("SetOption", {std::string("L"), 2L, 0L, 0L, 0L, std::string("a"), std::string("b"),
                                  std::string("c"), std::string("d")})
                   .ok);
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|Invalid parameter (Protocol : 2)"}));
  EXPECT_TRUE(Call("SetOption", {std::string("L"), 1L, -1L, 0L, 5L, std::string("a"), std::string("b"),
                                 std::string("c"), std::string("d")})
                  .ok);
  Call("DeviceTest", {std::string("A")});
  // A web port of 0 becomes 80 (below 0 it is kept); a file port is kept as given.
  Call("SetOption", {std::string("L"), 0L, 0L, 0L, -2L, std::string("a"), std::string("b"), std::string("c"),
                     std::string("d")});
  Call("DeviceTest", {std::string("B")});
  // The two programs run independently and may report in either order, so the lines are sorted
  // before comparing; "A" and "B" then decide the order.
  std::vector<std::string> started = standIns_->WaitStarted(2);
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (std::vector<std::string>{"PLMTChecker|,A,,,1,Palomet,,,,,,,,,,,7,,,1,-1,7084,5,L,a,b,c,d,",
                                               "PLMTChecker|,B,,,1,Palomet,,,,,,,,,,,7,,,0,80,7084,-2,L,a,b,c,d,"}));
}

// Listens on 7084, the manager port the plug-in falls back to. The server is a member of the
// derived class, so it is gone before the page and the plug-in are torn down.
class PluginWithServer : public Plugin {
 protected:
  void SetUp() override {
    Plugin::SetUp();
    server_ = std::make_unique<mngrserver::MngrServer>(mngrserver::Options{.address = "", .port = 7084});
    ASSERT_TRUE(server_->Start());
  }
  std::string Address() const { return server_->Address(); }
  std::unique_ptr<mngrserver::MngrServer> server_;
};

TEST_F(PluginWithServer, UserListCheckUsesOneConnectionAndTellsThePage) {
  ASSERT_EQ(page_.GiveWindow(), 0);
  server_->SetForm(launch::ManagerForm::Long);
  server_->AllowUser("a");
  EXPECT_TRUE(Call("LCAddUserEx", {Address(), std::string("a,b,")}).ok);
  // The items are asked in list order, and the answer for the page keeps that order: a is allowed
  // and gives 1, b is not and gives 0.
  EXPECT_EQ(server_->RequestLog(), (std::vector<std::string>{"143 a", "143 b"}));
  EXPECT_EQ(server_->ConnectionCount(), 1);
  EXPECT_EQ(page_.PageCalls().back(), Wrapped("eventLoginStatus('a:1,b:0,', 1)"));
  // Text after the last comma is not an item.
  EXPECT_TRUE(Call("LCAddUserEx", {Address(), std::string("a,b")}).ok);
  EXPECT_EQ(page_.PageCalls().back(), Wrapped("eventLoginStatus('a:1,', 1)"));
  // The check switched the protocol to 1 for good: the next 72 has the long header.
  Call("SetProtocol", {0L});
  // This second check must turn the protocol back from 0 to 1, or the following 72 would go out
  // without the long header that the server is set to.
  Call("LCAddUserEx", {Address(), std::string("a,")});
  Call("SetRoomConfig", {std::string("A"), Address(), 12L, 15L, 3L});
  EXPECT_EQ(server_->RequestLog().back(), "72 12,15,3");
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// Both quotes and backslashes must be escaped. The id's \' becomes \\\'; if the quote alone were
// escaped it would become \\', where the backslashes pair up and the quote ends the literal early.
TEST_F(PluginWithServer, UserIdsAreEscapedInsideTheScriptLiteral) {
  ASSERT_EQ(page_.GiveWindow(), 0);
  server_->SetForm(launch::ManagerForm::Long);
  EXPECT_TRUE(Call("LCAddUserEx", {Address(), std::string("o'k\\');alert(1);//,")}).ok);
  EXPECT_EQ(page_.PageCalls().back(), Wrapped("eventLoginStatus('o\\'k\\\\\\');alert(1);//:0,', 1)"));
}

// A list without a comma holds no item and fails, as does a list that cannot be checked because
// the server has stopped. In both cases the load event remains the only page call.
TEST_F(PluginWithServer, FailedChecksCallNoPageFunction) {
  ASSERT_EQ(page_.GiveWindow(), 0);
  EXPECT_FALSE(Call("LCAddUserEx", {Address(), std::string("a")}).ok);
  server_->Stop();
  EXPECT_FALSE(Call("LCAddUserEx", {Address(), std::string("a,")}).ok);
  EXPECT_EQ(page_.PageCalls(), (std::vector<std::string>{Wrapped("eventLoad()")}));
}

// These methods work without a page window. Status 3 scripted for requests 72 and 76 makes the two
// setters fail, each with its own message.
TEST_F(PluginWithServer, ManagerMethodsAndTheirMessages) {
  server_->AllowUser("alice");
  EXPECT_EQ(Call("IsPossibleLogin", {Address(), std::string("alice")}).value, "1");
  EXPECT_EQ(Call("IsPossibleLogin", {Address(), std::string("eve")}).value, "0");
  server_->ScriptStatus(72, 3);
  server_->ScriptStatus(76, 3);
  Call("SetRoomConfig", {std::string("A"), Address(), 1L, 2L, 3L});
  Call("SetTalkMethod", {std::string("A"), Address(), std::string("bob"), 1L});
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|회의실 정보변경 실패", "Palomet|음정전송 정보변경 실패"}));
}

}  // namespace
