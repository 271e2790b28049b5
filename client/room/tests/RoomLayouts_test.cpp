// Every screen layout type drawn: each participant's "video" is a window of
// that user's colour (a stand-in for the video library's views) moved where
// the room puts the pane; the room window's pixels must show each user's
// colour inside the seat rectangle the skin catalogue gives and not on the
// ring around it. The screenshots are kept as test artefacts.
#include <filesystem>
#include <map>

#include "RoomFixture.h"
#include "plat/display.h"
#include "plat/files.h"

namespace room_test {
namespace {

COLORREF UserColour(int index) {
  return RGB(20 + (index * 47) % 200, 255 - (index * 23) % 120, 10 + (index * 61) % 90);
}

// A view filled with one colour.
class ColourView : public CWnd {
 public:
  explicit ColourView(COLORREF colour) : colour_(colour) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      RECT r;
      ::GetClientRect(m_hWnd, &r);
      HBRUSH brush = ::CreateSolidBrush(colour_);
      ::FillRect(dc, &r, brush);
      ::DeleteObject(brush);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  COLORREF colour_;
};

// The views of the panes: one coloured child window per pane in use.
class ColourVideo : public RoomPaneVideo {
 public:
  void MoveView(const VideoPane& pane) override {
    auto& view = views_[pane.index];
    if (!view) {
      view = std::make_unique<ColourView>(UserColour(pane.index));
      view->CreateEx(0, AfxRegisterWndClass(0), "view", WS_CHILD | WS_VISIBLE, CRect(pane.videoRect),
                     CWnd::FromHandle(pane.owner), 0);
    }
    view->MoveWindow(&pane.videoRect, TRUE);
  }
  void Clear(const VideoPane& pane) override { views_.erase(pane.index); }
  void Reset() { views_.clear(); }

 private:
  std::map<int, std::unique_ptr<ColourView>> views_;
};

class RoomLayoutsTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    plat::StartDisplay();
    SetRoomPaneVideo(&video_);
    folder_ = std::filesystem::path(plat::GetProgramFolder()) / "room-layouts";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    Close();
    video_.Reset();
    SetRoomPaneVideo(nullptr);
    RoomTest::TearDown();
  }

  // The seat rectangle of the edition's table for a pane count.
  bool TableRect(int seat, int paneCount, bool multi, RECT& video) {
    RECT label{};
    const CSkinLayout layout;
    bool found = false;
    if (env.site == 79)
      found = layout.GetVideoPaneRectSite79(seat, paneCount, video, label, multi);
    else if (env.site == 75)
      found = layout.GetVideoPaneRectSite75(seat, paneCount, video, label, multi);
    else if (env.site == 109)
      found = layout.GetVideoPaneRectSite109(seat, paneCount, video, label, true);
    else
      found = layout.GetVideoPaneRect(seat, paneCount, video, label, multi);
    return found && video.right > video.left && video.bottom > video.top;
  }

  // Lays out `users` participants (user 0 the lecturer, so seat k shows user k)
  // in layout `type` and checks the pixels of every seat.
  void CheckLayout(int type, int users, int seatsShown) {
    SCOPED_TRACE("site " + std::to_string(env.site) + " type " + std::to_string(type));
    env.layoutType = type;
    env.participants.clear();
    env.lecturers = {"u00"};
    // Seat 1 of 79 is the interpreter's, of 109 the presenter's.
    env.interpreters = {"u01"};
    env.presenters = {"u01"};
    char id[16];
    for (int i = 0; i < users; ++i) {
      std::snprintf(id, sizeof id, "u%02d", i);
      AddParticipant(id, "");
    }
    ASSERT_NE(Open(), nullptr);
    room->SetWindowPos(nullptr, 0, 0, 1024, 734, SWP_NOZORDER);
    room->ShowWindow(SW_SHOWNA);
    room->InitPanes();
    for (int i = 0; i < users; ++i) {
      std::snprintf(id, sizeof id, "u%02d", i);
      Fill(i, id);
    }
    room->LayoutVideoPanes(-1);
    room->UpdateWindow();
    plat::test::Pump();
    plat::Image image;
    ASSERT_TRUE(plat::CaptureWindow(room->GetSafeHwnd(), &image));
    plat::SaveScreenshotPng((folder_ / ("site" + std::to_string(env.site) + "-type" + std::to_string(type) + ".png"))
                                .string(),
                            room->GetSafeHwnd());
    CRect client;
    room->GetClientRect(&client);
    CPoint origin(0, 0);
    room->ClientToScreen(&origin);
    CRect frame;
    room->GetWindowRect(&frame);
    const CPoint offset = origin - frame.TopLeft();
    auto pixel = [&](int x, int y) -> COLORREF {
      const int px = x + offset.x, py = y + offset.y;
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 0xFFFFFFFF;
      const std::uint32_t argb = image.pixels[std::size_t(py) * std::size_t(image.width) + std::size_t(px)];
      return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    };
    const int panes = env.site == 79 || env.site == 109 ? 2 : PaneCountOfLayoutType(type);
    const bool multi = IsConferenceStyleLayout(type);
    int checked = 0;
    std::set<COLORREF> hiddenColours;
    for (int seat = 0; seat < users; ++seat) {
      const COLORREF colour = UserColour(seat);
      RECT r{};
      if (seat >= seatsShown || !TableRect(seat, panes, multi, r)) {
        hiddenColours.insert(colour);
        continue;
      }
      ++checked;
      for (const CPoint p : {CPoint(r.left, r.top), CPoint(r.right - 1, r.top), CPoint(r.left, r.bottom - 1),
                             CPoint(r.right - 1, r.bottom - 1), CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)})
        EXPECT_EQ(pixel(p.x, p.y), colour) << "seat " << seat << " at " << p.x << "," << p.y;
      for (const CPoint p : {CPoint(r.left - 1, (r.top + r.bottom) / 2), CPoint(r.right, (r.top + r.bottom) / 2),
                             CPoint((r.left + r.right) / 2, r.top - 1), CPoint((r.left + r.right) / 2, r.bottom)}) {
        if (p.x >= 0 && p.y >= 0 && p.x < client.Width() && p.y < client.Height()) {
          EXPECT_NE(pixel(p.x, p.y), colour) << "ring of seat " << seat << " at " << p.x << "," << p.y;
        }
      }
    }
    // A user without a seat shows nowhere.
    for (int y = 0; y < client.Height() && !hiddenColours.empty(); y += 3)
      for (int x = 0; x < client.Width(); x += 3)
        ASSERT_EQ(hiddenColours.count(pixel(x, y)), 0u) << "a hidden user shows at " << x << "," << y;
    RECT first{};
    if (TableRect(0, panes, multi, first)) {
      EXPECT_GT(checked, 0);
    }
    Close();
    video_.Reset();
  }

  ColourVideo video_;
  std::filesystem::path folder_;
};

TEST_F(RoomLayoutsTest, EveryLayoutTypeMatchesTheCatalogue) {
  env.site = 56;
  for (int type = 1; type <= 21; ++type) {
    const int panes = PaneCountOfLayoutType(type);
    env.maxUsers = env.seats = panes;
    CheckLayout(type, panes, panes);
  }
  for (int site : {75, 79, 109}) {
    env.site = site;
    for (int type = 1; type <= 21; ++type) {
      const int panes = PaneCountOfLayoutType(type);
      env.maxUsers = env.seats = panes;
      // 79 and 109 always lay out two seats: the others are hidden.
      CheckLayout(type, std::min(panes, 4), site == 75 ? panes : 2);
    }
  }
}

}  // namespace
}  // namespace room_test
