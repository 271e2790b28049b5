/*
 * Moves frames both ways between capture, network and views, and holds the settings, identity and
 * log they share. On the way out a frame is painted locally, rate-limited, compressed, cut into
 * fragments and sent, all under the sender lock. On the way in the relay thread only queues
 * packets; the queue thread finds the sender's slot, collects fragments, decodes complete frames
 * and paints them. All slots share one assembly buffer and one image buffer, so that work runs
 * under the remote lock.
 */
#include "VideoEngine.h"

#include "EngineLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace video {

Settings& TheSettings() {
  static Settings settings;
  return settings;
}
Identity& TheIdentity() {
  static Identity identity;
  return identity;
}

namespace {
std::atomic<int> g_displaySwitches[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
}  // namespace

// An index outside 0..9 reads as off, and setting one has no effect.
int DisplaySwitch(int index) { return index >= 0 && index < 10 ? g_displaySwitches[index].load() : 0; }
void SetDisplaySwitch(int index, int value) {
  if (index >= 0 && index < 10) g_displaySwitches[index] = value;
}

// ---------------------------------------------------------------- log

void WriteVideoLogAt(const SYSTEMTIME& time, const std::string& message) {
  std::string folder;
  {
    // The folder is copied so that the identity lock is free again before the file is written.
    Identity& identity = TheIdentity();
    std::lock_guard hold(identity.lock);
    folder = identity.logFolder;
  }
  if (folder.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "%s_%04d%02d%02d.log", "Video", time.wYear, time.wMonth, time.wDay);
  avengines::AppendEngineLogLine(folder, name, time, plat::Utf8Cut("[PLMTVideo] " + message, 4096));
}

void WriteVideoLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = avengines::FormatText(4096, format, args);
  va_end(args);
  SYSTEMTIME now;
  GetLocalTime(&now);
  WriteVideoLogAt(now, message);
}

// ---------------------------------------------------------------- sender

CVideoSender::CVideoSender(SendFn send) : send_(std::move(send)), compressed_(kImageBufferBytes) {}

// Waits for a frame being coded, since both use the sender lock; the next frame opens a new
// encoder with its own format. A caller already holding Lock() would deadlock.
void CVideoSender::CloseEncoder() {
  std::lock_guard hold(lock_);
  encoder_.Close();
}

