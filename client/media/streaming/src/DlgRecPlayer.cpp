// The recorded-video player: the call texts, the button table, the layout and
// the window's reactions to its buttons, sliders, movie events and the
// lecturer's commands.
#include "DlgRecPlayer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "MediaEngines.h"
#include "MovieFile.h"
#include "PLMTFlash.h"
#include "ServerLink.h"
#include "SkinButton.h"
#include "SkinButtonInfo.h"
#include "SkinLayout.h"
#include "UserMessageChannel.h"
#include "plat/files.h"
#include "plat/resource.h"

namespace {

// Plays a recorded video through a movie in a skinned window and keeps the other participants'
// players in step with the lecturer's. StartPlay turns a path into the movie's call, stops what
// ran before and, for a lecturer, asks the server to start. The movie then reports total and
// current time, which move the slider and the clock texts. Buttons and slider act on the local
// movie first and then send a command, which HandleRemoteCommand carries out on the receiving side
// without sending it on. state_ decides which of the lecturer's buttons work.
PLAT_RESOURCES(RecPlayerDialog) {
  plat::DialogResource d;
  d.id = IDD_REC_PLAYER;
  d.style = WS_POPUP | WS_CLIPCHILDREN;
  d.exStyle = WS_EX_APPWINDOW;
  d.cx = 800;
  d.cy = 600;
  plat::RegisterDialog(std::move(d));
}

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kMinimumSize = 400;
constexpr int kVolumeMaximum = 255;
constexpr int kCallWidth = 640;
constexpr int kCallHeight = 480;
constexpr const char* kMovieFile = "FLVRecording.swf";
constexpr const char* kNoMovieText =
    "Camera is not working.\nIf you get this message several times, please contact your system administrator.";

// The frame pieces of "back.bmp", in CSkinBorder's part order.
constexpr RECT kFramePieces[CSkinBorder::kPartCount] = {
    {210, 0, 270, 18},   // top edge
    {210, 91, 270, 116}, // bottom edge
    {0, 18, 4, 91},      // left edge
    {326, 18, 330, 91},  // right edge
    {0, 0, 210, 18},     // top left
    {270, 0, 330, 18},   // top right
    {0, 91, 210, 116},   // bottom left
    {270, 91, 330, 116}, // bottom right
};

MediaDocumentPicker& Picker() {
  static MediaDocumentPicker picker;
  return picker;
}

// 3725 seconds give 01:02:05. Negative values count as 0, and the hours wrap at 100 to keep two
// digits.
std::string Clock(int seconds) {
  seconds = std::max(0, seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

void SetMediaDocumentPicker(MediaDocumentPicker picker) { Picker() = std::move(picker); }

// Drops the folder, with either kind of slash, and builds the four fields of the movie's StartPlay
// call, split by byte 1 and ended by byte 2. For C:\v\Talk.F4V the stream is mp4:Talk.F4V, for
// talk.flv it is talk. On false, out is untouched.
bool BuildPlayCall(const std::string& serverAddress, const std::string& path, PlayCall& out) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name holding one of the two separator bytes would shift the fields of the call.
  if (file.find_first_of("\x01\x02") != std::string::npos) return false;
  const std::size_t dot = file.rfind('.');
  std::string extension = dot == std::string::npos ? "" : file.substr(dot + 1);
  // The cast matters because tolower is undefined for negative values, which a plain char can
  // hold.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out.fileName = file;
  // Without a dot, substr runs up to npos and keeps the whole name.
  out.stream = extension == "f4v" ? "mp4:" + file : file.substr(0, dot);
  char argument[2048];
  std::snprintf(argument, sizeof argument, "%s%c%s%c%d%c%d%c", ("rtmp://" + serverAddress + "/vod").c_str(), 1,
                out.stream.c_str(), 1, kCallWidth, 1, kCallHeight, 2);
  out.argument = argument;
  return true;
}

std::array<bool, kPlayerButtonCount> PlayerButtonsEnabled(bool lecturer, int state) {
  std::array<bool, kPlayerButtonCount> on{};
  on[kPlayerMinimise] = on[kPlayerMaximise] = true;
  // Only the lecturer can close the player or steer the video; the others keep minimise and
  // maximise.
  on[kPlayerClose] = lecturer;
  if (!lecturer) return on;
  switch (state) {
    case kPlayerPlaying: on[kPlayerPauseButton] = on[kPlayerStop] = true; break;
    case kPlayerPaused: on[kPlayerOpen] = on[kPlayerPlay] = on[kPlayerStop] = true; break;
    default: on[kPlayerOpen] = true; break;
  }
  return on;
}

// Everything is placed from the edges, so it follows the window. At 800 by 600 the movie spans
// 13,29 to 787,528, the lower buttons stand at y 582 and the upper ones at x 755, 770 and 785. The
// position bar starts at 203 and is 592 wide, ending 5 short of the right edge.
PlayerLayout ComputePlayerLayout(int w, int h) {
  PlayerLayout layout;
  layout.flash = CRect(13, 29, w - 13, h - 72);
  const int lowerX[] = {10, 54, 70, 84};
  for (int i = 0; i < 4; ++i) layout.buttons[std::size_t(i)] = CPoint(lowerX[i], h - 18);
  for (int i = 0; i < 3; ++i) layout.buttons[std::size_t(4 + i)] = CPoint(w - 45 + 15 * i, 4);
  layout.volume = CRect(CPoint(130, h - 18), CSize(67, 9));
  layout.position = CRect(CPoint(203, h - 18), CSize(w - 208, 9));
  layout.elapsedText = CRect(19, h - 67, 125, h - 51);
  layout.totalText = CRect(190, h - 46, w + 20, h - 18);
  return layout;
}

// ----- the window

CDlgRecPlayer::CDlgRecPlayer(CWnd* parent) : CDlgSkin(IDD_REC_PLAYER, parent) {}

CDlgRecPlayer::~CDlgRecPlayer() {
  // The window has to go while this class's WindowProc still answers, or OnDestroyPlayer would not
  // run.
  if (m_hWnd) DestroyWindow();
}

BOOL CDlgRecPlayer::CreatePlayer() {
  if (!Create(IDD_REC_PLAYER, m_pParentWnd)) return FALSE;
  // Centres the window, for instance at 560,240 on a 1920 by 1080 screen; on a screen smaller than
  // the window the top left corner stays visible at 0.
  const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2);
  const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2);
  SetWindowPos(nullptr, x, y, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  return TRUE;
}

BOOL CDlgRecPlayer::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  // Windows here carry no icons; the caption and the task-bar style remain.
  SetWindowText("Player");
  SetUpSkin();
  CreateButtons();
  volume_.Create(CRect(0, 0, 67, 9), this, WM_PLAYER_VOLUME_SLIDER);
  volume_.SetDlgCtrlID(kPlayerVolumeSliderId);
  position_.Create(CRect(0, 0, 100, 9), this, WM_PLAYER_POSITION_SLIDER);
  position_.SetDlgCtrlID(kPlayerPositionSliderId);
  ResetSliders();
  LoadMovie();
  CRect client;
  GetClientRect(&client);
  // Comes after LoadMovie and the controls, since Layout only moves what already exists.
  Layout(client.Width(), client.Height());
  UpdateButtons();
  return TRUE;
}

