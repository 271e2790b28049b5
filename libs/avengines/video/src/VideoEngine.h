// The process-wide state of PLMTVideo and its two roads: the sender (a
// captured frame coded, cut into fragments and sent on relay channel 2) and
// the receiver (packets queued by the relay thread, dispatched by the queue
// thread to the slot of their sender, reassembled, decoded and painted).
//
// Locks, in order: the library lock (slot table, dispatch), then the remote
// lock (slot contents, decoders, the two shared 4 MB buffers); the library
// lock before the sender lock; the queue lock alone. Flags and settings are
// atomics read once per frame or packet.
#pragma once

#include <atomic>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoCodec.h"
#include "VideoFrames.h"
#include "VideoPacket.h"
#include "VideoPacketQueue.h"
#include "plat/types.h"
#include "plat/win.h"

namespace video {

inline constexpr UINT kNoKeyFrameMessage = 2804;  // WM_NO_KEY_FRAME of PLMTVideo.h
inline constexpr int kSlots = 42;

using DebugCallback = void (*)(const char* senderId);

// Settings written by the exports without a lock.
struct Settings {
  std::atomic<int> quality{3000};
  std::atomic<int> keyFrameGate{1};
  std::atomic<int> keyFrameInterval{30};
  std::atomic<int> drawMode{0};
  std::atomic<int> mainAlias{1};
  std::atomic<int> packetPause{1};
  std::atomic<int> option{0};
  std::atomic<int> recording{0};
  std::atomic<int> workStop{0};
  std::atomic<int> stop{0};
  std::atomic<DebugCallback> debugCallback{nullptr};
  std::atomic<int> captureDevice{-1};
  std::atomic<int> lastWidth{176}, lastHeight{144};
};

// The log folder and the own identity.
struct Identity {
  std::mutex lock;
  std::string userId, alias, server, logFolder;
};

Settings& TheSettings();
// Display switch i (0..9): local view i and remote view i are painted only while on.
int DisplaySwitch(int index);
void SetDisplaySwitch(int index, int value);
Identity& TheIdentity();

// "[PLMTVideo] " + text, at most 4,096 bytes cut on a character boundary, one
// line in "<log folder>/Log/Video_YYYYMMDD.log". Failures are ignored.
void WriteVideoLog(const char* format, ...);
void WriteVideoLogAt(const SYSTEMTIME& time, const std::string& text);

// ---------------------------------------------------------------- sender

class CVideoSender {
 public:
  using SendFn = std::function<bool(const void* packet, int length)>;
  using PaintFn = std::function<void(const BITMAPINFOHEADER& format, const void* bits)>;
  explicit CVideoSender(SendFn send);

  // The one entry for every captured frame, on the capture thread.
  void EncodeAndSend(const BITMAPINFOHEADER* format, const void* bits);
  // Closes the encoder (every capture start, restart and stop).
  void CloseEncoder();

  std::atomic<int> fps{5};
  std::atomic<int> dataSend{0};
  std::atomic<int> stopping{0};
  std::atomic<int> localPaused{0};
  // Whether any remote slot is in use (nothing is coded for nobody).
  std::function<bool()> anySlotInUse;
  // Paints the frame into the local views (under the sender lock).
  PaintFn paintLocal;

  std::mutex& Lock() { return lock_; }
  bool EncoderOpen() const { return encoder_.IsOpen(); }
  std::uint32_t FramesCompressed() const { return compressedCount_; }

 private:
  std::mutex lock_;  // the sender lock
  SendFn send_;
  VideoEncoder encoder_;
  std::vector<std::uint8_t> compressed_;  // 4 MB, once
  VideoFragmenter fragmenter_;
  std::array<std::uint8_t, 4156> packet_{};
  std::uint32_t compressedCount_ = 0;
  std::uint32_t compressMs_ = 0;
  bool haveSendTick_ = false;
  DWORD lastSendTick_ = 0;
};

// ---------------------------------------------------------------- receiver

struct RemoteViewSink {
  // Paints a decoded frame into the slot's views (under the remote lock).
  std::function<void(int slot, const BITMAPINFOHEADER& format, const void* bits)> paint;
  // Closes the views' drawing handles of a slot (decoder closed).
  std::function<void(int slot)> closeDrawing;
  // Closes and empties the views of a slot (slot freed).
  std::function<void(int slot)> clear;
};

class Receiver;
class CRemoteVideo {
 public:
  CRemoteVideo(int number, Receiver* owner) : slotNumber(number), owner_(owner) {}
  void Assign(const std::string& user, const std::string& userAlias, int watch, HWND notify, int seconds);
  void Free();
  // The per-packet algorithm; the caller holds the library lock.
  void HandlePacket(const std::uint8_t* packet, int length);
  // The loss in percent (and the two counts), 0 with no frame yet.
  int LossPercent(unsigned* frames, int* lost) const;

  const int slotNumber;
  int inUse = 0;
  std::string userId, alias;
  std::array<char, 128> idStorage{};  // WM_NO_KEY_FRAME's lParam: lives as long as the slot
  int showVideo = 1;
  int paused = 0;
  VideoDecoder decoder;
  int width = 160, height = 120;
  std::uint8_t sourceNumber = 0;
  FrameReassembly reassembly;
  int haveKeyFrame = 0;
  std::uint32_t lastShownFrame = 0;
  int watchKeyFrame = 0;
  HWND notifyWindow = nullptr;
  int watchSeconds = 10;
  DWORD watchStart = 0;
  DWORD lastReceiveTick = 0;
  std::uint32_t lastFrameNumber = 0;
  int lostCount = 0;
  bool decoderFailureLogged = false;

 private:
  bool StartDecoder(const VideoPacketView& view, const char* failureLine);
  void CloseDecoder();
  Receiver* owner_;
};

// The 42 slots, the receive queue and its thread.
class Receiver {
 public:
  Receiver();
  ~Receiver();
  // The relay thread's callback: copies the packet into the queue.
  void Receive(const char* senderId, const void* payload, int length);
  void StartThread();
  // Ends the queue thread (no lock held) and waits for it.
  void StopThread();
  void DispatchPacket(const char* senderId, const std::uint8_t* packet, int length);
  // The first slot in use whose user id matches without regard to case; -1 when none.
  int FindSlot(const std::string& userId) const;
  int AddUser(const std::string& userId, const std::string& alias, int watch, HWND notify, int seconds);
  void RemoveUser(const std::string& userId);
  void FreeAll();
  bool AnyInUse() const;

  std::mutex libraryLock;  // the library lock
  std::mutex remoteLock;   // the remote lock
  std::vector<std::unique_ptr<CRemoteVideo>> slots;
  VideoPacketQueue queue;
  RemoteViewSink views;

 private:
  void Run();
  std::thread thread_;
  std::atomic<bool> quit_{false};
};

// The shared buffers of the receive side (under the remote lock).
std::uint8_t* AssembledFrameBuffer();
std::uint8_t* DecodedImageBuffer();

}  // namespace video
