// The viewer side of the desktop: opening a host's desktop, frames into the
// image, input from the window to the host.
#include "plat/deskportal.h"

namespace plat::desk {

namespace {

// Keeps one View per host (screen, cursor, open flag, window) and links it to a DeskControlUI.
// Accepted opens the view, then frames are decoded into its image, acknowledged and announced with
// Data(); the window reads the image back through Screen() and sends input through module_. View
// and window hold plain pointers to each other, so whichever goes first clears the other's. This
// empty image stands in when a window has no view.
const Image kNoImage;

}  // namespace

DeskControlModule::DeskControlModule() : PortalModule(Module::Desktop) {}

DeskControlModule::~DeskControlModule() {
  for (auto& [host, view] : views_)
    if (view.ui) view.ui->module_ = nullptr;
}

void DeskControlModule::Open(const std::string& host) {
  SendTo(host, {static_cast<std::uint8_t>(DeskOp::Open)});
}

// Closing from this side does not call the window's Close(); that is kept for a Close that comes
// from the host.
void DeskControlModule::Close(const std::string& host) {
  auto found = views_.find(host);
  if (found == views_.end()) return;
  SendTo(host, {static_cast<std::uint8_t>(DeskOp::Close)});
  if (found->second.ui) found->second.ui->module_ = nullptr;
  views_.erase(found);
}

void DeskControlModule::Unbind(DeskControlUI* ui) {
  // The view itself stays with its image and open flag, so a window bound later can show the last
  // picture.
  for (auto& [host, view] : views_)
    if (view.ui == ui) view.ui = nullptr;
}

void DeskControlModule::OnEnvelope(const Envelope& envelope) {
  ByteReader in(envelope.payload);
  std::uint8_t op = 0;
  if (!in.U8(&op)) return;
  const std::string& host = envelope.from;
  switch (static_cast<DeskOp>(op)) {
    case DeskOp::Accepted: {
      View& view = views_[host];
      // A repeated Accepted must not ask for a second window, so the old state is read before it
      // is set.
      const bool wasOpen = view.open;
      view.open = true;
      if (!wasOpen && !view.ui && onNewUI) onNewUI(host);
      return;
    }
    case DeskOp::Refused: {
      std::string reason;
      // The result is ignored: Text leaves the string empty when it fails, and the refusal is
      // still reported.
      in.Text(&reason);
      if (onRefused) onRefused(host, reason);
      return;
    }
    case DeskOp::Close: {
      auto found = views_.find(host);
      if (found == views_.end()) return;
      DeskControlUI* ui = found->second.ui;
      // The view is erased and module_ cleared before Close() runs, so a window that calls
      // CloseLink from there sends nothing back to the host.
      views_.erase(found);
      if (ui) {
        ui->module_ = nullptr;
        ui->Close();
      }
      return;
    }
    case DeskOp::Frame: {
      auto found = views_.find(host);
      if (found == views_.end() || !found->second.open) return;
      std::optional<Frame> frame = DecodeFrame(envelope.payload.data() + 1, envelope.payload.size() - 1);
      if (!frame) return;
      View& view = found->second;
      ApplyFrame(*frame, view.screen);
      view.cursor = {frame->cursorX, frame->cursorY};
      // A frame without a cursor image moves the cursor but keeps the picture from an earlier
      // frame.
      if (frame->hasCursorImage) {
        view.cursorImage = frame->cursor;
        view.hasCursorImage = true;
      }
      // Data() comes after the acknowledgement and is the last use of view, since a window that
      // closes its link there erases the view.
      SendTo(host, {static_cast<std::uint8_t>(DeskOp::FrameAck)});
      if (view.ui) view.ui->Data();
      return;
    }
    default: return;
  }
}

void DeskControlModule::OnUserLoggedOut(const std::string& user) {
  auto found = views_.find(user);
  if (found == views_.end()) return;
  DeskControlUI* ui = found->second.ui;
  views_.erase(found);
  if (ui) {
    ui->module_ = nullptr;
    ui->Error();
  }
}

void DeskControlModule::OnLoggedOut() {
  std::map<std::string, View> views;
  // The views move to a local map first, so window code that comes back into the module cannot
  // disturb this loop.
  views.swap(views_);
  for (auto& [host, view] : views) {
    if (!view.ui) continue;
    view.ui->module_ = nullptr;
    view.ui->LogOut();
  }
}

// ---- The window's link

DeskControlUI::~DeskControlUI() { Unbind(); }

void DeskControlUI::Bind(DeskControlModule* module, const std::string& user) {
  // The old link goes first; module_, user_ and the view are then all set before Init() and Open()
  // can use them.
  Unbind();
  module_ = module;
  user_ = user;
  module->views_[user].ui = this;
  Init();
  Open();
  // A frame that came before the window shows at once.
  if (module_ && !module_->views_[user].screen.pixels.empty()) Data();
}

void DeskControlUI::Unbind() {
  if (module_) module_->Unbind(this);
  module_ = nullptr;
}

void DeskControlUI::CloseLink() {
  // Key releases go out while module_ is still set, as SendKey drops them without it and the host
  // would be left with keys down.
  ReleaseKeys();
  if (module_) {
    DeskControlModule* module = module_;
    module_ = nullptr;
    module->Close(user_);
  }
}

void DeskControlUI::SendMouse(const MouseInput& input) {
  if (!module_ || controlMode == 0) return;
  module_->SendTo(user_, EncodeMouse(input));
}

void DeskControlUI::SendKey(UINT virtualKey, bool down) {
  if (!module_ || controlMode == 0) return;
  if (down) heldKeys_.insert(virtualKey);
  else heldKeys_.erase(virtualKey);
  ByteWriter out;
  out.U8(static_cast<std::uint8_t>(DeskOp::Key)).U16(static_cast<std::uint16_t>(virtualKey)).U8(down ? 1 : 0);
  module_->SendTo(user_, out.Take());
}

void DeskControlUI::SendChar(char32_t codePoint) {
  if (!module_ || controlMode == 0) return;
  ByteWriter out;
  out.U8(static_cast<std::uint8_t>(DeskOp::Char)).U32(static_cast<std::uint32_t>(codePoint));
  module_->SendTo(user_, out.Take());
}

void DeskControlUI::ReleaseKeys() {
  // Iterates over a copy because SendKey erases from heldKeys_.
  const std::set<UINT> held = heldKeys_;
  for (UINT key : held) SendKey(key, false);
  heldKeys_.clear();
}

// The reference points into the view, so it must not be kept once the link closes.
const Image& DeskControlUI::Screen() const {
  if (!module_) return kNoImage;
  auto found = module_->views_.find(user_);
  return found == module_->views_.end() ? kNoImage : found->second.screen;
}

POINT DeskControlUI::Cursor() const {
  if (!module_) return {0, 0};
  auto found = module_->views_.find(user_);
  return found == module_->views_.end() ? POINT{0, 0} : found->second.cursor;
}

const Image* DeskControlUI::CursorImage() const {
  if (!module_) return nullptr;
  auto found = module_->views_.find(user_);
  return found == module_->views_.end() || !found->second.hasCursorImage ? nullptr : &found->second.cursorImage;
}

}  // namespace plat::desk
