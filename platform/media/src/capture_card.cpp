// The synthetic capture card: iterator, card, input and output objects over
// a configured list of cards, a driver thread per streaming input paced by
// the platform clock, the call log, and the card's picture (see
// plat/capturecard.h and plat/media_test.h).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cameras.h"
#include "plat/capturecard.h"
#include "plat/clock.h"
#include "plat/clockwait.h"
#include "plat/comobj.h"
#include "plat/kernel.h"
#include "plat/media_test.h"
#include "plat/text.h"

namespace plat::media {

namespace {

// ---------------------------------------------------------------- picture

constexpr int kBackdropY = 41, kBackdropU = 240, kBackdropV = 110;
// These Y, U and V triples carry the key that ExpectedCardKeyed tests: the backdrop has U 240 and
// V 110, a difference of 130, while skin and clothing keep U below 130. A new colour with U above
// 130 could be cut out together with the backdrop.
constexpr int kSkinY = 170, kSkinU = 110, kSkinV = 150;
constexpr int kClothY = 80, kClothU = 120, kClothV = 134;
constexpr int kPresenterWidth = 200, kPresenterStep = 4;
constexpr int kBlockSide = 8;

// The presenter's rectangle in a frame of that width and height.
struct Presenter {
  int left, top, right, bottom, neck;
};
// The presenter moves 4 pixels right for each frame and wraps at width - 200. At width 720 the
// span is 520, so frame 129 stands at 516 and frame 130 is back at 0. With height 486, top is 97
// and neck is 97 + 389 / 3 = 226. The max with 1 keeps the modulo from dividing by zero at widths
// of 200 or less.
Presenter PresenterOf(int width, int height, std::uint32_t index) {
  const int span = std::max(1, width - kPresenterWidth);
  const int left = int((index * kPresenterStep) % std::uint32_t(span));
  const int top = height / 5;
  return Presenter{left, top, left + kPresenterWidth, height, top + (height - top) / 3};
}

}  // namespace

void CardPixelYuv(int width, std::uint32_t index, int x, int y, std::uint8_t* Y, std::uint8_t* U, std::uint8_t* V) {
  // The card's height does not change the picture above row 486; the
  // presenter's place follows the standard frame.
  const Presenter p = PresenterOf(width, 486, index);
  // Two neighbouring pixels share one U and V in the packed frame, so the region is chosen for the
  // even pixel of the pair and both halves get the same one.
  const int pairX = x & ~1;
  int y0 = kBackdropY, u = kBackdropU, v = kBackdropV;
  if (pairX >= p.left && pairX + 1 < p.right && y >= p.top) {
    const bool skin = y < p.neck;
    y0 = skin ? kSkinY : kClothY;
    u = skin ? kSkinU : kClothU;
    v = skin ? kSkinV : kClothV;
    // 16 index blocks in two rows of 8 on the clothing, most significant first.
    const int bx = (x - p.left - 20) / kBlockSide, by = (y - p.neck - 20) / kBlockSide;
    // The tests for 20 are needed besides bx and by, because integer division rounds towards zero:
    // an offset of 15 gives (15 - 20) / 8 = 0 and would pass as block 0.
    if (x - p.left >= 20 && y - p.neck >= 20 && bx < 8 && by < 2) {
      // Block 0 of the upper row is bit 15 and block 7 of the lower row is bit 0. For index 5 only
      // blocks 5 and 7 of the lower row are bright. Just the low 16 bits are shown, so frame 65536
      // carries the same blocks as frame 0.
      const int bit = 15 - (by * 8 + bx);
      y0 = (index >> bit) & 1 ? 220 : 30;
      u = v = 128;
    }
  }
  *Y = std::uint8_t(y0);
  *U = std::uint8_t(u);
  *V = std::uint8_t(v);
}

// Packs two pixels into four bytes in the order U, Y0, V, Y1. rowBytes must be at least twice the
// width. Bytes past the pixels stay zero, and so does the last column of an odd width.
std::vector<std::uint8_t> CardFrameBytes(int width, int height, std::uint32_t index, int rowBytes) {
  std::vector<std::uint8_t> bytes(std::size_t(rowBytes) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bytes.data() + std::size_t(y) * std::size_t(rowBytes);
    for (int x = 0; x + 1 < width; x += 2) {
      std::uint8_t y0, y1, u, v;
      CardPixelYuv(width, index, x, y, &y0, &u, &v);
      // This call writes u and v again, so the stored chroma is that of the pair's second pixel.
      CardPixelYuv(width, index, x + 1, y, &y1, &u, &v);
      row[2 * x] = u;
      row[2 * x + 1] = y0;
      row[2 * x + 2] = v;
      row[2 * x + 3] = y1;
    }
  }
  return bytes;
}

void CardYuvToBgr(int Y, int U, int V, std::uint8_t* bgr) {
  const double cb = U - 128, cr = V - 128;
  const double values[3] = {Y + 1.772 * cb, Y - 0.34414 * cb - 0.71414 * cr, Y + 1.402 * cr};
  // The clamp comes before the cast, since a value outside 0 to 255 would not survive the
  // narrowing to a byte.
  for (int i = 0; i < 3; ++i) bgr[i] = std::uint8_t(int(std::clamp(values[i], 0.0, 255.0)));
}

namespace {

// The bridge's two pictures of a frame (24-bit and Y U V), painted rows
// included; `yuv` false gives the 24-bit one.
std::vector<std::uint8_t> ExpectedCardPicture(int width, int height, std::uint32_t index, bool yuv) {
  std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &out[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
      // Rows 0 to 3 and the last two rows are the painted ones: pure blue in the 24-bit picture,
      // three zeros in the Y U V one. At height 486 the lower pair is 484 and 485.
      if (y <= 3 || y >= height - 2) {
        px[0] = yuv ? 0 : 255;
        px[1] = px[2] = 0;
        continue;
      }
      std::uint8_t Y, U, V;
      CardPixelYuv(width, index, x, y, &Y, &U, &V);
      if (yuv) {
        px[0] = Y;
        px[1] = U;
        px[2] = V;
      } else {
        CardYuvToBgr(Y, U, V, px);
      }
    }
  return out;
}

}  // namespace

std::vector<std::uint8_t> ExpectedCardRgb(int width, int height, std::uint32_t index) {
  return ExpectedCardPicture(width, height, index, false);
}

std::vector<std::uint8_t> ExpectedCardYuv(int width, int height, std::uint32_t index) {
  return ExpectedCardPicture(width, height, index, true);
}

// Builds the keyed picture from both card pictures, with the 24-bit one giving colours and the Y U
// V one the key. Nothing checks the crop, so width + 40 must fit in cardWidth and height + 3 in
// cardHeight.
std::vector<std::uint8_t> ExpectedCardKeyed(int cardWidth, int cardHeight, std::uint32_t index, int width, int height,
                                            int tolerance, std::uint32_t background) {
  const auto rgb = ExpectedCardRgb(cardWidth, cardHeight, index);
  const auto yuv = ExpectedCardYuv(cardWidth, cardHeight, index);
  std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height) * 3);
  for (int i = 0; i < height; ++i)
    for (int x = 0; x < width; ++x) {
      // The output is a window on the card's picture that begins 40 columns in and 3 rows down.
      const std::size_t source = (std::size_t(i + 3) * std::size_t(cardWidth) + std::size_t(x + 40)) * 3;
      // Rows are written bottom-up: i = 0, the top of the crop, lands in the last output row.
      std::uint8_t* px = &out[(std::size_t(height - 1 - i) * std::size_t(width) + std::size_t(x)) * 3];
      const int u = yuv[source + 1], v = yuv[source + 2];
      // Green 0 catches the painted rows, whose U and V are zero and would fail the colour test.
      // The backdrop's difference of 130 passes for tolerances up to 134; at 135 it is no longer
      // greater than 130 and stays in the picture.
      if (rgb[source + 1] == 0 || (u > 130 && u - v > tolerance - 5)) {
        // The background holds red in its low byte, as a COLORREF does, so the bytes are taken in
        // reverse to give blue, green, red.
        px[0] = std::uint8_t((background >> 16) & 255);
        px[1] = std::uint8_t((background >> 8) & 255);
        px[2] = std::uint8_t(background & 255);
      } else {
        std::copy_n(&rgb[source], 3, px);
      }
    }
  return out;
}

