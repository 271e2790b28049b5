// TdmSelectRegion: the host user drags the part of the screen to share. A
// borderless, stay-on-top form over the whole screen shows a screenshot;
// before the button goes down a full-width and full-height crosshair follows
// the pointer, then a rectangle from the press point to the pointer + 1;
// releasing the button takes the pointer + 1 as the far corner and closes the
// form with OK. Both drawn by inverting (XOR with white).
#pragma once

#include <optional>

#include "plat/gdi.h"
#include "remote/FormWindow.h"

namespace remote {

// The corners ordered (left <= right, top <= bottom) and shifted by the
// virtual desktop's top-left corner.
RECT OrderedRegion(POINT start, POINT end, POINT desktopOrigin);

class TdmSelectRegion : public FormWindow {
 public:
  // Creates the form over `screenshot` (the desktop, placed at
  // `desktopOrigin`); shown by Run.
  static TdmSelectRegion* Create(const plat::Image& screenshot, POINT desktopOrigin);
  // Shows the form modally; the region on OK, nothing when it was closed.
  // The form frees itself.
  std::optional<RECT> Run();
  // A screenshot of the desktop, then Create and Run.
  static std::optional<RECT> Select();

  bool Dragging() const { return dragging_; }
  POINT Pointer() const { return pointer_; }

 protected:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  TdmSelectRegion() = default;
  void DrawMark(HDC dc) const;  // the crosshair or the rectangle, inverted
  void Invert();                // draws (or removes) the mark now

  plat::Image screenshot_;
  POINT origin_{0, 0};
  POINT start_{0, 0}, pointer_{-1, -1};
  bool dragging_ = false, marked_ = false;
  std::optional<RECT> result_;
};

}  // namespace remote
