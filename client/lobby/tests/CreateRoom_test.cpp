// The room creation and editing dialog: sizes by edition, the refusals of
// OK, the requests it sends and the stored password left whole.
#include <gtest/gtest.h>

#include <functional>

#include "CreateRoomDialog.h"
#include "FieldList.h"
#include "LobbyRules.h"
#include "LobbyTestSupport.h"
#include "Md5.h"
#include "PushRoadSupport.h"
#include "RoomDialogRules.h"
#include "ServerSql.h"
#include "plat/testdriver.h"

using namespace lobby_rules;
using namespace lobby_test;

// Each row applies one combination of site, edition and launch mode, then compares the whole size
// list, its order included, and the size chosen at first. Site 56 shows how the settings combine:
// a seminar launch alone gives 40, edition 155 turns that into 200, and edition 133 has a list of
// its own.
TEST(RoomDialogRulesTest, SizesByEdition) {
  LobbyScope scope;
  struct Row {
    const char* name;
    Who who;
    std::vector<int> sizes;
    int defaultSize;
  };
  const Row rows[] = {
      {"50", {.site = 50}, {2, 4, 8}, 8},
      {"56 seminar", {.site = 56, .launchMode = 2}, {40}, 40},
      {"56/155 seminar", {.site = 56, .edition = 155, .launchMode = 2}, {200}, 200},
      {"56/133", {.site = 56, .edition = 133}, {2, 4, 7, 8, 10, 17, 22}, 22},
      {"56 others", {.site = 56}, {2, 4, 7, 8, 10, 13, 17, 20, 22, 41, 42}, 7},
      {"63/143", {.site = 63, .edition = 143}, {2, 3, 5, 7}, 2},
      {"74 learning", {.site = 74, .launchMode = 1}, {2, 3, 5}, 2},
      {"94", {.site = 94}, {2, 5, 102}, 2},
      {"113", {.site = 113}, {40}, 40},
      {"unknown edition", {.site = 121}, {}, -1},
  };
  for (const Row& row : rows) {
    // Apply writes global settings, so RoomSizes must be called after it and its result belongs to
    // that row alone.
    Apply(row.who);
    const RoomSizeList list = RoomSizes();
    std::vector<int> sizes;
    for (const RoomSize& e : list.entries) sizes.push_back(e.size);
    EXPECT_EQ(sizes, row.sizes) << row.name;
    const int selected = SizeSelection(list, 0);
    // SizeSelection gives an index, not a size, and a negative one for an empty list. The test
    // must check that before indexing.
    EXPECT_EQ(selected < 0 ? -1 : list.entries[selected].size, row.defaultSize) << row.name;
  }
  Apply({.site = 94});
  // Label and size are separate: this entry reads "2 Person(Conf)" but stands for 102.
  EXPECT_EQ(RoomSizes().entries[2].label, "2 Person(Conf)");
  Apply({.site = 56, .edition = 133});
  TheServerOptions().SetNamedOption(ServerOptions::Named::SpecialRoomSize, 22);
  EXPECT_EQ(RoomSizes().entries.back().label, "22(40) 명");
  // 101's "20 Person" gives 30; 40 with the option.
  Apply({.site = 101});
  TheServerOptions().SetNamedOption(ServerOptions::Named::TwentyUserRooms, 1);
  TheServerOptions().SetNamedOption(ServerOptions::Named::FortyUserRooms, 1);
  const RoomSizeList list101 = RoomSizes();
  // With both options on, the list has six entries. The one labelled "20 Person" carries 30 and
  // the added last one 40, so the size must be taken from the entry and not parsed from its label.
  ASSERT_EQ(list101.entries.size(), 6u);
  EXPECT_EQ(list101.entries[4].label, "20 Person");
  EXPECT_EQ(list101.entries[4].size, 30);
  EXPECT_EQ(list101.entries[5].size, 40);
  // 81's selection follows the capacity; an edited room keeps its own size.
  Apply({.site = 81});
  TheSettings().Site.DefaultRoomSize = 10;
  const RoomSizeList list81 = RoomSizes();
  // A second argument of 0 means there is no room size to keep, so the configured default of 10 is
  // chosen. Passing 5, as when editing a five-seat room, overrides that default.
  EXPECT_EQ(list81.entries[SizeSelection(list81, 0)].size, 10);
  EXPECT_EQ(list81.entries[SizeSelection(list81, 5)].size, 5);
  // Tries each of the ten refused characters after a letter, so the search has to look past the
  // first position. Spaces, digits and parentheses are accepted.
  for (char c : std::string("'\\/:*?\"<>|")) EXPECT_TRUE(HasSpecialCharacter(std::string("a") + c)) << c;
  EXPECT_FALSE(HasSpecialCharacter("Room 1 (a)"));
}