void CVideoSender::EncodeAndSend(const BITMAPINFOHEADER* format, const void* bits) {
  Settings& settings = TheSettings();
  // 1.
  if (stopping || settings.stop || localPaused || !format || !bits) return;
  // 2.
  std::lock_guard hold(lock_);
  // 3-4.
  if (paintLocal) paintLocal(*format, bits);
  // Stored before the sending checks, so the local size is known even while nothing is sent.
  settings.lastWidth = format->biWidth;
  settings.lastHeight = format->biHeight;
  // 5.
  const long long rgbBytes = (long long)format->biWidth * std::abs(format->biHeight) * 3;
  // The local view has been painted by now and keeps running when sending is off. 1280 x 720 needs
  // 2,764,800 bytes and passes; 1366 x 1024 needs 4,196,352 and is not coded.
  if (settings.workStop || !(anySlotInUse && anySlotInUse()) || rgbBytes >= kImageBufferBytes || !dataSend) return;
  // 6-8. The rate gate, measured from the end of the previous send.
  if (fps <= 0) fps = 2;
  const int rate = fps;
  // The first frame only starts the clock: with the default 5 frames a second it is 0 ms old
  // against a gap of 200 ms and is dropped.
  if (!haveSendTick_) {
    lastSendTick_ = GetTickCount();
    haveSendTick_ = true;
  }
  // Unsigned subtraction keeps the gap right when the tick count wraps to 0.
  if (DWORD(GetTickCount() - lastSendTick_) < DWORD(1000 / rate)) return;
  // 9.
  int length = 0, key = 0;
  const DWORD started = GetTickCount();
  if (!encoder_.Compress(*format, bits, compressed_.data(), int(compressed_.size()), DWORD(settings.quality.load()),
                         &length, &key))
    return;
  // 10.
  ++compressedCount_;
  compressMs_ += GetTickCount() - started;
  if (compressedCount_ % 1000 == 0) {
    std::string user;
    {
      // The lock must be released before WriteVideoLog, which takes the same non-recursive lock to
      // read the folder.
      std::lock_guard identity(TheIdentity().lock);
      user = TheIdentity().userId;
    }
    WriteVideoLog("Compress Time(%s) : %d", user.c_str(), int(compressMs_ / compressedCount_));
  }
  // 11.
  if (length > kVideoMaxFrame) return;
  // 12.
  packet_.fill(0);
  VideoPacketHeader header{};
  header.kind = key ? kVideoKindKey : kVideoKindOther;
  // No device (-1) becomes 0 and device 0 becomes 1. Receivers restart their decoder when this
  // number changes.
  header.source = std::uint8_t(settings.captureDevice + 1);
  header.rawImageSize = format->biSizeImage;
  header.format = encoder_.Record();
  header.frameNumber = encoder_.FrameCounter();
  // 13-16.
  const int count = fragmenter_.Load(compressed_.data(), length);
  if (count == 0) return;
  // Fragments are taken in ascending order because the fragmenter keeps a running index and
  // remainder.
  for (int i = 0; i < count; ++i) {
    int fragmentLength = 0;
    if (!fragmenter_.GetFragment(i, packet_.data() + kVideoHeaderSize, &fragmentLength)) continue;
    header.fragmentLength = std::uint32_t(fragmentLength);
    std::memcpy(packet_.data(), &header, sizeof header);
    // One missing fragment makes the frame useless to the receiver, so the rest is not sent after
    // a failure.
    if (!send_(packet_.data(), kVideoHeaderSize + fragmentLength)) break;
  }
  // Taken after sending, so a slow send lowers the frame rate instead of building up a backlog.
  lastSendTick_ = GetTickCount();
}

// ---------------------------------------------------------------- receiver

namespace {
std::vector<std::uint8_t>& AssembledStorage() {
  static std::vector<std::uint8_t> buffer(kImageBufferBytes);
  return buffer;
}
std::vector<std::uint8_t>& DecodedStorage() {
  static std::vector<std::uint8_t> buffer(kImageBufferBytes);
  return buffer;
}
}  // namespace

std::uint8_t* AssembledFrameBuffer() { return AssembledStorage().data(); }
std::uint8_t* DecodedImageBuffer() { return DecodedStorage().data(); }

void CRemoteVideo::Assign(const std::string& user, const std::string& userAlias, int watch, HWND notify,
                          int seconds) {
  inUse = 1;
  userId = user;
  // The no-key-frame message carries a pointer to this array. Free leaves it alone, so a message
  // still in the window's queue keeps pointing at valid memory.
  idStorage.fill(0);
  plat::Utf8CopyTruncated(idStorage.data(), idStorage.size(), user);
  alias = userAlias;
  watchKeyFrame = watch;
  notifyWindow = notify;
  watchSeconds = seconds;
  watchStart = 0;
  haveKeyFrame = 0;
  lastShownFrame = 0;
  lastReceiveTick = 0;
  lastFrameNumber = 0;
  lostCount = 0;
}

// The views' drawing handles are closed along with the decoder, because the next one may produce
// another image size.
void CRemoteVideo::CloseDecoder() {
  decoder.Close();
  if (owner_ && owner_->views.closeDrawing) owner_->views.closeDrawing(slotNumber);
}

// Needs the remote lock, since it closes the decoder and empties the views that HandlePacket uses
// under it.
void CRemoteVideo::Free() {
  inUse = 0;
  userId.clear();
  alias.clear();
  CloseDecoder();
  if (owner_ && owner_->views.clear) owner_->views.clear(slotNumber);
  paused = 0;
  haveKeyFrame = 0;
  lastShownFrame = 0;
  lastFrameNumber = 0;
  lostCount = 0;
  watchKeyFrame = 0;
  watchStart = 0;
  notifyWindow = nullptr;
  watchSeconds = 10;
  decoderFailureLogged = false;
}

