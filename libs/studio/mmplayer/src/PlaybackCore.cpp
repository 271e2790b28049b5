/*
 * Plays one media file through a DirectShow filter graph. Open builds the graph, asks it for its
 * control, position, window and sound interfaces, and leaves the file paused; if a required step
 * fails, it releases what it had got so far. The transport calls then work on those interfaces and
 * keep `state_` in step with what callers are told. Close stops the graph and detaches the video
 * window before the interfaces are released. After that the pointers are null, which the other
 * methods check before they use them.
 */
#include "PlaybackCore.h"

#include <cstring>

#include "plat/text.h"

namespace mmplayer {
namespace {

constexpr std::size_t kMaxPathChars = 259;  // the file name's room without its zero
constexpr LONGLONG kUnitsPerSecond = 10000000;

template <typename T>
bool Ask(IUnknown* from, REFIID iid, T** out) {
  // A successful query adds a reference, which PlaybackCore::Release gives back.
  return from->QueryInterface(iid, reinterpret_cast<void**>(out)) == S_OK;
}

}  // namespace

bool PlaybackCore::Open(const char* path, HWND owner) {
  // A core that is already open refuses a second file until Close has run.
  if (control_ || !path) return false;
  // A longer path would open a cut name: refused instead.
  const std::u16string wide = plat::Utf8ToUtf16(path);
  if (wide.empty() || wide.size() > kMaxPathChars) return false;
  fileName_ = wide;
  // Compared with S_OK and not with SUCCEEDED, because a graph that can render just some of the
  // file's streams also returns a success code. Such a file has to fail the open.
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                       reinterpret_cast<void**>(&graph_))) &&
            graph_->RenderFile(fileName_.c_str(), nullptr) == S_OK;
  // The chain stops at the first interface that is missing. The pointers after it stay null, which
  // Release allows for.
  ok = ok && Ask(graph_, IID_IMediaControl, &control_) && Ask(graph_, IID_IMediaEventEx, &events_) &&
       Ask(graph_, IID_IMediaPosition, &position_) && Ask(graph_, IID_IMediaSeeking, &seeking_) &&
       Ask(graph_, IID_IVideoWindow, &window_) && Ask(graph_, IID_IBasicVideo, &video_) &&
       Ask(graph_, IID_IBasicAudio, &audio_);
  LONGLONG duration = 0, start = 0;
  // Sets the start to 0 and the stop to the full length, so a file whose length or seeking is not
  // available fails here.
  ok = ok && seeking_->GetDuration(&duration) == S_OK &&
       seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &duration, AM_SEEKING_AbsolutePositioning) == S_OK;
  if (!ok) {
    Release();
    return false;
  }
  window_->SetWindowPosition(-100, -100, 1, 1);
  control_->Pause();
  state_ = PLAY_STATE_PAUSED;
  if (owner) {
    // Mouse and keyboard messages of the video window go to the owner, which is how the owner's
    // key rules apply over the picture as well.
    window_->put_MessageDrain(reinterpret_cast<OAHWND>(owner));
    // The owner comes before the position: from here on the coordinates count from the owner's
    // client area.
    window_->put_Owner(reinterpret_cast<OAHWND>(owner));
    window_->put_WindowStyle(LONG(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    RECT client{};
    GetClientRect(owner, &client);
    window_->SetWindowPosition(client.left, client.top, client.right - client.left, client.bottom - client.top);
    window_->put_Visible(-1);
    window_->SetWindowForeground(-1);
    UpdateWindow(owner);
  }
  position_->put_Rate(1.0);
  rate_ = 1.0;
  audio_->get_Volume(&volume_);
  LONG w = 0, h = 0;
  // Sound alone has no picture: its size reads 0 x 0.
  if (video_->GetVideoSize(&w, &h) == S_OK) width_ = w, height_ = h;
  else width_ = height_ = 0;
  return true;
}

void PlaybackCore::Close() {
  if (state_ == PLAY_STATE_NONE && !graph_) return;
  state_ = PLAY_STATE_NONE;
  if (events_) events_->SetNotifyWindow(0, 0, 0);
  if (control_) control_->Stop();
  OAHWND owner = 0;
  // The video window is hidden and taken from its owner while its interface still exists; after
  // Release nothing could detach it.
  if (window_ && SUCCEEDED(window_->get_Owner(&owner)) && owner) {
    window_->put_Visible(0);
    window_->put_Owner(0);
  }
  Release();
}

void PlaybackCore::Release() {
  // The reverse of the order in which Open got them, with the graph last. Each pointer is cleared,
  // so a second call finds nothing to release.
  for (IUnknown** u : {reinterpret_cast<IUnknown**>(&audio_), reinterpret_cast<IUnknown**>(&video_),
                       reinterpret_cast<IUnknown**>(&window_), reinterpret_cast<IUnknown**>(&seeking_),
                       reinterpret_cast<IUnknown**>(&position_), reinterpret_cast<IUnknown**>(&events_),
                       reinterpret_cast<IUnknown**>(&control_), reinterpret_cast<IUnknown**>(&graph_)}) {
    if (*u) (*u)->Release();
    *u = nullptr;
  }
  state_ = PLAY_STATE_NONE;
  fileName_.clear();
}

bool PlaybackCore::Play() {
  if (!control_ || FAILED(control_->Run())) return false;
  state_ = PLAY_STATE_PLAYING;
  return true;
}

bool PlaybackCore::Pause() {
  // A player that is already paused answers false.
  if (!control_ || (state_ != PLAY_STATE_PLAYING && state_ != PLAY_STATE_STOPPED)) return false;
  OAFilterState state = 0;
  // Waits up to 1000 ms for the graph to settle. A change still under way after that is a success
  // code and passes.
  if (FAILED(control_->Pause()) || FAILED(control_->GetState(1000, &state))) return false;
  state_ = PLAY_STATE_PAUSED;
  return true;
}

bool PlaybackCore::Stop() {
  if (!control_) return false;
  bool stopped = false;
  if (state_ == PLAY_STATE_PLAYING || state_ == PLAY_STATE_PAUSED) {
    control_->Stop();
    state_ = PLAY_STATE_STOPPED;
    stopped = true;
  }
  // Rewinds even when nothing had to be stopped, though the result is then false. As the state is
  // already STOPPED, Seek pauses the graph to show the first frame, while State() goes on
  // reporting STOPPED.
  Seek(0.0);
  return stopped;
}

void PlaybackCore::SetVolume(int volume) {
  if (!audio_) return;
  // Refusals (out of range, no sound) are not the caller's concern.
  volume_ = volume >= 1 ? LONG(volume * 30 - 3000) : -10000;
  audio_->put_Volume(volume_);
}

double PlaybackCore::CurrentTime() {
  double seconds = 0;
  if (!position_ || FAILED(position_->get_CurrentPosition(&seconds))) return -1.0;
  return seconds;
}

HRESULT PlaybackCore::Seek(double seconds) {
  if (!seeking_) return E_UNEXPECTED;
  // Stopped: the graph pauses first so that the frame at the place shows.
  if (state_ == PLAY_STATE_STOPPED) control_->Pause();
  // Seconds become units of 100 ns: 1.5 turns into 15000000.
  LONGLONG at = LONGLONG(seconds * double(kUnitsPerSecond));
  return seeking_->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

double PlaybackCore::Duration() {
  if (!seeking_ && !position_) return -1.0;
  // S_OK means that the asked capability is there in full. Otherwise the length comes from the
  // position interface, and -1.0 says that neither could tell.
  DWORD caps = AM_SEEKING_CanGetDuration;
  LONGLONG units = 0;
  if (seeking_ && seeking_->CheckCapabilities(&caps) == S_OK && SUCCEEDED(seeking_->GetDuration(&units)))
    return double(units) / double(kUnitsPerSecond);
  double seconds = 0;
  if (position_ && SUCCEEDED(position_->get_Duration(&seconds))) return seconds;
  return -1.0;
}

void PlaybackCore::PlaceVideo(const RECT& rect) {
  if (window_) window_->SetWindowPosition(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace mmplayer
