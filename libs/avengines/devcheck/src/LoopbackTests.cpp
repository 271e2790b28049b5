/*
 * Plays the user's voice back in two separate ways. In the engine test the engine hands its
 * packets to SendPacket, which queues them, and Run on the test's own thread takes them out and
 * returns them to the channel. In the wave test the device callbacks only post a buffer index to
 * the page, whose handlers give the buffer back to the recorder and pass a copy of the sound to
 * the player. A generation number travels with each wave notice, so that the handlers can drop
 * those of an earlier opening.
 */
#include "LoopbackTests.h"

#include <algorithm>
#include <cstring>

#include "LevelMeters.h"
#include "SoundDeviceList.h"
#include "plat/controls.h"

namespace devcheck {

// ---------------------------------------------------------------- engine

namespace {
constexpr int kOpusCodecEntry = 6;
}

std::atomic<int> CEngineLoopbackTest::s_liveThreads{0};

CEngineLoopbackTest::~CEngineLoopbackTest() {
  // The channel goes first, so that the engine stops sending into queue_. The thread must then be
  // joined, because destroying a std::thread that is still joinable ends the program.
  Stop();
  EndThread();
}

bool CEngineLoopbackTest::Start(int waveIn, int waveOut) {
  VoiceEngineLib& engine = GetVoiceEngineLib();
  if (engine.Init() != 0) return false;
  if (engine.SetSoundDevices(waveIn, waveOut) != 0) {
    engine.Terminate();
    return false;
  }
  // The thread outlives Stop, so a later Start finds it joinable and uses it again. After
  // EndThread a new one is made, and the flag has to be cleared first or Run would leave at once.
  if (!thread_.joinable()) {
    stopFlag_ = false;
    ++s_liveThreads;
    thread_ = std::thread([this] {
      Run();
      --s_liveThreads;
    });
  }
  const int channel = engine.CreateChannel();
  if (channel < 0) {
    engine.Terminate();
    return false;
  }
  VoiceCodecInfo codec{};
  engine.GetCodec(kOpusCodecEntry, &codec);
  engine.SetSendCodec(channel, codec);
  engine.SetSendTransport(channel, this);
  // Set before sending starts, so that Run already has a channel for the first packets.
  channel_ = channel;
  engine.StartSend(channel);
  engine.StartPlayout(channel);
  return true;
}

void CEngineLoopbackTest::Stop() {
  // The exchange lets one caller take the channel: a second Stop sees -1 and does not terminate
  // the engine again. Packets that Run reads from then on are dropped.
  const int channel = channel_.exchange(-1);
  if (channel < 0) return;
  VoiceEngineLib& engine = GetVoiceEngineLib();
  engine.StopSend(channel);
  engine.StopPlayout(channel);
  engine.DeleteChannel(channel);
  engine.Terminate();
}

void CEngineLoopbackTest::EndThread() {
  if (!thread_.joinable()) return;
  {
    // The flag changes under the mutex that Run waits with, so the change cannot fall between
    // Run's test of it and its sleep and leave the notice unheard.
    std::lock_guard lock(stopMutex_);
    stopFlag_ = true;
  }
  stopEvent_.notify_all();
  thread_.join();
}

int CEngineLoopbackTest::SendPacket(int, const void* data, int length) {
  if (stopFlag_) return -1;
  return queue_.Write(data, length) ? length : -1;
}

void CEngineLoopbackTest::Run() {
  std::uint8_t packet[LoopbackPacketQueue::kNodeBytes];
  std::unique_lock lock(stopMutex_);
  while (!stopFlag_) {
    // Paces the loop at one packet per millisecond at most and wakes early for EndThread. The lock
    // is dropped while a packet is handled, so EndThread can set the flag meanwhile.
    if (stopEvent_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stopFlag_.load(); })) break;
    lock.unlock();
    const int length = queue_.Read(packet);
    if (length > 0) {
      VoiceEngineLib& engine = GetVoiceEngineLib();
      const int channel = channel_;
      if (channel >= 0) engine.ReceivedPacket(channel, packet, length);
      if (levelBar_) PostMessage(levelBar_, PBM_SETPOS, WPARAM(engine.GetSpeechInputLevel()), 0);
    }
    lock.lock();
  }
}

