// Video tiles: a user's view in one place of the conference window, the
// relay peer and voice behind it, its marks and its still picture.
#include "VideoTile.h"

#include "ClientDrawing.h"
#include "GlobalSettings.h"
#include "MediaEngines.h"
#include "ServerOptions.h"
#include "SessionLibraries.h"
#include "SkinHelper.h"
#include "plat/files.h"

namespace {

// Ties one place in the window to one user and keeps the engines in step with it. Assign gives the
// tile its place, SetLocal or SetRemote puts a user there, and Clear takes the user out again; in
// between, moves, marks and pauses go to the local or the remote engine call according to local_.
// A remote user also has a relay peer and, if the talk rules admit it, a voice. While paused, the
// tile can show a still picture held in its own memory DC until the pause ends or the tile is
// cleared.
constexpr int kTalkListPriorSite = 135;
constexpr int kPresenterTalksPriorSite = 162;
constexpr int kMarkBand = 30;
constexpr int kStillMarkOffset = 3;

bool IsTallLabelSite(int site) { return site == 45 || site == 46 || site == 79 || site == 109; }

VideoEngine* Video() { return GetVideoEngine(); }

}  // namespace

// The rules are tried from top to bottom and the first kind of room that matches decides, so
// reordering them changes who is heard. For example, a room that is both a shared-screen room and
// a control site follows the shared-screen rule and does not admit everyone.
bool TalkRulesAdmitVoice(const VideoTileRoom& room, const std::string& id) {
  const bool lecturer = room.IsLecturer(id);
  const bool presenter = room.HasPresenterRight(id);
  const bool talkList = room.InTalkRightList(id);
  if (room.IsSharedScreenRoom()) return lecturer || presenter || talkList;
  if (room.IsRoomPolicySite()) {
    if (room.LectureVideoOption() && room.CanPushToTalk()) return lecturer || presenter;
    if (room.PriorSite() == kTalkListPriorSite) return lecturer || talkList;
    return lecturer || presenter;
  }
  if (room.IsControlSite()) return true;
  if (room.IsSite59Extended()) return lecturer || talkList || room.IsAppSharingHolder(id) || room.IsAppControlHolder(id);
  // Without push to talk everybody speaks except guests and monitors, and a large room narrows
  // that to lecturer and presenter. Guests and monitors are turned away first, even if they hold a
  // presenter right.
  if (!room.CanPushToTalk()) {
    if (room.IsGuest(id) || room.IsMonitor(id)) return false;
    if (room.IsLargeRoomMode()) return lecturer || presenter;
    return true;
  }
  if (lecturer || talkList) return true;
  return room.PriorSite() == kPresenterTalksPriorSite && presenter;
}

// Kind 1 needs all three: an exchange type other than 1, no server relay and a nonzero optionE10.
// Exchange type 2, relay 0, E10 1 and E11 30 give {1, 30}; with relay 1 the same call gives {0,
// 10}.
ViewConnection ChooseViewConnection(int exchangeType, int serverRelay, int optionE10, int optionE11) {
  if (exchangeType == 1 || serverRelay || optionE10 == 0) return {0, 10};
  return {1, optionE11};
}

// Frees GDI objects only; taking the user out of the engines and the relay is the work of Clear.
VideoTile::~VideoTile() { FreeStillPicture(); }

// Just stores the place. It has to come before SetLocal or SetRemote, which copy these values into
// the view record.
void VideoTile::Assign(int tile, HWND parent, const RECT& video, const RECT& label) {
  tile_ = tile;
  parent_ = parent;
  video_ = video;
  label_ = label;
}

void VideoTile::SetRects(const RECT& video, const RECT& label) {
  // The old rectangles are kept because the area the view has left is what must be erased and
  // painted again.
  const RECT oldVideo = video_;
  const RECT oldLabel = label_;
  video_ = video;
  label_ = label;
  if (!inUse_) return;
  if (VideoEngine* engine = Video()) {
    if (local_)
      engine->MoveLocalView(0, video.left, video.top, video.right, video.bottom);
    else
      engine->MoveRemoteView(userId_.c_str(), 0, video.left, video.top, video.right, video.bottom);
  }
  RepaintArea(oldVideo, oldLabel);
}