bool CRemoteVideo::StartDecoder(const VideoPacketView& view, const char* failureLine) {
  if (!decoder.Open(view.header.format, view.header.rawImageSize)) {
    // Once per slot until a decoder starts: a peer's bad records must not fill the disk.
    if (!decoderFailureLogged) WriteVideoLog("%s", failureLine);
    decoderFailureLogged = true;
    return false;
  }
  decoderFailureLogged = false;
  width = view.header.format.biWidth;
  height = view.header.format.biHeight;
  // Fragments of the old stream must not mix with the new one, and the new decoder has to wait for
  // a key frame. The loss counters run on.
  reassembly.Reset();
  haveKeyFrame = 0;
  sourceNumber = view.header.source;
  lastShownFrame = 0;
  return true;
}

void CRemoteVideo::HandlePacket(const std::uint8_t* packet, int length) {
  // 1.
  VideoPacketView view;
  // These checks run before the remote lock is taken, so a paused slot or a malformed packet costs
  // little.
  if (!inUse || paused || !ReadVideoPacket(packet, length, &view)) return;
  // 2.
  std::lock_guard hold(owner_->remoteLock);
  // 3-4.
  if (!decoder.IsOpen()) {
    // A refused record leaves the decoder closed, so the next packet tries again with its own
    // record.
    if (!StartDecoder(view, "Failed to start decoder - 1")) return;
  } else if (decoder.FormatDiffers(view.header.format) || view.header.source != sourceNumber) {
    CloseDecoder();
    if (!StartDecoder(view, "Failed to start decoder - 2")) return;
  }
  // 5-6.
  const std::uint32_t n = view.header.frameNumber;
  if (!reassembly.AddFragment(n, view.fragmentBytes, view.fragmentBytesAvailable, view.header.fragmentLength)) return;
  int assembled = 0;
  // Tried after each accepted fragment; it succeeds once the last missing one is in.
  if (!reassembly.Assemble(AssembledFrameBuffer(), kImageBufferBytes, &assembled)) return;
  // 7. Loss counting; a step back (the sender restarted) starts the count again.
  if (lastFrameNumber == 0) lastFrameNumber = n;
  if (n < lastFrameNumber) {
    lostCount = 0;
  } else if (n - lastFrameNumber > 1) {
    lostCount += int(n - lastFrameNumber);
  }
  lastFrameNumber = n;
  // 8. The key-frame gate.
  const bool key = view.header.kind == kVideoKindKey;
  if (TheSettings().keyFrameGate) {
    if (!key && !haveKeyFrame) return;
    // After frame 12, a non-key frame 14 is dropped because its predecessor was not shown;
    // pictures resume with the next key frame.
    if (!key && lastShownFrame != 0 && n != lastShownFrame + 1) return;
    haveKeyFrame = 1;
    lastShownFrame = n;
  }
  // 9. The no-key-frame watch.
  if (watchKeyFrame) {
    // 0 means the watch has not started, so time runs from the first frame that gets here, not
    // from Assign.
    if (watchStart == 0) watchStart = GetTickCount();
    if (key) {
      watchKeyFrame = 0;
    } else if (DWORD(GetTickCount() - watchStart) >= DWORD(watchSeconds) * 1000) {
      if (notifyWindow) PostMessage(notifyWindow, kNoKeyFrameMessage, 0, reinterpret_cast<LPARAM>(idStorage.data()));
      watchKeyFrame = 0;
    }
  }
  // 10.
  std::uint8_t* image = DecodedImageBuffer();
  const BITMAPINFOHEADER* output = decoder.OutputFormat();
  if (!output) return;
  // Fits, because the decoder refuses to open with an output format larger than this buffer.
  std::memset(image, 0, DibImageBytes(*output));
  if (decoder.Decode(AssembledFrameBuffer(), assembled, image, kImageBufferBytes) && owner_->views.paint)
    owner_->views.paint(slotNumber, *output, image);
}

