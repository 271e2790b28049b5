// Video tiles: the relay peer, view and voice of a remote user, the talk
// rules and connection kinds, the marks' pixels and the still picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "MediaAdapters.h"
#include "MediaTestSupport.h"
#include "VideoTile.h"
#include "plat/afx.h"
#include "plat/display.h"

namespace {

using media_test::Called;
using media_test::g_rec;
using Calls = std::vector<std::string>;

// Answers the talk rules from fields and sets of ids.
struct TableRoom : VideoTileRoom {
  // A room left at these defaults is the "open talk" case of the rules table: a plain user is
  // admitted, a guest or a monitor is not.
  int site = 52, prior = -1;
  bool sharedScreen = false, policy = false, control = false, site59 = false, lectureVideo = false, pushToTalk = false,
       largeRoom = false;
  std::set<std::string> lecturers, presenters, talkList, holders, guests, monitors;
  int Site() const override { return site; }
  int PriorSite() const override { return prior; }
  bool IsSharedScreenRoom() const override { return sharedScreen; }
  bool IsRoomPolicySite() const override { return policy; }
  bool IsControlSite() const override { return control; }
  bool IsSite59Extended() const override { return site59; }
  bool LectureVideoOption() const override { return lectureVideo; }
  bool CanPushToTalk() const override { return pushToTalk; }
  bool IsLargeRoomMode() const override { return largeRoom; }
  bool IsLecturer(const std::string& id) const override { return lecturers.count(id) > 0; }
  bool HasPresenterRight(const std::string& id) const override { return presenters.count(id) > 0; }
  bool InTalkRightList(const std::string& id) const override { return talkList.count(id) > 0; }
  bool IsAppSharingHolder(const std::string& id) const override { return holders.count(id) > 0; }
  bool IsAppControlHolder(const std::string&) const override { return false; }
  bool IsGuest(const std::string& id) const override { return guests.count(id) > 0; }
  bool IsMonitor(const std::string& id) const override { return monitors.count(id) > 0; }
};

TEST(VideoTileRules, ConnectionKindOfTheRemoteView) {
  struct Row {
    const char* name;
    int exchange, relay, e10, e11;
    ViewConnection expected;
  } rows[] = {
      {"exchange through the server", 1, 0, 1, 20, {0, 10}},
      {"relayed peer", 0, 1, 1, 20, {0, 10}},
      {"E10 off", 0, 0, 0, 20, {0, 10}},
      {"direct with E10", 0, 0, 1, 20, {1, 20}},
      {"direct, E11 at its default", 2, 0, 1, 10, {1, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Kind 1 with E11 as its value needs a direct peer and E10 on. An exchange type of 1, a relay
    // or E10 off gives kind 0 with value 10; type 2 still counts as direct.
    const ViewConnection c = ChooseViewConnection(row.exchange, row.relay, row.e10, row.e11);
    EXPECT_EQ(c.kind, row.expected.kind);
    EXPECT_EQ(c.value, row.expected.value);
  }
}

TEST(VideoTileRules, TalkRulesByEditionGroupAndRole) {
  // The user "u" holds the role named in the row.
  enum Role { Plain, Lecturer, Presenter, TalkList, Holder, Guest, Monitor };
  struct Row {
    const char* group;
    // The lambdas below capture nothing, so they convert to this plain function pointer; each
    // prepares the room for one edition group.
    void (*edition)(TableRoom&);
    Role role;
    bool admitted;
  };
  auto shared = [](TableRoom& r) { r.sharedScreen = true; };
  // Push to talk is on as well, yet the presenter is admitted and the talk list is not, the
  // opposite of push to talk alone: the policy rule comes first.
  auto policyVideo = [](TableRoom& r) { r.policy = r.lectureVideo = r.pushToTalk = true; };
  // A prior edition of 135 turns the policy rule round: the talk list is admitted and the
  // presenter is not.
  auto policy135 = [](TableRoom& r) { r.policy = true, r.prior = 135; };
  auto policy = [](TableRoom& r) { r.policy = true; };
  auto control = [](TableRoom& r) { r.control = true; };
  auto site59 = [](TableRoom& r) { r.site59 = true; };
  auto open = [](TableRoom&) {};
  auto large = [](TableRoom& r) { r.largeRoom = true; };
  auto ptt = [](TableRoom& r) { r.pushToTalk = true; };
  // Prior 162 adds the presenter to those whom push to talk admits.
  auto ptt162 = [](TableRoom& r) { r.pushToTalk = true, r.prior = 162; };
  const Row rows[] = {
      {"shared screen", shared, Lecturer, true},       {"shared screen", shared, Presenter, true},
      {"shared screen", shared, TalkList, true},       {"shared screen", shared, Plain, false},
      {"policy, video, ptt", policyVideo, Presenter, true}, {"policy, video, ptt", policyVideo, TalkList, false},
      {"policy 135", policy135, TalkList, true},       {"policy 135", policy135, Presenter, false},
      {"policy", policy, Presenter, true},             {"policy", policy, TalkList, false},
      {"policy", policy, Lecturer, true},              {"control", control, Guest, true},
      {"control", control, Monitor, true},             {"59 extended", site59, Holder, true},
      {"59 extended", site59, TalkList, true},         {"59 extended", site59, Presenter, false},
      {"open talk", open, Plain, true},                {"open talk", open, Guest, false},
      {"open talk", open, Monitor, false},             {"large room", large, Plain, false},
      {"large room", large, Presenter, true},          {"large room", large, Lecturer, true},
      {"push to talk", ptt, TalkList, true},           {"push to talk", ptt, Lecturer, true},
      {"push to talk", ptt, Presenter, false},         {"push to talk", ptt, Plain, false},
      {"push to talk 162", ptt162, Presenter, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.group) + " role " + std::to_string(row.role));
    // A new room for each row, so no flag or id carries over from the row before.
    TableRoom room;
    row.edition(room);
    // Indexed by Role, so its order must follow the enum; Plain has a null entry because that user
    // is in no set.
    std::set<std::string>* sets[] = {nullptr,         &room.lecturers, &room.presenters, &room.talkList,
                                     &room.holders,   &room.guests,    &room.monitors};
    if (sets[row.role]) sets[row.role]->insert("u");
    EXPECT_EQ(TalkRulesAdmitVoice(room, "u"), row.admitted);
  }
}

// The tiles find the adapters through the global engine pointers, which lead to members of this
// fixture and so are cleared in TearDown. scope_ comes first, so the recording table stays
// installed until the adapters are gone.
class VideoTileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::StartDisplay();
    SetVoiceEngine(&voice_);
    SetVideoEngine(&video_);
    TheSettings().SetSiteCode(52);
  }
  void TearDown() override {
    SetVoiceEngine(nullptr);
    SetVideoEngine(nullptr);
  }
  int SetRemote(VideoTile& tile, int relay = 0) {
    return tile.SetRemote(room_, "ann", "Ann", "10.0.0.2", "1.2.3.4", 5000, 1, relay);
  }
  media_test::AdapterScope scope_;
  VoiceEngineAdapter voice_;
  VideoEngineAdapter video_;
  TableRoom room_;
};

