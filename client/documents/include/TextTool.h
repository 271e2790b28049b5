// The text tool of the page view: the floating text box (CDlgTextBox, a
// rich edit inside a child dialog) and the font toolbar (CDlgFontToolbar)
// whose choices every new box takes. The view opens, commits and discards
// boxes (CViewDoc::OnTextTool); everything runs on the window thread.
//
// A box takes at most kTextBoxMaxUnits UTF-16 units, so that every committed
// text fits the command-11 record below the store's 4,096-byte limit
// (76 + 4,018 < 4,096): typing stops there and a paste is cut, never inside
// a surrogate pair.
#pragma once

#include <memory>
#include <string>

#include "DocumentPacket.h"
#include "TextToolEdit.h"
#include "plat/afx.h"
#include "plat/afxcview.h"
#include "plat/toolkit.h"

struct DrawingToolState;

inline constexpr UINT WM_DOCVIEW_CAPTURE = 1038;
inline constexpr UINT WM_DOCVIEW_TEXT_END = 1039;    // lParam nonzero commits, 0 discards
inline constexpr UINT WM_DOCTOOLBAR_REFRESH = 1040;  // to the drawing toolbar
inline constexpr int kTextBoxMaxUnits = 2009;

inline constexpr UINT kTextBoxDialog = 416;
inline constexpr UINT kTextBoxEditId = 10500;
inline constexpr UINT kFontToolbarDialog = 328;

// The text format a box applies to its whole text.
struct TextFormat {
  std::string face = "Arial";
  int size = 10;  // points
  COLORREF colour = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// The floating text box: a child dialog holding the text control, which
// grows with its text and takes the focus shortly after it opens.
class CDlgTextBox : public CDialog {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 16;
  static constexpr int kMinWidth = 101;
  static constexpr int kMinHeight = 17;

  // Escape in the box asks `docShare` to end the entry.
  explicit CDlgTextBox(DocShareService& docShare);
  // Creates the box as a child of `view` at a client point, shown, with the focus.
  BOOL CreateAt(CWnd* view, POINT client);

  // The font record, colour and UTF-16 text (length in bytes = 2 x size).
  void GetText(DocFontRecord& font, COLORREF& colour, std::u16string& text) const;
  void ApplyFormat(const TextFormat& format);
  TextFormat Format() const;
  CTextToolEdit& Edit() { return edit_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnRequestResize(const RECT& wanted);

  CTextToolEdit edit_;
};

// Where the font toolbar sends every change (CViewDoc::ApplyTextFormat).
class TextFormatSink {
 public:
  virtual ~TextFormatSink() = default;
  virtual void ApplyTextFormat(const TextFormat& format) = 0;
};

class CDlgFontToolbar : public CTkDialog {
 public:
  enum : UINT { kFaceId = 1119, kSizeId = 1141, kColourId = 1117, kBoldId = 1142, kItalicId = 1143, kUnderlineId = 1144 };
  enum : UINT { kBoldPicture = 336, kItalicPicture = 337, kUnderlinePicture = 335 };

  CDlgFontToolbar(TextFormatSink& sink, const DrawingToolState& tools);
  // Created hidden as a child of the view.
  BOOL CreateHidden(CWnd* view);
  // The choices in force: face, size (10 when the item is not a positive
  // number), colour and the three flags.
  TextFormat Current() const;
  // The tooltip text of a control of the strip ("" for others).
  static const char* ToolTipText(UINT controlId);

  CTkFontComboBox& Faces() { return faces_; }
  CComboBox& Sizes() { return sizes_; }
  CTkColorButton& ColourButton() { return colour_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  TextFormatSink& sink_;
  const DrawingToolState& tools_;
  CTkFontComboBox faces_;
  CComboBox sizes_;
  CTkColorButton colour_;
  bool bold_ = false, italic_ = false, underline_ = false;
  CBitmap pictures_[3];
};
