// The room window's shared recording player and live-stream window: the menu
// commands that open them, the server's announcement and the lecturer's
// commands that drive the player, and 6131 that ends the live-stream window.
#include "ConfRoom.h"
#include "DlgLiveStream.h"
#include "DlgRecPlayer.h"
#include "ServerOptions.h"

namespace {

// C 14: media sharing (the recording player) is on.
bool MediaSharingOn() { return TheServerOptions().C[14] != 0; }

}  // namespace

CDlgRecPlayer* CDlgConfRoom::EnsureRecordingPlayer() {
  if (!MediaSharingOn()) return nullptr;
  if (!player_) {
    auto player = std::make_unique<CDlgRecPlayer>(this);
    if (!player->CreatePlayer()) return nullptr;
    player_ = std::move(player);
  }
  return player_.get();
}

void CDlgConfRoom::OpenSharedRecording(const char* recording) {
  CDlgRecPlayer* player = EnsureRecordingPlayer();
  if (!player) return;
  player->ShowWindow(SW_SHOW);
  player->SetForegroundWindow();
  player->StartPlay(recording ? recording : "");
}

void CDlgConfRoom::ControlSharedRecording(int command, int argument) {
  if (MediaSharingOn() && player_) player_->HandleRemoteCommand(command, argument);
}

void CDlgConfRoom::OpenLiveStreamWindow(bool recording) {
  if (live_) {
    live_->ShowWindow(SW_SHOW);
    live_->SetForegroundWindow();
    return;
  }
  auto window = std::make_unique<CDlgLiveStream>(
      recording ? CDlgLiveStream::Mode::kRecording : CDlgLiveStream::Mode::kLiveStream, this);
  if (!window->CreateWindowFor()) return;
  window->ShowWindow(SW_SHOW);
  live_ = std::move(window);
}

void CDlgConfRoom::OnLiveStreamClosed() { live_.reset(); }

void CDlgConfRoom::OnStreamingCommand(UINT id) {
  switch (id) {
    case ID_SHARE_MEDIA_FILE:
      if (CDlgRecPlayer* player = EnsureRecordingPlayer()) {
        player->ShowWindow(SW_SHOW);
        player->SetForegroundWindow();
      }
      break;
    case ID_LIVE_STREAM: OpenLiveStreamWindow(false); break;
    case ID_LIVE_RECORDING: OpenLiveStreamWindow(true); break;
    default: break;
  }
}
