// Paired wave devices for the voice engine (see voice_duplex.h).
#include "voice_duplex.h"

#include <cstring>

namespace plat::media {

// Runs a recording and a playout device side by side as 16-bit mono and keeps a fixed set of
// buffers circulating in each. OnWave hands recorded buffers to the hooks and queues them again;
// played buffers are refilled by the hooks and written back. Open gives both devices or neither,
// and closes an earlier pair first. The hooks must be in place before Open, as callbacks use them
// unchecked.
bool WaveDuplex::Open(int recordingDevice, int playoutDevice) {
  Close();
  const UINT inNumber = recordingDevice < 0 ? WAVE_MAPPER : UINT(recordingDevice);
  const UINT outNumber = playoutDevice < 0 ? WAVE_MAPPER : UINT(playoutDevice);
  auto inDevice = FindAudioDevice(true, inNumber);
  auto outDevice = FindAudioDevice(false, outNumber);
  if (!inDevice || !outDevice) return false;
  const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  // Cleared before the devices open, because OnWave drops buffers while it is set.
  closing_ = false;
  if (waveInOpen(&in_, inNumber, &format, DWORD_PTR(&WaveDuplex::OnWave), DWORD_PTR(this), CALLBACK_FUNCTION) !=
      MMSYSERR_NOERROR) {
    in_ = nullptr;
    return false;
  }
  if (waveOutOpen(&out_, outNumber, &format, DWORD_PTR(&WaveDuplex::OnWave), DWORD_PTR(this), CALLBACK_FUNCTION) !=
      MMSYSERR_NOERROR) {
    // A lone recording device is of no use; null handles mark the pair as closed for Close.
    waveInClose(in_);
    in_ = nullptr, out_ = nullptr;
    return false;
  }
  inDevice_ = inDevice, outDevice_ = outDevice;
  for (int i = 0; i < kBuffers; ++i) {
    inHeaders_[i] = WAVEHDR{reinterpret_cast<LPSTR>(inSamples_[i]), sizeof(inSamples_[i]), 0, 0, 0, 0, nullptr, 0};
    waveInPrepareHeader(in_, &inHeaders_[i], sizeof(WAVEHDR));
    waveInAddBuffer(in_, &inHeaders_[i], sizeof(WAVEHDR));
    // Silence starts the cycle: the hooks get a playout buffer to fill once the device has
    // returned it.
    std::memset(outSamples_[i], 0, sizeof(outSamples_[i]));
    outHeaders_[i] = WAVEHDR{reinterpret_cast<LPSTR>(outSamples_[i]), sizeof(outSamples_[i]), 0, 0, 0, 0, nullptr, 0};
    waveOutPrepareHeader(out_, &outHeaders_[i], sizeof(WAVEHDR));
    waveOutWrite(out_, &outHeaders_[i], sizeof(WAVEHDR));
  }
  waveInStart(in_);
  return true;
}

void WaveDuplex::Close() {
  if (!in_) return;
  // Buffers handed back by the resets come through OnWave, which keeps them.
  closing_ = true;
  // The reset returns queued buffers, which cannot be unprepared while the device still holds
  // them.
  waveInReset(in_);
  for (auto& h : inHeaders_) waveInUnprepareHeader(in_, &h, sizeof(WAVEHDR));
  waveInClose(in_);
  waveOutReset(out_);
  for (auto& h : outHeaders_) waveOutUnprepareHeader(out_, &h, sizeof(WAVEHDR));
  waveOutClose(out_);
  in_ = nullptr, out_ = nullptr;
  inDevice_.reset(), outDevice_.reset();
}

void WaveDuplex::OnWave(HANDLE handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* self = reinterpret_cast<WaveDuplex*>(instance);
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  // Open and close messages carry no header.
  if (self->closing_ || !header) return;
  if (message == WIM_DATA) {
    // A partly filled buffer is not passed on, but it is still queued again below.
    if (header->dwBytesRecorded == header->dwBufferLength)
      self->hooks_->OnCapture(reinterpret_cast<const std::int16_t*>(header->lpData));
    waveInAddBuffer(static_cast<HWAVEIN>(handle), header, sizeof(WAVEHDR));
  } else if (message == WOM_DONE) {
    self->hooks_->OnPlayout(reinterpret_cast<std::int16_t*>(header->lpData));
    waveOutWrite(static_cast<HWAVEOUT>(handle), header, sizeof(WAVEHDR));
  }
}

}  // namespace plat::media
