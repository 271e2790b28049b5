// TrdChatForm: the chat window of the remote-support programs, for one
// remote user. A borderless top-level window with its own title bar, a
// button row, the history (read-only rich edit), the typing boxes of the
// other users (TRdUserChatField windows) and the own typing box. It is the
// pack's chat UI link; what it shows and sends comes from ChatModel. It
// frees itself when it is destroyed.
#pragma once

#include <string>
#include <vector>

#include "plat/deskportal.h"
#include "plat/dragdrop.h"
#include "remote/FormWindow.h"
#include "remote/ChatModel.h"

namespace remote {

class TrdChatForm : public plat::desk::ChatUI, public FormWindow {
 public:
  static TrdChatForm* Create();
  using FormWindow::Handle;
  // Optional links (DeskControl): the Desktop button and dropped files.
  void SetDesktopControl(plat::desk::DeskControlModule* desktop) { desktop_ = desktop; }
  void SetFileTransfer(plat::desk::FileTransferModule* files) { files_ = files; }

  const ChatModel& Model() const { return model_; }
  std::string TitleText() const { return title_; }
  // Button texts and clicks, by the texts they show first ("To Top", ...).
  void Click(const std::string& button);
  std::string ButtonText(const std::string& button) const;
  HWND HistoryWindow() const { return history_; }
  // The history menu: "Save History" and "Load History" (rich text in a
  // ".hst" file) and "Copy to Clipboard" (plain text).
  bool SaveHistory(const std::string& path);
  bool LoadHistory(const std::string& path);
  void CopyHistory();
  // The menu of a typing box: Copy (the box's text) and Paste (typed in).
  void CopyBox(HWND box);
  void PasteTyped();

  // The pack's calls.
  void Init() override;
  void Open() override;
  void Close() override;
  void Error() override;
  void LogOut() override;
  void Message(const std::string& user, const std::string& text) override;
  void UserJoined(const std::string& user) override;
  void UserLeft(const std::string& user) override;

 private:
  TrdChatForm() = default;
  struct Button {
    std::string name;  // the first text, used to find it
    HWND hwnd = nullptr;
  };
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnChar(WPARAM wParam);
  LRESULT OnKeyDown(WPARAM wParam);
  LRESULT OnHitTest(LPARAM lParam);
  void OnContextMenu(HWND target, POINT screen);
  static std::string ClipboardText();
  static void SetClipboardText(const std::string& text);
  void OnCommand(HWND control);
  void OnPaint();
  void OnDropFiles(HDROP drop);
  void Layout();
  void ShowBoxes();
  void AppendHistory(const ChatLine& line);
  void SetPrefix(const std::string& prefix);
  void EndLink(const std::string& prefix);
  void SetButtonText(const std::string& button, const std::string& text);
  HWND ButtonWindow(const std::string& button) const;

  HWND history_ = nullptr;
  HWND ownBox_ = nullptr;
  std::vector<HWND> boxes_;
  std::vector<ChatLine> shown_;  // the history lines as the history shows them
  std::vector<Button> buttons_;
  ChatModel model_;
  plat::desk::DeskControlModule* desktop_ = nullptr;
  plat::desk::FileTransferModule* files_ = nullptr;
  std::string title_;
  std::string prefix_;
  bool onTop_ = false, locked_ = false, historyHidden_ = false;
  bool cursorPhase_ = false;
  bool initialised_ = false;
};

}  // namespace remote
