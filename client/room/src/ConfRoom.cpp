// The in-conference window: creation with its children by edition,
// initialisation and the start timer, size and content area, the window and
// pane drags, and the destruction in its fixed order.
#include "ConfRoom.h"

#include <strings.h>

#include <algorithm>
#include <initializer_list>

#include "ChatWindowService.h"
#include "RoomEditions.h"
#include "ConferenceController.h"
#include "DesktopDialogs.h"
#include "DlgLiveStream.h"
#include "DlgRecPlayer.h"
#include "HtmlViews.h"
#include "PeerAliveMonitor.h"
#include "RoomEnvironment.h"
#include "SkinButton.h"
#include "SkinButtonInfo.h"
#include "SkinLayout.h"
#include "url_text.h"

namespace {

using room_editions::Between;
using room_editions::In;

// The room that Current() returns. OnCreateRoom sets it while WM_CREATE is handled, and both
// OnDestroyRoom and the destructor clear it only if it still points to their own object, so an old
// room that goes late cannot wipe out a newer one.
CDlgConfRoom* g_current = nullptr;


// The children rows of the creation table.
bool IsMainRowSite(int s) {
  // Sites 87 and 94 are in this set too, but CreateEditionPanels tests them in an earlier branch,
  // so their own row wins there.
  return In(s, {50, 87, 94, 95, 105, 109, 117, 120}) || Between(s, 55, 58) || Between(s, 60, 64) ||
         Between(s, 66, 86) || Between(s, 88, 93) || Between(s, 99, 101);
}
using room_editions::IsConferenceEdition;

// The editions whose creation mode is the frame without the skin-conference flag.
bool FramesWithoutFlag(int s) {
  // Close to IsMainRowSite but not equal: 113 and 114 are here and 60 is not, so without the
  // skin-conference flag site 60 stays centred and gets no overlay.
  return In(s, {50, 105, 113, 114, 117, 120}) || Between(s, 55, 58) || Between(s, 61, 64) || Between(s, 66, 95) ||
         Between(s, 99, 101);
}

CRect RectOf(const RECT& r) { return CRect(r.left, r.top, r.right, r.bottom); }

bool IsWebAddress(const std::string& address) {
  // Compares only the scheme and ignores its case. An empty string or any other scheme fails, and
  // RoomPageAddress then yields an empty address.
  return strncasecmp(address.c_str(), "http://", 7) == 0 || strncasecmp(address.c_str(), "https://", 8) == 0;
}

}  // namespace

CDlgConfRoom* CDlgConfRoom::Current() { return g_current; }

void LinkRoomResources();

CDlgConfRoom::CDlgConfRoom(CWnd* controller) : CDlgSkin(IDD_CONF_ROOM, nullptr), controller_(controller) {
  LinkRoomResources();
}

CDlgConfRoom::~CDlgConfRoom() {
  // Covers a room that is deleted without having gone through OnDestroyRoom.
  if (g_current == this) g_current = nullptr;
}

// Returns a room owned by its own window: the caller must not delete it, because PostNcDestroy
// does so when the window goes. Returns null if the window could not be created.
CDlgConfRoom* CDlgConfRoom::Make(CWnd* controller) {
  auto room = std::make_unique<CDlgConfRoom>(controller);
  // While this is set, PostNcDestroy leaves the object alone. A creation that fails halfway
  // destroys the window, and deleting the object there as well as through the unique_ptr would
  // free it twice.
  room->creating_ = true;
  const bool created = room->Create(IDD_CONF_ROOM, nullptr) != FALSE;
  if (!created || !room->GetSafeHwnd()) {
    if (room->GetSafeHwnd()) room->DestroyWindow();
    return nullptr;
  }
  // Cleared before ownership is released: from here the destruction of the window is what deletes
  // the room.
  room->creating_ = false;
  return room.release();
}

void CDlgConfRoom::PostNcDestroy() {
  if (!creating_) delete this;
}

// ----- creation

