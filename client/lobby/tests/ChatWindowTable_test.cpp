/*
 * Drives the table of chat windows as the relay and the lobby do, and reads the outcome back from
 * real windows. Incoming packets are built with WriteChatPacket, handed to the static OnRelayChat
 * and brought to the windows by pumping messages; the history is then read as UTF-8. Outgoing
 * traffic ends in ChatEngines, which registers itself as the session engines and records sends and
 * callback registrations. The table, the user directory, the server options and the side panel
 * pointer are shared by the whole process, so the fixture fills them before a test and resets them
 * afterwards.
 */
#include "ChatWindowTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChatTestSupport.h"
#include "ChatWindowService.h"
#include "GlobalSettings.h"
#include "LobbyTestSupport.h"
#include "ServerOptions.h"
#include "RoomRecords.h"
#include "SessionEngines.h"
#include "SessionTestSupport.h"
#include "SidePanelService.h"
#include "UserRecords.h"
#include "plat/display.h"
#include "plat/testdriver.h"

using chat_test::Utf16;
using chat_test::Utf8;

namespace {

// Records the relay calls of the chat.
class ChatEngines : public SessionEngines {
 public:
  // Ties the global engines pointer to the lifetime of this object, so nothing calls into a
  // destroyed recorder once the fixture is gone.
  ChatEngines() { SetSessionEngines(this); }
  ~ChatEngines() override { SetSessionEngines(nullptr); }
  // Keeps registrations in call order, null callbacks included, which lets a test tell attaching
  // from releasing.
  int PLMTRUDProxy_SetCallback(int channel, RelayReceiveCallback callback) override {
    callbacks.emplace_back(channel, callback);
    return channel;
  }
  // Copies the payload by length and not as a C string, because UTF-16 text holds zero bytes: the
  // "h" of "hello" is followed by one.
  int PLMTRUDProxy_SendUDPPacket(int channel, const void* data, int length) override {
    sent.push_back({channel, std::string(static_cast<const char*>(data), static_cast<std::size_t>(length))});
    return 1;
  }
  struct Sent {
    int channel;
    std::string bytes;
  };
  std::vector<Sent> sent;
  std::vector<std::pair<int, RelayReceiveCallback>> callbacks;
};

// Packs red into the high byte, the layout of the screenshot pixels. The Win32 RGB macro puts red
// lowest, so the two cannot be swapped: Rgb(200, 60, 60) is 0xC83C3C, while RGB(200, 60, 60) is
// 0x3C3CC8.
constexpr uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

class CountingSidePanel : public SidePanelService {
 public:
  void ShowChatTab() override { ++shown; }
  int shown = 0;
};

// Writes into a buffer of the full packet size and then cuts it to the count WriteChatPacket
// returns. A ten-letter text gives 128 header bytes plus 20 text bytes, 148 in all.
std::string Packet(int room, const std::string& utf8, const ChatFontRecord& font = DefaultChatFont()) {
  const std::string text = Utf16(utf8);
  std::string buffer(kChatPacketBufferBytes, '\0');
  const int n = WriteChatPacket(reinterpret_cast<std::uint8_t*>(buffer.data()), static_cast<std::uint32_t>(room), "",
                                font, text.data(), static_cast<int>(text.size()));
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// Gives each test a visible parent window and three known users, and leaves the shared tables
// empty behind it.
class ChatWindowTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                                 nullptr, 0));
    // kim and me sit in room 7, lee in room 8. The ids differ from the aliases in case, so a
    // history line with "Kim" shows that the alias was looked up.
    for (const auto& [id, alias, room] : std::vector<std::tuple<std::string, std::string, int>>{
             {"kim", "Kim", 7}, {"lee", "Lee", 8}, {"me", "Me", 7}}) {
      const std::string record = session_test::Record({id, alias, "0", "0", "0", "0", std::to_string(room), "User"});
      TheUserDirectory().AddRecord(record.data(), static_cast<int>(record.size()));
    }
  }
  // The chat windows go before the parent, because Win32 destroys child windows along with their
  // parent and the table would be left holding dead ones. The side panel pointer is cleared since
  // it may point at a test's local object.
  void TearDown() override {
    TheChatWindowTable().DestroyAll();
    TheUserDirectory().RemoveAll();
    TheServerOptions().E[26] = 0;
    SetSidePanelService(nullptr);
    parent_.DestroyWindow();
  }
  // The four numbers are left, top, right and bottom, in the parent's client coordinates.
  int CreateDocked(int room) { return TheChatWindowTable().Create(&parent_, room, 0, 0, 220, 300, FALSE); }
  // The slot must hold a window, as GetAt gives null for a free one. GetText delivers UTF-16
  // bytes, which are converted for comparing.
  std::string HistoryOf(int slot) {
    std::string text;
    TheChatWindowTable().GetAt(slot)->History().GetText(text);
    return Utf8(text);
  }
  // OnRelayChat queues the packet and posts a message; the line appears when the window thread
  // handles it. Without the pump the history would still be unchanged on return.
  void Deliver(const char* sender, const std::string& payload) {
    CChatWindowTable::OnRelayChat(sender, payload.data(), static_cast<int>(payload.size()));
    plat::test::Pump();
  }

  // Declared first so that the folder exists before any window can look for its font profile, and
  // is removed after the other members are destroyed.
  chat_test::DataFolder data_;
  lobby_test::LobbyScope scope_{53};
  ChatEngines engines_;
  CWnd parent_;
};

}  // namespace