namespace {

// Runs the real dialog against a scripted server link, so a test can compare both the dialog's
// result and the exact requests it sent.
class CreateRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reply code 2 means success. Command 36 creates a room and its answer carries the new number,
    // 77 here; the other commands succeed with no data.
    link_.answer = [](int command, const std::string&) {
      return command == 36 ? push_test::ScriptedLink::Reply{2, BuildFieldList({"77"})} : push_test::ScriptedLink::Reply{2, ""};
    };
  }
  // Runs the dialog, `act` filling it, then OK pressed as long as the dialog stays.
  INT_PTR Run(CDlgCreateRoom& dialog, const std::function<void(HWND)>& act) {
    plat::test::ModalScript modal;
    // The script has to be in place before DoModal, which does not return until the dialog ends.
    // "Room" also fits the editing dialog, titled "Edit Room Information".
    modal.Expect("Room", [&](HWND window) {
      act(window);
      // A refused OK leaves the dialog open, and it would wait forever. Cancelling it here ends
      // DoModal, so IDCANCEL from Run means refused or left open and IDOK means accepted.
      if (::IsWindow(window) && ::IsWindowVisible(window)) ::SendMessage(window, WM_COMMAND, IDCANCEL, 0);
    });
    return dialog.DoModal();
  }
  static void Fill(HWND window, const char* name, bool privateRoom = false, const char* p1 = "", const char* p2 = "") {
    ::SetDlgItemText(window, IDC_ROOM_NAME, name);
    ::CheckDlgButton(window, IDC_ROOM_PRIVATE, privateRoom ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemText(window, IDC_ROOM_PASSWORD1, p1);
    ::SetDlgItemText(window, IDC_ROOM_PASSWORD2, p2);
  }
  // SendMessage returns after the handler has finished, so message boxes and requests caused by OK
  // are over by the next line.
  static void Ok(HWND window) { ::SendMessage(window, WM_COMMAND, IDOK, 0); }

  // Site 50 offers sizes 2, 4 and 8 and starts on 8, which is the "8" in the expected create
  // requests.
  LobbyScope scope_{50};
  push_test::ScriptedLink link_;
};

}  // namespace

