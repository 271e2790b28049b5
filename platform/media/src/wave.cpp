// Wave input and output handles (see plat/mmsystem.h). One stream object
// serves both directions; its pump thread moves one 10 ms block per period of
// the platform clock and hands finished buffers back in order.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include "audio_devices.h"
#include "handle_set.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/text.h"
#include "plat/win.h"

namespace plat::media {
namespace {

// Wave handles are served here by WaveStream objects, each tying one audio port to a queue of the
// caller's buffers. The caller opens, prepares and queues buffers, and starts input; the pump
// thread wakes when a block is due, and ProcessDue copies it between port and queue. Finished
// buffers become notices in `pending`, which DeliverPending sends out by the callback kind chosen
// at opening, whereupon the caller may queue them again. Before closing, a reset must hand back
// what is still queued. `processing` is taken before `mutex`, which guards the queue, the notices
// and the state.
constexpr std::uint64_t kBlockMs = 10;

// `header` is null for the open and close notices, which concern no buffer.
struct Notice {
  UINT message;
  WAVEHDR* header;
};

struct WaveStream {
  bool input = false;
  std::shared_ptr<AudioDevice> device;
  std::unique_ptr<AudioPort> port;
  WAVEFORMATEX format{};
  DWORD callbackKind = CALLBACK_NULL;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;