int CDlgConfRoom::OnCreateRoom() {
  RoomEnvironment& env = TheRoomEnvironment();
  // Set before the panels are built, so Current() already answers with this room while they are
  // being created.
  g_current = this;
  registered_ = true;
  const int site = env.Site();
  CSkinLayout layout;
  std::string background;
  // The -1 travels back through WindowProc as the result of WM_CREATE, which makes Windows give up
  // the window; Make then returns null.
  if (!layout.GetConfRoomBackgroundPath(background)) return -1;
  const bool conferenceRoom = !env.IsSharedScreenRoom() && !env.IsControlSite() && !env.IsRoomPolicySite();
  int mode = kCentred;
  bool overlay = false;
  int overlayMode = 1;
  // The flag is tested first, so the site rules below count only without it. Site 57 with the flag
  // gets the frame, and an overlay only in a conference room; without the flag it gets the frame,
  // an overlay unless the room is a shared screen, and overlay mode 0.
  if (env.SkinConferenceFlag()) {
    mode = kFrame;
    overlay = conferenceRoom;
    if (site == 109) overlayMode = 1;
  } else if (site == 109) {
    mode = kFrame, overlay = true, overlayMode = 1;
  } else if (FramesWithoutFlag(site)) {
    mode = kFrame, overlay = !env.IsSharedScreenRoom(), overlayMode = 0;
  } else if (site == 46 || site == 59) {
    mode = kAtOrigin;
  }
  SetBackgroundPicture(background.c_str(), mode, RGB(255, 255, 255), TRUE);
  if (overlay) {
    CRect content;
    GetContentAreaRect(content);
    SetInnerRect(content.left, content.top, content.right, content.bottom);
    const std::string picture = layout.GetVideoBackgroundPath(env.SeatCount(), env.IsMultiVideo());
    SetOverlayPicture(picture.empty() ? nullptr : picture.c_str());
    // With the flag set, only site 109 sets a mode; for other sites overlayMode is not used and
    // the window keeps the mode it has.
    if (site == 109 || !env.SkinConferenceFlag()) SetOverlayMode(overlayMode);
  }
  // The eight pieces of the 1,024 x 734 skin.
  Frame().SetPart(CSkinBorder::kTopEdge, 661, 0, 805, 50);
  // The cuts lie at x 661 and 805 and at y 50 and 710, so the pieces meet without gap or overlap
  // around a middle of 144 x 660. A cut that moves must be changed in each piece that touches it,
  // five of them for x 661.
  Frame().SetPart(CSkinBorder::kBottomEdge, 661, 710, 805, 734);
  Frame().SetPart(CSkinBorder::kLeftEdge, 0, 50, 661, 710);
  Frame().SetPart(CSkinBorder::kRightEdge, 805, 50, 1024, 710);
  Frame().SetPart(CSkinBorder::kTopLeft, 0, 0, 661, 50);
  Frame().SetPart(CSkinBorder::kTopRight, 805, 0, 1024, 50);
  Frame().SetPart(CSkinBorder::kBottomLeft, 0, 710, 661, 734);
  Frame().SetPart(CSkinBorder::kBottomRight, 805, 710, 1024, 734);
  const std::string logo = env.LogoPath();
  // A path of four characters or fewer, such as a bare extension, counts as no logo.
  if (logo.size() > 4) SetStampPicture(0, 0, logo.c_str());
  CreateEditionPanels();
  return 0;
}

std::unique_ptr<RoomPanel> CDlgConfRoom::MakePanel(UINT kind, CRect rect, bool visible, int seat, CWnd* parent,
                                                   bool floating) {
  // Without a parent the panel belongs to the room window. The room keeps the returned object in a
  // member, and DestroyPanel ends it.
  RoomPanelPlace place;
  place.room = this;
  place.parent = parent ? parent : this;
  place.rect = rect;
  place.seat = seat;
  place.visible = visible;
  place.floating = floating;
  return CreateRoomPanel(kind, place);
}

void CDlgConfRoom::CreateButtons() {
  CSkinLayout layout;
  // The layout may name more buttons than the array has places, so the smaller number counts.
  const int count = std::min(layout.GetConfRoomButtonCount(), kRoomButtonCount);
  const int lecturer = TheRoomEnvironment().IsSelfLecturer() ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    // A filled place is kept, so a repeated call creates only what is missing. A button without a
    // picture or whose window fails leaves its place null, which is why moveButton and
    // SetButtonState test for null.
    if (buttons_[std::size_t(i)]) continue;
    SkinButtonInfo info{};
    if (!layout.GetConfRoomButton(i, info, 0, lecturer) || !info.picturePath[0]) continue;
    auto button = std::make_unique<CSkinCommandButton>(i, 0);
    // The command id follows from the index, so the place in the array, the entry in the layout
    // and the id must stay in step.
    if (!button->CreateFromInfo(info, this, kRoomButtonFirstId + UINT(i))) continue;
    buttons_[std::size_t(i)] = std::move(button);
  }
}