namespace {

// ---------------------------------------------------------------- cards

// A frame lent to the callback for the call.
class Frame final : public ComObject<ICaptureCardVideoInputFrame> {
 public:
  Frame(LONG width, LONG height, LONG rowBytes, DWORD pixelFormat, std::vector<std::uint8_t> bytes)
      : width_(width), height_(height), rowBytes_(rowBytes), pixelFormat_(pixelFormat), bytes_(std::move(bytes)) {}
  LONG GetWidth() override { return width_; }
  LONG GetHeight() override { return height_; }
  LONG GetRowBytes() override { return rowBytes_; }
  DWORD GetPixelFormat() override { return pixelFormat_; }
  // The pointer leads into the frame's own buffer and is good only while the caller's use is
  // covered by a reference to the frame.
  HRESULT GetBytes(void** bytes) override {
    if (!bytes) return E_POINTER;
    *bytes = bytes_.empty() ? nullptr : bytes_.data();
    return S_OK;
  }

 private:
  LONG width_, height_, rowBytes_;
  DWORD pixelFormat_;
  std::vector<std::uint8_t> bytes_;
};

// What one card keeps between calls. The list, the iterators and the Card objects share it, so two
// Card objects for the same card see one callback and one stream. config and number are set before
// the state enters the list and are read without a lock afterwards.
struct CardState {
  SyntheticCaptureCard config;
  int number = 0;
  std::mutex mutex;  // the callback
  ICaptureCardInputCallback* callback = nullptr;
  std::mutex streamMutex;  // the driver thread
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  ClockWait wait;  // the driver's pauses between frames
  std::atomic<bool> stopping{false};
  std::atomic<int> delivered{0};
};

struct Cards {
  std::mutex mutex;
  std::vector<std::shared_ptr<CardState>> list;
  std::vector<std::string> log;
  DWORD registration = 0;
};

// Built at first use, so it is ready even for calls made while other static objects are still
// being constructed.
Cards& TheCards() {
  static Cards cards;
  return cards;
}

// Takes the list's mutex, so it must not be called by code that already holds it.
void Log(int card, const std::string& call) {
  Cards& c = TheCards();
  std::lock_guard lock(c.mutex);
  c.log.push_back("card " + std::to_string(card) + ": " + call);
}

// Logs the call and answers E_FAIL when the card was set to fail it.
HRESULT Step(CardState& card, const char* method, const std::string& arguments = "") {
  Log(card.number, std::string(method) + "(" + arguments + ")");
  return card.config.failingStep == method ? E_FAIL : S_OK;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Runs until stopping is set, numbering frames from 0 for each start. A late thread skips no
// number; it goes on with the next frame.
void DriverThread(CardState* card) {
  plat::Clock& clock = plat::GetClock();
  const std::uint64_t start = clock.NowMs();
  const int rowBytes = card->config.width * 2 + card->config.rowPadding;
  for (std::uint32_t n = 0;; ++n) {
    // Frame n at n x 1001 / 30 ms: 30000/1001 frames a second.
    const std::uint64_t due = start + (std::uint64_t(n) * 1001 + 29) / 30;
    card->wait.Until(due, [&] { return card->stopping.load(); });
    // The wait can end because of a stop as well as the time, so the flag is read again before a
    // frame is made.
    if (card->stopping) return;
    ICaptureCardVideoInputFrame* frame =
        NewCardFrame(card->config.width, card->config.height, rowBytes, card->config.pixelFormat,
                     CardFrameBytes(card->config.width, card->config.height, n, rowBytes));
    {
      // The mutex is held through the call, so SetCallback on another thread cannot release the
      // callback while it runs. The callback must not call SetCallback itself, because this mutex
      // is not recursive.
      std::lock_guard lock(card->mutex);
      if (card->callback) card->callback->VideoInputFrameArrived(frame);
    }
    frame->Release();
    // Counts frames produced, including those for which no callback was set.
    ++card->delivered;
  }
}

class Card final : public ComObject<ICaptureCard, ICaptureCardInput, ICaptureCardOutput> {
 public:
  explicit Card(std::shared_ptr<CardState> state) : state_(std::move(state)) {}

  HRESULT GetModelName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    Log(state_->number, "GetModelName()");
    // An unreadable name is steered by its own setting and not by failingStep, so this method logs
    // directly instead of going through Step.
    if (!state_->config.nameReadable) return E_FAIL;
    const std::u16string text = plat::Utf8ToUtf16(state_->config.modelName);
    *name = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
    return S_OK;
  }

  HRESULT SetCallback(ICaptureCardInputCallback* callback) override {
    if (HRESULT hr = Step(*state_, "SetCallback", callback ? "callback" : "none"); FAILED(hr)) return hr;
    // The new reference is taken before the old one is dropped, so setting the same callback twice
    // never leaves it without a reference.
    if (callback) callback->AddRef();
    ICaptureCardInputCallback* old = nullptr;
    {
      std::lock_guard lock(state_->mutex);
      old = state_->callback;
      state_->callback = callback;
    }
    // Released outside the lock, since the last Release may run the callback's own clean-up code.
    if (old) old->Release();
    return S_OK;
  }
  HRESULT EnableVideoInput(DWORD mode, DWORD format, DWORD flags) override {
    if (HRESULT hr = Step(*state_, "EnableVideoInput", Hex(mode) + ", " + Hex(format) + ", " + std::to_string(flags));
        FAILED(hr))
      return hr;
    // Format and flags are only logged; the display mode alone decides the result.
    return mode == kCardDisplayModeNtsc ? S_OK : E_INVALIDARG;
  }
  HRESULT StartStreams() override {
    if (HRESULT hr = Step(*state_, "StartStreams"); FAILED(hr)) return hr;
    // Held until threadId is written. Frame 0 is due at once, and a StopStreams made from its
    // callback waits here until it can tell which thread it is on.
    std::lock_guard lock(state_->streamMutex);
    // The handle stays set after a stop made from the driver thread. Another thread must then stop
    // the streams once more, to wait and close the handle, before a new start succeeds.
    if (state_->thread) return E_UNEXPECTED;
    state_->delivered = 0;
    // Cleared before the thread exists; a flag left over from the last stop would end the new
    // thread before its first frame.
    state_->stopping = false;
    CardState* card = state_.get();
    state_->thread = plat::StartThread(
        [card] {
          DriverThread(card);
          return DWORD(0);
        },
        THREAD_PRIORITY_NORMAL, false, &state_->threadId);
    return state_->thread ? S_OK : E_FAIL;
  }
  HRESULT StopStreams() override {
    // The driver is stopped even when this step is set to fail, so a failure code here does not
    // mean that frames go on.
    const HRESULT hr = Step(*state_, "StopStreams");
    StopDriver(*state_);
    return hr;
  }
  HRESULT DisableVideoInput() override { return Step(*state_, "DisableVideoInput"); }
  HRESULT StopScheduledPlayback(LONGLONG stopTime, LONGLONG* actual, LONGLONG timeScale) override {
    return Step(*state_, "StopScheduledPlayback",
                std::to_string(stopTime) + ", " + (actual ? "out" : "none") + ", " + std::to_string(timeScale));
  }
  HRESULT DisableVideoOutput() override { return Step(*state_, "DisableVideoOutput"); }

  // Ends the driver thread; no callback runs once this returns (unless it is
  // called from that thread, which only marks it to end).
  static void StopDriver(CardState& card) {
    std::lock_guard lock(card.streamMutex);
    if (!card.thread) return;
    // The flag is set before the wake-up, so the woken wait finds its condition true.
    card.stopping = true;
    card.wait.Notify();
    // A thread that waited for its own end would never return, so the handle is left for a later
    // stop from another thread.
    if (GetCurrentThreadId() == card.threadId) return;
    WaitForSingleObject(card.thread, INFINITE);
    CloseHandle(card.thread);
    card.thread = nullptr;
  }

 private:
  std::shared_ptr<CardState> state_;
};

class Iterator final : public ComObject<ICaptureCardIterator> {
 public:
  Iterator() {
    Cards& c = TheCards();
    std::lock_guard lock(c.mutex);
    // The copied list is a snapshot: cards configured later do not change a running enumeration,
    // and the shared pointers keep replaced cards alive.
    cards_ = c.list;
  }
  HRESULT Next(ICaptureCard** card) override {
    if (!card) return E_POINTER;
    *card = nullptr;
    if (next_ >= cards_.size()) return S_FALSE;
    return CreateComObjectFrom(new Card(cards_[next_++]), card);
  }