  // Blocks are processed one at a time in time order, by the pump or by a
  // call that changes the state and first catches up with the clock.
  // Recursive: a notice delivered while catching up may change the state.
  std::recursive_mutex processing;
  // Scratch space for one block, sized once in Open and used with `processing` held.
  std::vector<std::uint8_t> block;
  std::mutex mutex;
  std::condition_variable wake;
  // Moves on in fixed steps of 10 ms, not from the time of waking, so late wake-ups do not add up
  // to drift.
  std::uint64_t next = 0;      // clock time at which the next block is due
  std::deque<WAVEHDR*> queue;  // added (input) or written (output) buffers, in order
  bool running = false;        // input: started; output: not paused
  bool quit = false;
  std::size_t offset = 0;      // output: bytes of the front buffer already played
  std::deque<Notice> pending;  // notices not yet delivered, in order
  // Recursive because a callback may reset or stop its own stream, which delivers notices again on
  // the same thread.
  std::recursive_mutex delivering;
  std::thread pump;
};

HandleSet<WaveStream> g_streams;

// Also checks the direction, so a play-out handle given to a waveIn function counts as invalid.
WaveStream* Find(HANDLE h, bool input) {
  WaveStream* s = g_streams.Find(h);
  return s && s->input == input ? s : nullptr;
}

void Deliver(WaveStream* s, const Notice& n) {
  const auto handle = reinterpret_cast<HANDLE>(s);
  const auto header = reinterpret_cast<DWORD_PTR>(n.header);
  switch (s->callbackKind) {
    case CALLBACK_FUNCTION:
      if (s->callback) reinterpret_cast<WAVECALLBACK>(s->callback)(handle, n.message, s->instance, header, 0);
      break;
    case CALLBACK_WINDOW:
      PostMessage(reinterpret_cast<HWND>(s->callback), n.message, WPARAM(handle), LPARAM(header));
      break;
    case CALLBACK_THREAD:
      PostThreadMessage(DWORD(s->callback), n.message, WPARAM(handle), LPARAM(header));
      break;
    case CALLBACK_EVENT:
      // An event carries neither message nor buffer: it is set for open and close too, and the
      // waiter must look for WHDR_DONE in its headers.
      SetEvent(reinterpret_cast<HANDLE>(s->callback));
      break;
    default:
      break;
  }
}

// Delivers the pending notices in order, without the stream lock (a callback
// may add buffers). One deliverer at a time keeps the order across threads.
void DeliverPending(WaveStream* s) {
  std::lock_guard order(s->delivering);
  for (;;) {
    Notice n;
    {
      std::lock_guard lock(s->mutex);
      if (s->pending.empty()) return;
      n = s->pending.front();
      // Removed before delivery, so that a callback which causes another round of delivery does
      // not receive the same notice twice.
      s->pending.pop_front();
    }
    Deliver(s, n);
  }
}

// Marks the front buffer done and queues its notice. Stream lock held.
void FinishFront(WaveStream* s) {
  WAVEHDR* h = s->queue.front();
  s->queue.pop_front();
  // The offset belongs to the front buffer alone; the next one starts from its first byte.
  s->offset = 0;
  // The flags change before the notice goes out, so the callback finds the buffer free to be
  // queued again or unprepared.
  h->dwFlags = (h->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
  s->pending.push_back({s->input ? UINT(MM_WIM_DATA) : UINT(MM_WOM_DONE), h});
}

// Also returns buffers that were not played or filled, marked done like the rest; an input buffer
// tells by dwBytesRecorded how much it holds. Stream lock held.
void FinishAll(WaveStream* s) {
  while (!s->queue.empty()) FinishFront(s);
}

// One block of recording: appended to the queued buffers in order.
void RecordBlock(WaveStream* s) {
  std::vector<std::uint8_t>& block = s->block;
  // Read even when no buffer is queued, and without the stream lock, so a caller can add buffers
  // meanwhile.
  const std::size_t got = s->port->Read(block.data(), block.size());
  ScaleSamples(block.data(), got, s->format.wBitsPerSample, s->device->levels.Gain());
  std::lock_guard lock(s->mutex);
  std::size_t used = 0;
  // A block may span buffers: 320 bytes into buffers of 200 fill the first and put 120 into the
  // second. What finds no buffer is dropped.
  while (used < got && !s->queue.empty()) {
    WAVEHDR* h = s->queue.front();
    const std::size_t room = h->dwBufferLength - h->dwBytesRecorded;
    const std::size_t n = std::min(room, got - used);
    std::memcpy(h->lpData + h->dwBytesRecorded, block.data() + used, n);
    h->dwBytesRecorded += DWORD(n);
    used += n;
    // A buffer of length 0 is full at once and is handed back, so it cannot stall the loop.
    if (h->dwBytesRecorded == h->dwBufferLength) FinishFront(s);
  }
}

// One block of play-out: taken from the written buffers in order.
void PlayBlock(WaveStream* s, std::uint64_t timeMs) {
  std::vector<std::uint8_t>& block = s->block;
  std::size_t filled = 0;
  {
    std::lock_guard lock(s->mutex);
    // Gathers from as many buffers as the block needs. A buffer is finished once its last byte has
    // been copied, before the port has been given the block.
    while (filled < block.size() && !s->queue.empty()) {
      WAVEHDR* h = s->queue.front();
      const std::size_t n = std::min<std::size_t>(h->dwBufferLength - s->offset, block.size() - filled);
      std::memcpy(block.data() + filled, h->lpData + s->offset, n);
      filled += n;
      s->offset += n;
      if (s->offset >= h->dwBufferLength) FinishFront(s);
    }
  }
  // With nothing written the port is not called; a partly filled block is passed on at its shorter
  // length.
  if (filled == 0) return;
  ScaleSamples(block.data(), filled, s->format.wBitsPerSample, s->device->levels.Gain());
  // Passes the time at which the block was due, which for a block processed late lies before the
  // current clock time.
  s->port->Play(block.data(), filled, timeMs);
}

// Processes every block that is due by now, handing back finished buffers
// after each so that a callback can queue the next one in time. `processing` held.
void ProcessDue(WaveStream* s) {
  for (;;) {
    std::uint64_t at;
    bool running;
    {
      std::lock_guard lock(s->mutex);
      if (GetClock().NowMs() < s->next) return;
      at = s->next;
      // Advanced before the block is handled, so a callback that changes the state and re-enters
      // here does not process it again. With next at 100 and the clock at 125, the blocks of 100,
      // 110 and 120 are handled and next ends at 130.
      s->next += kBlockMs;
      running = s->running;
    }
    // A stopped or paused stream lets its time pass without moving data, so its blocks do not pile
    // up.
    if (!running) continue;
    if (s->input) {
      RecordBlock(s);
    } else {
      PlayBlock(s, at);
    }
    DeliverPending(s);
  }
}

void Pump(WaveStream* s) {
  for (;;) {
    {
      std::unique_lock lock(s->mutex);
      // Wakes when the next block is due, or early when Close sets `quit`.
      WaitUntilTime(s->wake, lock, s->next, [s] { return s->quit; });
      if (s->quit) return;
    }
    // Taken after the stream lock is released: ChangeState takes `processing` first and then
    // `mutex`, and the opposite order here could deadlock.
    std::lock_guard order(s->processing);
    ProcessDue(s);
  }
}

// PCM with one or two channels of 8 or 16 bits. nBlockAlign must agree with them (stereo 16-bit is
// 4), since Open computes the block size from it; nAvgBytesPerSec is not tested because Open works
// it out afresh.
bool ValidFormat(const WAVEFORMATEX* f) {
  return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
         (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 4000 &&
         f->nSamplesPerSec <= 96000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

MMRESULT Open(HANDLE* out, bool input, UINT number, const WAVEFORMATEX* format, DWORD_PTR callback,
              DWORD_PTR instance, DWORD flags) {
  if (!format) return MMSYSERR_INVALPARAM;
  auto device = FindAudioDevice(input, number);
  if (!device) return MMSYSERR_BADDEVICEID;
  if (!ValidFormat(format)) return WAVERR_BADFORMAT;
  // A query ends here, before `out` is tested and the port is opened, so a caller can ask about a
  // format without a place for a handle.
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  const DWORD kind = flags & CALLBACK_TYPEMASK;
  if (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW && kind != CALLBACK_THREAD && kind != CALLBACK_FUNCTION &&
      kind != CALLBACK_EVENT)
    return MMSYSERR_INVALFLAG;
  if (!out) return MMSYSERR_INVALPARAM;
  auto s = std::make_unique<WaveStream>();
  s->input = input;
  s->device = device;
  s->format = *format;
  s->format.nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
  s->callbackKind = kind;
  s->callback = callback;
  s->instance = instance;
  s->port = OpenAudioPort(device, s->format);
  // The stream is still owned by the unique_ptr, so returning here frees it.
  if (!s->port) return MMSYSERR_ALLOCATED;
  s->running = !input;  // output plays as soon as buffers are written
  // Bytes in 10 ms: 44100 Hz stereo 16-bit gives 441 frames of 4 bytes, 1764 in all.
  s->block.resize(std::size_t(format->nSamplesPerSec) * kBlockMs / 1000 * format->nBlockAlign);
  s->next = GetClock().NowMs() + kBlockMs;
  WaveStream* stream = s.release();
  *out = g_streams.Add<HANDLE>(stream);
  stream->pending.push_back({input ? UINT(MM_WIM_OPEN) : UINT(MM_WOM_OPEN), nullptr});
  // Delivered before the pump starts, so the open notice comes ahead of any buffer's, and with the
  // handle already stored for the callback to use.
  DeliverPending(stream);
  stream->pump = std::thread(Pump, stream);
  return MMSYSERR_NOERROR;
}

MMRESULT Close(HANDLE h, bool input) {
  WaveStream* s = Find(h, input);
  if (!s) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard lock(s->mutex);
    // The caller must reset first; closing with buffers still queued is refused and leaves the
    // stream running.
    if (!s->queue.empty()) return WAVERR_STILLPLAYING;
    s->quit = true;
  }
  s->wake.notify_all();
  // Waits for the pump to finish its current block and callback. Do not close from a callback on
  // the pump thread, which cannot join itself.
  if (s->pump.joinable()) s->pump.join();
  {
    std::lock_guard lock(s->mutex);
    s->pending.push_back({input ? UINT(MM_WIM_CLOSE) : UINT(MM_WOM_CLOSE), nullptr});
  }
  // After the join no further block is processed, so the close notice follows the buffer notices.
  // The handle is removed afterwards and still works during this callback.
  DeliverPending(s);
  g_streams.Close(h);
  return MMSYSERR_NOERROR;
}

MMRESULT Prepare(HANDLE h, bool input, WAVEHDR* header, UINT size) {
  if (!Find(h, input)) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
  // Preparing just sets the flag that Queue asks for; doing it twice does no harm.
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT Unprepare(HANDLE h, bool input, WAVEHDR* header, UINT size) {
  WaveStream* s = Find(h, input);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(s->mutex);
  // Read under the stream lock, because the pump clears this flag when it finishes a buffer. A
  // queued buffer must stay prepared until then.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~DWORD(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT Queue(HANDLE h, bool input, WAVEHDR* header, UINT size) {
  WaveStream* s = Find(h, input);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  std::lock_guard lock(s->mutex);
  // The same header cannot stand in the queue twice; it has to come back first.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
  // RecordBlock appends at this count, so a reused buffer must start again from 0. The pump need
  // not be woken: it looks at the queue at each block anyway.
  if (input) header->dwBytesRecorded = 0;
  s->queue.push_back(header);
  return MMSYSERR_NOERROR;
}

// kHold serves play-out and kStopInput recording; kRun and kReset serve both.
enum class Change { kRun, kHold, kStopInput, kReset };

// A change takes effect at the current clock time: the blocks due before it
// are processed first with the old state, and a start counts from now.
MMRESULT ChangeState(HANDLE h, bool input, Change change) {
  WaveStream* s = Find(h, input);
  if (!s) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard order(s->processing);
    ProcessDue(s);
    std::lock_guard lock(s->mutex);
    switch (change) {
      case Change::kRun:
        // Starting at 1003 makes the first block due at 1013. A stream already running keeps its
        // schedule, as moving it would delay the block in progress.
        if (!s->running) s->next = GetClock().NowMs() + kBlockMs;
        s->running = true;
        break;
      case Change::kHold:
        // The queue and the offset stay, so a restart goes on in the middle of the buffer.
        s->running = false;
        break;
      case Change::kStopInput:
        // Recording ends and the partly filled buffer comes back.
        s->running = false;
        // Just the front buffer can be partly filled; empty ones stay queued for the next start.
        if (!s->queue.empty() && s->queue.front()->dwBytesRecorded > 0) FinishFront(s);
        break;
      case Change::kReset:
        // Recording stops on a reset, whereas play-out keeps its state: running goes on, paused
        // stays paused.
        if (input) s->running = false;
        FinishAll(s);
        break;
    }
  }
  // Sent after both locks are released, so the callback may call back into the stream.
  DeliverPending(s);
  return MMSYSERR_NOERROR;
}

MMRESULT GetId(HANDLE h, bool input, UINT* device) {
  WaveStream* s = Find(h, input);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!device) return MMSYSERR_INVALPARAM;
  // The number is looked up at each call; a device without one gives MMSYSERR_NODRIVER.
  const int number = AudioDeviceNumber(s->device.get());
  if (number < 0) return MMSYSERR_NODRIVER;
  *device = UINT(number);
  return MMSYSERR_NOERROR;
}

MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size) {
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  const char* message = nullptr;
  switch (error) {
    case MMSYSERR_NOERROR: message = "The command completed successfully."; break;
    case MMSYSERR_ERROR: message = "An unknown error occurred in the sound system."; break;
    case MMSYSERR_BADDEVICEID: message = "The sound device number is out of range."; break;
    case MMSYSERR_NOTENABLED: message = "The sound driver failed to start."; break;
    case MMSYSERR_ALLOCATED: message = "The sound device is already in use or cannot be opened."; break;
    case MMSYSERR_INVALHANDLE: message = "The sound device handle is not valid."; break;
    case MMSYSERR_NODRIVER: message = "There is no sound driver for this device."; break;
    case MMSYSERR_NOMEM: message = "There is not enough memory for the sound device."; break;
    case MMSYSERR_NOTSUPPORTED: message = "The sound device does not support this function."; break;
    case MMSYSERR_INVALFLAG: message = "An invalid flag was passed to the sound device."; break;
    case MMSYSERR_INVALPARAM: message = "An invalid parameter was passed to the sound device."; break;
    case WAVERR_BADFORMAT: message = "The sound device cannot use this wave format."; break;
    case WAVERR_STILLPLAYING: message = "The sound device still holds buffers."; break;
    case WAVERR_UNPREPARED: message = "The wave buffer was not prepared."; break;
    default: break;
  }
  // An unknown code leaves the caller's text untouched; a known message is cut to fit `size`.
  if (!message) return MMSYSERR_BADERRNUM;
  plat::Utf8CopyTruncated(text, size, message);
  return MMSYSERR_NOERROR;
}

template <class Caps>
MMRESULT FillCaps(bool input, UINT_PTR number, Caps* caps, UINT size) {
  if (!caps || size < sizeof(Caps)) return MMSYSERR_INVALPARAM;
  auto device = FindAudioDevice(input, UINT(number));
  if (!device) return MMSYSERR_BADDEVICEID;
  // Fields not set below read as zero. A larger `size` is accepted, but no more than sizeof(Caps)
  // is written.
  std::memset(caps, 0, sizeof(Caps));
  caps->vDriverVersion = 0x0100;
  plat::Utf8CopyTruncated(caps->szPname, sizeof(caps->szPname), device->name);
  caps->dwFormats = WAVE_FORMATS_ALL;
  caps->wChannels = 2;
  return MMSYSERR_NOERROR;
}

}  // namespace
}  // namespace plat::media

