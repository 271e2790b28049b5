// The drawing tools' mouse actions and the received drawings.
#include "DrawingActions.h"

#include <algorithm>

namespace {

// Reach from the origin, in each direction, of the square used to clear or fully repaint a page,
// giving 6000 by 6000 units.
constexpr int kClearAll = 3000;
// Widens the repaint to the right and bottom of an erased area; the left and top edges get no
// margin.
constexpr int kEraseAreaMargin = 30;

bool IsStrokeTool(int tool) { return tool == kToolPen || tool == kToolMarker; }
// Tests a numeric range, so a tool value added between these two constants would be handled as a
// shape everywhere below.
bool IsShapeTool(int tool) { return tool >= kToolRectangle && tool <= kToolFilledEllipse; }

}  // namespace

DrawingToolState& TheDrawingToolState() {
  static DrawingToolState state;
  return state;
}

// Two gates must both open. The first asks for the right to draw, from the permission mode or else
// from a shared-screen room or a control right. The second applies when drawingSwitchOption is on:
// a user with a control right who is neither lecturer nor presenter then still needs freeDrawing.
bool MayDrawOnPage(const DocumentRoom& room, bool drawingSwitchOption, bool freeDrawing) {
  const std::string me = room.OwnUserId();
  const bool rights = room.DrawingPermissionMode() ? room.MayGrantRights(me)
                                                   : room.IsSharedScreenRoom() || room.HasControlRight(me);
  if (!rights) return false;
  return !drawingSwitchOption || room.IsSelfLecturer() || room.HasPresenterRight(me) || freeDrawing;
}

DrawingActions::DrawingActions(DrawingToolState& tools, CPageCanvas& canvas, DocumentSender& sender,
                               DrawingPacketStore& store, DrawingActionHost& host)
    : tools_(tools), canvas_(canvas), sender_(sender), store_(store), host_(host) {}

// Turns a client point into a page point by adding the scroll offset, after limiting it to the
// right and bottom edges. With a page 800 wide and scrollX 100, client x 900 becomes 800 + 100 =
// 900 and inside is false.
POINT DrawingActions::ViewPoint(POINT client, bool* inside) {
  const SIZE page = host_.PageExtent();
  if (inside) *inside = client.x >= 0 && client.y >= 0 && client.x < page.cx && client.y < page.cy;
  const CanvasMapping m = host_.Mapping();
  return {std::min<LONG>(client.x, page.cx) + m.scrollX, std::min<LONG>(client.y, page.cy) + m.scrollY};
}

// Goes the other way from ViewPoint and sorts the corners, so a drag up or to the left also gives
// left <= right and top <= bottom. Points (300,200) and (100,250) with scrollX 50 and scrollY 0
// give {50,200,250,250}.
RECT DrawingActions::ClientRect(POINT a, POINT b) {
  const CanvasMapping m = host_.Mapping();
  return {std::min(a.x, b.x) - m.scrollX, std::min(a.y, b.y) - m.scrollY, std::max(a.x, b.x) - m.scrollX,
          std::max(a.y, b.y) - m.scrollY};
}

// Takes a page point. The canvas and the packet use it as it is, while the repaint needs client
// coordinates and so subtracts the scroll. Width 6 gives side 10, half 5 and a repaint 11 pixels
// wide.
void DrawingActions::Erase(POINT p) {
  const int side = tools_.width + 4;
  canvas_.EraseSquare(side, p, true);
  const CanvasMapping m = host_.Mapping();
  const int half = side / 2;
  host_.Repaint(RECT{p.x - m.scrollX - half, p.y - m.scrollY - half, p.x - m.scrollX + half + 1,
                     p.y - m.scrollY + half + 1});
  sender_.SendDocumentEraser(kDocEraser, p.x, p.y, side);
}

void DrawingActions::TrackBand(DrawingActionHost::Band band, POINT a, POINT b, bool end) {
  // The old band is drawn again with the same arguments before it is replaced, so this relies on a
  // second identical DrawBand undoing the first. With end set, this is the only drawing done.
  if (bandShown_) host_.DrawBand(band_, bandA_, bandB_);
  bandShown_ = !end;
  if (end) return;
  band_ = band, bandA_ = a, bandB_ = b;
  host_.DrawBand(band, a, b);
}

