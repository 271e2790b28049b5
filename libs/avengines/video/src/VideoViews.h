// Views: rectangles in host windows into which a video is scaled, ten per
// owner (the sender's local views, each remote slot's views), with captions.
#pragma once

#include <array>
#include <string>

#include "plat/gdi.h"
#include "plat/vfw.h"
#include "plat/win.h"

namespace video {

struct ViewRecord {
  int inUse = 0;
  int option = 0;  // 1: fills the parent's client area and carries a caption
  HWND parent = nullptr;
  int left = 0, top = 0, right = 0, bottom = 0;
  HDRAWDIB drawing = nullptr;
  int caption = 0;
};

class ViewSet {
 public:
  static constexpr int kViews = 10;
  ~ViewSet() { Clear(); }
  // The first free view's index, or -1.
  int Add(HWND parent, int left, int top, int right, int bottom, int option, int caption);
  void Remove(int view);
  void Move(int view, int left, int top, int right, int bottom);
  // Closes every drawing handle (the records stay).
  void CloseDrawing();
  void Clear();
  ViewRecord& operator[](int view) { return views_[std::size_t(view)]; }
  const ViewRecord& operator[](int view) const { return views_[std::size_t(view)]; }

 private:
  std::array<ViewRecord, kViews> views_{};
};

// Paints a frame into the views. `local`: the sender's views (own alias,
// DDF_BACKGROUNDPAL too); otherwise a remote slot's views with `alias`.
void PaintViews(ViewSet& views, bool local, const std::string& alias, const BITMAPINFOHEADER& format,
                const void* bits);
// The caption boxes of view i (main caption on view 0, view caption on option 1 or caption views).
void DrawViewCaptions(HDC dc, const ViewRecord& view, int index, bool local, const std::string& alias,
                      int offsetX = 0, int offsetY = 0);
void DrawCaption(HDC dc, const std::string& text, RECT box);
// The caption font (Arial, bold, 8 points at the parent's resolution).
void CreateCaptionFont(HWND parent);
void DeleteCaptionFont();

}  // namespace video