using namespace plat::media;

UINT waveInGetNumDevs() { return UINT(AudioDevices(true).size()); }
UINT waveOutGetNumDevs() { return UINT(AudioDevices(false).size()); }

MMRESULT waveInGetDevCaps(UINT_PTR device, WAVEINCAPS* caps, UINT size) { return FillCaps(true, device, caps, size); }
MMRESULT waveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPS* caps, UINT size) {
  const MMRESULT r = FillCaps(false, device, caps, size);
  // Play-out capabilities alone have this field; it is set after FillCaps, which clears the
  // structure.
  if (r == MMSYSERR_NOERROR) caps->dwSupport = WAVECAPS_VOLUME;
  return r;
}

MMRESULT waveInOpen(LPHWAVEIN out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
  return Open(reinterpret_cast<HANDLE*>(out), true, device, format, callback, instance, flags);
}
MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  return Open(reinterpret_cast<HANDLE*>(out), false, device, format, callback, instance, flags);
}
MMRESULT waveInClose(HWAVEIN h) { return Close(h, true); }
MMRESULT waveOutClose(HWAVEOUT h) { return Close(h, false); }
MMRESULT waveInPrepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) { return Prepare(h, true, header, size); }
MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) { return Prepare(h, false, header, size); }
MMRESULT waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) { return Unprepare(h, true, header, size); }
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) {
  return Unprepare(h, false, header, size);
}
MMRESULT waveInAddBuffer(HWAVEIN h, LPWAVEHDR header, UINT size) { return Queue(h, true, header, size); }
// Play-out starts by itself with the next block due after a write, whereas buffers given to
// waveInAddBuffer wait for waveInStart.
MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR header, UINT size) { return Queue(h, false, header, size); }
MMRESULT waveInStart(HWAVEIN h) { return ChangeState(h, true, Change::kRun); }
MMRESULT waveInStop(HWAVEIN h) { return ChangeState(h, true, Change::kStopInput); }
MMRESULT waveInReset(HWAVEIN h) { return ChangeState(h, true, Change::kReset); }
MMRESULT waveOutPause(HWAVEOUT h) { return ChangeState(h, false, Change::kHold); }
MMRESULT waveOutRestart(HWAVEOUT h) { return ChangeState(h, false, Change::kRun); }
MMRESULT waveOutReset(HWAVEOUT h) { return ChangeState(h, false, Change::kReset); }
MMRESULT waveInGetID(HWAVEIN h, UINT* device) { return GetId(h, true, device); }
MMRESULT waveOutGetID(HWAVEOUT h, UINT* device) { return GetId(h, false, device); }
MMRESULT waveInGetErrorText(MMRESULT error, LPSTR text, UINT size) { return ErrorText(error, text, size); }
MMRESULT waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size) { return ErrorText(error, text, size); }

namespace plat::media {
// The device behind an open wave handle (for mixerGetID), or null.
std::shared_ptr<AudioDevice> WaveHandleDevice(HANDLE h, bool input) {
  WaveStream* s = Find(h, input);
  // A handle of the other direction also gives null. The shared pointer keeps the device alive
  // even if the handle is closed afterwards.
  return s ? s->device : nullptr;
}
}  // namespace plat::media