void CDlgRecPlayer::SetUpSkin() {
  for (int part = 0; part < CSkinBorder::kPartCount; ++part) {
    const RECT& r = kFramePieces[part];
    Frame().SetPart(part, r.left, r.top, r.right, r.bottom);
  }
  SetBackgroundPicture(ProgramFilePath("Skins\\Button\\Player\\back.bmp").c_str(), kFrame, RGB(0, 0, 0), FALSE);
}

void CDlgRecPlayer::CreateButtons() {
  CSkinLayout layout;
  EnableToolTips(TRUE);
  for (int i = 0; i < kPlayerButtonCount; ++i) {
    SkinButtonInfo info{};
    if (!layout.GetPlayerButton(i, info, 0)) continue;
    auto button = std::make_unique<CSkinCommandButton>(i, 0);
    const UINT id = kPlayerButtonFirstId + UINT(i);
    if (!button->CreateFromInfo(info, this, id)) continue;
    if (info.tip[0]) AddToolTip(id, info.tip);
    buttons_[std::size_t(i)] = std::move(button);
  }
}

CSkinCommandButton* CDlgRecPlayer::GetButton(int index) const {
  return index >= 0 && index < kPlayerButtonCount ? buttons_[std::size_t(index)].get() : nullptr;
}

// On failure the window is still created and flash_ stays at -1, which makes CallMovie return
// false and StartPlay refuse.
void CDlgRecPlayer::LoadMovie() {
  const std::string movie = ProgramFilePath(kMovieFile);
  flash_ = PLMTFlash_Create(this, 8, 10, 648, 490, SW_SHOW);
  if (flash_ >= 0 && MovieFilePresent(movie) && PLMTFlash_LoadSWF(flash_, movie.c_str())) return;
  if (flash_ >= 0) PLMTFlash_Delete(flash_);
  flash_ = -1;
  MessageBox(kNoMovieText, nullptr, MB_OK | MB_ICONERROR);
}