// ---------------------------------------------------------------- wave

std::atomic<unsigned> CWaveLoopbackTest::s_generation{0};

namespace {

WAVEFORMATEX LoopbackFormat() { return MonoPcmFormat(8000, 16); }

// A negative number stands for the system's default device.
UINT DeviceNumber(int device) { return device < 0 ? WAVE_MAPPER : UINT(device); }

// The index of a header within its array, -1 when it is not one of them.
int IndexOf(const WAVEHDR* headers, DWORD_PTR header) {
  for (int i = 0; i < CWaveLoopbackTest::kBuffers; ++i)
    if (reinterpret_cast<DWORD_PTR>(&headers[i]) == header) return i;
  return -1;
}

}  // namespace

// Runs in the driver's callback, where wave functions must not be called, so the buffer is only
// named to the page. For WIM_DATA param1 is the address of the finished header.
void CALLBACK CWaveLoopbackTest::InputDone(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (msg != WIM_DATA) return;
  auto* self = reinterpret_cast<CWaveLoopbackTest*>(instance);
  const int index = IndexOf(self->inHeaders_, param1);
  if (index >= 0) PostMessage(self->page_, kInputFullMessage, WPARAM(index), LPARAM(self->generation_.load()));
}

void CALLBACK CWaveLoopbackTest::OutputDone(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (msg != WOM_DONE) return;
  auto* self = reinterpret_cast<CWaveLoopbackTest*>(instance);
  const int index = IndexOf(self->outHeaders_, param1);
  if (index < 0) return;
  // Counted down here, when the device is done, while outBusy_ is cleared later on the page's
  // thread. A buffer can therefore be played out and still not be free for reuse.
  --self->queued_;
  PostMessage(self->page_, kOutputPlayedMessage, WPARAM(index), LPARAM(self->generation_.load()));
}

