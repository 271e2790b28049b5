// The two loopback tests of the audio step: the user speaks and hears
// himself on the chosen speaker, either through the voice engine (a channel
// whose packets come straight back to it) or through a wave-in and a wave-out
// device of 8 kHz 16-bit mono.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "LoopbackPacketQueue.h"
#include "plat/mmsystem.h"
#include "plat/voiceengine.h"
#include "plat/win.h"

namespace devcheck {

// Engine mode. The engine's sending thread fills the queue, the loopback
// thread hands each packet back to the channel and shows the speech level on
// the bar (posted, so that the page's thread never waits for it).
class CEngineLoopbackTest : public VoiceTransportBase {
 public:
  explicit CEngineLoopbackTest(HWND levelBar) : levelBar_(levelBar) {}
  ~CEngineLoopbackTest() override;

  // Steps 2 and 3 of a start: the engine, its devices, the loopback thread
  // and the channel sending and receiving. False when the engine refuses.
  bool Start(int waveIn, int waveOut);
  // The channel stopped and deleted, the engine terminated; the thread stays.
  void Stop();
  // Ends the loopback thread (when the page goes).
  void EndThread();
  bool ThreadRunning() const { return thread_.joinable(); }
  // Loopback threads of every test object that have not ended yet.
  static int LiveThreads() { return s_liveThreads; }
  int Channel() const { return channel_; }
  const LoopbackPacketQueue& Queue() const { return queue_; }

  int SendPacket(int channel, const void* data, int length) override;

 private:
  void Run();
  HWND levelBar_;
  LoopbackPacketQueue queue_;
  std::atomic<int> channel_{-1};
  std::thread thread_;
  std::mutex stopMutex_;
  std::condition_variable stopEvent_;
  std::atomic<bool> stopFlag_{false};
  static std::atomic<int> s_liveThreads;
};

// Wave mode. The completion functions only post 1029 (input buffer full) and
// 1030 (output buffer played) to the page; every buffer is handled on the
// page's thread through OnInputFull and OnOutputPlayed.
class CWaveLoopbackTest {
 public:
  static constexpr UINT kInputFullMessage = 1029;
  static constexpr UINT kOutputPlayedMessage = 1030;
  static constexpr int kBuffers = 8;
  static constexpr int kBufferBytes = 640;  // 40 ms

  explicit CWaveLoopbackTest(HWND page) : page_(page) {}
  ~CWaveLoopbackTest() { Close(); }

  // Opens and starts both devices with their buffers; the first error, or 0.
  MMRESULT Open(int waveIn, int waveOut);
  // Resets and closes both devices; every buffer returns first.
  void Close();
  bool IsOpen() const { return in_ != nullptr || out_ != nullptr; }

  // The messages' handlers. `running` tells whether sound is to be played;
  // `level` receives the bar for a recorded buffer (-1 when none was handled).
  void OnInputFull(WPARAM wParam, LPARAM lParam, bool running, float* scale, int* level);
  void OnOutputPlayed(WPARAM wParam, LPARAM lParam, bool running);
  int QueuedOutputs() const { return queued_; }
  float gain = 1.0f;

 private:
  static void CALLBACK InputDone(HANDLE h, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
  static void CALLBACK OutputDone(HANDLE h, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
  void WriteOutput(const std::uint8_t* data, DWORD bytes);
  HWND page_;
  HWAVEIN in_ = nullptr;
  HWAVEOUT out_ = nullptr;
  WAVEHDR inHeaders_[kBuffers] = {};
  WAVEHDR outHeaders_[kBuffers] = {};
  std::vector<std::uint8_t> inBytes_, outBytes_;
  bool outBusy_[kBuffers] = {};
  std::atomic<int> queued_{0};
  unsigned writeCount_ = 0;
  // Notices of an earlier opening that arrive late are told apart by it.
  static std::atomic<unsigned> s_generation;
  std::atomic<unsigned> generation_{0};  // 0 while closed
};

}  // namespace devcheck
