// CDlgDocToolbar: the strip of skinned buttons above the page view: the
// document commands, the drawing tools, colour, pen width and zoom. It owns
// the start of DrawingToolState, decides with DocToolbarRules which buttons
// may be pressed, and sends the room the zoom chosen (command 23). What the
// buttons do to the document window goes through DocToolbarHost.
// Runs on the window thread; received zooms are handed to it there too.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "DlgSkin.h"
#include "DocToolbarRules.h"
#include "DrawingHelpers.h"
#include "SkinButton.h"
#include "TextTool.h"
#include "plat/toolkit.h"

inline constexpr UINT kDocToolbarDialog = 144;
inline constexpr UINT kDocToolButtonBaseId = 4357;
inline constexpr UINT kDocToolColourId = 1117;
inline constexpr UINT kDocToolZoomId = 1015;
inline constexpr UINT kPenWidthMenu = 151;
inline constexpr UINT kPenWidthFirstCommand = 32822;  // to 32831
// The width menu's colours: normal, selected, checked, selected and checked.
inline constexpr COLORREF kWidthMenuColours[4] = {0xF5F5F5, 0xBAE6FC, 0x467DE5, 0xAAAAAA};
inline constexpr UINT WM_ZOOMBOX_ENTER = 1041;

class DocToolbarHost {
 public:
  virtual ~DocToolbarHost() = default;
  virtual ToolbarRoles Roles() = 0;
  virtual int Option(char list, int index) = 0;  // A6, D9, D21, D31
  // The document window's actions of buttons 0 to 6, 19, 22 and 23.
  virtual void RunDocumentAction(int button) = 0;
  // Applies a zoom (1.0 for fit) through the document window.
  virtual void ApplyZoom(float zoom) = 0;
  // Sends command 23 with the value (percent or 999) to the room.
  virtual void SendZoom(int value) = 0;
  virtual void FocusDocumentWindow() = 0;
  // The page view: told WM_DOCVIEW_TEXT_END (commit) before a button action.
  virtual HWND PageView() = 0;
  // CViewDoc::RebuildEraserCursor after a width change.
  virtual void RebuildEraserCursor() = 0;
  virtual bool FitFlag() = 0;
  virtual void SetFitFlag(bool on) = 0;
  virtual bool FreeDrawing() = 0;
  virtual void SetFreeDrawing(bool on) = 0;
  virtual std::string ProgramTitle() = 0;
};

class CDlgDocToolbar : public CDlgSkin {
 public:
  CDlgDocToolbar(DocToolbarHost& host, DrawingToolState& tools);
  ~CDlgDocToolbar() override;

  BOOL CreateStrip(CWnd* parent);

  void Refresh();
  void ApplyReceivedZoom(int zoom);
  void ShowZoom(int zoom);
  int GetZoomPercent();
  void SetButtonVariant(int index, int variant);
  void UpdateSwatch();

  // Test access.
  const ToolbarButtons& Buttons() const { return state_; }
  CSkinCommandButton* Button(int index) { return buttons_[static_cast<std::size_t>(index)].get(); }
  CEnterComboBox& ZoomBox() { return zoomBox_; }
  CTkColorButton& ColourButton() { return colourButton_; }
  // The width menu's item marked for the width in force (0-based).
  int MarkedWidthItem();
  // A width picked from menu 151 (command 32822 + k).
  void ChooseWidth(int k);
  // A click on button `index` (WM_DIALOG_NOTIFY).
  void OnButton(int index);
  // The zoom box's text taken (message 1041).
  void OnZoomChosen();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateButtons();
  void ShowPenWidthMenu();
  COLORREF SwatchColour();
  bool SeparateMarker() { return host_.Option('D', 21) != 0; }

  DocToolbarHost& host_;
  DrawingToolState& tools_;
  std::array<std::unique_ptr<CSkinCommandButton>, kDocToolButtonCount> buttons_;
  CTkColorButton colourButton_;
  CEnterComboBox zoomBox_;
  ToolbarButtons state_;
  bool firstRefresh_ = true;
  bool hasFitItem_ = false;
};
