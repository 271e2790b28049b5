// One side of the two-peer test: signs in to the relay server, joins a
// conference, runs PLMTVideo in capture mode 1 on a synthetic camera, adds the
// other side with a 320 x 240 view, and reads the frames painted there.
#pragma once

#include <string>

namespace avengines::e2e {

struct PeerOptions {
  int relayPort = 0;
  std::string self, other;
  int width = 320, height = 240;       // this side's camera
  int otherWidth = 320, otherHeight = 240;
  int conference = 77;
  double voicePitch = 200, otherVoicePitch = 300;  // Hz of this side's and the other side's voice
  bool muteAfterHeard = false;  // mutes this side's microphone once the other has heard it
  bool hearMuting = false;      // listens for silence once the other side has muted
  int framesWanted = 20;
  int timeoutMs = 10000;
  std::string folder;      // log folder
  std::string rendezvous;  // folder shared by both sides: "<id>.done" once a side has its frames
};

struct PeerResult {
  int matched = 0;       // distinct frames read from the view at PSNR >= 30 dB
  int mismatched = 0;    // frames read whose picture did not match
  int lost = -1;         // the receiver's loss count for the other side
  int width = 0, height = 0;  // PLMTVideo_GetVideoRes of the other side
  double heardPitch = 0;       // the pitch this side's speaker played, Hz
  double heardDbfs = -99;      // and its loudness
  int voiceLost = -1;          // PLMTGAudio_GetPktLosePercent's lost count for the other side
  int voiceHeard = 0;          // PLMTGAudio_GetLastRcvTime of the other side was nonzero
  int remoteLevel = 0;         // the highest level the remote level callback reported
  double silencedDbfs = 0;     // the speaker's loudness after the other side muted (hearMuting)
  std::string error;
  std::string Line() const;
  static PeerResult Parse(const std::string& line);
};

// Runs one side until `framesWanted` frames matched or the time is over.
PeerResult RunVideoPeer(const PeerOptions& options);

}  // namespace avengines::e2e
