// CTextToolEdit: the rich edit inside the whiteboard's floating text box.
// One face, size, style and colour hold for the whole text; every setter
// stores its value, applies the format and gives the control the focus.
// Next to the control's own format the class keeps a LOGFONTA (begun from
// the default GUI font) in step with it, which the owner sends with the text.
//
// Texts go in and out as UTF-16LE. SetText takes text other participants
// sent: it reads no more than the byte length given, drops an odd last byte
// and shows an unpaired surrogate as U+FFFD. GetFontAndText writes at most
// the capacity the caller gives, never half of a surrogate pair.
#pragma once

#include <string>

#include "DocShareService.h"
#include "plat/afxcview.h"
#include "plat/richedit.h"

class CTextToolEdit : public CRichEditCtrl {
 public:
  static constexpr COLORREF kDefaultBackground = 0xFEF8E9;
  // The character format's mask: face, size, colour, bold, italic,
  // underline and strike-out.
  static constexpr DWORD kFormatMask = 0xE000000F;

  CTextToolEdit();

  // The shared-document window that Escape asks to end the entry.
  void SetDocShare(DocShareService* docShare) { docShare_ = docShare; }

  // Creates the control ("RichEdit20A") with the background colour and the
  // format in force.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

  void Begin(const std::string& face, int points, COLORREF colour, int weight, bool italic, bool underline);
  void SetFace(const std::string& face);
  void SetSize(int points);
  void SetColour(COLORREF colour);
  void SetWeight(int weight);
  void SetItalic(bool on);
  void SetUnderline(bool on);
  void SetBackgroundColour(COLORREF colour);

  // Streams `bytes` bytes of UTF-16LE text in place of the selection.
  void SetText(const void* utf16le, int bytes);
  void GetFace(std::string& face, COLORREF& colour) const;
  // The font, the colour and the text (UTF-16LE) in `text`, at most
  // `capacity` bytes of it; returns the bytes written.
  int GetFontAndText(LOGFONTA& font, COLORREF& colour, void* text, int capacity) const;
  int GetFontAndText(LOGFONTA& font, COLORREF& colour, void* text, int capacity, int& length) const;

  const std::string& Face() const { return face_; }
  int Size() const { return size_; }
  int Weight() const { return weight_; }
  bool Bold() const { return weight_ >= 700; }
  bool Italic() const { return italic_; }
  bool Underline() const { return underline_; }
  COLORREF Colour() const { return colour_; }
  COLORREF BackgroundColour() const { return background_; }
  const LOGFONTA& LogFont() const { return logFont_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Sets the whole text's and the default character format from the stored
  // values and brings the LOGFONTA in step.
  void ApplyFormat();
  void ApplyAndFocus();
  LRESULT OnKeyUp(WPARAM key, LPARAM lParam);

  DocShareService* docShare_ = nullptr;
  std::string face_ = "Arial";
  int size_ = 10;
  int weight_ = 0;
  bool italic_ = false;
  bool underline_ = false;
  COLORREF colour_ = 0;
  COLORREF background_ = kDefaultBackground;
  LOGFONTA logFont_{};
};
