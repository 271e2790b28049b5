// The page view's drawing: the one DrawingToolState, the rights test, and
// what a mouse action with each tool does (draw into the page canvas and onto
// the window, send its packet), kept apart from the view window so that it
// is tested without one; and the received drawing packets applied and stored.
//
// Points: a client point is kept inside the page (x = min(x, cx), y = min(y,
// cy) of the page extent), then the scroll is added: the view point p.
// Everything here runs on the window thread.
#pragma once

#include "DocumentSender.h"
#include "PageCanvas.h"

enum DrawingTool : int {
  kToolPointer = 7,
  kToolPointMark = 8,
  kToolPen = 9,
  kToolMarker = 10,
  kToolText = 11,
  kToolLine = 12,
  kToolRectangle = 13,
  kToolFilledRectangle = 14,
  kToolEllipse = 15,
  kToolFilledEllipse = 16,
  kToolEraser = 17,
  kToolEraseArea = 18,
};

// The one record of the current drawing tool, shared by the page view, the
// drawing toolbar and the text tool.
struct DrawingToolState {
  int tool = kToolPointer;
  int previousTool = kToolPointer;
  COLORREF colour = 0;
  int width = 5;
  int zoomSetting = 100;  // 1 to 300, or 999
  COLORREF penColour = 0;
  int penWidth = 5;
  COLORREF markerColour = 0;
  int markerWidth = 5;
};
DrawingToolState& TheDrawingToolState();

// Whether the local user may draw: the rights test (with the drawing
// permission option, may I grant rights; else a shared-screen room or the
// control right) and MayDraw (D31 off, or lecturer, or presenter, or the
// free-drawing switch).
bool MayDrawOnPage(const DocumentRoom& room, bool drawingSwitchOption, bool freeDrawing);

// What the actions ask of the page view.
class DrawingActionHost {
 public:
  virtual ~DrawingActionHost() = default;
  virtual CanvasMapping Mapping() = 0;
  virtual SIZE PageExtent() = 0;  // CViewDoc::GetPageExtent
  virtual bool MayDraw() = 0;
  virtual bool SeparateMarker() = 0;  // option D21
  // Repaints a client rectangle of the view.
  virtual void Repaint(const RECT& client) = 0;
  // Command 24 received: the picture is downloaded and placed on the window thread.
  virtual void PlaceReceivedPicture(const unsigned char* payload, int length) = 0;
  // A rubber band on the window in client points, drawn so that drawing it
  // again removes it; it never touches the page bitmaps.
  enum class Band { kLine, kRectangle, kEllipse };
  virtual void DrawBand(Band band, POINT a, POINT b) = 0;
  // The text tool's step on a release of tool 11: the release point and the
  // point stored at the previous release, both view points.
  virtual void TextToolStep(POINT p, POINT stored) = 0;
};

class DrawingActions {
 public:
  DrawingActions(DrawingToolState& tools, CPageCanvas& canvas, DocumentSender& sender, DrawingPacketStore& store,
                 DrawingActionHost& host);

  void ButtonDown(POINT client);
  void MouseMove(POINT client);
  void ButtonUp(POINT client);
  bool IsDrawing() const { return drawing_; }

  // Restores the page picture over (-3000, -3000, 3000, 3000), sends 18 with it and repaints.
  void ClearAllDrawings();
  // A received drawing packet on the shown page: drawn, then stored (8 to 18 and 24 only).
  void ApplyDocumentPacket(const DocumentPacketView& packet);

  RECT ShapeRect() const { return shapeRect_; }

 private:
  // The clamped view point; `inside` tells whether the client point lay in the page.
  POINT ViewPoint(POINT client, bool* inside = nullptr);
  RECT ClientRect(POINT viewA, POINT viewB);
  void Erase(POINT p);
  // Removes the band shown (if any), then shows `band` from a to b (client points) unless `end`.
  void TrackBand(DrawingActionHost::Band band, POINT a, POINT b, bool end);

  DrawingToolState& tools_;
  CPageCanvas& canvas_;
  DocumentSender& sender_;
  DrawingPacketStore& store_;
  DrawingActionHost& host_;
  bool drawing_ = false;
  bool strokeStarted_ = false;
  POINT lastPoint_{0, 0};
  POINT lineEnd_{0, 0};
  RECT shapeRect_{0, 0, 0, 0};
  bool bandShown_ = false;
  DrawingActionHost::Band band_ = DrawingActionHost::Band::kLine;
  POINT bandA_{0, 0}, bandB_{0, 0};
};