void CDlgConfRoom::CreateEditionPanels() {
  RoomEnvironment& env = TheRoomEnvironment();
  CSkinLayout layout;
  const int site = env.Site();
  const int base = env.BaseSite();
  const int mode = env.LaunchMode();
  const bool classMode = mode == 1 || mode == 2;
  const bool policy = env.IsRoomPolicySite();
  // Clamped because the count is used to index the per-seat arrays, which hold kPaneCount entries;
  // a negative count gives no seats.
  const int seats = std::clamp(env.SeatCount(), 0, kPaneCount);

  auto volume = [&] {
    CRect r = RectOf(layout.GetVolumePanelRect());
    // Top and bottom move together, so the panel shifts down by 100 and keeps its height.
    if (base == 133 && !policy) r.top += 100, r.bottom += 100;
    volume_ = MakePanel(kVolumePanelKind, r, true);
  };
  auto record = [&] {
    CRect r = RectOf(layout.GetRecordPanelRect());
    if (base == 133) {
      // The old top is kept because the bottom is reckoned from it: a top of 200 becomes 300 and
      // the bottom 321, a strip 21 high. With this base site the panel also starts hidden.
      const int top = r.top;
      r.top += 100;
      r.bottom = top + 121;
    }
    record_ = MakePanel(kRecordPanelKind, r, base != 133);
  };
  auto side = [&] {
    CRect r = RectOf(layout.GetSidePanelRect());
    if (site == 113 && ::GetSystemMetrics(SM_CYSCREEN) <= 768) r.bottom -= 60;
    // Both cases make the panel 45 taller, in different places: 200 to 500 becomes 155 to 500
    // under the policy and 255 to 600 without it.
    if (base == 133) {
      if (policy)
        r.top -= 45;
      else
        r.top += 55, r.bottom += 100;
    }
    side_ = MakePanel(kSidePanelKind, r, true);
  };
  auto participant = [&] {
    CRect r = RectOf(layout.GetParticipantPanelRect());
    if (base == 133) r.bottom += 100;
    participant_ = MakePanel(kParticipantPanelKind, r, true);
  };
  auto sharedFolder = [&] {
    const CSize size = site == 52 ? CSize(212, 141) : site == 79 ? CSize(309, 110) : CSize(212, 171);
    sharedFolder_ = MakePanel(kSharedFolderKind, CRect(CPoint(6, 37), size), true);
  };
  auto assign = [&] { assign_ = MakePanel(kVideoAssignPanelKind, RectOf(layout.GetVideoAssignPanelRect()), true); };
  auto doc = [&] { doc_ = MakePanel(kDocShareKind, RectOf(layout.GetDocShareWindowRect()), true); };
  auto mobileList = [&] {
    // The list lives inside the document window when there is one, so site 113 must run doc()
    // before mobileList(). Site 45 runs them the other way round and always uses the room itself.
    // A null parent also falls back to the room.
    CWnd* parent = site != 45 && doc_ ? doc_->Window() : nullptr;
    mobileList_ = MakePanel(kMobileClientListKind, RectOf(layout.GetFieldDevicePanelRect()), true, -1, parent);
  };
  auto seatVideo = [&] {
    // The views start hidden and with an empty rectangle; creating them here gives them neither a
    // place nor a size.
    for (int i = 0; i < seats; ++i) seatVideo_[std::size_t(i)] = MakePanel(kVideoViewKind, CRect(), false, i);
  };

  if (In(site, {45, 46})) {
    CreateButtons();
    volume();
    record();
    if (site == 45) mobileList();
    if (site == 46) mobileVideo_ = MakePanel(kMobileVideoPanelKind, RectOf(layout.GetFieldDeviceInfoRect()), false);
    side();
    doc();
    seatVideo();
  } else if (In(site, {52, 53, 54})) {
    CreateButtons();
    volume();
    sharedFolder();
    participant();
    record();
    side();
    doc();
    seatVideo();
  } else if (site == 59) {
    CreateButtons();
    volume();
    if (classMode)
      assign();
    else
      participant();
    record();
    side();
    doc();
    seatVideo();
  } else if (site == 87 || site == 94) {
    // This branch has to stand before the IsMainRowSite one, which would also accept 87 and 94 and
    // would never create the two-video panel.
    CreateButtons();
    volume();
    if (mode == 1) {
      assign();
      if (env.TwoVideoOption()) twoVideo_ = MakePanel(kTwoVideoPanelKind, RectOf(layout.GetDocShareWindowRect()), false);
    } else if (mode == 2) {
      assign();
    } else {
      sharedFolder();
      participant();
    }
    record();
    side();
    doc();
    seatVideo();
  } else if (IsMainRowSite(site)) {
    CreateButtons();
    volume();
    if (!classMode) {
      if (env.IsSharedScreenRoom()) {
        CRect content;
        // The grid starts at the full content area. OnSizeRoom later keeps whatever size the grid
        // window has and only centres it.
        GetContentAreaRect(content);
        grid_ = MakePanel(kVideoGridKind, content, true);
      }
      sharedFolder();
      participant();
    } else {
      assign();
    }
    if (site == 120 && env.SeatCount() == 2) {
      videoType_[0] = MakePanel(kVideoTypePanelKind, CRect(CPoint(337, 52), CSize(0, 0)), true, 0);
      videoType_[1] = MakePanel(kVideoTypePanelKind, CRect(CPoint(502, 523), CSize(0, 0)), true, 1);
    }
    record();
    side();
    doc();
    seatVideo();
  } else if (In(site, {113, 114})) {
    CreateButtons();
    volume();
    record();
    assign();
    side();
    doc();
    if (site == 113) mobileList();
    seatVideo();
  }
  // Runs for every site, so one that matches no branch above still gets the panels that depend on
  // options alone.
  CreateCommonTail();
}

