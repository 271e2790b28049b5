// CViewDoc: the scrolling page view of the shared-document window. It shows
// the page canvas at the view's zoom, turns mouse actions into drawings
// (DrawingActions), sends the scroll position (25) on every scroll, fills the
// headers of outgoing packets, and applies received drawings.
//
// The mapping: window extent 100 x 100, viewport extent scale x zoom x 100
// per axis (halves away from zero), origins 0, scrolled by the scroll view.
// What the view asks of the session comes through ViewDocEnvironment.
#pragma once

#include <memory>
#include <string>

#include "DrawingActions.h"
#include "plat/afxdocview.h"

class ViewDocEnvironment {
 public:
  virtual ~ViewDocEnvironment() = default;
  virtual COLORREF WhiteboardColour() = 0;
  virtual SIZE DefaultPageSize() = 0;
  virtual SIZE DocumentViewSize() = 0;
  virtual int SiteCode() = 0;
  virtual bool SecondOptionOn() = 0;
  virtual int Option(char list, int index) = 0;
  virtual std::string ProgramFolder() = 0;
  virtual bool FreeDrawing() = 0;  // the switch of toolbar button 24
  virtual bool FullScreen() = 0;   // the document window is in full screen
};

class CViewDoc : public CScrollView, public PageCanvasHost, public DrawingActionHost, public DocumentPageSource {
  DECLARE_DYNCREATE(CViewDoc)
 public:
  CViewDoc();
  ~CViewDoc() override;

  // The collaborators; before the window is created.
  void Attach(ViewDocEnvironment& environment, DocumentRoom& room, PageList& pages, DrawingPacketStore& store,
              DocumentTransport& transport, DrawingToolState& tools);

  // Shows a page of the page list (the page-file road of the document window
  // calls it); false when the canvas cannot load it.
  bool ShowPageId(int pageId);
  void SetZoom(float zoom);
  float GetZoom() const { return zoom_; }
  void SetPageExtent(int cx, int cy);
  SIZE GetPageExtent();
  void ClearAllDrawings() { actions_->ClearAllDrawings(); }
  void RepaintBackground();
  void ApplyDocumentPacket(const DocumentPacketView& packet) { actions_->ApplyDocumentPacket(packet); }
  bool IsWhiteboardPage();
  CPageCanvas& Canvas() { return *canvas_; }
  DocumentSender& Sender() { return *sender_; }

  // DocumentPageSource
  bool FillPacketHeader(DocumentPacketHeader& out) override;
  // PageCanvasHost
  CanvasMapping Mapping() override;
  HWND Window() override { return GetSafeHwnd(); }
  void PrepareWindowDc(HDC dc) override;
  COLORREF WhiteboardColour() override { return environment_->WhiteboardColour(); }
  SIZE DefaultPageSize() override { return environment_->DefaultPageSize(); }
  SIZE DocumentViewSize() override { return environment_->DocumentViewSize(); }
  int SiteCode() override { return environment_->SiteCode(); }
  int RoomKey() override { return room_->RoomKey(); }
  bool SecondOptionOn() override { return environment_->SecondOptionOn(); }
  int Option(char list, int index) override { return environment_->Option(list, index); }
  std::string ProgramFolder() override { return environment_->ProgramFolder(); }
  // DrawingActionHost
  SIZE PageExtent() override { return GetPageExtent(); }
  bool MayDraw() override;
  bool SeparateMarker() override { return environment_->Option('D', 21) != 0; }
  void Repaint(const RECT& client) override;
  void PlaceReceivedPicture(const unsigned char* payload, int length) override;
  void DrawBand(Band band, POINT a, POINT b) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ApplyMapping(HDC dc);
  void SendScroll();

  ViewDocEnvironment* environment_ = nullptr;
  DocumentRoom* room_ = nullptr;
  PageList* pages_ = nullptr;
  DrawingToolState* tools_ = nullptr;
  std::unique_ptr<CPageCanvas> canvas_;
  std::unique_ptr<DocumentSender> sender_;
  std::unique_ptr<DrawingActions> actions_;
  float zoom_ = 1.0f;
  double scaleX_ = 1.0, scaleY_ = 1.0;
  SIZE viewportExtent_{100, 100};
  SIZE pageExtent_{0, 0};
  bool initialised_ = false;
};
