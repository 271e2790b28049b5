// CViewDoc: the scrolling page view of the shared-document window. It shows
// the page canvas at the view's zoom, turns mouse actions into drawings
// (DrawingActions), sends the scroll position (25) on every scroll, fills the
// headers of outgoing packets, and applies received drawings.
//
// The mapping: window extent 100 x 100, viewport extent scale x zoom x 100
// per axis (halves away from zero), origins 0, scrolled by the scroll view.
// What the view asks of the session comes through ViewDocEnvironment.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "DrawingActions.h"
#include "TextTool.h"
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
  // The drawing toolbar, told with WM_DOCTOOLBAR_REFRESH after a tool change.
  virtual HWND DrawingToolbar() { return nullptr; }
  // Menu 164: the shared file viewer of the document window, and the
  // whiteboard colour kept ("%d") in the room state and sent to the room.
  virtual void OpenSharedFileViewer() {}
  virtual void SetWhiteboardColour(COLORREF) {}
  virtual void SendRoomState() {}
};

// A received command 24 reaches the view as this message; lParam points to
// the ReceivedPicture.
inline constexpr UINT WM_DOCVIEW_PLACE_PICTURE = 1125;
struct ReceivedPicture {
  const unsigned char* payload;
  int length;
};

inline constexpr UINT kViewMenu = 164;
inline constexpr UINT kViewMenuSharedFiles = 32855;
inline constexpr UINT kViewMenuWhiteboardColour = 32860;

class CViewDoc : public CScrollView,
                 public PageCanvasHost,
                 public DrawingActionHost,
                 public DocumentPageSource,
                 public TextFormatSink {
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
  void TextToolStep(POINT p, POINT stored) override { OnTextTool(p, stored); }
  // TextFormatSink: a font toolbar change reaches the open box.
  void ApplyTextFormat(const TextFormat& format) override;

  // The text tool: opens a box at the new point when none is open, else
  // commits the open box's text at the stored point (view points).
  void OnTextTool(POINT newPoint, POINT storedPoint);
  // WM_DOCVIEW_TEXT_END: commit (at the box's corner plus the scroll) or discard.
  void OnTextEnd(bool commit);
  CDlgTextBox* TextBox() { return textBox_.get(); }
  // The eraser cursor for the width in force; the old one stays when it cannot be made.
  void RebuildEraserCursor();
  HCURSOR ToolCursor(int tool) const { return tool >= 8 && tool <= 19 ? cursors_[static_cast<std::size_t>(tool - 8)] : nullptr; }
  // Whether menu 164's whiteboard colour item may be chosen.
  bool MayChooseWhiteboardColour();
  // The colour chosen in the dialog of menu item 32860.
  void ApplyWhiteboardColour(COLORREF colour);
  CDlgFontToolbar* FontToolbar() { return fontToolbar_.get(); }

  // Page files, sharing and pictures: built with the shared-document window,
  // whose page road, file server and capture library they use.
  bool ShowPage(int pageId, const std::string& pageText, const std::string& documentText, bool showPreview, bool share);
  bool OpenPage(int pageId);
  bool ShowPageAndShare(int pageId);
  bool ShareShownPage();
  bool EnsurePageFile(int pageId);
  bool SharePage(int pageId);
  bool EnsureServerFolder();
  void StartScreenCapture(int mode);
  void BeginCapture();
  void EndCapture();
  void PlaceCapturedPicture(POINT viewPoint);
  void PlaceDroppedPicture(POINT viewPoint, const std::string& file);
  void ShareDroppedFolder(const std::string& folder);
  bool SavePagePicture(const std::string& fileName);
  bool PrintPagePicture(HDC printerDc, HBITMAP bitmap, int percent);
  bool IsPlacingPicture();

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ApplyMapping(HDC dc);
  void SendScroll();
  void LayoutChildren();
  void CommitText(POINT at);
  // Hides the font toolbar, puts the pen in force unless `keepDrawingTool`
  // and a drawing tool is chosen, tells the toolbar, repaints and destroys the box.
  void CloseTextBox(bool keepDrawingTool);
  void ShowContextMenu(POINT client);
  void OnPlacePicture(const ReceivedPicture& picture);
  void ChooseWhiteboardColour();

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
  // The shared-document window's PostToDocView, which the text box's
  // Escape calls, until that window is built: the message posted to this view.
  struct TextEndPoster : DocShareService {
    explicit TextEndPoster(CViewDoc& owner) : view(owner) {}
    void PostToDocView(int value) override { ::PostMessage(view.GetSafeHwnd(), WM_DOCVIEW_TEXT_END, 0, value); }
    CViewDoc& view;
  } textEndPoster_{*this};
  std::unique_ptr<CDlgTextBox> textBox_;
  std::unique_ptr<CDlgFontToolbar> fontToolbar_;
  std::array<HCURSOR, 12> cursors_{};
  HCURSOR eraserCursor_ = nullptr;
};