TEST_F(CreateRoomTest, Refusals) {
  std::vector<RoomRow> rooms;
  for (int i = 0; i < 79; ++i) rooms.push_back({.number = 100 + i});
  LoadRooms({{1, "First", rooms}});
  struct Row {
    const char* name;
    const char* roomName;
    bool privateRoom;
    const char* p1;
    const char* p2;
    const char* box;
  };
  // Both password boxes must be filled before they are compared: "" with "x" asks for a password
  // and does not report a mismatch. The comparison respects case, and a name of blanks counts as
  // empty.
  const Row rows[] = {
      {"blanks only", "   ", false, "", "", "Please enter room name."},
      {"no password", "Room", true, "", "x", "Please enter room password."},
      {"no confirmation", "Room", true, "x", "", "Please enter room password."},
      {"different", "Room", true, "abc", "abd", "Password does not match."},
      {"case differs", "Room", true, "abc", "ABC", "Password does not match."},
      {"special character", "a:b", false, "", "", "Special character('\\/:*?\"<>|) is not permitted in Conference room name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    plat::test::MessageBoxScript boxes;
    boxes.Expect(row.box, IDOK);
    // Group 1 and room 0: a room number of 0 opens the dialog for creating, another number for
    // editing that room.
    CDlgCreateRoom dialog(1, 0);
    EXPECT_EQ(Run(dialog, [&](HWND w) {
                Fill(w, row.roomName, row.privateRoom, row.p1, row.p2);
                Ok(w);
              }),
              IDCANCEL);
  }
  // Nothing may reach the server while the input is refused, since every check comes before the
  // first request.
  EXPECT_TRUE(link_.Commands().empty());
  // 79 rooms still take one more; 80 do not.
  CDlgCreateRoom dialog(1, 0);
  EXPECT_EQ(Run(dialog, [](HWND w) {
              Fill(w, "  Lab  ");
              Ok(w);
            }),
            IDOK);
  ASSERT_EQ(link_.Commands(), (std::vector<int>{36, 72}));
  // The name is sent without its outer blanks. The "0" and the empty field after it stand for a
  // public room without a password.
  EXPECT_EQ(link_.Sent()[0].second,
            BuildFieldList({"1", "me", "me", "Lab", "0", "", "8", "0", "0", "0", "", "0"}));
  // The second request names room 77, which is known only from the reply to the first, so the two
  // cannot change places.
  EXPECT_EQ(link_.Sent()[1].second, BuildFieldList({"77", "5", "0", "0"}));
  EXPECT_EQ(dialog.GetRoom(), 77);
  rooms.push_back({.number = 500});
  // Loads the list again with the eightieth room. The limit is checked against the loaded list,
  // and the refusal happens without asking the server.
  LoadRooms({{1, "First", rooms}});
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Allowed number of rooms per group is 80.", IDOK);
  CDlgCreateRoom full(1, 0);
  EXPECT_EQ(Run(full, [](HWND w) {
              Fill(w, "Lab");
              Ok(w);
            }),
            IDCANCEL);
}

TEST_F(CreateRoomTest, ExtraGroupPrivateRoomAndEditingKeepsTheDigest) {
  GlobalSettings& s = TheSettings();
  s.Site.CompanyEdition = 1;
  s.GroupNo = 3;
  const char extras[] = "7^Partners|";
  // Fields end at '^' and records at '|'. The length leaves out the terminating zero, which would
  // otherwise be parsed as data.
  extraGroups.ParseWith('^', '|', extras, static_cast<int>(sizeof extras - 1));
  TheServerOptions().SetNamedOption(ServerOptions::Named::Md5RoomPassword, 1);
  const std::string digest = ComputeMd5OfBuffer("Secret", 6).GetString();
  LoadRooms({{3, "Own", {{.number = 31, .owner = "me", .name = "Old", .lockKind = 1, .password = digest, .maxUsers = 4}}}});
  // A private room in the extra group: kind 9 in group 3, the password's digest.
  CDlgCreateRoom create(1003, 0);
  EXPECT_EQ(Run(create, [](HWND w) {
              Fill(w, "Shared", true, "Secret", "Secret");
              Ok(w);
            }),
            IDOK);
  EXPECT_EQ(link_.Sent()[0].second,
            BuildFieldList({"3", "me", "me", "Shared", "1", digest, "8", "9", "0", "0", "", "0"}));
  EXPECT_EQ(create.GetGroup(), 3);
  EXPECT_EQ(create.GetGroupValue(), 1003);
  // Editing the private room without touching the password sends the digest unchanged.
  CDlgCreateRoom edit(3, 31);
  EXPECT_EQ(Run(edit, [&](HWND w) {
              // The password box is filled with the stored digest, 32 hex digits. If it were
              // hashed again on OK, the room would end up with the digest of a digest and "Secret"
              // would no longer open it.
              EXPECT_EQ(plat::test::Text(::GetDlgItem(w, IDC_ROOM_PASSWORD1)).size(), 32u);
              EXPECT_EQ(plat::test::Text(w), "Edit Room Information");
              ::SetDlgItemText(w, IDC_ROOM_NAME, "New");
              Ok(w);
            }),
            IDOK);
  EXPECT_EQ(link_.Sent().back().first, 45);
  // Size 4 comes from the stored room and not from the default of 8, and the digest is the one
  // that was loaded.
  EXPECT_EQ(link_.Sent().back().second,
            BuildFieldList({"3", "31", "New", "1", digest, "4", "0", "0", "0", ""}));
  // A room that is gone cancels the editing at once.
  CDlgCreateRoom gone(3, 99);
  // No script waits for this dialog, so it has to end by itself while opening. Room 99 is not in
  // group 3, which leaves nothing to edit.
  EXPECT_EQ(gone.DoModal(), IDCANCEL);
}

// The limit is in bytes, and a Hangul syllable takes three in UTF-8: eight syllables fill the 24
// exactly, and a ninth would make 27.
TEST(RichEditCtrlExTest, TheLimitCountsBytesAndPutsTheLastTextBack) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "p", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  HWND edit = ::CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 80, 20, parent.GetSafeHwnd(), nullptr, nullptr, nullptr);
  CRichEditCtrlEx input(24);
  input.Attach(edit);
  ::SetWindowText(edit, "가나다라마바사아");  // 8 characters, 24 bytes
  // This call accepts the text and remembers it. The next one finds the text too long and falls
  // back on what was remembered here.
  input.OnChange();
  EXPECT_EQ(plat::test::Text(edit), "가나다라마바사아");
  ::SetWindowText(edit, "가나다라마바사아자");
  input.OnChange();
  EXPECT_EQ(plat::test::Text(edit), "가나다라마바사아");
  DWORD start = 0, end = 0;
  ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The caret is at the end of the restored text, so typing goes on there and not at the start.
  EXPECT_EQ(end, 24u);
  parent.DestroyWindow();
}