// Slots are handed out from 0, so each new slot equals the loop counter, and a full table answers
// -1. After slots 5 and 9 are freed, the next two windows take 5 and then 9.
TEST_F(ChatWindowTableTest, FortyTwoSlotsAndTheLowestFreeIsReused) {
  for (int i = 0; i < CChatWindowTable::kSlotCount; ++i) ASSERT_EQ(CreateDocked(7), i);
  EXPECT_EQ(CreateDocked(7), -1);
  TheChatWindowTable().Destroy(5);
  EXPECT_EQ(TheChatWindowTable().GetAt(5), nullptr);
  TheChatWindowTable().Destroy(9);
  EXPECT_EQ(CreateDocked(7), 5);
  EXPECT_EQ(CreateDocked(7), 9);
  // Slots outside the table do nothing.
  TheChatWindowTable().Destroy(-1);
  // 42 is the first index past the end, as the slots run from 0 to 41. No expectation follows;
  // these calls pass by returning without a crash.
  TheChatWindowTable().Destroy(42);
  TheChatWindowTable().SetRoomNumber(42, 1);
  TheChatWindowTable().Show(-1, SW_HIDE);
}

TEST_F(ChatWindowTableTest, DockedAndFloatingWindows) {
  const int docked = TheChatWindowTable().Create(&parent_, 7, 10, 20, 230, 320, FALSE);
  CDlgChat* window = TheChatWindowTable().GetAt(docked);
  ASSERT_TRUE(window && window->GetSafeHwnd());
  EXPECT_TRUE(plat::test::Style(window->GetSafeHwnd()) & WS_CHILD);
  EXPECT_EQ(::GetParent(window->GetSafeHwnd()), parent_.GetSafeHwnd());
  CRect r;
  window->GetWindowRect(&r);
  // GetWindowRect answers in screen coordinates, while a docked window is placed relative to its
  // parent, so the rectangle is converted before comparing.
  parent_.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(10, 20, 230, 320));
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_TRUE(::GetDlgItem(window->GetSafeHwnd(), IDC_CHAT_HISTORY));
  EXPECT_TRUE(::GetDlgItem(window->GetSafeHwnd(), IDC_CHAT_INPUT));

  const std::string groups = session_test::Record({"1", "First", "open"});
  TheRoomList().SetGroups(groups.data(), static_cast<int>(groups.size()));
  // Room 7 gets the name "Review", which the floating window is expected to show in its title.
  const std::string rooms = session_test::Record({"7", "kim", "kim", "", "Review", "0", "", "0", "0"});
  TheRoomList().SetGroupRooms(1, rooms.data(), static_cast<int>(rooms.size()));
  const int floating = TheChatWindowTable().Create(&parent_, 7, 100, 100, 320, 400, TRUE);
  CDlgChat* pop = TheChatWindowTable().GetAt(floating);
  ASSERT_TRUE(pop && pop->GetSafeHwnd());
  EXPECT_TRUE(plat::test::Style(pop->GetSafeHwnd()) & WS_POPUP);
  EXPECT_TRUE(plat::test::ExStyle(pop->GetSafeHwnd()) & WS_EX_TOPMOST);
  EXPECT_EQ(plat::test::Text(pop->GetSafeHwnd()), "문자대화 창(Review)");
  // A floating window has no parent area to be placed in: its rectangle is compared directly in
  // screen coordinates.
  EXPECT_EQ(CRect(plat::test::ScreenRect(pop->GetSafeHwnd())), CRect(100, 100, 320, 400));
  // TearDown does not touch the room list, so the test empties it itself.
  TheRoomList().Clear();
}