 private:
  static HRESULT CreateComObjectFrom(Card* created, ICaptureCard** out) {
    // This temporary reference holds the object during QueryInterface. After the Release only the
    // caller's reference is left, or none if the interface was refused.
    created->AddRef();
    const HRESULT hr = created->QueryInterface(IID_ICaptureCard, reinterpret_cast<void**>(out));
    created->Release();
    return hr;
  }
  std::vector<std::shared_ptr<CardState>> cards_;
  std::size_t next_ = 0;
};

// Cards from PLMT_SYNTHETIC_CAPTURE_CARDS (a count) when the library loads.
struct CardsFromEnvironment {
  CardsFromEnvironment() {
    // Made first, so they outlive this object, whose end stops the driver
    // threads still running at exit: the card list and the clock's waiters.
    TheCards();
    ListCaptureCardsAsCameras({});
    plat::ManualTimedWaitCount();
    const char* count = std::getenv("PLMT_SYNTHETIC_CAPTURE_CARDS");
    const int n = count ? std::atoi(count) : 0;
    // Text that is not a number counts as 0 and makes no cards; a count of 12 is cut to 8.
    if (n > 0) SetSyntheticCaptureCards(std::vector<SyntheticCaptureCard>(std::size_t(std::min(n, 8))));
  }
  ~CardsFromEnvironment() { SetSyntheticCaptureCards({}); }
} g_cardsFromEnvironment;

}  // namespace