// Before the first frame the outputs stay untouched. The percentage is cut, not rounded: 5 lost at
// frame 200 is 2.5 and returns 2.
int CRemoteVideo::LossPercent(unsigned* frames, int* lost) const {
  if (lastFrameNumber == 0) return 0;
  if (frames) *frames = lastFrameNumber;
  if (lost) *lost = lostCount;
  return int(double(std::uint32_t(lostCount)) * 100.0 / double(lastFrameNumber));
}

Receiver::Receiver() {
  // A slot's position equals its slotNumber, which lets a FindSlot result index the vector.
  for (int i = 0; i < kSlots; ++i) slots.push_back(std::make_unique<CRemoteVideo>(i, this));
}

Receiver::~Receiver() { StopThread(); }

void Receiver::Receive(const char* senderId, const void* payload, int length) {
  if (TheSettings().workStop) return;
  queue.Put(senderId, payload, length);
}

void Receiver::StartThread() {
  // Assigning to a thread that is still joinable would end the process, so an earlier one is
  // joined first. Packets left from the last run are then discarded.
  StopThread();
  queue.Clear();
  quit_ = false;
  thread_ = std::thread([this] { Run(); });
}

void Receiver::StopThread() {
  if (!thread_.joinable()) return;
  // Set before the wake-up, so the woken thread sees it and leaves its loop. The caller must not
  // hold the library lock, which the thread may need to finish its packet.
  quit_ = true;
  queue.Wake();
  thread_.join();
}

void Receiver::Run() {
  std::string sender;
  std::vector<std::uint8_t> payload;
  // Waits for the next packet rather than waking every millisecond to look
  // for one: a thousand wake-ups a second, whether or not anything came.
  while (!quit_) {
    if (queue.Take(&sender, &payload))
      DispatchPacket(sender.c_str(), payload.data(), int(payload.size()));
    else
      queue.WaitForPacket(quit_);
  }
}

void Receiver::DispatchPacket(const char* senderId, const std::uint8_t* packet, int length) {
  if (TheSettings().workStop) return;
  // Held through decoding and painting, so the slot cannot be freed or reassigned meanwhile by a
  // caller that takes this lock.
  std::lock_guard hold(libraryLock);
  const int slot = FindSlot(senderId ? senderId : "");
  if (slot < 0) return;
  // Updated even when the slot then drops the packet, for instance while paused.
  slots[std::size_t(slot)]->lastReceiveTick = GetTickCount();
  slots[std::size_t(slot)]->HandlePacket(packet, length);
  // Runs with the library lock held, so the callback must not call an export that takes it.
  if (DebugCallback callback = TheSettings().debugCallback) callback(senderId);
}

int Receiver::FindSlot(const std::string& userId) const {
  for (const auto& slot : slots)
    if (slot->inUse && plat::EqualsNoCase(slot->userId, userId)) return slot->slotNumber;
  return -1;
}

// The caller holds both the library and the remote lock; -1 means that no slot is free.
int Receiver::AddUser(const std::string& userId, const std::string& alias, int watch, HWND notify, int seconds) {
  for (const auto& slot : slots)
    if (!slot->inUse) {
      slot->Assign(userId, alias, watch, notify, seconds);
      return slot->slotNumber;
    }
  return -1;
}

void Receiver::RemoveUser(const std::string& userId) {
  const int slot = FindSlot(userId);
  if (slot < 0) return;
  // Taken here, unlike in AddUser, so the caller must hold only the library lock.
  std::lock_guard hold(remoteLock);
  slots[std::size_t(slot)]->Free();
}

void Receiver::FreeAll() {
  std::lock_guard hold(remoteLock);
  for (const auto& slot : slots) slot->Free();
}

bool Receiver::AnyInUse() const {
  for (const auto& slot : slots)
    if (slot->inUse) return true;
  return false;
}

}  // namespace video