// Also runs from WM_SIZE, so movie, buttons and sliders are each checked for existence before
// being moved.
void CDlgRecPlayer::Layout(int width, int height) {
  const PlayerLayout layout = ComputePlayerLayout(width, height);
  if (flash_ >= 0)
    PLMTFlash_MoveWindow(flash_, layout.flash.left, layout.flash.top, layout.flash.right, layout.flash.bottom);
  for (int i = 0; i < kPlayerButtonCount; ++i)
    if (CSkinCommandButton* button = GetButton(i))
      button->SetWindowPos(nullptr, layout.buttons[std::size_t(i)].x, layout.buttons[std::size_t(i)].y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (volume_.GetSafeHwnd()) volume_.MoveWindow(&layout.volume);
  if (position_.GetSafeHwnd()) position_.MoveWindow(&layout.position);
  PaintTimes();
}

bool CDlgRecPlayer::IsLecturer() const {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsSelfLecturer();
}

// Does nothing unless the user is the lecturer and others are present, so callers need not ask
// first.
void CDlgRecPlayer::SendCommand(int command, int argument) {
  ConferenceController* controller = GetConferenceController();
  if (!controller || !controller->IsSelfLecturer()) return;
  std::vector<std::string> ids;
  controller->CollectOtherParticipantIds(ids);
  if (!ids.empty()) TheUserMessageChannel().SendUserMessage63To(ids, command, argument);
}

bool CDlgRecPlayer::CallMovie(const char* function, const std::string& argument) {
  return flash_ >= 0 && PLMTFlash_CallFunc(flash_, function, argument.c_str()) != 0;
}

bool CDlgRecPlayer::StartPlay(const std::string& path) {
  PlayCall call;
  // Without a movie no playing is possible; its box was shown at creation.
  if (flash_ < 0 || !BuildPlayCall(TheSettings().ServerAddress, path, call)) return false;
  // Ends the previous video before anything new starts; the server hears of it only if a video was
  // shared.
  Stop(shared_);
  total_ = last_ = 0;
  ShowWindow(SW_SHOW);
  if (flash_ >= 0) PLMTFlash_ShowWindow(flash_, SW_SHOW);
  fileName_ = call.fileName;
  // state_ stays stopped after this call until the movie reports its total time.
  if (!CallMovie("StartPlay", call.argument)) {
    const char* error = PLMTFlash_GetLastError(flash_);
    MessageBox(error ? error : "", nullptr, MB_OK | MB_ICONERROR);
    return false;
  }
  ConferenceController* controller = GetConferenceController();
  if (controller && controller->IsSelfLecturer() &&
      !TheServerLink().SendPlaybackStartRequest(controller->GetRoomKey(), fileName_.c_str(),
                                                TheSettings().id.c_str())) {
    // The server did not take the start, so the movie is closed again without announcing a stop.
    Stop(false);
    UpdateButtons();
    return false;
  }
  shared_ = true;
  SetWindowText(fileName_.c_str());
  Invalidate();
  UpdateButtons();
  return true;
}

// announce is false where no stop should go to the server: when following the lecturer's command
// and when undoing a refused start.
void CDlgRecPlayer::Stop(bool announce) {
  CallMovie("ClosePlay", "");
  state_ = kPlayerStopped;
  last_ = 0;
  ResetSliders();
  ConferenceController* controller = GetConferenceController();
  if (announce && controller && controller->IsSelfLecturer())
    TheServerLink().SendPlaybackStopRequest(controller->GetRoomKey());
}

void CDlgRecPlayer::Seek(int position) {
  // With a total of 90, a request for 120 goes to 90; before the total is known each seek goes to
  // 0. The inner max keeps the upper bound from falling below the lower one, for which clamp is
  // undefined.
  position = std::clamp(position, 0, std::max(0, total_));
  char argument[32];
  std::snprintf(argument, sizeof argument, "%d%c", position, 2);
  CallMovie("PlayMoveTo", argument);
  if (position_.GetSafeHwnd()) position_.SetPos(position);
  // Time events follow from the new place on, also after a seek backwards.
  last_ = position;
  PaintTimes();
}

void CDlgRecPlayer::ResetSliders() {
  if (volume_.GetSafeHwnd()) {
    volume_.SetRange(0, kVolumeMaximum);
    volume_.SetPos(std::clamp(TheSettings().spkvol, 0, kVolumeMaximum));
  }
  if (position_.GetSafeHwnd()) {
    position_.SetRange(0, std::max(0, total_));
    position_.SetPos(0);
  }
}

void CDlgRecPlayer::OnButton(int index) {
  switch (index) {
    case kPlayerOpen: {
      std::string path;
      // Works on a copy, so setting another picker while this one runs leaves the running one
      // intact.
      const MediaDocumentPicker picker = Picker();
      if (picker && picker(this, path)) {
        ResetSliders();
        StartPlay(path);
      }
      break;
    }
    case kPlayerPlay:
      CallMovie("PlayReply", "");
      state_ = kPlayerPlaying;
      SendCommand(kPlayerResume, 0);
      break;
    case kPlayerPauseButton:
      CallMovie("PlayPause", "");
      state_ = kPlayerPaused;
      SendCommand(kPlayerPause, 0);
      break;
    // The lecturer's own window stays open, while the command hides the players of the others.
    case kPlayerStop:
      Stop(true);
      SendCommand(kPlayerStopAndHide, 0);
      break;
    case kPlayerMinimise: ShowWindow(SW_MINIMIZE); break;
    case kPlayerMaximise: ShowWindow(IsZoomed() ? SW_RESTORE : SW_MAXIMIZE); break;
    case kPlayerClose:
      Stop(true);
      SendCommand(kPlayerStopAndHide, 0);
      ShowWindow(SW_HIDE);
      // Once cleared, ResyncPlayback sends nothing and the next StartPlay announces no stop.
      shared_ = false;
      break;
    default: break;
  }
  UpdateButtons();
}

// Repeats the lecturer's action without calling SendCommand, and Stop gets false so the server is
// not asked again. An unknown command leaves the buttons alone.
void CDlgRecPlayer::HandleRemoteCommand(int command, int argument) {
  switch (command) {
    case kPlayerResume:
      if (!IsWindowVisible()) ShowWindow(SW_SHOW);
      CallMovie("PlayReply", "");
      state_ = kPlayerPlaying;
      break;
    case kPlayerStopAndHide:
      Stop(false);
      ShowWindow(SW_HIDE);
      break;
    case kPlayerSeek: Seek(argument); break;
    case kPlayerPause:
      CallMovie("PlayPause", "");
      state_ = kPlayerPaused;
      break;
    default: return;
  }
  UpdateButtons();
}

void CDlgRecPlayer::ResyncPlayback() {
  if (!shared_ || (state_ != kPlayerInitial && state_ != kPlayerStopped)) return;
  SendCommand(kPlayerPause, 0);
  SendCommand(kPlayerSeek, position_.GetSafeHwnd() ? position_.GetPos() : 0);
}

void CDlgRecPlayer::SetPositionSlider(HWND window, int position) {
  if (!sliderOwner_) sliderOwner_ = window;
  if (position_.GetSafeHwnd()) position_.SetPos(position);
}

void CDlgRecPlayer::UpdateButtons() {
  const auto enabled = PlayerButtonsEnabled(IsLecturer(), state_);
  for (int i = 0; i < kPlayerButtonCount; ++i)
    if (CSkinCommandButton* button = GetButton(i)) button->EnableWindow(enabled[std::size_t(i)] ? TRUE : FALSE);
}

void CDlgRecPlayer::OnTotalTime(int total) {
  total_ = std::max(0, total);
  if (position_.GetSafeHwnd()) position_.SetRange(0, total_);
  // This report, not StartPlay, marks the video as playing and so enables pause and stop.
  state_ = kPlayerPlaying;
  UpdateButtons();
  PaintTimes();
}

void CDlgRecPlayer::OnTime(int time) {
  // A rejected time leaves last_, the slider and the clock text as they were.
  if (!MovesPositionSlider(last_, time, total_)) return;
  last_ = time;
  if (position_.GetSafeHwnd()) position_.SetPos(time);
  PaintTimes();
}

// Only the local state changes: nothing goes to the server or the others, and shared_ stays set.
void CDlgRecPlayer::OnPlayStopped() {
  state_ = kPlayerStopped;
  if (position_.GetSafeHwnd()) position_.SetPos(0);
  UpdateButtons();
}

void CDlgRecPlayer::OnVolumeSlider() {
  const int volume = volume_.GetPos();
  // ResetSliders reads this value back, so the volume survives a new video.
  TheSettings().spkvol = volume;
  if (VoiceEngine* voice = GetVoiceEngine()) voice->SetSpeakerVolume(volume);
}

void CDlgRecPlayer::OnPositionSlider(bool released) {
  // Seeking waits for the release; otherwise each step of a drag would move the movie and message
  // the others.
  if (!released) return;
  const int position = position_.GetPos();
  Seek(position);
  // Read again because Seek may have limited the place, and the others need the same one.
  SendCommand(kPlayerSeek, position_.GetPos());
  UpdateButtons();
}

void CDlgRecPlayer::PaintTimes() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const PlayerLayout layout = ComputePlayerLayout(client.Width(), client.Height());
  InvalidateRect(&layout.elapsedText, FALSE);
  InvalidateRect(&layout.totalText, FALSE);
}

