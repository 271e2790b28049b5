// The animation control ("SysAnimate32"): plays a horizontal strip of frames
// on a timer.
#include <algorithm>

#include "ctl_common.h"
#include "ctl_procs.h"
#include "plat/resource.h"

namespace plat::ctl {
namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kDefaultFrameMs = 100;

// Holds one strip bitmap and the play position within it. The struct owns strip: the destructor
// and Close delete it, so a handle stored here must not be deleted elsewhere.
struct AnimateState : ControlBase {
  HBITMAP strip = nullptr;
  SIZE stripSize{0, 0};
  int frameWidth = 0;
  COLORREF transparent = CLR_NONE;
  UINT frameMs = kDefaultFrameMs;
  int frame = 0;
  int from = 0;
  int to = 0;
  int repeat = -1;  // plays left; -1 forever
  bool playing = false;
  ~AnimateState() override {
    if (strip) DeleteObject(strip);
  }
  // Gives 0 when nothing is open, which ACM_PLAY takes as a refusal. A strip 100 wide with frames
  // of 30 gives 3, leaving the last 10 pixels out; a strip narrower than one frame still counts as
  // 1.
  int FrameCount() const { return frameWidth > 0 ? std::max(1, static_cast<int>(stripSize.cx / frameWidth)) : 0; }
};

// Returns early when idle, so ACN_STOP goes out at most once per play. The flag is cleared before
// the notice, so a parent asking ACM_ISPLAYING in its handler gets false.
void Stop(HWND hwnd, AnimateState* s, bool notify) {
  if (!s->playing) return;
  s->playing = false;
  KillTimer(hwnd, kFrameTimer);
  if (notify) NotifyCommand(hwnd, ACN_STOP);
}

void Close(HWND hwnd, AnimateState* s) {
  Stop(hwnd, s, false);
  if (s->strip) DeleteObject(s->strip);
  s->strip = nullptr;
  s->stripSize = SIZE{0, 0};
  s->frameWidth = 0;
  s->frame = 0;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Takes ownership of strip. The old strip is closed before the null test, so a failed load leaves
// the control empty rather than showing the previous animation.
bool Open(HWND hwnd, AnimateState* s, HBITMAP strip, int frameWidth, COLORREF transparent, UINT frameMs) {
  Close(hwnd, s);
  if (!strip) return false;
  s->strip = strip;
  s->stripSize = BitmapSize(strip);
  // Without a given width the frames are taken as square: a 320 by 32 strip gets width 32 and so
  // 10 frames.
  s->frameWidth = frameWidth > 0 ? frameWidth : static_cast<int>(s->stripSize.cy);
  s->transparent = transparent;
  s->frameMs = frameMs ? frameMs : kDefaultFrameMs;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (StyleOf(hwnd) & ACS_AUTOPLAY) SendMessage(hwnd, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
  return true;
}

HBITMAP LoadStrip(LPARAM source) {
  if (!source) return nullptr;
  const auto* name = reinterpret_cast<const char*>(source);
  // A value that fits in 16 bits is a resource id; anything larger is a pointer to a file name.
  if (IS_INTRESOURCE(name)) {
    std::vector<BYTE> bytes;
    if (!LoadBinaryResource(ResourceKind::Bitmap, static_cast<UINT>(source), bytes)) return nullptr;
    Image image;
    if (!DecodeImage(bytes.data(), bytes.size(), &image)) return nullptr;
    return CreateBitmapFromImage(image);
  }
  Image image;
  if (!LoadImageFile(name, &image)) return nullptr;
  return CreateBitmapFromImage(image);
}

void Paint(HWND hwnd, AnimateState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  SetTextColor(dc, kText);
  FillRect(dc, &rc, AskColourBrush(hwnd, dc, WM_CTLCOLORSTATIC, SolidBrush(kFace)));
  if (s->strip && s->frameWidth > 0) {
    const int w = s->frameWidth, h = s->stripSize.cy;
    int x = 0, y = 0;
    if (StyleOf(hwnd) & ACS_CENTER) {
      // A frame larger than the client area gets a negative offset and is cropped on both sides:
      // (100 - 120) / 2 = -10.
      x = (rc.right - w) / 2;
      y = (rc.bottom - h) / 2;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s->strip);
    if (s->transparent != CLR_NONE) {
      TransparentBlt(dc, x, y, w, h, memory, s->frame * w, 0, w, h, s->transparent);
    } else {
      BitBlt(dc, x, y, w, h, memory, s->frame * w, 0, SRCCOPY);
    }
    // The strip must leave the memory DC, since a bitmap still selected into a DC cannot be
    // deleted by a later Close.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK AnimateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = GetState<AnimateState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  if (!s && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      CreateState<AnimateState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      Stop(hwnd, s, false);
      return 0;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case ACM_OPEN:
      if (!lParam) {
        Close(hwnd, s);
        return TRUE;
      }
      return Open(hwnd, s, LoadStrip(lParam), 0, CLR_NONE, kDefaultFrameMs);
    case ACM_PLAY: {
      const int count = s->FrameCount();
      if (!count) return FALSE;
      const int last = count - 1;
      s->from = std::clamp(static_cast<int>(LOWORD(lParam)), 0, last);
      const WORD to = HIWORD(lParam);
      // A high word of 0xFFFF means the last frame. With 10 frames, (2, 0xFFFF) plays 2 to 9,
      // while (8, 3) is raised to 8 to 8, so to never falls below from.
      s->to = to == 0xFFFF ? last : std::clamp(static_cast<int>(to), s->from, last);
      s->repeat = static_cast<int>(static_cast<INT_PTR>(wParam));
      s->frame = s->from;
      const bool wasPlaying = s->playing;
      s->playing = true;
      // Playing again while already playing reuses the timer id, which replaces the running timer,
      // and sends no second ACN_START.
      SetTimer(hwnd, kFrameTimer, s->frameMs, nullptr);
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!wasPlaying) NotifyCommand(hwnd, ACN_START);
      return TRUE;
    }
    case ACM_STOP:
      Stop(hwnd, s, true);
      return TRUE;
    case ACM_ISPLAYING:
      return s->playing;
    case WM_TIMER:
      // A WM_TIMER already queued when KillTimer ran can still arrive, hence the playing test.
      if (wParam != kFrameTimer || !s->playing) return 0;
      if (s->frame >= s->to) {
        // With repeat 2, the end of the first pass leaves 1 and rewinds; the end of the second
        // reaches 0 and stops on the last frame. A repeat of -1 skips the countdown.
        if (s->repeat > 0 && --s->repeat == 0) {
          Stop(hwnd, s, true);
          return 0;
        }
        s->frame = s->from;
      } else {
        ++s->frame;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl

namespace plat {

bool AnimateOpenStrip(HWND animate, HBITMAP strip, int frameWidth, COLORREF transparent, UINT frameMs) {
  auto* s = ctl::GetState<ctl::AnimateState>(animate);
  if (!s || !strip) return false;
  Image copy;
  if (!ImageFromBitmap(strip, &copy)) return false;
  // The control gets its own bitmap made from the copy, so the caller keeps ownership of the one
  // passed in.
  return ctl::Open(animate, s, CreateBitmapFromImage(copy), frameWidth, transparent, frameMs);
}

}  // namespace plat
