// What a chat window holds, apart from its windows: the typing boxes of the
// users present (TRdUserChatField's model), the history lines, the speaker
// runs, the colours, and the wire texts the own typing sends.
//
// Wire texts (to every chat member):
//   one printable character   typed: appended to the sender's current text
//   "\b"                      backspace: the sender's last character goes
//   "\r"                      Enter: the sender's text goes to the history
//   0x01 (one character)      the sender started typing with typing hidden
//   0x00 (one character)      the sender's hidden text became empty again
//   two or more characters    a whole message (a paste, or hidden typing at Enter)
// A whole message of one character travels with a blank appended.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/types.h"

namespace remote {

constexpr size_t kChatBoxLimit = 2048;

// Colours of the chat.
constexpr COLORREF kChatGrey = RGB(128, 128, 128);
constexpr COLORREF kChatBody = RGB(224, 224, 224);
COLORREF ChatUserColour(int index);  // maroon, navy, green, purple, teal, again

// One typing box.
struct ChatBox {
  std::string user;
  COLORREF colour = kChatGrey;
  std::string prefix;  // always empty
  std::string text;    // the current text
  std::string lastLine;
  std::string suffix;  // "|", "  ", "~" or "Typing ..."
  bool present = true;
  std::string Live() const { return prefix + text + suffix; }
  bool Idle() const { return text.empty(); }
  void Commit() {
    lastLine = text;
    text.clear();
  }
};

struct ChatLine {
  std::string text;
  COLORREF colour = RGB(0, 0, 0);
  bool bold = false;
};

class ChatModel {
 public:
  // Sends a wire text to the chat peer; false when it could not (no link).
  std::function<bool(const std::string&)> send;
  // A line went into the history.
  std::function<void(const ChatLine&)> onHistory;
  // Boxes were added, removed, reordered or changed.
  std::function<void()> onBoxes;

  void Open(const std::string& ownName);
  bool IsOpen() const { return opened_; }
  // The peer or the link ended: every other user leaves; the own box resets.
  void Close();

  void UserJoined(const std::string& user);
  void UserLeft(const std::string& user);
  void Received(const std::string& user, const std::string& text);

  // Own typing. False when the window is not open (the caller beeps).
  bool TypeChar(char32_t code);
  bool Backspace();
  bool Enter();
  bool Paste(std::string text);
  // "Hide my Typing" / "Show my Typing".
  void SetTypingHidden(bool hidden);
  bool TypingHidden() const { return hidden_; }
  void SetBoxesLocked(bool locked) { locked_ = locked; }
  // The own cursor: shown while the window is in front, blinking.
  void SetCursor(bool visible);

  const ChatBox& Own() const { return own_; }
  // Other users' boxes, top to bottom.
  const std::vector<ChatBox>& Boxes() const { return boxes_; }
  const ChatBox* Box(const std::string& user) const;
  const std::vector<ChatLine>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }

 private:
  ChatBox& EnsureBox(const std::string& user);
  void MoveUp(const std::string& user);
  void Say(const std::string& user, const std::string& text);  // a history line of that speaker
  void AddLine(ChatLine line);
  void Wire(const std::string& text);
  bool SendWhole(const std::string& text);
  static std::string Cut(const std::string& text, const char* mark);

  bool opened_ = false;
  bool hidden_ = false;
  bool locked_ = false;
  std::string ownName_;
  ChatBox own_;
  std::vector<ChatBox> boxes_;
  std::vector<ChatLine> history_;
  std::string lastSpeaker_;
  int colourCounter_ = 0;
};

}  // namespace remote