TEST_F(ChatWindowTableTest, PacketsReachTheWindowsOfTheirRoomOnly) {
  // Two windows share room 7 to show that a packet goes to each window of its room and not just to
  // the first match.
  const int seven = CreateDocked(7), alsoSeven = CreateDocked(7), eight = CreateDocked(8);
  Deliver("kim", Packet(7, "hello seven"));
  EXPECT_EQ(HistoryOf(seven), "Kim says\r\nhello seven\r\n");
  EXPECT_EQ(HistoryOf(alsoSeven), "Kim says\r\nhello seven\r\n");
  EXPECT_EQ(HistoryOf(eight), "");

  // Room 0 reaches no window of the table (their peer id is empty).
  TheChatWindowTable().SetRoomNumber(eight, 0);
  // Window and packet both carry 0 here, so comparing the numbers alone would wrongly match them.
  Deliver("kim", Packet(0, "nobody"));
  EXPECT_EQ(HistoryOf(seven), "Kim says\r\nhello seven\r\n");
  EXPECT_EQ(HistoryOf(eight), "");

  // A window set to 0 no longer shows its former room.
  TheChatWindowTable().SetRoomNumber(alsoSeven, 0);
  Deliver("kim", Packet(7, "again"));
  EXPECT_EQ(HistoryOf(alsoSeven), "Kim says\r\nhello seven\r\n");
  EXPECT_EQ(HistoryOf(seven), "Kim says\r\nhello seven\r\nKim says\r\nagain\r\n");
}

TEST_F(ChatWindowTableTest, LinesOfSendersOutsideTheRoomAreDropped) {
  const int seven = CreateDocked(7);
  Deliver("stranger", Packet(7, "spoofed"));
  // lee is a known user, but the directory has lee in room 8. The room number in the packet is not
  // enough; the sender's own room has to agree with it.
  Deliver("lee", Packet(7, "from room 8"));
  EXPECT_EQ(HistoryOf(seven), "");
  // The sender's id is matched without regard to case, and the header still shows the alias from
  // the directory.
  Deliver("KIM", Packet(7, "case"));
  EXPECT_EQ(HistoryOf(seven), "Kim says\r\ncase\r\n");
}

TEST_F(ChatWindowTableTest, MalformedPacketsShowNothing) {
  const int seven = CreateDocked(7);
  const std::string good = Packet(7, "0123456789");  // 128 + 20 bytes
  // The rows stop at different stages: no data, part of the header, a header one byte short of its
  // 128, and a whole header whose text length says 20 while 19 bytes arrived.
  struct Row {
    const char* name;
    std::string payload;
  } rows[] = {
      {"0 bytes", ""},
      {"55 bytes", good.substr(0, 55)},
      {"127 bytes", good.substr(0, 127)},
      {"length = available + 1", good.substr(0, good.size() - 1)},
  };
  for (const Row& row : rows) {
    // The empty row passes a null pointer with length 0, so the receiver must check the length
    // before it reads.
    CChatWindowTable::OnRelayChat("kim", row.payload.empty() ? nullptr : row.payload.data(),
                                  static_cast<int>(row.payload.size()));
    plat::test::Pump();
    EXPECT_EQ(HistoryOf(seven), "") << row.name;
  }
  // Odd length field within what arrived: the last byte is dropped.
  std::string odd = good;
  // Byte 124 is the low byte of the text length. Lowering it from 20 to 19 leaves nine whole
  // UTF-16 units, 18 bytes, and half of a tenth one.
  odd[124] = 19;
  Deliver("kim", odd);
  EXPECT_EQ(HistoryOf(seven), "Kim says\r\n012345678\r\n");
}