void DrawingActions::ButtonDown(POINT client) {
  if (!host_.MayDraw()) return;
  // With separate marker settings, the shared colour and width are reloaded at each press; every
  // tool but the marker takes the pen's values.
  if (host_.SeparateMarker()) {
    const bool marker = tools_.tool == kToolMarker;
    tools_.colour = marker ? tools_.markerColour : tools_.penColour;
    tools_.width = marker ? tools_.markerWidth : tools_.penWidth;
  }
  const POINT p = ViewPoint(client);
  drawing_ = true;
  strokeStarted_ = true;
  // The text tool keeps the point of its previous release: where its box opened.
  const int tool = tools_.tool;
  if (tool != kToolPointer && tool != kToolPointMark && tool != kToolText) lastPoint_ = p;
  if (IsStrokeTool(tools_.tool)) {
    // A segment from p to p makes a plain click leave a dot. The packet's last argument is false
    // because the stroke is still open; ButtonUp sends true.
    canvas_.DrawSegment(tools_.colour, tools_.width, p, p, tools_.tool == kToolMarker, true);
    sender_.SendDocumentStroke(tools_.tool, static_cast<int>(tools_.colour), tools_.width, p.x, p.y, false);
  } else if (tools_.tool == kToolLine) {
    lineEnd_ = p;
  } else if (IsShapeTool(tools_.tool) || tools_.tool == kToolEraseArea) {
    // Forgets the previous drag, so that a click without movement reaches ButtonUp as an empty
    // rectangle instead of repeating the last shape.
    shapeRect_ = RECT{0, 0, 0, 0};
  } else if (tools_.tool == kToolEraser) {
    Erase(p);
  }
}

void DrawingActions::MouseMove(POINT client) {
  if (!drawing_ || !host_.MayDraw()) return;
  bool inside = false;
  const POINT p = ViewPoint(client, &inside);
  const int tool = tools_.tool;
  if (IsStrokeTool(tool)) {
    const int command = tool;
    if (inside) {
      // The pointer has come back onto the page: the stroke restarts here, so no line joins the
      // points of exit and re-entry.
      if (!strokeStarted_) lastPoint_ = p, strokeStarted_ = true;
      canvas_.DrawSegment(tools_.colour, tools_.width, lastPoint_, p, tool == kToolMarker, true);
      sender_.SendDocumentStroke(command, static_cast<int>(tools_.colour), tools_.width, p.x, p.y, false);
      lastPoint_ = p;
    } else if (strokeStarted_) {
      // Closes the stroke when the pointer leaves the page. Clearing strokeStarted_ keeps further
      // moves outside from sending more points.
      sender_.SendDocumentStroke(command, static_cast<int>(tools_.colour), tools_.width, p.x, p.y, true);
      lastPoint_ = p;
      strokeStarted_ = false;
    }
  } else if (tool == kToolLine) {
    lineEnd_ = p;
    const CanvasMapping m = host_.Mapping();
    // lastPoint_ and lineEnd_ stay in page coordinates for ButtonUp, while the band is drawn in
    // client coordinates.
    TrackBand(DrawingActionHost::Band::kLine, {lastPoint_.x - m.scrollX, lastPoint_.y - m.scrollY},
              {p.x - m.scrollX, p.y - m.scrollY}, false);
  } else if (IsShapeTool(tool) || tool == kToolEraseArea) {
    // Unlike lastPoint_, shapeRect_ is held in client coordinates; ButtonUp adds the scroll back
    // for shape packets.
    shapeRect_ = ClientRect(lastPoint_, p);
    const bool ellipse = tool == kToolEllipse || tool == kToolFilledEllipse;
    TrackBand(ellipse ? DrawingActionHost::Band::kEllipse : DrawingActionHost::Band::kRectangle,
              {shapeRect_.left, shapeRect_.top}, {shapeRect_.right, shapeRect_.bottom}, false);
  } else if (tool == kToolEraser) {
    Erase(p);
  }
}