int VideoTile::SetLocal(const char* userId, const char* alias) {
  inUse_ = 1;
  local_ = 1;
  userId_ = userId ? userId : "";
  alias_ = alias ? alias : "";
  TileViewRecord view;
  view.tile = tile_;
  view.userId = userId_;
  view.parent = parent_;
  view.rect = video_;
  view.local = 1;
  // Without an engine the result is 0, yet the tile still counts as in use.
  const int result = Video() ? Video()->AddView(view) : 0;
  paused_ = 0;
  if (Video()) Video()->PauseLocalVideo(0);
  return result;
}

int VideoTile::SetRemote(const VideoTileRoom& room, const char* userId, const char* alias, const char* localAddress,
                         const char* natAddress, int natPort, int sameNat, int serverRelay) {
  // 1.
  inUse_ = 1;
  local_ = 0;
  userId_ = userId ? userId : "";
  alias_ = alias ? alias : "";
  // 2.
  if (!CALL_SESSION_EXPORT(PLMTRUDProxy_AddRmtInConf, 0, userId_.c_str(), localAddress ? localAddress : "",
                           TheSettings().GetRelayPort(), natAddress ? natAddress : "", natPort, sameNat, serverRelay))
    return 0;
  // 3.
  const ServerOptions& options = TheServerOptions();
  // The peer must be known to the relay by now: if the relay refuses it, the method has already
  // returned 0 with no view, pause or voice call made, while the tile keeps the user until Clear.
  const ViewConnection connection =
      ChooseViewConnection(CALL_SESSION_EXPORT(PLMTRUDProxy_GetExchangeType, 0), serverRelay, options.E[10],
                           options.E[11]);
  TileViewRecord view;
  view.tile = tile_;
  view.userId = userId_;
  view.parent = parent_;
  view.rect = video_;
  view.connectionKind = connection.kind;
  view.connectionValue = connection.value;
  if (Video()) Video()->AddView(view);
  // 4.
  paused_ = 0;
  if (Video()) Video()->PauseRemoteVideo(userId_.c_str(), 0);
  // 5.
  if (TalkRulesAdmitVoice(room, userId_))
    if (VoiceEngine* voice = GetVoiceEngine()) voice->AddUser(userId_.c_str());
  // 6.
  return 1;
}

// The removals need userId_, so the fields are emptied after them. A remote user leaves in the
// order view, voice, relay peer. The rectangles and the parent stay, and the tile can take another
// user without a new Assign.
void VideoTile::Clear() {
  if (inUse_) {
    if (local_) {
      if (Video()) Video()->RemoveLocalView(0);
    } else {
      if (Video()) Video()->RemoveRemote(0, userId_.c_str());
      if (VoiceEngine* voice = GetVoiceEngine()) voice->RemoveUser(userId_.c_str());
      CallSessionVoidExport(&SessionLibraryExports::PLMTRUDProxy_RemoveRmtFromConf, "PLMTRUDProxy_RemoveRmtFromConf",
                            userId_.c_str());
    }
  }
  RepaintArea(video_, label_);
  inUse_ = 0;
  local_ = 0;
  userId_.clear();
  alias_.clear();
  paused_ = 0;
  FreeStillPicture();
}

// PtInRect leaves out the right and bottom edges, so tiles that share an edge do not both claim a
// point. The extra height from GetVideoRect is not considered.
bool VideoTile::HitTest(POINT point) const { return PtInRect(&video_, point) != FALSE; }

RECT VideoTile::GetVideoRect() const {
  RECT rect = video_;
  if (IsTallLabelSite(TheSettings().GetSiteCode())) rect.bottom += 30;
  return rect;
}

void VideoTile::PaintMark(HDC dc) const {
  if (!inUse_ || !dc) return;
  const char* text = mark_ == kTakingPicture ? "Taking picture..." : mark_ == kRecording ? "Recording..." : nullptr;
  if (!text) return;
  RECT band = video_;
  // The text goes in the lowest 30 rows of the video: with a bottom of 240 the band starts at 210.
  band.top = band.bottom - kMarkBand;
  DrawTextArial(dc, text, &band, RGB(0, 0, 255), DT_CENTER | DT_VCENTER | DT_SINGLELINE, 12, TRUE);
}