TEST_F(VideoTileTest, RemoteTileRegistersThePeerTheViewAndTheVoice) {
  VideoTile tile;
  tile.Assign(2, nullptr, {10, 20, 170, 140}, {10, 140, 170, 160});
  ASSERT_EQ(SetRemote(tile), 1);
  // The peer's local port is taken from the settings, whereas 5000 belongs to the second address.
  const std::string port = std::to_string(TheSettings().GetRelayPort());
  // The order is relay peer, remote, view, resume, voice. The alias "Ann" is not passed on, hence
  // the two spaces, and the view gets the video rect, not the label rect.
  EXPECT_EQ(g_rec.calls, (Calls{"relay add ann 10.0.0.2:" + port + " 1.2.3.4:5000 1 0", "add remote ann  kind 0 value 10",
                                "add remote view ann 10,20,170,140 0", "pause remote ann 0", "voice add ann"}));
  EXPECT_TRUE(tile.InUse());
  EXPECT_FALSE(tile.IsLocal());
  g_rec.calls.clear();
  tile.Clear();
  // The relay peer was added first and goes last, after the view and the voice.
  EXPECT_EQ(g_rec.calls, (Calls{"remove remote ann", "voice remove ann", "relay remove ann"}));
  EXPECT_FALSE(tile.InUse());
  EXPECT_EQ(tile.UserId(), "");
}