TEST_F(CreateRoomTest, SupportRooms) {
  TheSettings().SetSiteCode(45);
  TheSettings().GroupNo = 4;
  LoadRooms({{4, "Support", {{.number = 41, .name = "Old"}}}});
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Please enter room name.", IDOK);
    plat::test::ModalScript modal;
    // One visit to the dialog covers both cases: the first OK meets an empty name and raises the
    // box, the dialog stays, and the second OK succeeds with the trimmed name.
    modal.Expect("원격지원실", [](HWND w) {
      Ok(w);
      ::SetDlgItemText(w, IDC_ROOM_NAME, " Desk ");
      Ok(w);
    });
    // The dialog is given no group here, so the group 4 in the request below comes from the
    // settings.
    CDlgCreateSupportRoom dialog(0, 0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetRoom(), 77);
  }
  // Support rooms are created with size 5, and the dialog offers no choice of it in this test.
  EXPECT_EQ(link_.Sent().back().second,
            BuildFieldList({"4", "me", "me", "Desk", "0", "", "5", "0", "0", "0", "", "0"}));
  TheServerOptions().SetNamedOption(ServerOptions::Named::Md5RoomPassword, 1);
  {
    plat::test::ModalScript modal;
    modal.Expect("원격지원실", [](HWND w) {
      EXPECT_EQ(plat::test::Text(::GetDlgItem(w, IDC_ROOM_NAME)), "Old");
      Ok(w);
    });
    CDlgCreateSupportRoom dialog(4, 41);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_EQ(link_.Sent().back().first, 45);
  // With the digest option on, the password field carries the digest of zero bytes even though the
  // room is public. A server comparing digests thus gets one in each request.
  EXPECT_EQ(link_.Sent().back().second,
            BuildFieldList({"4", "41", "Old", "0", ComputeMd5OfBuffer("", 0).GetString(), "5", "0", "0", "0", ""}));
}