void DrawingActions::ButtonUp(POINT client) {
  if (!drawing_) return;
  drawing_ = false;
  // Runs before the permission check, so a user who loses the right to draw during a drag isn't
  // left with a band on screen.
  TrackBand(band_, bandA_, bandB_, true);
  if (!host_.MayDraw()) return;
  const POINT p = ViewPoint(client);
  const int tool = tools_.tool;
  const COLORREF colour = tools_.colour;
  const int width = tools_.width;
  const CanvasMapping m = host_.Mapping();
  if (tool == kToolPointMark) {
    canvas_.DrawPointMark(p, true);
    sender_.SendDocumentMark(kDocMark, p.x, p.y);
  } else if (IsStrokeTool(tool)) {
    if (strokeStarted_) canvas_.DrawSegment(colour, width, lastPoint_, p, tool == kToolMarker, true);
    sender_.SendDocumentStroke(tool, static_cast<int>(colour), width, p.x, p.y, true);
    strokeStarted_ = false;
  } else if (tool == kToolText) {
    // The host needs both this release and the previous one, so lastPoint_ is replaced after the
    // call.
    host_.TextToolStep(p, lastPoint_);
    lastPoint_ = p;
  } else if (tool == kToolLine) {
    lineEnd_ = p;
    canvas_.DrawLine(colour, width, lastPoint_, lineEnd_, true);
    sender_.SendDocumentLine(kDocLine, static_cast<int>(colour), width, lastPoint_.x, lastPoint_.y, lineEnd_.x,
                             lineEnd_.y);
  } else if (IsShapeTool(tool)) {
    const RECT r = shapeRect_;
    // Drops a shape when both sides are under 2 pixels, as after a click. A rectangle 1 wide and
    // 40 high is kept.
    if (r.right - r.left < 2 && r.bottom - r.top < 2) return;
    const bool filled = tool == kToolFilledRectangle || tool == kToolFilledEllipse;
    const bool ellipse = tool == kToolEllipse || tool == kToolFilledEllipse;
    if (ellipse) canvas_.DrawEllipse(colour, width, r, filled, true);
    else canvas_.DrawRectangle(colour, width, r, filled, true);
    // The packet carries page coordinates: left 10 with scrollX 40 is sent as 50.
    const int left = r.left + m.scrollX, top = r.top + m.scrollY, right = r.right + m.scrollX, bottom = r.bottom + m.scrollY;
    if (ellipse) sender_.SendDocumentEllipse(tool, static_cast<int>(colour), width, left, top, right, bottom);
    else sender_.SendDocumentRectangle(tool, static_cast<int>(colour), width, left, top, right, bottom);
  } else if (tool == kToolEraseArea) {
    const RECT r = shapeRect_;
    canvas_.EraseArea(r, true);
    sender_.SendDocumentRect(kDocEraseRect, r.left, r.top, r.right, r.bottom);
    host_.Repaint(RECT{r.left, r.top, r.right + kEraseAreaMargin, r.bottom + kEraseAreaMargin});
  }
}

// Clears with an ordinary erase rectangle, so receivers handle it through the same command as the
// erase-area tool.
void DrawingActions::ClearAllDrawings() {
  const RECT all{-kClearAll, -kClearAll, kClearAll, kClearAll};
  canvas_.EraseArea(all, true);
  sender_.SendDocumentRect(kDocEraseRect, all.left, all.top, all.right, all.bottom);
  host_.Repaint(all);
}

// Draws a received packet on the current page and then records it under that page's id. Other
// commands are ignored, and so is everything while the page id is 0.
void DrawingActions::ApplyDocumentPacket(const DocumentPacketView& packet) {
  const bool drawing = (packet.command >= kDocMark && packet.command <= kDocEraseRect) || packet.command == kDocPicture;
  if (!drawing || canvas_.PageId() == 0) return;
  const CanvasMapping m = host_.Mapping();
  if (packet.command == kDocPicture) {
    host_.PlaceReceivedPicture(packet.payload, packet.length);
  } else {
    canvas_.DrawCommand(packet.command, packet.payload, packet.length, m, true);
    // The erased part isn't worked out from the payload here; the whole area is repainted instead.
    if (packet.command == kDocEraser || packet.command == kDocEraseRect) host_.Repaint(RECT{-kClearAll, -kClearAll, kClearAll, kClearAll});
  }
  // Scales are kept as whole thousandths, rounded by adding 0.5: 0.6667 gives 667.2 and is stored
  // as 667. The view records the mapping in force when the packet was drawn.
  const DrawingView view{true, static_cast<int>(m.scaleX * 1000 + 0.5), static_cast<int>(m.scaleY * 1000 + 0.5),
                         m.scrollX, m.scrollY};
  store_.Add(canvas_.PageId(), packet.command, packet.payload, packet.length, view);
}