void VideoTile::SetMark(int mark) {
  mark_ = mark;
  VideoEngine* engine = Video();
  if (!engine) return;
  // Back to normal, the video is shown before sending resumes; for a mark, sending stops before
  // the video is hidden. SetDataSend names no user, so it is not limited to this tile.
  if (mark == kNormal) {
    engine->ShowRemoteVideo(userId_.c_str(), 1);
    engine->SetDataSend(1);
  } else {
    engine->SetDataSend(0);
    engine->ShowRemoteVideo(userId_.c_str(), 0);
  }
}

void VideoTile::PauseVideo(int pause) {
  paused_ = pause;
  if (VideoEngine* engine = Video()) {
    if (local_)
      engine->PauseLocalVideo(pause);
    else
      engine->PauseRemoteVideo(userId_.c_str(), pause);
  }
  // Resuming makes the still picture obsolete; DrawStillPicture would skip it anyway, as it needs
  // paused_.
  if (!pause) FreeStillPicture();
}

void VideoTile::TakeStillPicture(HWND window, int left, int top, int right, int bottom) {
  FreeStillPicture();
  const int width = right - left;
  const int height = bottom - top;
  if (!window || width <= 0 || height <= 0) return;
  HDC source = GetDC(window);
  if (!source) return;
  stillDc_ = CreateCompatibleDC(source);
  still_ = CreateCompatibleBitmap(source, width, height);
  // One of the two may exist when the other failed, and FreeStillPicture copes with either being
  // null.
  if (!stillDc_ || !still_) {
    ReleaseDC(window, source);
    FreeStillPicture();
    return;
  }
  // The bitmap stays selected so that DrawStillPicture can copy straight from stillDc_. The
  // previous object is remembered because it must go back before the bitmap is deleted.
  stillOld_ = SelectObject(stillDc_, still_);
  BitBlt(stillDc_, 0, 0, width, height, source, left, top, SRCCOPY);
  ReleaseDC(window, source);
  // The paused sign over the picture, keyed on the skins' magenta.
  const std::string folder = TheSettings().ProgramFolder.empty() ? plat::GetProgramFolder() : TheSettings().ProgramFolder;
  const std::string sign = plat::ResolvePath(folder + "\\Skins\\Button\\Common\\VideoStop.bmp");
  CBitmap picture;
  // If the sign cannot be loaded, the still picture is kept without it.
  if (CSkinHelper::LoadPictureFile(sign.c_str(), &picture)) {
    BITMAP info{};
    picture.GetBitmap(&info);
    HDC signDc = CreateCompatibleDC(stillDc_);
    HGDIOBJ old = SelectObject(signDc, picture.GetSafeHandle());
    TransparentBlt(stillDc_, kStillMarkOffset, kStillMarkOffset, info.bmWidth, info.bmHeight, signDc, 0, 0,
                   info.bmWidth, info.bmHeight, kSkinTransparent);
    // Deselected before picture goes out of scope and deletes its bitmap.
    SelectObject(signDc, old);
    DeleteDC(signDc);
  }
  stillRect_ = {left, top, right, bottom};
}

void VideoTile::DrawStillPicture(HWND window) const {
  if (!inUse_ || !paused_ || !still_ || !window) return;
  HDC target = GetDC(window);
  if (!target) return;
  BitBlt(target, stillRect_.left, stillRect_.top, stillRect_.right - stillRect_.left,
         stillRect_.bottom - stillRect_.top, stillDc_, 0, 0, SRCCOPY);
  ReleaseDC(window, target);
}

// The order matters: GDI does not delete a bitmap that is still selected into a DC. The handles
// are nulled afterwards, so a repeated call does nothing.
void VideoTile::FreeStillPicture() {
  if (stillDc_ && stillOld_) SelectObject(stillDc_, stillOld_);
  if (still_) DeleteObject(still_);
  if (stillDc_) DeleteDC(stillDc_);
  stillDc_ = nullptr;
  still_ = nullptr;
  stillOld_ = nullptr;
  stillRect_ = {};
}

void VideoTile::RepaintArea(const RECT& video, const RECT& label) const {
  if (!parent_ || !IsWindow(parent_)) return;
  // Spans from the top of the video to the bottom of the label at the video's width: a video of 0,
  // 0, 320, 240 with a label ending at 260 repaints 0, 0, 320, 260.
  RECT area = video;
  area.bottom = label.bottom;
  InvalidateRect(parent_, &area, TRUE);
}