void CDlgConfRoom::CreateCommonTail() {
  RoomEnvironment& env = TheRoomEnvironment();
  const int seats = std::clamp(env.SeatCount(), 0, kPaneCount);
  if (env.ExitBarOption()) exitBar_ = MakePanel(kFullScreenLectureKind, CRect(), false);
  if (env.CameraControlOption())
    for (int i = 0; i < seats; ++i) seatCamera_[std::size_t(i)] = MakePanel(kCameraControlKind, CRect(), false, i);
  if (env.SeminarNetworkOption())
    for (int i = 0; i < seats; ++i) seatNetwork_[std::size_t(i)] = MakePanel(kNetworkCheckKind, CRect(), false, i);
}

// ----- initialisation and the start timer

BOOL CDlgConfRoom::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  RoomEnvironment& env = TheRoomEnvironment();
  captureWidth_ = env.CaptureWidth();
  captureHeight_ = env.CaptureHeight();
  SetWindowText(env.ProgramTitle().c_str());
  const int site = env.Site();
  if (site == 45) {
    if (CWnd* control = GetDlgItem(1142)) control->MoveWindow(14, 408, 208, 24);
    CenterWindow();
  } else if (IsConferenceEdition(site)) {
    // The document panel was created visible, so it has to be hidden here. Site 45 takes the
    // branch above and keeps it showing.
    if (doc_ && doc_->Window()) doc_->Window()->ShowWindow(SW_HIDE);
    CenterWindow();
  } else if (room_editions::IsFieldEdition(site)) {
    if (doc_ && doc_->Window()) doc_->Window()->ShowWindow(SW_HIDE);
    MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  }
  // The panes and the loading of the room wait for this timer, so they start from the message loop
  // after the dialog is initialised and not inside its creation.
  SetTimer(kRoomStartTimer, kRoomStartDelayMs);
  return TRUE;
}

void CDlgConfRoom::OnTimerRoom(UINT_PTR id) {
  // Stopping the timer first keeps it from firing again while its rule is still running. The start
  // timer is left out because it is stopped further down.
  const int site = TheRoomEnvironment().Site();
  // A one-shot timer stops before its rule runs.
  if (IsOneShotTimer(id) && id != kRoomStartTimer) KillTimer(id);
  if (id == kClockTimer) {
    if (site != 113 && site != 114) {
      // Erased first: the texts are drawn without a background, so the
      // skin must be put back under the new time or the digits pile up.
      const RECT status = CSkinLayout().GetRoomStatusRect();
      InvalidateRect(&status, TRUE);
      if (site == 59) {
        const RECT tolls{507, 11, 554, 29};
        InvalidateRect(&tolls, TRUE);
      }
    }
    return;
  }
  if (id != kRoomStartTimer) {
    OnRoomTimer(id);
    return;
  }
  KillTimer(kRoomStartTimer);
  // A start message still in the queue after KillTimer, or a timer set a second time, must not
  // start the room twice.
  if (roomStarted_) return;
  roomStarted_ = true;
  // Skipped when the video was already started by another path, so the panes are not initialised
  // over running ones.
  if (!videoStarted_) {
    PrepareFieldHelper();
    InitPanes();
  }
  // Posted and not called, so the timer handler has returned before the room is entered. Site 46
  // sends the message to itself, where RouteRoomMessage passes it to OnCallEntry; other sites
  // leave the loading to the controller, if there is one.
  if (TheRoomEnvironment().Site() == 46)
    PostMessage(WM_ROOM_CALL_ENTRY, 0, 1);
  else if (controller_)
    controller_->PostMessage(WM_LOAD_ROOM_INFO, 0, 1);
}

void CDlgConfRoom::OnCancel() {
  // The base class is not called, so Cancel or Escape does not close the room. It only sends
  // notice 4, and only for site 109 in mode 100 with a full screen.
  RoomEnvironment& env = TheRoomEnvironment();
  if (env.Site() == 109 && env.ConferenceMode() == 100 && env.IsScreenFull()) PostMessage(WM_DIALOG_NOTIFY, 0, 4);
}

// ----- content area, size and the operations of other parts

void CDlgConfRoom::GetContentAreaRect(CRect& rect) const {
  // Reckoned from the present client area, so it must be asked for again after each change of
  // size. A client of 1,024 x 734 at site 50, with a base site other than 128 and 129, gives 220,
  // 38 to 1018, 728, which is 798 x 690.
  RoomEnvironment& env = TheRoomEnvironment();
  GetClientRect(&rect);
  const int base = env.BaseSite();
  int left = 220;
  if (env.Site() == 79)
    left = 317;
  else if ((base == 128 || base == 129) && env.Site() != 109)
    left = 261;
  rect.left += left;
  rect.top += 38;
  rect.right -= 6;
  rect.bottom -= 6;
}

void CDlgConfRoom::MoveMobileClientList(int x, int y, int width, int height) {
  if (mobileList_ && mobileList_->Window() && mobileList_->Window()->GetSafeHwnd())
    mobileList_->Window()->MoveWindow(x, y, width, height, TRUE);
}

void CDlgConfRoom::SetSeatNetworkText(int seat, const char* userId) {
  // A wrong seat number is ignored, as is a seat without a panel, so callers need not check
  // either.
  if (!TheRoomEnvironment().SeminarNetworkOption() || seat < 0 || seat >= kPaneCount) return;
  if (auto* panel = As<INetworkCheckPanel>(seatNetwork_[std::size_t(seat)])) panel->SetUser(userId);
}

