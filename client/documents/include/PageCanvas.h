// CPageCanvas: the pictures of the page shown in the page view. It builds the
// page's two bitmaps (the picture without drawings, and the picture with
// them) from the page image or the whiteboard colour, fits the image into the
// view, paints the page, replays the page's stored drawings, and draws every
// shape of the drawing tools into the drawing bitmap and onto the window.
//
// Coordinates: view points are pixels of the displayed page at the current
// zoom from the page's top-left; client points are view points minus the
// scroll position; page points (what the bitmaps hold) are view points
// divided by the zoom. Rectangle, ellipse and erase-area operations take
// client rectangles and add the scroll themselves.
//
// Rules:
// - The canvas is used on the window thread only (received drawings are
//   applied there too), so its bitmaps and the view's mapping have one user.
// - A replay converts each record with the view it was drawn in (the store
//   keeps scale and scroll with it); records without one replay with the
//   mapping in force.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DocumentPacket.h"
#include "DrawingPacketStore.h"
#include "PageList.h"
#include "plat/gdi.h"

// The view's mapping: zoom as a scale (view = page x scale) and scroll.
struct CanvasMapping {
  double scaleX = 1.0;
  double scaleY = 1.0;
  int scrollX = 0;
  int scrollY = 0;

  static CanvasMapping FromView(const DrawingView& view) {
    return {view.scaleX1000 / 1000.0, view.scaleY1000 / 1000.0, view.scrollX, view.scrollY};
  }
  POINT ViewToPage(POINT view) const;
  RECT ClientToPage(const RECT& client) const;
};

// What the canvas asks of its view and of the session.
class PageCanvasHost {
 public:
  virtual ~PageCanvasHost() = default;
  virtual CanvasMapping Mapping() = 0;
  // The view window; the window forms draw on its DC after PrepareWindowDc.
  virtual HWND Window() = 0;
  // Applies the view's mapping to a DC of its window.
  virtual void PrepareWindowDc(HDC dc) = 0;
  virtual COLORREF WhiteboardColour() = 0;
  virtual SIZE DefaultPageSize() = 0;  // the edition's page size
  virtual SIZE DocumentViewSize() = 0;  // the document view rectangle of the edition
  virtual int SiteCode() = 0;
  virtual int RoomKey() = 0;
  virtual bool SecondOptionOn() = 0;
  virtual int Option(char list, int index) = 0;  // E15, E25, E26, E27, F27, D23
  virtual std::string ProgramFolder() = 0;
};

class CPageCanvas {
 public:
  CPageCanvas(PageCanvasHost& host, PageList& pages, DrawingPacketStore& store);
  virtual ~CPageCanvas();

  bool LoadPage(HDC windowDc, int pageId, int& cx, int& cy);
  bool IsShowing(int pageId) const { return pageId != 0 && pageId == pageId_; }
  int PageId() const { return pageId_; }
  bool GetPictureSize(int& cx, int& cy) const;
  void RefillBackground();
  // The `source` rectangle of the drawing bitmap (page points) into `target`
  // of the DC (the view's displayed pixels).
  void Paint(HDC dc, const RECT& target, const RECT& source);
  void Replay();

  // Bitmap forms (and, with `window`, the same on the window).
  void DrawSegment(COLORREF colour, int width, POINT from, POINT to, bool marker, bool window);
  void DrawLine(COLORREF colour, int width, POINT from, POINT to, bool window);
  void DrawRectangle(COLORREF colour, int width, const RECT& client, bool filled, bool window);
  void DrawEllipse(COLORREF colour, int width, const RECT& client, bool filled, bool window);
  void DrawText(POINT at, const DocFontRecord& font, COLORREF colour, const char16_t* text, int bytes, bool window);
  void DrawPointMark(POINT at, bool window);
  bool PastePicture(POINT at, const std::string& path, int& width, int& height, bool window);
  void EraseSquare(int side, POINT centre, bool window);
  void EraseArea(const RECT& client, bool window);

  // Draws one stored or received drawing command (8-18, 24) into the drawing
  // bitmap with `mapping`; false for a command that draws nothing here.
  bool DrawCommand(int command, const unsigned char* payload, int length, const CanvasMapping& mapping, bool window);

  // The fit rule: the displayed size of an image of w0 x h0.
  SIZE FitImage(int w0, int h0, bool isWebPage, const std::string& sourcePath);

  // The page's bitmaps (null without a page).
  MemoryBitmap* Picture() const { return page_ ? page_->picture.get() : nullptr; }
  MemoryBitmap* Drawing() const { return page_ ? page_->drawn.get() : nullptr; }

 private:
  bool BuildBitmaps(HDC windowDc, PageRecord& record);
  // Runs `draw(dc)` in page points on the drawing bitmap and, when `window`,
  // on the window's DC with the view's mapping; `reach` (page points), when
  // given, holds everything `draw` touches.
  template <class Draw>
  void OnBoth(bool window, Draw draw, const RECT* reach = nullptr);
  // The drawing table in page points.
  static void DrawSegmentOn(HDC dc, COLORREF colour, int width, POINT from, POINT to, bool marker);
  void SegmentAtPage(COLORREF colour, int width, POINT from, POINT to, bool marker, bool window);
  void LineAtPage(COLORREF colour, int width, POINT from, POINT to, bool window);
  void ShapeAtPage(bool ellipse, COLORREF colour, int width, const RECT& r, bool filled, bool window);
  void TextAtPage(POINT at, const DocFontRecord& font, COLORREF colour, const char16_t* text, int bytes, bool window);
  void PointMarkAtPage(POINT at, bool window);
  bool PictureAtPage(POINT at, const std::string& path, int& width, int& height, bool window);
  // The erasers: the rectangle of the picture bitmap copied over the drawing.
  void CopyFromPicture(const RECT& r, bool window);

  PageCanvasHost& host_;
  PageList& pages_;
  DrawingPacketStore& store_;
  int pageId_ = 0;
  PageRecord* page_ = nullptr;
  POINT lastSegment_{0, 0};
};