// Replaces the whole list. The iterator class is registered only while there are cards, and a
// registration of 0 means that it is not. The call log is kept.
void SetSyntheticCaptureCards(const std::vector<SyntheticCaptureCard>& configs) {
  Cards& c = TheCards();
  std::vector<std::shared_ptr<CardState>> old;
  {
    std::lock_guard lock(c.mutex);
    old.swap(c.list);
    for (std::size_t i = 0; i < configs.size(); ++i) {
      auto card = std::make_shared<CardState>();
      card->config = configs[i];
      card->number = int(i);
      c.list.push_back(std::move(card));
    }
    if (!c.list.empty() && !c.registration) {
      c.registration = plat::RegisterComClass(
          {CLSID_CaptureCardIterator, "", [](REFIID iid, void** o) { return plat::CreateComObject<Iterator>(iid, o); }});
    } else if (c.list.empty() && c.registration) {
      plat::RevokeComClass(c.registration);
      c.registration = 0;
    }
  }
  ListCaptureCardsAsCameras(configs);
  for (auto& card : old) {
    // Runs without the list's mutex, because a callback in progress may call a card method that
    // logs, and the log needs that mutex. The card's own mutex is taken only afterwards, since the
    // driver needs it to finish its frame.
    Card::StopDriver(*card);
    std::lock_guard lock(card->mutex);
    if (card->callback) card->callback->Release();
    card->callback = nullptr;
  }
}