void CDlgConfRoom::ClearSeatNetworkText(int seat) {
  if (!TheRoomEnvironment().SeminarNetworkOption() || seat < 0 || seat >= kPaneCount) return;
  if (auto* panel = As<INetworkCheckPanel>(seatNetwork_[std::size_t(seat)])) panel->ClearUser();
}

// ----- the web panes

std::string CDlgConfRoom::RoomPageAddress(const std::string& page, const std::string& roomKey, int type) {
  if (!IsWebAddress(page)) return {};
  // The key is encoded so that a character such as an ampersand in it cannot end the id and begin
  // another parameter.
  return page + "?id=" + PercentEncode(roomKey) + "&type=" + std::to_string(type);
}

CHtmlBrowser* CDlgConfRoom::MakeWebPane(UINT id, const CRect& rect, const std::string& address) {
  auto* pane = new CHtmlBrowser;
  if (!pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, this, id)) {
    delete pane;
    return nullptr;
  }
  // A disabled window takes no mouse or keyboard input, so the page is for looking at only.
  pane->EnableWindow(FALSE);
  pane->ShowWindow(SW_SHOW);
  pane->Navigate2(address.c_str());
  return pane;
}

void CDlgConfRoom::CreateWebPanes() {
  RoomEnvironment& env = TheRoomEnvironment();
  if (env.IdlePaneMode() != 2) return;
  const std::string page = env.RoomPageAddress();
  const std::string key = env.RoomKey();
  // An address the server gave that is not a web address opens nothing.
  if (RoomPageAddress(page, key, 0).empty()) return;
  // Panes that exist are kept, so the call can be repeated. Type 0 asks for the page of the main
  // pane, type 1 for that of a seat.
  if (!mainWeb_) mainWeb_ = MakeWebPane(kMainWebPaneId, CRect(7, 7, 190, 35), RoomPageAddress(page, key, 0));
  const int seats = std::clamp(env.SeatCount(), 0, kPaneCount);
  for (int i = 0; i < seats; ++i)
    if (!seatWeb_[std::size_t(i)]) seatWeb_[std::size_t(i)] = MakeWebPane(kSeatWebPaneId, CRect(), RoomPageAddress(page, key, 1));
}

bool CDlgConfRoom::IsInCaption(CPoint point) const {
  CRect client;
  GetClientRect(&client);
  // The caption is the top 37 rows of the client area: y 36 is inside, y 37 is not.
  return client.PtInRect(point) && point.y < client.top + 37;
}

void CDlgConfRoom::SetButtonState(int button, int state) {
  if (button < 0 || button >= kRoomButtonCount || !buttons_[std::size_t(button)]) return;
  SkinButtonInfo info{};
  CSkinLayout layout;
  // The layout's picture number runs against the state: a state other than zero asks for picture
  // 0, the one CreateButtons began with, and zero asks for picture 1. If the layout has no such
  // picture, the button keeps its present one.
  if (layout.GetConfRoomButton(button, info, state ? 0 : 1, TheRoomEnvironment().IsSelfLecturer() ? 1 : 0) &&
      info.picturePath[0])
    buttons_[std::size_t(button)]->SetBitmapFile(info.picturePath);
}

void CDlgConfRoom::RefreshStatusBar() {
  const RECT title = CSkinLayout().GetRoomTitleRect();
  InvalidateRect(&title, TRUE);
}

// Lends a panel that the room still owns: the pointer is dead once the panel is destroyed. Null
// means that the panel was not created, the seat is out of range or the kind is unknown.
RoomPanel* CDlgConfRoom::GetPanel(UINT kind, int seat) const {
  auto seatPanel = [&](const std::array<std::unique_ptr<RoomPanel>, kPaneCount>& family) -> RoomPanel* {
    return seat >= 0 && seat < kPaneCount ? family[std::size_t(seat)].get() : nullptr;
  };
  switch (kind) {
    case kVolumePanelKind: return volume_.get();
    case kRecordPanelKind: return record_.get();
    case kMobileClientListKind: return mobileList_.get();
    case kDocShareKind: return doc_.get();
    case kSidePanelKind: return side_.get();
    case kMobileVideoPanelKind: return mobileVideo_.get();
    case kSharedFolderKind: return sharedFolder_.get();
    case kParticipantPanelKind: return participant_.get();
    case kLectureVideoPanelKind: return lecture_.get();
    // A negative seat stands for the small view that follows the mouse during a pane drag.
    case kVideoViewKind: return seat < 0 ? dragPanel_.get() : seatPanel(seatVideo_);
    case kVideoAssignPanelKind: return assign_.get();
    case kTwoVideoPanelKind: return twoVideo_.get();
    case kVideoTypePanelKind: return seat == 0 || seat == 1 ? videoType_[std::size_t(seat)].get() : nullptr;
    case kCameraControlKind: return seatPanel(seatCamera_);
    case kNetworkCheckKind: return seatPanel(seatNetwork_);
    case kVideoGridKind: return grid_.get();
    case kFullScreenLectureKind: return exitBar_.get();
    default: return nullptr;
  }
}