TEST_F(ChatWindowTableTest, ReceivedLinesKeepTheSendersFont) {
  const int seven = CreateDocked(7);
  CDlgChat* window = TheChatWindowTable().GetAt(seven);
  ChatFontRecord mine = DefaultChatFont(RGB(0, 128, 0));
  mine.size = 200;
  // The receiver's own font is green and of another size, so a history line drawn with it instead
  // of the sender's would fail the checks below.
  window->Input().SetFontRecord(mine);
  ChatFontRecord red = DefaultChatFont(RGB(255, 0, 0));
  red.font.lfWeight = 700;
  red.size = 120;
  Deliver("kim", Packet(7, "bold red", red));
  CChatRichEdit& history = window->History();
  // "Kim says" fills positions 0 to 7, so 11 lies in the second line whether the line break counts
  // as one position or two.
  history.SetSel(11, 12);  // inside "bold red"
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  history.GetSelectionCharFormat(cf);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_EQ(cf.crTextColor, RGB(255, 0, 0));
  // yHeight is in twips, 20 to the point. Size 120 is in tenths of a point, so 12 points become
  // 240.
  EXPECT_EQ(cf.yHeight, 240);
  EXPECT_STREQ(cf.szFaceName, "Arial");
}

TEST_F(ChatWindowTableTest, OwnLineIsEchoedThenSentOnChannelFour) {
  const int seven = CreateDocked(7);
  CDlgChat* window = TheChatWindowTable().GetAt(seven);
  ChatFontRecord mine = DefaultChatFont(RGB(0, 0, 255));
  window->Input().SetFontRecord(mine);
  plat::test::Type(window->Input().GetSafeHwnd(), "안녕 hello");
  plat::test::Key(VK_RETURN);
  // The recording engines send nothing back, so this line must come from the window's own echo and
  // not from the relay.
  EXPECT_EQ(HistoryOf(seven), "Me says\r\n안녕 hello\r\n");
  ASSERT_EQ(engines_.sent.size(), 1u);
  EXPECT_EQ(engines_.sent[0].channel, 4);
  const std::string text = Utf16("안녕 hello");
  // The text has eight UTF-16 units, 16 bytes, which makes the packet 144 bytes long.
  ASSERT_EQ(engines_.sent[0].bytes.size(), 128 + text.size());
  ChatPacketView view;
  ASSERT_TRUE(ReadChatPacket(engines_.sent[0].bytes.data(), static_cast<int>(engines_.sent[0].bytes.size()), view));
  EXPECT_EQ(view.roomNumber, 7u);
  // The font travels inside the packet, which is how the other side can show the line as its
  // sender wrote it.
  EXPECT_EQ(view.font, mine);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.text), static_cast<std::size_t>(view.textBytes)), text);

  // The header grey at indent 0, the text indented by 100 twips.
  CChatRichEdit& history = window->History();
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  history.SetSel(0, 1);
  history.GetSelectionCharFormat(cf);
  history.GetParaFormat(pf);
  EXPECT_EQ(cf.crTextColor, 0x707070u);
  EXPECT_EQ(pf.dxStartIndent, 0);
  history.SetSel(10, 11);
  history.GetSelectionCharFormat(cf);
  history.GetParaFormat(pf);
  EXPECT_EQ(cf.crTextColor, RGB(0, 0, 255));
  EXPECT_EQ(pf.dxStartIndent, 100);
}

