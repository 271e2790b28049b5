// The room window's own painting over its skin: the pane state labels, the
// room title and status texts of the edition, and the on-call pictures.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "ClientDrawing.h"
#include "ConfRoom.h"
#include "Dib.h"
#include "HtmlViews.h"
#include "RoomEnvironment.h"
#include "RoomMediaList.h"
#include "SkinLayout.h"

namespace {

// The values add up from 1, 4 and 32. DrawText centres vertically only together with the
// single-line flag.
constexpr UINT kCentredLine = 37;  // DT_CENTER | DT_VCENTER | DT_SINGLELINE
constexpr UINT kLeftLine = 36;     // DT_LEFT | DT_VCENTER | DT_SINGLELINE

void Text(HDC dc, const std::string& text, RECT rect, COLORREF colour, UINT format, int points) {
  DrawTextArial(dc, text.c_str(), &rect, colour, format, points, TRUE);
}

}  // namespace

// Hours wrap after a day: 90061 seconds give "01:01:01". A negative time, as after the system
// clock is set back, counts as zero.
std::string CDlgConfRoom::FormatElapsed(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

// The balance line appears for role 0 only, and a negative balance is shown as a fixed word in
// place of the number.
std::vector<std::string> CDlgConfRoom::Site66Lines(const std::string& id, const std::string& login, int role,
                                                   int balance) {
  std::vector<std::string> lines{"ID : " + id, "Login : " + login};
  if (role == 0) lines.push_back(balance < 0 ? std::string("Quib point : 정액") : "Quib point : " + std::to_string(balance));
  return lines;
}

// The skin draws the background first and the aliases are refreshed after it. TRUE tells Windows
// that the erasing is done.
BOOL CDlgConfRoom::OnEraseRoom(HDC dc) {
  CDlgSkin::WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  TheRoomPaneVideo().RefreshAlias();
  return TRUE;
}

// PaintRoom has early returns, so BeginPaint and EndPaint stay here, where they are paired on each
// path. Without EndPaint the window would not be properly validated.
void CDlgConfRoom::OnPaintRoom() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  PaintRoom(dc);
  ::EndPaint(m_hWnd, &ps);
}

// Draws from back to front: pane labels, title and status, idle panes, then on-call pictures, so
// later steps cover earlier ones where they overlap.
void CDlgConfRoom::PaintRoom(HDC dc) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  // 1.
  if ((site == 109 && env.ConferenceMode() == 100 && env.IsScreenFull()) || site == 114) return;
  const int panes = std::clamp(env.MaxUsers(), 0, kPaneCount);
  // 2. The state labels in the bottom 30 pixels of the video.
  for (int i = 0; i < panes; ++i) {
    const VideoPane& p = panes_[std::size_t(i)];
    if (!p.inUse || (p.videoState != 1 && p.videoState != 2)) continue;
    // A copy, because the pane's own rectangle must not shrink. A video from 0 to 240 gets its
    // label from 210 to 240.
    RECT r = p.videoRect;
    r.top = r.bottom - 30;
    Text(dc, p.videoState == 1 ? "Taking picture..." : "Recording...", r, RGB(0, 0, 255), kCentredLine, 12);
  }
  // 3. Title and status.
  const CSkinLayout layout;
  const RECT title = layout.GetRoomTitleRect();
  if (site == 45) {
    std::string alias;
    // The title is the alias of the first occupied pane, in pane order, that shows another user;
    // it stays empty while nobody else is there.
    for (const VideoPane& p : panes_) {
      if (p.inUse && !p.local && p.userId != env.SelfId()) {
        alias = p.alias;
        break;
      }
    }
    Text(dc, alias, title, alias.empty() ? RGB(0, 0, 0x1E) : RGB(0, 0, 255), kCentredLine, 10);
  } else if (site == 66) {
    CRect client;
    GetClientRect(&client);
    CRect side(layout.GetSidePanelRect());
    // The real position of the side panel is preferred, and the skin's rectangle serves while the
    // panel has no window.
    if (auto* panel = GetPanel(kSidePanelKind); panel && panel->Window() && panel->Window()->GetSafeHwnd()) {
      panel->Window()->GetWindowRect(&side);
      // GetWindowRect returns screen coordinates, while the drawing below needs those of the
      // client area.
      ScreenToClient(&side);
    }
    // The strip is 63 pixels high, just room for the three lines below: 3 pixels of margin and
    // three rows of 20.
    RECT strip{side.left + 2, client.bottom - 70, side.right - 1, client.bottom - 7};
    HBRUSH fill = ::CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    ::FillRect(dc, &strip, fill);
    ::DeleteObject(fill);
    std::string login;
    if (env.DirectoryLoginText(env.SelfId(), login)) {
      const std::vector<std::string> lines = Site66Lines(env.SelfId(), login, env.Role(), env.PointBalance());
      for (std::size_t n = 0; n < lines.size(); ++n) {
        const int top = strip.top + 3 + 20 * static_cast<int>(n);
        Text(dc, lines[n], RECT{strip.left, top, strip.right, top + 20}, RGB(0, 0, 0), kLeftLine, 10);
      }
    }
  } else if (site == 113) {
    Text(dc, env.RoomOwner(), title, RGB(0, 0, 255), kCentredLine, 8);
  } else {
    // The clock shows 00:00:00 while no session runs, whatever start time is still stored.
    const long long elapsed = sessionRunning_ ? static_cast<long long>(std::time(nullptr) - sessionStart_) : 0;
    Text(dc, env.RoomOwner(), title, RGB(0, 0, 255), kCentredLine, 8);
    Text(dc, FormatElapsed(elapsed), layout.GetRoomStatusRect(), RGB(255, 255, 255), kCentredLine, 8);
    if (site == 59)
      Text(dc, std::to_string(env.ChargeCount()) + "Toll", RECT{507, 11, 554, 29}, RGB(255, 255, 255), kCentredLine, 8);
  }
  // 4. The tool panel paints nothing.
  PaintIdlePanes(dc);
  PaintOnCallPictures(dc);
}