namespace {

// The structure starts zeroed, so seconds and milliseconds are 0 and the times in the SQL text can
// be compared exactly.
void SetPicker(HWND dialog, UINT id, WORD year, WORD month, WORD day, WORD hour, WORD minute) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  ::SendDlgItemMessage(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
}

// CheckRadioButton changes the marks but sends no click, so the notification is sent by hand.
// Without it the dialog would not react to the new type, and the size box would stay enabled.
void ChooseType(HWND dialog, UINT id) {
  ::CheckRadioButton(dialog, IDC_ROOM_TYPE_FIRST, IDC_ROOM_TYPE_SECOND, id);
  ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Follows one schedule row through creating, a failed write and editing. In each part the order of
// the commands matters as much as their contents.
TEST_F(CreateRoomTest, Edition135KeepsTheScheduleAndTakesTheRoomBackWhenItsRowFails) {
  Apply({.site = 56, .edition = 135});
  LoadRooms({{1, "First", {{.number = 61, .owner = "me", .name = "Big", .maxUsers = 40}}}});
  // The list of schedule rows is shared by the process, so it is emptied here and again at the
  // end.
  TheSubRoomDataList().Clear();
  // The second type is a 40-seat room whatever the size list says; the row
  // holds the date and the time.
  CDlgCreateRoom dialog(1, 0);
  EXPECT_EQ(Run(dialog, [](HWND w) {
              EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(w, IDC_ROOM_TYPE_SECOND)));
              EXPECT_EQ(::IsDlgButtonChecked(w, IDC_ROOM_TYPE_FIRST), BST_CHECKED);
              EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(w, IDC_ROOM_SIZE)));
              ChooseType(w, IDC_ROOM_TYPE_SECOND);
              // The second type fixes the size at 40, so the size box is switched off and its
              // selection is ignored.
              EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, IDC_ROOM_SIZE)));
              SetPicker(w, IDC_ROOM_DATE, 2026, 12, 24, 0, 0);
              SetPicker(w, IDC_ROOM_TIME, 2026, 12, 24, 14, 30);
              Fill(w, "Plan");
              Ok(w);
            }),
            IDOK);
  // The row is written between creating the room and command 72, because it needs the number from
  // the first reply.
  ASSERT_EQ(link_.Commands(), (std::vector<int>{36, 621, 72}));
  EXPECT_EQ(link_.Sent()[0].second,
            BuildFieldList({"1", "me", "me", "Plan", "0", "", "40", "0", "0", "0", "", "0"}));
  const std::string insert = link_.Sent()[1].second;
  EXPECT_TRUE(Contains(insert, "INSERT INTO confsubroomascrydata")) << insert;
  // The date and the time go into two separate columns, each as a full date and time: midnight
  // from the date picker, 14:30 from the time picker.
  EXPECT_TRUE(Contains(insert, "(77, '2026/12/24 00:00:00', '2026/12/24 14:30:00', '', '', '')")) << insert;
  // The local list gets the row as well, so the schedule can be found without asking the server
  // again.
  ASSERT_NE(TheSubRoomDataList().Find(77), nullptr);

  // The row cannot be written: the new room is deleted again and the dialog stays.
  link_.answer = [](int command, const std::string&) {
    if (command == 621) return push_test::ScriptedLink::Reply{3, ""};
    return command == 36 ? push_test::ScriptedLink::Reply{2, BuildFieldList({"78"})} : push_test::ScriptedLink::Reply{2, ""};
  };
  // The link keeps every request since the test began, so the position is remembered to look at
  // the new ones alone.
  const size_t before = link_.Sent().size();
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Room creation failed.", IDOK);
    CDlgCreateRoom failing(1, 0);
    EXPECT_EQ(Run(failing, [](HWND w) {
                Fill(w, "Lost");
                Ok(w);
              }),
              IDCANCEL);
    // Room 78 existed for a moment, but the dialog must not report a number that has been deleted
    // again.
    EXPECT_EQ(failing.GetRoom(), 0);
  }
  std::vector<int> commands;
  for (size_t i = before; i < link_.Sent().size(); ++i) commands.push_back(link_.Sent()[i].first);
  // After the failed 621 comes 37, which deletes the room, and 72 is not sent. Otherwise a room
  // without its schedule would stay on the server.
  ASSERT_EQ(commands, (std::vector<int>{36, 621, 37}));
  EXPECT_EQ(link_.Sent().back().second, BuildFieldList({"1", "78"}));

  // Editing a 40-seat room opens on the second type with the row's schedule;
  // the row is rewritten before the room.
  link_.answer = [](int, const std::string&) { return push_test::ScriptedLink::Reply{2, ""}; };
  // Five texts for room 61: the date, the time, and three empty ones.
  ASSERT_TRUE(TheSubRoomDataList().Add(61, {"2027/01/02 00:00:00", "2027/01/02 09:15:00", "", "", ""}));
  const size_t editStart = link_.Sent().size();
  CDlgCreateRoom edit(1, 61);
  // Nothing is changed before OK, so what is sent below shows how the dialog reads a row and
  // writes it back.
  EXPECT_EQ(Run(edit, [](HWND w) {
              EXPECT_EQ(::IsDlgButtonChecked(w, IDC_ROOM_TYPE_SECOND), BST_CHECKED);
              SYSTEMTIME shown{};
              ::SendDlgItemMessage(w, IDC_ROOM_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
              EXPECT_EQ(shown.wHour, 9);
              EXPECT_EQ(shown.wMinute, 15);
              Ok(w);
            }),
            IDOK);
  commands.clear();
  for (size_t i = editStart; i < link_.Sent().size(); ++i) commands.push_back(link_.Sent()[i].first);
  ASSERT_EQ(commands, (std::vector<int>{621, 45}));
  // Date and time come back unchanged, while temp3 is written as '0' although the loaded row had
  // it empty.
  EXPECT_TRUE(Contains(link_.Sent()[editStart].second,
                       "SET temp1 = '2027/01/02 00:00:00', temp2 = '2027/01/02 09:15:00', temp3 = '0'"))
      << link_.Sent()[editStart].second;
  EXPECT_EQ(link_.Sent().back().second, BuildFieldList({"1", "61", "Big", "0", "", "40", "0", "0", "0", ""}));
  TheSubRoomDataList().Clear();
}