TEST_F(ChatWindowTableTest, ChatTabRule) {
  // Option 0 shows the tab to nobody, 1 to those who are not lecturers, 2 to both. For 3 the table
  // checks a non-lecturer, who does not get it.
  struct Row {
    int option;
    bool lecturer;
    bool shows;
  } rows[] = {{0, false, false}, {0, true, false}, {1, false, true},
              {1, true, false},  {2, false, true}, {2, true, true}, {3, false, false}};
  for (const Row& row : rows)
    EXPECT_EQ(ChatPacketShowsChatTab(row.option, row.lecturer), row.shows) << row.option << " " << row.lecturer;

  CountingSidePanel panel;
  SetSidePanelService(&panel);
  CreateDocked(7);
  CreateDocked(8);
  TheServerOptions().E[26] = 2;
  Deliver("kim", Packet(7, "switch"));
  EXPECT_EQ(panel.shown, 1) << "once per packet, whichever windows take it";
  TheServerOptions().E[26] = 0;
  Deliver("kim", Packet(7, "stay"));
  EXPECT_EQ(panel.shown, 1);
}

TEST_F(ChatWindowTableTest, DockOrFloatOnlyInItsEdition) {
  const int slot = CreateDocked(7);
  // The same handle is checked to the end, so docking and floating must restyle the existing
  // window and not replace it by a new one.
  const HWND window = TheChatWindowTable().GetAt(slot)->GetSafeHwnd();
  TheChatWindowTable().DockOrFloat(nullptr, slot, TRUE, 0, 0, 200, 200);
  EXPECT_TRUE(plat::test::Style(window) & WS_CHILD) << "SiteCode 53";

  TheSettings().SetSiteCode(59);
  // An empty slot must be passed over quietly, even where the switch is allowed.
  TheChatWindowTable().DockOrFloat(nullptr, 41, TRUE, 0, 0, 200, 200);  // no window there
  TheChatWindowTable().DockOrFloat(nullptr, slot, TRUE, 30, 40, 250, 340);
  EXPECT_TRUE(plat::test::Style(window) & WS_POPUP);
  EXPECT_FALSE(plat::test::Style(window) & WS_CHILD);
  EXPECT_TRUE(plat::test::ExStyle(window) & WS_EX_TOPMOST);
  EXPECT_EQ(CRect(plat::test::ScreenRect(window)), CRect(30, 40, 250, 340));
  TheChatWindowTable().DockOrFloat(&parent_, slot, FALSE, 0, 0, 0, 0);
  EXPECT_TRUE(plat::test::Style(window) & WS_CHILD);
  EXPECT_EQ(::GetParent(window), parent_.GetSafeHwnd());
}

TEST_F(ChatWindowTableTest, ReleaseClearsTheCallbackAndEveryWindow) {
  InstallChatWindowTable();
  TheSessionEngines().AttachChatWindowTable();
  ASSERT_EQ(engines_.callbacks.size(), 1u);
  EXPECT_EQ(engines_.callbacks[0], std::make_pair(4, &CChatWindowTable::OnRelayChat));
  const int slot = CreateDocked(7);
  // Releasing registers a null callback on the same channel 4 and also destroys the windows still
  // in the table.
  TheSessionEngines().ReleaseChatWindowTable();
  ASSERT_EQ(engines_.callbacks.size(), 2u);
  EXPECT_EQ(engines_.callbacks[1], std::make_pair(4, RelayReceiveCallback{nullptr}));
  EXPECT_EQ(TheChatWindowTable().GetAt(slot), nullptr);
  Deliver("kim", Packet(7, "late"));  // nothing to reach, nothing breaks
  // TearDown leaves the hooks alone, so the test resets them here.
  SetChatWindowHooks({});
}

TEST_F(ChatWindowTableTest, EnableAllReachesEveryInputBox) {
  const int a = CreateDocked(7), b = CreateDocked(8);
  // Two windows are open and the answer is 1, so the result is not a count of windows. The input
  // boxes are switched off while the history stays enabled.
  EXPECT_EQ(TheChatWindowTable().EnableAll(FALSE), 1);
  EXPECT_FALSE(TheChatWindowTable().GetAt(a)->Input().IsWindowEnabled());
  EXPECT_FALSE(TheChatWindowTable().GetAt(b)->Input().IsWindowEnabled());
  EXPECT_TRUE(TheChatWindowTable().GetAt(b)->History().IsWindowEnabled());
  TheChatWindowTable().EnableAll(TRUE);
  EXPECT_TRUE(TheChatWindowTable().GetAt(a)->Input().IsWindowEnabled());
}