void CDlgConfRoom::OnSizeRoom(int width, int height) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  CRect content;
  GetContentAreaRect(content);
  if (env.SkinConferenceFlag()) SetInnerRect(content.left, content.top, content.right, content.bottom);
  // Moves a button without changing its size. A negative x keeps the left edge and a negative
  // bottom keeps the top, so each call can fix one direction alone. With a width of 1,024, button
  // 3 goes to x 959.
  auto moveButton = [&](int index, int x, int bottom = -1) {
    CSkinCommandButton* button = buttons_[std::size_t(index)].get();
    if (!button || !button->GetSafeHwnd()) return;
    CRect r;
    button->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in those of its
    // parent.
    ScreenToClient(&r);
    const int top = bottom >= 0 ? bottom - r.Height() : r.top;
    button->MoveWindow(x >= 0 ? x : r.left, top, r.Width(), r.Height(), TRUE);
  };
  if (In(site, {113, 114})) {
    moveButton(4, width - 109);
    moveButton(5, width - 75);
    moveButton(6, -1, height - 5);
    moveButton(7, -1, height - 5);
  } else {
    moveButton(11, width - 200);
    moveButton(3, width - 65);
    moveButton(4, width - 45);
    moveButton(5, width - 25);
  }
  if (side_ && side_->Window() && side_->Window()->GetSafeHwnd()) {
    CRect r;
    side_->Window()->GetWindowRect(&r);
    ScreenToClient(&r);
    int bottom = height - 6;
    if (site == 66) bottom = height - 70;
    bool stretch = true;
    if (site == 113) {
      // Here the side panel ends at the top edge of button 7, which is why the buttons are moved
      // before this block. Without the mobile list or that button, the panel keeps its size.
      stretch = mobileList_ != nullptr && buttons_[7] && buttons_[7]->GetSafeHwnd();
      if (stretch) {
        CRect b;
        buttons_[7]->GetWindowRect(&b);
        ScreenToClient(&b);
        bottom = b.top;
      }
    }
    if (stretch) side_->Window()->MoveWindow(r.left, r.top, r.Width(), bottom - r.top, TRUE);
  }
  if (doc_ && doc_->Window() && doc_->Window()->GetSafeHwnd()) doc_->Window()->MoveWindow(&content, TRUE);
  if (env.IsSharedScreenRoom() && grid_ && grid_->Window() && grid_->Window()->GetSafeHwnd()) {
    CRect r;
    grid_->Window()->GetWindowRect(&r);
    // Only the width and height of this rectangle are used, so it needs no conversion from screen
    // coordinates. A grid of 600 x 400 in a content area of 798 x 690 at 220, 38 lands at 319,
    // 183.
    grid_->Window()->MoveWindow(content.left + (content.Width() - r.Width()) / 2,
                                content.top + (content.Height() - r.Height()) / 2, r.Width(), r.Height(), TRUE);
  }
  // Of the sites that CreateEditionPanels gives a row of panels, 45, 46, 53, 54 and 60 are absent
  // here and get the fixed grid.
  if (In(site, {50, 52, 105, 109, 113, 114, 117, 120}) || Between(site, 55, 59) || Between(site, 61, 64) ||
      Between(site, 66, 95) || Between(site, 99, 101))
    LayoutVideoPanes(-1);
  else
    LayoutFixedGrid(0);
  Invalidate();
}

// ----- the window drag and the pane drag

void CDlgConfRoom::OnLButtonDownRoom(CPoint point) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  if (site != 113 && site != 46 && IsInCaption(point)) {
    auto* record = As<IRecordPanel>(record_);
    const bool recording = record && record->IsRecording();
    // The posted message makes Windows drag the window as if by a real title bar. An idle record
    // panel allows it; during a recording one of the two options must, and a room without a record
    // panel needs MoveDuringRecordSetting.
    if ((record && !recording) || env.MoveDuringRecordSetting() || (recording && env.MoveWhileRecordingOption()))
      PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
  }
  // From here on it is the pane drag, which only the lecturer of a room with fixed seats may
  // begin, and only on a pane in use.
  if (!env.FixedSeatOption() || !env.IsSelfLecturer()) return;
  const int pane = PaneAtPoint(point);
  if (pane < 0 || !panes_[std::size_t(pane)].inUse) return;
  // A view left from a drag that never saw its button-up would otherwise remain.
  DestroyPanel(dragPanel_);
  CPoint screen = point;
  ClientToScreen(&screen);
  const VideoPane& p = panes_[std::size_t(pane)];
  dragPanel_ = MakePanel(kVideoViewKind, CRect(screen, CSize(80, 60)), true);
  if (auto* view = As<IVideoViewPanel>(dragPanel_)) view->AttachAt(p.userId.c_str(), p.local != 0, point);
  dragUser_ = p.userId;
  dragStart_ = point;
  dragging_ = true;
  // With the capture, moves and the release of the button reach this window even when the mouse is
  // outside it; without it a drag could stay open.
  SetCapture();
}