// Always asks the general seat table, not the tables of single sites as SeatRects does, and does
// not check the area. A seat at or beyond the pane count gives false.
bool CDlgConfRoom::DefaultSeatRect(int seat, RECT& video) const {
  RoomEnvironment& env = TheRoomEnvironment();
  const int count = std::min(PaneCountOfLayoutType(env.LayoutType()), kPaneCount);
  video = RECT{};
  RECT label{};
  if (seat >= count || !CSkinLayout().GetVideoPaneRect(seat, count, video, label, env.IsMultiVideo())) return false;
  Centre(video, label);
  return true;
}

void CDlgConfRoom::PaintIdlePanes(HDC dc) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int mode = env.IdlePaneMode();
  if (mode <= 0) return;
  const int panes = std::clamp(env.MaxUsers(), 0, kPaneCount);
  if (env.ConferenceMode() != 100) {
    // The browser windows are shrunk to nothing, not destroyed, so a later paint in conference
    // mode 100 can show them again.
    for (CHtmlBrowser* web : seatWeb_)
      if (web && web->GetSafeHwnd()) web->MoveWindow(0, 0, 0, 0, TRUE);
    return;
  }
  if (mode == 1) {
    RoomMediaList& media = TheRoomMediaList();
    if (RoomMediaItem* frame = media.FindActive(1); frame && !frame->localPath.empty()) {
      plat::Picture picture;
      if (plat::LoadPictureFile(frame->localPath, &picture)) {
        HDC source = ::CreateCompatibleDC(dc);
        // The old bitmap is selected back before the deletes, since GDI does not delete a bitmap
        // that is still selected into a device context. Magenta pixels of the frame stay
        // transparent.
        HGDIOBJ old = ::SelectObject(source, picture.bitmap);
        ::TransparentBlt(dc, 7, 7, picture.width, picture.height, source, 0, 0, picture.width, picture.height,
                         RGB(255, 0, 255));
        ::SelectObject(source, old);
        ::DeleteDC(source);
        ::DeleteObject(picture.bitmap);
      }
    }
    RoomMediaItem* still = media.FindActive(2);
    // This ends only the still picture; the frame above has already been drawn.
    if (!still || !still->image || !still->image->loaded) return;
    // One bitmap serves all free seats in this paint and is deleted after the loop.
    HBITMAP bitmap = plat::CreateBitmapFromImage(still->image->picture);
    if (!bitmap) return;
    plat::SmoothGraphics graphics(dc);
    for (int i = 0; i < panes; ++i) {
      RECT seat{};
      // Pane i stands for seat i here. An occupied pane or a seat without a rectangle gets no
      // picture.
      if (panes_[std::size_t(i)].inUse || !DefaultSeatRect(i, seat)) continue;
      graphics.DrawBitmap(bitmap, float(seat.left), float(seat.top), float(seat.right - seat.left),
                          float(seat.bottom - seat.top));
    }
    ::DeleteObject(bitmap);
  } else if (mode == 2) {
    // Each free seat shows its browser window. It is shrunk to nothing once the pane is occupied,
    // so that it does not cover the video.
    for (int i = 0; i < panes; ++i) {
      CHtmlBrowser* web = seatWeb_[std::size_t(i)];
      if (!web || !web->GetSafeHwnd()) continue;
      RECT seat{};
      if (panes_[std::size_t(i)].inUse || !DefaultSeatRect(i, seat))
        web->MoveWindow(0, 0, 0, 0, TRUE);
      else
        web->MoveWindow(seat.left, seat.top, seat.right - seat.left, seat.bottom - seat.top, TRUE);
    }
  }
}

void CDlgConfRoom::PaintOnCallPictures(HDC dc) {
  RoomEnvironment& env = TheRoomEnvironment();
  if (env.BaseSite() != 150 || env.ConferenceMode() != 100) return;
  CDib picture;
  const std::string path = env.ProgramFolder() + "\\Skins\\Skin\\oncall.jpg";
  // The file is read again on each paint, and without it nothing is drawn.
  if (!picture.LoadPictureFile(path.c_str())) return;
  const int panes = std::clamp(env.MaxUsers(), 0, kPaneCount);
  for (int i = 0; i < panes; ++i) {
    const VideoPane& p = panes_[std::size_t(i)];
    RECT video{};
    // A pane is skipped if it is free, if its user id begins with "-UC_", or if its index has no
    // seat. The picture goes to the seat of that index, not to the pane's videoRect.
    if (!p.inUse || p.userId.rfind("-UC_", 0) == 0 || !DefaultSeatRect(i, video)) continue;
    picture.StretchDraw(dc, video.left, video.top, video.right - video.left, video.bottom - video.top);
  }
}