TEST_F(VideoTileTest, AnExcludedVoiceStillGivesOne) {
  // Push to talk is on and ann is in no set, so the talk rules keep the voice out; the tile still
  // gets its view and SetRemote answers 1.
  room_.pushToTalk = true;
  VideoTile tile;
  EXPECT_EQ(SetRemote(tile), 1);
  EXPECT_FALSE(Called("voice add"));
  EXPECT_TRUE(Called("add remote view"));
}

TEST_F(VideoTileTest, AFailedRelayAddLeavesNoView) {
  g_rec.relayAddResult = 0;
  VideoTile tile;
  EXPECT_EQ(SetRemote(tile), 0);
  // The relay call is the first step, and its failure ends the setup before the remote, the view
  // or the voice is added.
  EXPECT_EQ(g_rec.calls.size(), 1u);
  EXPECT_TRUE(tile.InUse()) << "the caller clears it";
}

TEST_F(VideoTileTest, LocalTileMarksAndPause) {
  VideoTile tile;
  tile.Assign(0, nullptr, {0, 0, 160, 120}, {0, 120, 160, 140});
  tile.SetLocal("me", "Me");
  EXPECT_EQ(g_rec.calls, (Calls{"add local 0,0,160,120 0 0", "pause local 0"}));
  g_rec.calls.clear();
  tile.SetMark(VideoTile::kRecording);
  tile.SetMark(VideoTile::kNormal);
  // Recording stops the sending before it hides the picture, and going back to normal undoes the
  // two steps in reverse order.
  EXPECT_EQ(g_rec.calls, (Calls{"video send 0 1", "show remote me 0", "show remote me 1", "video send 1 1"}));
  g_rec.calls.clear();
  tile.SetRects({0, 0, 320, 240}, {0, 240, 320, 260});
  tile.PauseVideo(1);
  EXPECT_EQ(g_rec.calls, (Calls{"move local 0 0,0,320,240", "pause local 1"}));
}

TEST_F(VideoTileTest, TallLabelEditionsGrowTheVideoRect) {
  VideoTile tile;
  tile.Assign(0, nullptr, {0, 0, 160, 120}, {0, 120, 160, 140});
  for (int site : {45, 46, 79, 109, 52}) {
    // The rect is worked out when it is asked for, as the tile was assigned before the site code
    // changed: 120 + 30 = 150 for the four tall label editions.
    TheSettings().SetSiteCode(site);
    EXPECT_EQ(tile.GetVideoRect().bottom, site == 52 ? 120 : 150) << site;
  }
}

// Pixels of a memory picture of the given size, white, with `paint` drawn on it.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes row 0 the top row, so bits run from the top down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    // The former bitmap is kept because ours must not be deleted while it is still selected; the
    // destructor selects the old one back first.
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Whether a pixel of that colour lies in rows [top, bottom).
  bool HasColour(int top, int bottom, COLORREF colour) const {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < width; ++x)
        if (GetPixel(dc, x, y) == colour) return true;
    return false;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  std::uint32_t* bits = nullptr;
};

TEST_F(VideoTileTest, MarksDrawBlueTextInTheLowestThirtyPixels) {
  VideoTile tile;
  tile.Assign(0, nullptr, {0, 0, 200, 150}, {0, 150, 200, 170});
  {
    Canvas canvas(200, 150);
    // The mark is set before the tile is in use, so it is the unused state that keeps the canvas
    // free of blue.
    tile.SetMark(VideoTile::kTakingPicture);
    tile.PaintMark(canvas.dc);
    EXPECT_FALSE(canvas.HasColour(0, 150, RGB(0, 0, 255))) << "a tile not in use draws nothing";
  }
  tile.SetLocal("me", "Me");
  for (int mark : {VideoTile::kTakingPicture, VideoTile::kRecording}) {
    // A new canvas for each mark, or the blue of the first would be counted for the second.
    Canvas canvas(200, 150);
    tile.SetMark(mark);
    tile.PaintMark(canvas.dc);
    EXPECT_TRUE(canvas.HasColour(120, 150, RGB(0, 0, 255))) << mark;
    EXPECT_FALSE(canvas.HasColour(0, 120, RGB(0, 0, 255))) << mark;
  }
  Canvas canvas(200, 150);
  tile.SetMark(VideoTile::kNormal);
  tile.PaintMark(canvas.dc);
  EXPECT_FALSE(canvas.HasColour(0, 150, RGB(0, 0, 255)));
}