void CDlgConfRoom::OnMouseMoveRoom(CPoint point) {
  if (!dragging_ || !dragPanel_ || !dragPanel_->Window() || !dragPanel_->Window()->GetSafeHwnd()) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  CRect r;
  dragPanel_->Window()->GetWindowRect(&r);
  dragPanel_->Window()->MoveWindow(screen.x, screen.y, r.Width(), r.Height(), TRUE);
}

void CDlgConfRoom::OnLButtonUpRoom(CPoint point) {
  if (!dragging_) return;
  // Cleared before the capture is released, so a mouse move that comes afterwards no longer looks
  // for the drag view.
  dragging_ = false;
  ReleaseCapture();
  std::string user = dragUser_;
  // The user id is copied out before the next line destroys the view that holds it.
  if (auto* view = As<IVideoViewPanel>(dragPanel_)) user = view->GetUserId();
  DestroyPanel(dragPanel_);
  dragUser_.clear();
  RoomEnvironment& env = TheRoomEnvironment();
  // The user may have left the room while being dragged.
  if (user.empty() || !env.IsParticipant(user)) return;
  const int from = SeatAtPoint(dragStart_);
  const int to = SeatAtPoint(point);
  if (from < 0 || to < 0 || from == to) return;
  const int target = PaneAtPoint(point);
  // The two users trade places: if X is dragged from seat 0 onto Y in seat 2, X gets slot 2 and Y
  // slot 0. The state is sent after both changes, so others do not see two users in one slot.
  env.SetUserSlot(user, to);
  if (target >= 0 && panes_[std::size_t(target)].inUse && panes_[std::size_t(target)].userId != user)
    env.SetUserSlot(panes_[std::size_t(target)].userId, from);
  env.SendRoomState();
  LayoutVideoPanes(-1);
  Invalidate();
}

// ----- the room's chat

void CDlgConfRoom::OpenRoomChat() {
  if (side_) return;  // the side panel holds the chat window
  const ChatWindowHooks& hooks = GetChatWindowHooks();
  // A slot of zero or more means the chat is already open, so a second call does nothing; -1 means
  // none.
  if (chatSlot_ >= 0 || !hooks.openRoomChat) return;
  chatSlot_ = hooks.openRoomChat(this, TheRoomEnvironment().RoomNumber(), CSkinLayout().GetChatWindowRect());
}

void CDlgConfRoom::CloseRoomChat() {
  const ChatWindowHooks& hooks = GetChatWindowHooks();
  if (chatSlot_ >= 0 && hooks.closeRoomChat) hooks.closeRoomChat(chatSlot_);
  chatSlot_ = -1;
}

// ----- destruction

void CDlgConfRoom::DestroyPanel(std::unique_ptr<RoomPanel>& panel) {
  if (!panel) return;
  // The window goes before the object behind it. A null panel is passed over and the pointer is
  // null afterwards, so a second call does no harm.
  if (CWnd* window = panel->Window(); window && window->GetSafeHwnd()) window->DestroyWindow();
  panel.reset();
}

void CDlgConfRoom::DestroyWebPane(CHtmlBrowser*& pane) {
  // The view deletes itself when its window goes.
  if (pane && pane->GetSafeHwnd())
    pane->DestroyWindow();
  else
    delete pane;
  // The argument is a reference to the room's own member, so no pointer to the deleted view
  // remains and CreateWebPanes could make a new one.
  pane = nullptr;
}

void CDlgConfRoom::OnDestroyRoom() {
  // Windows sends WM_DESTROY to a parent before its children are destroyed, so the panels still
  // exist here. The leave rules and the end of desktop sharing run while they do and while
  // Current() still returns this room.
  peerMonitor_.Stop();
  RunLeaveRules();
  EndDesktopSharing();
  if (g_current == this) g_current = nullptr;
  registered_ = false;
  CloseRoomChat();
  for (auto& button : buttons_) {
    if (button && button->GetSafeHwnd()) button->DestroyWindow();
    button.reset();
  }
  for (int i = 0; i < kPaneCount; ++i) {
    DestroyPanel(seatVideo_[std::size_t(i)]);
    DestroyPanel(seatCamera_[std::size_t(i)]);
    DestroyPanel(seatNetwork_[std::size_t(i)]);
    DestroyWebPane(seatWeb_[std::size_t(i)]);
    DestroyPanel(talkers_[std::size_t(i)]);
  }
  DestroyWebPane(mainWeb_);
  live_.reset();
  player_.reset();
  DestroyPanel(enlarged_);
  DestroyPanel(dragPanel_);
  for (auto& panel : videoType_) DestroyPanel(panel);
  for (auto* panel : {&volume_, &record_, &mobileList_, &mobileVideo_, &doc_, &side_, &sharedFolder_, &participant_,
                      &lecture_, &assign_, &grid_, &twoVideo_, &exitBar_})
    DestroyPanel(*panel);
  // Told last, when the panels are gone. The cast gives null for a missing controller or one of
  // another class, and then nobody is told.
  if (auto* controller = dynamic_cast<ConferenceController*>(controller_)) controller->OnRoomWindowDestroyed();
}

