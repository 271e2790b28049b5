// The rich-edit text controls of the chat and memo windows.
//
// CChatRichEdit serves two modes: the input box, where a line is taken when
// Enter goes down and sent to the parent when the key comes up (never while a
// Korean composition ends), and the history, a read-only box that lines are
// appended to in their sender's font and colour. Texts go in and out as
// UTF-16LE bytes with a byte length. The input box keeps the user's chat font
// in the profile file (ChatFormat.h).
//
// CWideRichEdit is the plain Unicode rich edit of other windows' input fields.
//
// Both create their window with a class of their own whatever the caller
// names, after loading the rich-edit library through their own holder.
#pragma once

#include <cstdint>
#include <string>

#include "ChatFormat.h"
#include "plat/afx.h"
#include "plat/afxcview.h"

// What the input box's parent offers: a finished line, 1 to 2,000 bytes of
// UTF-16LE text.
class ChatLineSink {
 public:
  virtual ~ChatLineSink() = default;
  virtual void SendChat(const std::uint8_t* text, int bytes) = 0;
};

// Loads "RICHED20.DLL" at the first Load, keeps it, and frees it when the
// holder ends (program exit).
class RichEditLibrary {
 public:
  RichEditLibrary() = default;
  RichEditLibrary(const RichEditLibrary&) = delete;
  RichEditLibrary& operator=(const RichEditLibrary&) = delete;
  ~RichEditLibrary();
  bool Load();

 private:
  HMODULE module_ = nullptr;
};

// Menu resource of the context menu (sub-menu "Text") and the clipboard
// commands of the framework.
inline constexpr UINT IDR_CHAT_TEXT_MENU = 164;
inline constexpr UINT ID_CHAT_EDIT_COPY = 57634;
inline constexpr UINT ID_CHAT_EDIT_CUT = 57635;
inline constexpr UINT ID_CHAT_EDIT_PASTE = 57637;

// The most bytes a sent line carries, and the most one append shows.
inline constexpr int kChatLineBytes = 2000;
inline constexpr int kChatAppendBytes = 4096;
// The most bytes Copy puts on the clipboard.
inline constexpr int kChatCopyBytes = 19200;

class CChatRichEdit : public CRichEditCtrl {
 public:
  enum Mode { kInput = 0, kHistory = 1 };
  // IME states: composing, composition just ended, normal.
  enum ImeState { kImeComposing = 0, kImeJustEnded = 1, kImeNormal = 2 };

  explicit CChatRichEdit(int mode);
  ~CChatRichEdit() override;

  // Both create a "RichEdit20A" window (the class name is ignored), without
  // the want-return style; 0 when the rich-edit library cannot be loaded.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;

  // The whole text as UTF-16LE bytes; returns their count.
  int GetText(std::string& out);
  // Replaces the selection with the text; the caret goes to position 0.
  void InsertText(const void* bytes, int length);
  // Appends the text at the end; the caret goes to position 0.
  void AppendText(const void* bytes, int length);
  // Appends at most 4,096 bytes of the text in the record's format, with
  // `indent` twips as both paragraph indents, and scrolls to the bottom.
  void AppendStyledText(const ChatFontRecord& record, int indent, const void* bytes, int length);

  void SetFontRecord(const ChatFontRecord& record);
  const ChatFontRecord& GetFontRecord() const { return font_; }
  void SetColour(COLORREF colour);
  // Makes the record the default character format.
  void ApplyFont();
  // The record from the profile file, or the default font.
  void LoadFont();
  void SaveFont();

  void Copy();
  void Cut();
  void Paste();

  int GetMode() const { return mode_; }
  void SetEnterSends(bool on) { enterSends_ = on; }
  // Set: the record is written back to the profile file when the box ends.
  void SetFontChanged(bool on) { fontChanged_ = on; }
  int GetImeState() const { return imeState_; }
  bool HasScrollBar() const { return scrollBarShown_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The input box that sends lines takes its own Enter: inside a dialog the dialog manager
  // would otherwise turn it into the default button and no line would go.
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  BOOL CreateControl(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void OnKeyDown(WPARAM key);
  void OnKeyUp();
  void OnImeMessage(UINT message, LPARAM lParam);
  void ShowContextMenu(LPARAM clientPoint);
  bool OnCommandId(UINT id);
  void UpdateScrollBarFlag();
  void StreamInSelection(const void* bytes, int length);

  int mode_;
  bool enterSends_ = true;
  ChatFontRecord font_{};
  bool fontChanged_ = false;
  int imeState_ = kImeNormal;
  bool composing_ = false;
  std::string pending_;
  bool linePending_ = false;
  bool scrollBarShown_ = false;
};

class CWideRichEdit : public CRichEditCtrl {
 public:
  // Both create a "RichEdit20W" window (the class name is ignored); 0 when
  // the rich-edit library cannot be loaded.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;
};
