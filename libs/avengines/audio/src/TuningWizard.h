// The audio tuning wizard of PLMTGAudio_AudioTuning: seven steps over the
// voice engine's tuning object (sound card, speaker, microphone, loopback,
// quality), with its own level meter and coloured sliders.
#pragma once

#include <string>

#include "plat/voiceengine.h"
#include "plat/win.h"

namespace audio {

// Runs the wizard modally over `tuning` until the user closes it.
void RunAudioTuningWizard(HWND parent, AecTuningWizard& tuning);

// The text shown for a status code of the tuning object; "" for codes that show nothing.
std::string TuningStatusText(int status);

// The speech sample the speaker and quality tests play: config/UserDemoSpeech.pcm
// in the folder of the running program.
std::string TuningSamplePath();

}  // namespace audio
