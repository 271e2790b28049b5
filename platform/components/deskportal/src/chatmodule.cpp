// Chat between two users: Open (u8 1 when it answers an Open), Text (text),
// Close. A hosting side checks the chat right of every peer on every message.
#include "plat/deskportal.h"

namespace plat::desk {

// Turns chat records from the gateway into calls on windows and window actions into records.
// links_ maps a user to a ChatUI, whose module_ points back here. OnEnvelope finds the sender's
// link, asking onNewUI for one if there is none, while SendText and CloseLink go the other way.
// Both pointers are borrowed, so each side must be unhooked before it goes.
ChatModule::ChatModule() : PortalModule(Module::Chat) {}

ChatModule::~ChatModule() {
  // A window may outlive the module; with module_ null, SendText returns false and CloseLink does
  // nothing.
  for (auto& [user, link] : links_) link->module_ = nullptr;
}

void ChatModule::Open(const std::string& user) {
  SendTo(user, {static_cast<std::uint8_t>(ChatOp::Open), 0});
  if (!links_.count(user) && onNewUI) onNewUI(user);
}

void ChatModule::OnEnvelope(const Envelope& envelope) {
  ByteReader in(envelope.payload);
  std::uint8_t op = 0;
  if (!in.U8(&op)) return;
  const std::string& user = envelope.from;
  if (rights && !rights->MayChat(user)) {
    // Refused: the peer learns that the chat is closed; its text is dropped.
    if (op == static_cast<std::uint8_t>(ChatOp::Open)) SendTo(user, {static_cast<std::uint8_t>(ChatOp::Close)});
    return;
  }
  auto ensureLink = [&] {
    // The map is searched again after onNewUI because the handler may bind a window there. If it
    // did not, the result is null and the record is not shown.
    if (!links_.count(user) && onNewUI) onNewUI(user);
    auto found = links_.find(user);
    return found == links_.end() ? nullptr : found->second;
  };
  switch (static_cast<ChatOp>(op)) {
    case ChatOp::Open: {
      std::uint8_t answer = 0;
      if (!in.U8(&answer) || !in.AtEnd()) return;
      // A 0 is answered with 1 and a 1 is not answered, so two sides cannot keep replying to each
      // other.
      if (!answer) SendTo(user, {static_cast<std::uint8_t>(ChatOp::Open), 1});
      if (onUserOpen) onUserOpen(user);
      if (ChatUI* link = ensureLink()) link->UserJoined(user);
      return;
    }
    case ChatOp::Text: {
      std::string text;
      if (!in.Text(&text) || !in.AtEnd()) return;
      if (ChatUI* link = ensureLink()) link->Message(user, text);
      return;
    }
    case ChatOp::Close:
      if (onUserClose) onUserClose(user);
      if (ChatUI* link = ChatUI::Take(links_, user)) link->Close();
      return;
  }
}

void ChatModule::OnUserLoggedOut(const std::string& user) {
  if (links_.count(user) && onUserClose) onUserClose(user);
  ChatUI* link = ChatUI::Take(links_, user);
  if (!link) return;
  link->UserLeft(user);
  link->Error();
}

void ChatModule::OnLoggedOut() { ChatUI::LogOutAll(links_); }

bool ChatUI::SendText(const std::string& text) {
  // True means the text was handed to SendTo, not that the peer has it.
  if (!module_) return false;
  ByteWriter out;
  out.U8(static_cast<std::uint8_t>(ChatOp::Text)).Text(text);
  module_->SendTo(user_, out.Take());
  return true;
}

void ChatUI::CloseLink() {
  if (!module_) return;
  module_->SendTo(user_, {static_cast<std::uint8_t>(ChatOp::Close)});
  Unbind();
}

}  // namespace plat::desk