// An error after the input device has opened returns with that device still open; Close, the next
// Open or the destructor releases it.
MMRESULT CWaveLoopbackTest::Open(int waveIn, int waveOut) {
  Close();
  generation_ = ++s_generation;
  const WAVEFORMATEX format = LoopbackFormat();
  inBytes_.assign(std::size_t(kBuffers) * kBufferBytes, 0);
  outBytes_.assign(std::size_t(kBuffers) * kBufferBytes, 0);
  MMRESULT r = waveInOpen(&in_, DeviceNumber(waveIn), &format, reinterpret_cast<DWORD_PTR>(&InputDone),
                          reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (r != MMSYSERR_NOERROR) {
    in_ = nullptr;
    return r;
  }
  if ((r = waveInStart(in_)) != MMSYSERR_NOERROR) return r;
  for (int i = 0; i < kBuffers; ++i) {
    WAVEHDR& h = inHeaders_[i];
    h = {};
    h.lpData = reinterpret_cast<LPSTR>(inBytes_.data() + i * kBufferBytes);
    h.dwBufferLength = kBufferBytes;
    waveInPrepareHeader(in_, &h, sizeof h);
    if ((r = waveInAddBuffer(in_, &h, sizeof h)) != MMSYSERR_NOERROR) return r;
  }
  r = waveOutOpen(&out_, DeviceNumber(waveOut), &format, reinterpret_cast<DWORD_PTR>(&OutputDone),
                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (r != MMSYSERR_NOERROR) {
    out_ = nullptr;
    return r;
  }
  for (int i = 0; i < kBuffers; ++i) {
    outHeaders_[i] = {};
    outHeaders_[i].lpData = reinterpret_cast<LPSTR>(outBytes_.data() + i * kBufferBytes);
    outBusy_[i] = false;
  }
  queued_ = 0;
  writeCount_ = 0;
  return MMSYSERR_NOERROR;
}

void CWaveLoopbackTest::Close() {
  // Notices of this opening, also those the resets below cause, are ignored from now on.
  generation_ = 0;
  if (in_) {
    // The reset hands back every buffer still queued. Without it the headers could not be
    // unprepared and the device would refuse to close.
    waveInReset(in_);
    waveInStop(in_);
    for (WAVEHDR& h : inHeaders_)
      if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(in_, &h, sizeof h);
    waveInClose(in_);
    in_ = nullptr;
  }
  if (out_) {
    waveOutReset(out_);
    for (WAVEHDR& h : outHeaders_)
      if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out_, &h, sizeof h);
    waveOutClose(out_);
    out_ = nullptr;
  }
  // Zeroed after the output reset, whose completions still count it down.
  queued_ = 0;
  for (bool& b : outBusy_) b = false;
  inBytes_.clear();
  outBytes_.clear();
}

void CWaveLoopbackTest::OnInputFull(WPARAM wParam, LPARAM lParam, bool running, float* scale, int* level) {
  *level = -1;
  // A notice sent during Close carries generation 0, which no longer matches once the devices are
  // open again; while they are closed the null handle stops it.
  if (!in_ || unsigned(lParam) != generation_ || wParam >= kBuffers) return;
  WAVEHDR& h = inHeaders_[wParam];
  if (!(h.dwFlags & WHDR_DONE)) return;
  waveInUnprepareHeader(in_, &h, sizeof h);
  const DWORD recorded = std::min<DWORD>(h.dwBytesRecorded, kBufferBytes);
  // The sound is copied out because the buffer goes back to the recorder before the copy is
  // played, and the device may then overwrite it. A full buffer of 640 bytes gives 320 samples.
  std::uint8_t copy[kBufferBytes];
  std::memcpy(copy, h.lpData, recorded);
  *level = WaveLoopbackLevel(reinterpret_cast<const std::int16_t*>(copy), recorded / 2, scale);
  h.dwBytesRecorded = 0;
  h.dwFlags = 0;
  waveInPrepareHeader(in_, &h, sizeof h);
  waveInAddBuffer(in_, &h, sizeof h);
  if (running) WriteOutput(copy, recorded);
}

void CWaveLoopbackTest::OnOutputPlayed(WPARAM wParam, LPARAM lParam, bool running) {
  if (!out_ || unsigned(lParam) != generation_ || wParam >= kBuffers) return;
  WAVEHDR& h = outHeaders_[wParam];
  waveOutUnprepareHeader(out_, &h, sizeof h);
  outBusy_[wParam] = false;
  if (queued_ == 0 && running) {
    // Nothing left to play: silence keeps the play-out going.
    const std::uint8_t silence[kBufferBytes] = {};
    WriteOutput(silence, kBufferBytes);
  }
}

void CWaveLoopbackTest::WriteOutput(const std::uint8_t* data, DWORD bytes) {
  if (!out_ || bytes == 0) return;
  // Buffers are taken in turn, and when the next one is busy the first free one serves instead.
  int index = int(writeCount_ % kBuffers);
  if (outBusy_[index]) {
    index = -1;
    for (int i = 0; i < kBuffers && index < 0; ++i)
      if (!outBusy_[i]) index = i;
    if (index < 0) return;  // every buffer still playing: dropped
  }
  WAVEHDR& h = outHeaders_[index];
  // Cut to the buffer's size and to whole 16-bit samples: 641 bytes become 640.
  bytes = std::min<DWORD>(bytes, kBufferBytes) & ~1u;
  auto* samples = reinterpret_cast<std::int16_t*>(h.lpData);
  const auto* source = reinterpret_cast<const std::int16_t*>(data);
  for (DWORD i = 0; i < bytes / 2; ++i) {
    // Clamping keeps loud sound from wrapping round: a sample of 20000 at gain 2 gives 40000 and
    // is stored as 32767.
    const float v = float(source[i]) * gain;
    samples[i] = std::int16_t(std::clamp(v, -32768.0f, 32767.0f));
  }
  h.dwBufferLength = bytes;
  h.dwFlags = 0;
  waveOutPrepareHeader(out_, &h, sizeof h);
  // Marked and counted before the write, because OutputDone may run before waveOutWrite returns
  // and would otherwise take queued_ below zero. A failed write undoes both.
  outBusy_[index] = true;
  ++queued_;
  if (waveOutWrite(out_, &h, sizeof h) != MMSYSERR_NOERROR) {
    outBusy_[index] = false;
    --queued_;
    waveOutUnprepareHeader(out_, &h, sizeof h);
    return;
  }
  ++writeCount_;
}

}  // namespace devcheck