// ----- the message table

void CDlgConfRoom::OnOutsideCaptureEnd(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  ++outsideCaptureEnds_;
  EndOutsideCapture();
}

// The messages whose rules other parts of the room own; true when handled.
bool CDlgConfRoom::RouteRoomMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  // These macros keep the sign; LOWORD would turn a point left of or above the window, as a
  // captured mouse can give, into a large positive number.
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_RBUTTONDOWN: OnRButtonDownRoom(point); return true;
    case WM_LBUTTONDBLCLK: OnLButtonDblClkRoom(point); return true;
    case WM_DIALOG_NOTIFY: OnNotice(lParam); return true;
    case WM_ROOM_TRAY: OnTrayMenu(lParam); return true;
    case WM_ROOM_SHARE_QUESTION: OnShareQuestion(wParam, lParam); return true;
    case WM_ROOM_1234: OnRoomMessage1234(wParam, lParam); return true;
    case WM_ROOM_CALL_ENTRY: OnCallEntry(lParam); return true;
    case WM_ROOM_CONNECT_FORWARD: OnConnectForward(); return true;
    case WM_PEER_TIMEOUT: OnPeerTimeout(wParam, lParam); return true;
    case WM_ROOM_PEER_1245: OnPeerMessage1245(wParam, lParam); return true;
    case WM_NO_KEY_FRAME: OnNoKeyFrame(lParam); return true;
    case WM_ROOM_STUDIO: OnStudioMessage(wParam, lParam); return true;
    case WM_ROOM_TRAY_CALLBACK: OnTrayCallback(wParam, lParam); return true;
    default: break;
  }
  if (message == WM_LIVE_STREAM_CLOSED) {
    OnLiveStreamClosed();
    return true;
  }
  if (message >= 6124 && message <= 6131) {
    OnHelperMessage(message, wParam, lParam);
    return true;
  }
  if (message >= 10524 && message <= 10527) {
    OnOutsideCaptureEnd(message, wParam, lParam);
    return true;
  }
  // A high word of zero is a menu choice or a button click; accelerators and other notifications
  // of controls go on to the base class.
  if (message == WM_COMMAND && HIWORD(wParam) == 0) {
    const UINT id = LOWORD(wParam);
    // Must come before the next range, which also contains 32804 and would send it to
    // OnRoomCommand. An id such as 32801 fails here and goes there.
    if ((id >= 32771 && id <= 32783) || id == 32804) {
      OnPaneCommand(id);
      return true;
    }
    if ((id >= 32784 && id <= 32867) || id == 1142) {
      OnRoomCommand(id);
      return true;
    }
  }
  return false;
}

LRESULT CDlgConfRoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The base class sets up the window first, and its -1 is passed on without building any
      // panel.
      const LRESULT base = CDlgSkin::WindowProc(message, wParam, lParam);
      if (base == -1) return -1;
      return OnCreateRoom();
    }
    case WM_DESTROY:
      CDlgSkin::WindowProc(message, wParam, lParam);
      OnDestroyRoom();
      return 0;
    case WM_TIMER:
      // Goes on to the base class after the room's own rule, as do the three mouse messages below;
      // size and move do the reverse and end here.
      OnTimerRoom(wParam);
      break;
    case WM_SIZE:
      CDlgSkin::WindowProc(message, wParam, lParam);
      OnSizeRoom(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_MOVE:
      CDlgSkin::WindowProc(message, wParam, lParam);
      OnMoveRoom();
      return 0;
    case WM_PAINT:
      OnPaintRoom();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseRoom(reinterpret_cast<HDC>(wParam));
    case WM_LBUTTONDOWN:
      OnLButtonDownRoom(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      break;
    case WM_MOUSEMOVE:
      OnMouseMoveRoom(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      break;
    case WM_LBUTTONUP:
      OnLButtonUpRoom(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      break;
    case WM_ROOM_MOBILE_REFRESH:
      if (auto* list = As<IMobileClientList>(mobileList_)) list->RefreshList();
      return 0;
    case WM_PARTICIPANT_ADDED:
      LayoutVideoPanes(-1);
      Invalidate();
      return 0;
    case WM_COMMAND:
      // First the commands whose dialogs other groups build (RoomPanels.h).
      if (lParam == 0 && RunRoomCommand(LOWORD(wParam), this)) return 0;
      // A command that RunRoomCommand does not take, or one that comes from a control and so has
      // its handle in lParam, still gets its chance in RouteRoomMessage and then in the base
      // class.
      [[fallthrough]];
    default: {
      LRESULT result = 0;
      if (RouteRoomMessage(message, wParam, lParam, result)) return result;
      break;
    }
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}