// A 24-bit picture file: magenta with a green 4 x 4 square at (2, 2).
void WriteSign(const std::filesystem::path& path) {
  // 8 x 3 = 24 bytes are already a multiple of four, so the rows need no padding; the file has 54
  // + 8 x 24 = 246 bytes.
  const int w = 8, h = 8, stride = 24;
  std::vector<std::uint8_t> file(54 + std::size_t(stride * h));
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, std::uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // Low bytes of two 16-bit fields, one plane and 24 bits per pixel; the high bytes stay 0 from
  // the vector.
  file[26] = 1, file[28] = 24;
  for (int row = 0; row < h; ++row) {
    // Rows are stored from the bottom up: row 0 in the file is y = 7.
    const int y = h - 1 - row;
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &file[54 + std::size_t(row * stride + x * 3)];
      const bool green = x >= 2 && x < 6 && y >= 2 && y < 6;
      // Bytes go blue, green, red, so magenta is 255, 0, 255 and green 0, 255, 0.
      p[0] = green ? 0 : 255, p[1] = green ? 255 : 0, p[2] = green ? 0 : 255;
    }
  }
  std::filesystem::create_directories(path.parent_path());
  // The unnamed stream is destroyed at the end of this statement, which closes the file before a
  // tile reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(VideoTileTest, StillPictureCarriesThePausedSignAndGoesOnResume) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "plmt_tile_program";
  WriteSign(folder / "Skins" / "Button" / "Common" / "VideoStop.bmp");
  const std::string savedFolder = TheSettings().ProgramFolder;
  // AdapterScope does not save this field, so the test puts the old folder back itself.
  TheSettings().ProgramFolder = folder.string();
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "tiles", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200),
                              nullptr, 0));
  HDC dc = ::GetDC(window.GetSafeHwnd());
  RECT red{0, 0, 300, 200};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &red, brush);
  DeleteObject(brush);
  ::ReleaseDC(window.GetSafeHwnd(), dc);

  VideoTile tile;
  tile.Assign(0, window.GetSafeHwnd(), {20, 30, 120, 110}, {20, 110, 120, 130});
  tile.SetLocal("me", "Me");
  tile.PauseVideo(1);
  // Takes the tile's area of 100 x 80 pixels while the window is still red.
  tile.TakeStillPicture(window.GetSafeHwnd(), 20, 30, 120, 110);
  ASSERT_TRUE(tile.HasStillPicture());
  // Cover the window, then draw the still picture back.
  dc = ::GetDC(window.GetSafeHwnd());
  // White replaces the red, so red found later must come from the stored picture.
  FillRect(dc, &red, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ::ReleaseDC(window.GetSafeHwnd(), dc);
  tile.DrawStillPicture(window.GetSafeHwnd());
  dc = ::GetDC(window.GetSafeHwnd());
  // Window pixel (26, 36): tile corner (20, 30), the sign's offset of 3, and (3, 3) inside the
  // sign, where the green square covers 2 to 5.
  EXPECT_EQ(GetPixel(dc, 20 + 3 + 3, 30 + 3 + 3), RGB(0, 255, 0)) << "the sign's square at (3, 3)";
  EXPECT_EQ(GetPixel(dc, 20 + 3, 30 + 3), RGB(255, 0, 0)) << "magenta is see-through";
  EXPECT_EQ(GetPixel(dc, 119, 109), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 150, 150), RGB(255, 255, 255)) << "only the tile's area";
  ::ReleaseDC(window.GetSafeHwnd(), dc);

  tile.PauseVideo(0);
  EXPECT_FALSE(tile.HasStillPicture()) << "resuming frees the picture";
  window.DestroyWindow();
  TheSettings().ProgramFolder = savedFolder;
  std::filesystem::remove_all(folder);
}

}  // namespace