// The controls for the room type belong to the dialog in this edition too, but are hidden and
// disabled. The date picker is not created at all, so code that uses it must expect a null handle.
TEST_F(CreateRoomTest, OtherEditionsHaveNoRoomTypes) {
  LoadRooms({{1, "First", {}}});
  CDlgCreateRoom dialog(1, 0);
  // The action leaves the dialog open, so Run cancels it and the result is of no interest.
  Run(dialog, [](HWND w) {
    for (UINT id : {IDC_ROOM_TYPE_SEPARATOR, IDC_ROOM_TYPE_LABEL, IDC_ROOM_TYPE_FIRST, IDC_ROOM_TYPE_SECOND}) {
      EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, id))) << id;
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, id))) << id;
    }
    EXPECT_EQ(::GetDlgItem(w, IDC_ROOM_DATE), nullptr);
  });
}

TEST_F(CreateRoomTest, TheFaceAndTheCompactedButtons) {
  LoadRooms({{1, "First", {}}});
  // 50: no fixed-position box; the buttons take the places kept for them and
  // the window ends 10 pixels below them.
  CDlgCreateRoom compact(1, 0);
  Run(compact, [](HWND w) {
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, IDC_ROOM_FIXED)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, IDC_ROOM_BUTTON_SEPARATOR)));
    RECT ok{}, place{}, client{};
    ::GetWindowRect(::GetDlgItem(w, IDOK), &ok);
    ::GetWindowRect(::GetDlgItem(w, IDC_ROOM_COMPACT_OK), &place);
    // Both rectangles are in screen coordinates here, so they can be compared as they are. OK is
    // mapped into client coordinates afterwards, for the check of the window's height.
    EXPECT_EQ(ok.top, place.top);
    EXPECT_EQ(ok.left, place.left);
    ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&ok), 2);
    ::GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, ok.bottom + 10);
    // Painting happens while messages are handled, so the pump must come before the pixels are
    // read.
    plat::test::Pump();
    // The face, read from the window's own pixels at client points.
    plat::WindowPixels pixels;
    ASSERT_TRUE(plat::GetWindowPixels(w, &pixels));
    RECT frame{};
    ::GetWindowRect(w, &frame);
    POINT origin{0, 0};
    ::ClientToScreen(w, &origin);
    auto at = [&](int x, int y) {
      // The picture covers the whole window with its frame, so a client point is shifted by the
      // distance between the two origins. With the window at (100, 100) and its client area at
      // (103, 125), point (2, 2) is read at (5, 27). The stride is in bytes, four to a pixel, and
      // the mask drops the top byte.
      const int px = x + origin.x - frame.left, py = y + origin.y - frame.top;
      return pixels.bits[py * (pixels.strideBytes / 4) + px] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(2, 2), 0xFAFBFAu);
    // The second sample, near the bottom, shows that the background reaches the end of the
    // shortened window.
    EXPECT_EQ(at(2, client.bottom - 2), 0xFAFBFAu);
    // "Make this room private." is a check button with the dialogs' pictures:
    // the middle of the box is white, then ticked.
    HWND box = ::GetDlgItem(w, IDC_ROOM_PRIVATE);
    RECT boxRect{};
    ::GetClientRect(box, &boxRect);
    // The box is 13 pixels square, at the left and centred vertically, so its middle is 6 pixels
    // in from its corner. In a control 20 high that gives y = 3 + 6 = 9.
    POINT middle{6, (boxRect.bottom - 13) / 2 + 6};
    ::MapWindowPoints(box, w, &middle, 1);
    EXPECT_EQ(at(middle.x, middle.y), 0xFFFFFFu);
    ::SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    ::InvalidateRect(box, nullptr, TRUE);
    plat::test::Pump();
    // The pixels are fetched again after repainting; the helper holds them by reference and so
    // reads the new picture.
    ASSERT_TRUE(plat::GetWindowPixels(w, &pixels));
    EXPECT_EQ(at(middle.x, middle.y), 0x1E3C82u);  // RGB(30, 60, 130)
  });
  // 67 keeps the box and the buttons where they stand.
  TheSettings().SetSiteCode(67);
  CDlgCreateRoom full(1, 0);
  Run(full, [](HWND w) {
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(w, IDC_ROOM_FIXED)));
    RECT ok{}, place{};
    ::GetWindowRect(::GetDlgItem(w, IDOK), &ok);
    ::GetWindowRect(::GetDlgItem(w, IDC_ROOM_COMPACT_OK), &place);
    // OK still stands lower than the place kept for the compact layout, so the buttons were not
    // moved.
    EXPECT_GT(ok.top, place.top);
  });
}
