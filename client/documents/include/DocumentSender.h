// The senders of the shared document: one packet per action to the room, on
// relay channel 3 or through the conference server (request 224), with the
// rule that decides whether the local user may send it, the stroke batching,
// and the drawing store for the drawing commands.
//
// Rules:
// - Everything here runs on the window thread.
// - A refusal by a rule is silent and counts as success (1, nothing sent or
//   logged); no page shown gives 0.
// - Limits are checked here: a text above 4,096 bytes, an address above
//   2,047, a name of 260 bytes or more, a page name longer than its 128-byte
//   field give 0 and a log line; nothing is copied past a buffer.
// - Drawing commands are recorded in the store under the page shown, with the
//   view they were drawn in: before sending, the stroke pieces after.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DocumentPacket.h"
#include "DocumentRoom.h"
#include "DrawingPacketStore.h"

// The header of the next packet, as the page view fills it from the page shown.
struct DocumentPacketHeader {
  std::string pageName;  // a whiteboard's title, else the image's file name
  int pageId = 0;        // the page list's key
  int zoom = 100;        // 1 to 300, or 999
  int scrollX = 0;
  int scrollY = 0;
  DrawingView view;  // scale and scroll the coordinates are taken in
};

// The page view as the senders see it.
class DocumentPageSource {
 public:
  virtual ~DocumentPageSource() = default;
  // False when no page is shown.
  virtual bool FillPacketHeader(DocumentPacketHeader& out) = 0;
};

// The two roads to the room.
class DocumentTransport {
 public:
  virtual ~DocumentTransport() = default;
  // Relay channel 3 to every member of the relay conference; the result is not looked at.
  virtual void SendRelay(const void* packet, int size) = 0;
  // Request 224 with a DocumentRelayBody; 1 for reply status 2, else 0.
  virtual int SendViaServer(const void* body, int size) = 0;
};

// The relay client library and the session's server link.
DocumentTransport& TheDocumentTransport();

class DocumentSender {
 public:
  DocumentSender(DocumentRoom& room, DocumentPageSource& page, DocumentTransport& transport, DrawingPacketStore& store);

  int SendDocumentPacket(int command, const void* payload, int length, int forced);
  int SendDocumentPacketViaServer(int kind, int command, const void* payload, int length, int forced);

  int SendDocumentCommand(int command);
  int SendDocumentMark(int command, int x, int y);
  // Batches the points of a stroke into pieces of 1 to 10; 1 when a piece went out.
  int SendDocumentStroke(int command, int colour, int width, int x, int y, bool endsStroke);
  int SendDocumentTextItem(int command, int x, int y, const DocFontRecord& font, int colour, const void* text,
                           int textLength);
  int SendDocumentLine(int command, int colour, int width, int x1, int y1, int x2, int y2);
  int SendDocumentRectangle(int command, int colour, int width, int left, int top, int right, int bottom);
  int SendDocumentEllipse(int command, int colour, int width, int left, int top, int right, int bottom);
  int SendDocumentEraser(int command, int x, int y, int side);
  int SendDocumentRect(int command, int left, int top, int right, int bottom);
  int SendDocumentPicture(int command, int x, int y, const std::string& fileName);
  int SendDocumentScroll(int command, int x, int y);
  int SendDocumentPair(int command, int a, int b);
  int SendDocumentText(int command, const std::string& text);
  int SendDocumentNamedValue(int command, int value, const std::string& name);
  int SendDocumentValue(int command, int value);

 private:
  // Builds the packet from the page's header; its wire size, 0 when no page
  // is shown or the name does not fit (logged).
  int BuildPacket(const DocumentPacketHeader& header, int command, const void* payload, int length);
  // Records then sends by relay, forced (the drawing commands but strokes).
  int StoreAndSend(int command, const void* payload, int length);
  int SendShape(int command, int colour, int width, int x1, int y1, int x2, int y2);
  void LogSend(int road, int command, int length) const;

  DocumentRoom& room_;
  DocumentPageSource& page_;
  DocumentTransport& transport_;
  DrawingPacketStore& store_;
  std::unique_ptr<DocumentPacket> packet_;
  std::unique_ptr<DocumentRelayBody> body_;
  // The stroke batch: shared by all strokes, emptied after every piece.
  std::vector<DocPoint> strokePoints_;
  DocPoint previousPoint_{-1, -1};
  bool hasPreviousPoint_ = false;
};