// Deliveries on a relay thread while the window thread creates and destroys
// windows: the table's lock keeps every delivery on a living window. The
// sender is unknown, so each packet is queued, posted and popped but shows no
// line (the race is in the delivery, not in the history).
TEST_F(ChatWindowTableTest, DeliveriesRacingDestroy) {
  const std::string packet = Packet(7, "race");
  std::atomic<bool> done{false};
  // Calls OnRelayChat directly, because Deliver also pumps messages and that belongs to the thread
  // owning the windows. The packet and the flag are captured by reference, so the thread must be
  // joined before they go out of scope.
  std::thread relay([&] {
    for (int i = 0; i < 2000; ++i)
      CChatWindowTable::OnRelayChat("stranger", packet.data(), static_cast<int>(packet.size()));
    done = true;
  });
  int rounds = 0;
  // Goes on for at least five rounds, so windows are created and destroyed even if the relay
  // thread finishes first.
  while (!done.load() || rounds < 5) {
    const int slot = CreateDocked(7);
    plat::test::Pump();
    TheChatWindowTable().Destroy(slot);
    ++rounds;
  }
  relay.join();
  plat::test::Pump();
}

TEST_F(ChatWindowTableTest, FrameIsCutFromTheSkinPicture) {
  setenv("PLMT_DISPLAY", "headless", 1);
  ASSERT_EQ(plat::StartDisplay(), plat::DisplayBackend::Headless);
  // Stops the display on every way out, including the early return of a failed ASSERT.
  struct StopDisplay {
    ~StopDisplay() { plat::StopDisplay(); }
  } stopDisplay;
  const int slot = TheChatWindowTable().Create(&parent_, 7, 50, 50, 350, 330, TRUE);
  CDlgChat* window = TheChatWindowTable().GetAt(slot);
  ASSERT_TRUE(window && window->IsBackgroundLoaded()) << "Skins\\Skin\\text1.gif beside the test";
  const HWND hwnd = window->GetSafeHwnd();
  plat::test::Pump();
  const RECT client = plat::test::ClientRect(hwnd);
  const int cx = client.right, cy = client.bottom;
  const lobby_test::ClientPixels shot(hwnd);
  plat::SaveScreenshotPng(::testing::TempDir() + "chat-window.png", hwnd);
  // What the history (1, 1, W-2, H-30), the input box and the buttons leave
  // of the frame: the outer row and column and the band above the input box.
  struct Piece {
    const char* name;
    int x, y;
    uint32_t colour;
  };
  // This row lies below the history and above the input box, so the frame picture shows through
  // there.
  const int band = cy - 27;
  // Points near the right and bottom are measured from the client size, which shows that those
  // pieces follow the window's edges. The top edge is sampled at two distant places to show that
  // its piece is repeated between the corners.
  const Piece pieces[] = {
      {"top-left corner", 5, 0, Rgb(200, 60, 60)},     {"top-right corner", cx - 5, 0, Rgb(60, 160, 60)},
      {"top edge", 60, 0, Rgb(120, 40, 160)},          {"top edge repeated", cx - 90, 0, Rgb(120, 40, 160)},
      {"bottom-left corner", 5, band, Rgb(60, 60, 200)}, {"bottom-right corner", cx - 5, band, Rgb(200, 160, 40)},
      {"bottom edge", 100, band, Rgb(40, 160, 160)},   {"left edge", 0, cy / 2, Rgb(160, 100, 40)},
      {"right edge", cx - 1, cy / 2, Rgb(100, 100, 100)},
  };
  for (const Piece& p : pieces) EXPECT_EQ(shot.At(p.x, p.y), p.colour) << p.name;
  for (UINT id : {IDC_CHAT_FONT_BUTTON, IDC_CHAT_COLOUR_BUTTON}) {
    const HWND button = ::GetDlgItem(hwnd, static_cast<int>(id));
    ASSERT_TRUE(button) << id;
    EXPECT_TRUE(plat::test::Visible(button));
  }
  EXPECT_EQ(window->FindToolTipText(IDC_CHAT_FONT_BUTTON), "Select font");
  EXPECT_EQ(window->FindToolTipText(IDC_CHAT_COLOUR_BUTTON), "Select color");
}
