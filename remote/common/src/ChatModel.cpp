// The chat window's model: boxes, history and wire texts.
#include "remote/ChatModel.h"

#include <algorithm>

#include "plat/text.h"

namespace remote {

namespace {

// Turns keystrokes, pastes and incoming wire texts into chat boxes and history lines. Typed text
// gathers in the own box and goes out either character by character or, while typing is hidden, as
// a whole message on Enter; Received undoes the same coding for the peers' boxes. Say writes
// finished text to the history and runs before Commit on the same box. Open has to come before
// typing, pasting or moving the cursor, which do nothing on a closed chat.
constexpr char kTyping[] = "Typing ...";
constexpr char kIdle[] = "~";
constexpr char kCursorOn[] = "|";
constexpr char kCursorOff[] = "  ";
constexpr COLORREF kMaroon = RGB(128, 0, 0);

// The last UTF-8 character of `text` removed.
void DropLastCharacter(std::string& text) {
  if (!text.empty()) text.erase(plat::Utf8CharStart(text, text.size() - 1));
}

std::string Utf8(char32_t code) {
  std::u16string units;
  if (code >= 0x10000) {
    // Above 0xFFFF a character needs a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D from the upper bits and 0xDE00 from the lower ten.
    units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    units += static_cast<char16_t>(code);
  }
  return plat::Utf16ToUtf8(units);
}

// Whether `text` is one character (one UTF-8 sequence).
bool OneCharacter(const std::string& text) {
  // The first byte tells how long the sequence should be, so a two-byte letter counts as one
  // character. Control bytes such as "\r" count too, which is why Received tests for them first.
  return !text.empty() && text.size() == static_cast<size_t>(plat::Utf8SequenceLength(static_cast<unsigned char>(text[0])));
}

}  // namespace

COLORREF ChatUserColour(int index) {
  static constexpr COLORREF kCycle[] = {RGB(128, 0, 0), RGB(0, 0, 128), RGB(0, 128, 0), RGB(128, 0, 128),
                                        RGB(0, 128, 128)};
  // Colours repeat after five users: index 5 gets the colour of index 0. The cast to an unsigned
  // type keeps the remainder inside the table.
  return kCycle[static_cast<size_t>(index) % 5];
}

std::string ChatModel::Cut(const std::string& text, const char* mark) {
  if (text.size() <= kChatBoxLimit) return text;
  // The limit counts bytes, and the mark is added on top of it.
  return plat::Utf8Cut(text, kChatBoxLimit) + mark;
}

void ChatModel::Open(const std::string& ownName) {
  ownName_ = ownName;
  lastSpeaker_.clear();
  // Restarting the counter gives the first peer of a new session the first colour again. The
  // history is not cleared here.
  colourCounter_ = 0;
  boxes_.clear();
  own_ = ChatBox{};
  own_.user = ownName;
  own_.colour = kChatGrey;
  own_.suffix = kCursorOn;
  opened_ = true;
  if (onBoxes) onBoxes();
}

void ChatModel::Close() {
  // The names are copied first because UserLeft erases from boxes_, which would invalidate a loop
  // running over it.
  std::vector<std::string> users;
  for (const ChatBox& box : boxes_) users.push_back(box.user);
  for (const std::string& user : users) UserLeft(user);
  own_.text.clear();
  own_.lastLine.clear();
  own_.suffix = kCursorOff;
  opened_ = false;
  if (onBoxes) onBoxes();
}

const ChatBox* ChatModel::Box(const std::string& user) const {
  for (const ChatBox& box : boxes_)
    if (box.user == user) return &box;
  return nullptr;
}

void ChatModel::AddLine(ChatLine line) {
  history_.push_back(line);
  if (onHistory) onHistory(history_.back());
}

void ChatModel::Say(const std::string& user, const std::string& text) {
  // The name heading appears when the speaker changes, so consecutive texts from one user stand
  // under a single heading. Joins and departures clear lastSpeaker_, which forces a new heading
  // after them.
  if (lastSpeaker_ != user) {
    AddLine({user + ":", kChatGrey, false});
    lastSpeaker_ = user;
  }
  const bool own = user == ownName_;
  const ChatBox* box = own ? nullptr : Box(user);
  AddLine({"   " + text, own ? RGB(0, 0, 0) : box ? box->colour : RGB(0, 0, 0), !own});
}

// Moves the user's box in front of the first present, idle box ahead of it. With A busy, B idle
// and C moving, the order becomes A, C, B. Nothing moves while locked_ is set or when no such box
// precedes it.
void ChatModel::MoveUp(const std::string& user) {
  if (locked_) return;
  auto self = std::find_if(boxes_.begin(), boxes_.end(), [&](const ChatBox& b) { return b.user == user; });
  if (self == boxes_.end()) return;
  auto idle = std::find_if(boxes_.begin(), self, [](const ChatBox& b) { return b.present && b.Idle(); });
  if (idle == self) return;
  ChatBox moving = std::move(*self);
  // The target lies before the erased element, so its iterator stays valid for the insert.
  boxes_.erase(self);
  boxes_.insert(idle, std::move(moving));
}

ChatBox& ChatModel::EnsureBox(const std::string& user) {
  for (ChatBox& box : boxes_)
    if (box.user == user) return box;
  ChatBox box;
  box.user = user;
  box.colour = ChatUserColour(colourCounter_++);
  box.suffix = kIdle;
  boxes_.push_back(box);
  AddLine({user + " has JOINED the Chat.", box.colour, false});
  lastSpeaker_.clear();
  MoveUp(user);
  if (onBoxes) onBoxes();
  // MoveUp may have shifted the new box away from the end, so it is looked up again by name.
  for (ChatBox& made : boxes_)
    if (made.user == user) return made;
  return boxes_.back();
}

void ChatModel::UserJoined(const std::string& user) { EnsureBox(user); }

void ChatModel::UserLeft(const std::string& user) {
  auto found = std::find_if(boxes_.begin(), boxes_.end(), [&](const ChatBox& b) { return b.user == user; });
  if (found == boxes_.end()) return;
  // Unfinished text goes into the history while the box still exists, because Say takes the line's
  // colour from it.
  if (!found->text.empty()) Say(user, found->text);
  found = std::find_if(boxes_.begin(), boxes_.end(), [&](const ChatBox& b) { return b.user == user; });
  AddLine({user + " has LEFT the Chat.", kMaroon, false});
  lastSpeaker_.clear();
  boxes_.erase(found);
  if (onBoxes) onBoxes();
}

void ChatModel::Received(const std::string& user, const std::string& text) {
  EnsureBox(user);
  MoveUp(user);
  // The box is looked up after MoveUp, since reordering the vector would leave an earlier pointer
  // at another user's box.
  ChatBox* box = nullptr;
  for (ChatBox& b : boxes_)
    if (b.user == user) box = &b;
  if (text == std::string(1, '\x01')) {
    box->suffix = kTyping;
  } else if (text == std::string(1, '\0')) {
    box->suffix = kIdle;
  } else if (text == "\b") {
    DropLastCharacter(box->text);
  } else if (text == "\r") {
    if (!box->text.empty()) Say(user, box->text);
    box->Commit();
  } else if (OneCharacter(text)) {
    box->text += text;
  } else if (!text.empty()) {
    box->suffix = kIdle;
    // Text still pending from single keystrokes is finished first, so it keeps its own history
    // line before the whole message.
    if (!box->text.empty()) {
      Say(user, box->text);
      box->Commit();
    }
    // The box gets the shortened text, while the history receives the message in full.
    box->text = Cut(text, "...");
    Say(user, text);
    box->Commit();
  }
  if (onBoxes) onBoxes();
}

void ChatModel::Wire(const std::string& text) {
  if (send) send(text);
}

bool ChatModel::SendWhole(const std::string& text) {
  if (!send) return false;
  // A lone character would be read by Received as a keystroke and stay uncommitted, so "a" is sent
  // as "a " to pass as a whole message.
  return send(OneCharacter(text) ? text + " " : text);
}

bool ChatModel::TypeChar(char32_t code) {
  if (!opened_) return false;
  if (code <= 31) return true;  // other control characters are ignored
  const bool first = own_.text.empty();
  own_.text += Utf8(code);
  if (!hidden_) Wire(Utf8(code));
  else if (first) Wire(std::string(1, '\x01'));
  if (onBoxes) onBoxes();
  return true;
}

bool ChatModel::Backspace() {
  if (!opened_) return false;
  DropLastCharacter(own_.text);
  if (!hidden_) Wire("\b");
  else if (own_.text.empty()) Wire(std::string(1, '\0'));
  if (onBoxes) onBoxes();
  return true;
}

bool ChatModel::Enter() {
  if (!opened_) return false;
  if (!own_.text.empty()) {
    Say(ownName_, own_.text);
    // In visible mode the peer already holds the characters and needs just the "\r" below; in
    // hidden mode this is the first time the text is sent.
    if (hidden_) SendWhole(own_.text);
  }
  own_.Commit();
  if (!hidden_) Wire("\r");
  if (onBoxes) onBoxes();
  return true;
}

bool ChatModel::Paste(std::string text) {
  if (!opened_) return false;
  // One trailing line break is dropped, so "abc\r\n" becomes "abc"; breaks inside the text stay.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.empty()) return true;
  if (!own_.text.empty()) {
    Say(ownName_, own_.text);
    if (hidden_) SendWhole(own_.text);
    own_.Commit();
    // The peer's box commits too when it sees the whole message.
  }
  own_.text = Cut(text, " ...");
  own_.Commit();
  Say(ownName_, text);
  SendWhole(text);
  if (onBoxes) onBoxes();
  return true;
}

void ChatModel::SetTypingHidden(bool hidden) {
  if (hidden == hidden_) return;
  // Pending text is finished under the old mode before the switch. Otherwise characters typed
  // after leaving hidden mode would reach a peer that lacks the beginning of the line.
  if (!own_.text.empty()) {
    Say(ownName_, own_.text);
    if (hidden) Wire("\r");  // the peer has seen every character: it commits them
    else SendWhole(own_.text);
    own_.Commit();
  }
  hidden_ = hidden;
  if (onBoxes) onBoxes();
}

void ChatModel::SetCursor(bool visible) {
  if (!opened_) return;
  own_.suffix = visible ? kCursorOn : kCursorOff;
  if (onBoxes) onBoxes();
}

}  // namespace remote