void CDlgRecPlayer::OnDestroyPlayer() {
  if (flash_ >= 0) {
    // ClosePlay has to come before the delete, as CallMovie does nothing once flash_ is -1.
    CallMovie("ClosePlay", "");
    ConferenceController* controller = GetConferenceController();
    if (controller && controller->IsSelfLecturer())
      TheServerLink().SendPlaybackStopRequest(controller->GetRoomKey());
    PLMTFlash_Delete(flash_);
    flash_ = -1;
  }
  for (auto& button : buttons_) {
    if (button && button->GetSafeHwnd()) button->DestroyWindow();
    button.reset();
  }
}

LRESULT CDlgRecPlayer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DIALOG_NOTIFY: OnButton(static_cast<int>(lParam)); return 0;
    case WM_PLAYER_VOLUME_SLIDER: OnVolumeSlider(); return 0;
    case WM_PLAYER_POSITION_SLIDER: OnPositionSlider(wParam == 1); return 0;
    case WM_FLASH_PLAY_TOTAL_TIME_INFO: OnTotalTime(static_cast<int>(lParam)); return 0;
    case WM_FLASH_PLAY_TIME_INFO: OnTime(static_cast<int>(lParam)); return 0;
    case WM_FLASH_PLAY_STOPPED: OnPlayStopped(); return 0;
    case WM_FLASH_SWF_LOAD_DONE: return 0;
    // The popup has no caption, so a press in the client area is passed on as one on a caption,
    // which lets the user drag the window.
    case WM_LBUTTONDOWN: PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, lParam); return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // With a client width of 400 the position bar still gets 400 - 208 = 192 pixels.
      if (info) info->ptMinTrackSize = POINT{kMinimumSize, kMinimumSize};
      return 0;
    }
    case WM_SIZE: {
      const LRESULT result = CDlgSkin::WindowProc(message, wParam, lParam);
      Layout(LOWORD(lParam), HIWORD(lParam));
      return result;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Without BeginPaint the area would stay invalid and WM_PAINT would come again and again.
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      CRect client;
      GetClientRect(&client);
      const PlayerLayout layout = ComputePlayerLayout(client.Width(), client.Height());
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, RGB(255, 255, 255));
      std::string elapsed = Clock(last_), total = Clock(total_);
      RECT r1 = layout.elapsedText, r2 = layout.totalText;
      ::DrawText(dc, elapsed.c_str(), -1, &r1, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      ::DrawText(dc, total.c_str(), -1, &r2, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_DESTROY: OnDestroyPlayer(); break;
    default: break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}