ICaptureCardVideoInputFrame* NewCardFrame(LONG width, LONG height, LONG rowBytes, DWORD pixelFormat,
                                          std::vector<std::uint8_t> bytes) {
  auto* frame = new Frame(width, height, rowBytes, pixelFormat, std::move(bytes));
  // The caller receives one reference and must Release it, as DriverThread does.
  frame->AddRef();
  return frame;
}

std::vector<std::string> SyntheticCardCallLog() {
  Cards& c = TheCards();
  std::lock_guard lock(c.mutex);
  return c.log;
}

void ClearSyntheticCardCallLog() {
  Cards& c = TheCards();
  std::lock_guard lock(c.mutex);
  c.log.clear();
}

namespace {
// Gives null for an index out of range. The shared pointer keeps the state valid after the list's
// mutex is released, even if the cards are replaced meanwhile.
std::shared_ptr<CardState> CardAt(int card) {
  Cards& c = TheCards();
  std::lock_guard lock(c.mutex);
  return card >= 0 && std::size_t(card) < c.list.size() ? c.list[std::size_t(card)] : nullptr;
}
}  // namespace

ICaptureCardInputCallback* SyntheticCardCallback(int card) {
  auto state = CardAt(card);
  if (!state) return nullptr;
  std::lock_guard lock(state->mutex);
  // The reference is added under the mutex, before another thread can swap the callback out. The
  // caller must Release it.
  if (state->callback) state->callback->AddRef();
  return state->callback;
}

// The count starts again at 0 with each successful StartStreams; a missing card also gives 0.
int SyntheticCardFramesDelivered(int card) {
  auto state = CardAt(card);
  return state ? state->delivered.load() : 0;
}

}  // namespace plat::media
