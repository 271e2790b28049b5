// The desktop host: rights checks on every message, the capture thread that
// paces and codes frames per viewer, and input from allowed controllers.
#include <algorithm>

#include "plat/clock.h"
#include "plat/deskportal.h"
#include "plat/display.h"

namespace plat::desk {

namespace {

// Pause after a round that sent nothing, so the capture thread does not spin while the screen
// stands still. Loop captures once and codes a frame for each viewer that is due, while OnEnvelope
// adds viewers, notes their acknowledgements and passes input to the same surface. Both sides meet
// under Capture's lock, and Poke wakes the loop after a change.
constexpr std::uint32_t kChangePollMs = 10;  // how often an unchanged screen is looked at again

bool Listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The display's desktop: the composited screen and the window layer's input
// (or the X server's, see plat/display.h).
class DisplaySurface : public DesktopSurface {
 public:
  bool Capture(Image* out) override { return CaptureDesktop(out); }
  POINT CursorPos() override { return DesktopCursorPos(); }
  void Mouse(const MouseInput& input) override {
    switch (input.action) {
      case MouseAction::Move: InjectDesktopMouseMove(input.x, input.y); break;
      case MouseAction::Down:
      case MouseAction::Up:
        InjectDesktopMouseButton(static_cast<MouseButton>(input.button), input.action == MouseAction::Down, input.x,
                                 input.y);
        break;
      case MouseAction::Wheel: InjectDesktopMouseWheel(input.wheel, input.x, input.y); break;
    }
  }
  void Key(UINT virtualKey, bool down) override { InjectDesktopKey(virtualKey, down); }
  void Char(char32_t codePoint) override { InjectDesktopChar(codePoint); }
};

}  // namespace

std::unique_ptr<DesktopSurface> MakeDisplaySurface() { return std::make_unique<DisplaySurface>(); }

// The capture thread and what it knows of each viewer.
struct DeskHostModule::Capture {
  struct Viewer {
    FrameEncoder encoder;
    bool ready = true;     // acknowledged the last frame
    // False makes a ready viewer due at once, whatever the frame rate, and is passed on to Encode
    // with its next frame.
    bool sentFirst = false;
    std::uint64_t lastFrameMs = 0;
  };
  struct Settings {
    bool fullScreen = true;
    RECT region{0, 0, 0, 0};
    int colorLimit = 9;
    int frameRate = 0;
    bool wholeFrames = false;
    int compression = 0;
  };

  // Shared, so that a capture or an input running outside the lock keeps its surface alive while
  // SetSurface puts in another.
  std::shared_ptr<DesktopSurface> surface;
  std::function<void(const std::string&, Bytes)> send;
  std::mutex lock;
  std::condition_variable wake;
  std::map<std::string, Viewer> viewers;
  Settings settings;
  bool stop = false;
  std::uint64_t signals = 0;  // counts Poke()s, so a wait sees every one
  std::thread thread;

  // With `lock` held: viewers or settings changed.
  void Poke() {
    ++signals;
    wake.notify_all();
  }

  // Sets stop under the lock, so the loop cannot test it and fall asleep in between, then joins
  // without the lock, which the loop needs to get out of its wait.
  ~Capture() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
      wake.notify_all();
    }
    if (thread.joinable()) thread.join();
  }

  void Start() {
    if (!thread.joinable()) thread = std::thread([this] { Loop(); });
  }

  // The region the viewers see, in screen pixels, within the screen.
  static RECT Visible(const Settings& settings, const Image& screen) {
    RECT whole{0, 0, screen.width, screen.height};
    if (settings.fullScreen || settings.region.right <= settings.region.left ||
        settings.region.bottom <= settings.region.top)
      return whole;
    RECT r = settings.region;
    // Cuts the region to the screen; right is clamped no lower than left, which keeps the range
    // given to clamp valid. On a screen 1920 wide, 1500 to 2200 becomes 1500 to 1920, while 2000
    // to 2500 collapses to nothing and the whole screen is shown.
    r.left = std::clamp<LONG>(r.left, 0, screen.width);
    r.right = std::clamp<LONG>(r.right, r.left, screen.width);
    r.top = std::clamp<LONG>(r.top, 0, screen.height);
    r.bottom = std::clamp<LONG>(r.bottom, r.top, screen.height);
    return r.right > r.left && r.bottom > r.top ? r : whole;
  }

  // Runs on the capture thread. Each round picks the due viewers, captures once for them without
  // the lock, so that messages are not held up meanwhile, and codes the frames with the lock held
  // again.
  void Loop() {
    std::unique_lock<std::mutex> hold(lock);
    while (!stop) {
      const std::uint64_t now = GetClock().NowMs();
      const std::uint64_t interval = static_cast<std::uint64_t>(FrameIntervalMs(settings.frameRate));
      std::vector<std::string> due;
      // With no viewer ready the wait has no end, and a Poke from Open, FrameAck or Restart breaks
      // it. Otherwise it lasts to the nearest due time: last frame at 1000, interval 100 and now
      // 1040 give 60 ms.
      std::uint64_t wait = INFINITE;
      for (auto& [user, viewer] : viewers) {
        if (!viewer.ready) continue;
        const std::uint64_t next = viewer.lastFrameMs + interval;
        if (!viewer.sentFirst || now >= next) due.push_back(user);
        else wait = std::min<std::uint64_t>(wait, next - now);
      }
      if (due.empty()) {
        const std::uint64_t seen = signals;
        WaitWithTimeout(wake, hold, static_cast<DWORD>(wait), [&] { return stop || signals != seen; });
        continue;
      }
      const Settings taken = settings;
      const std::shared_ptr<DesktopSurface> source = surface;
      hold.unlock();
      Image screen;
      POINT cursor{0, 0};
      const bool captured = source && source->Capture(&screen) && screen.width > 0;
      if (captured) cursor = source->CursorPos();
      hold.lock();
      bool sent = false;
      if (captured) {
        const RECT visible = Visible(taken, screen);
        Image view;
        view.width = visible.right - visible.left;
        view.height = visible.bottom - visible.top;
        view.pixels.resize(static_cast<size_t>(view.width) * view.height);
        // Rows of the screen and of the view can differ in length, so they are copied one by one:
        // with the region's corner at 100, 50 on a screen 1920 wide, row 0 starts at pixel 50 *
        // 1920 + 100 = 96,100.
        for (int row = 0; row < view.height; ++row)
          std::copy_n(&screen.pixels[static_cast<size_t>(row + visible.top) * screen.width + visible.left],
                      view.width, &view.pixels[static_cast<size_t>(row) * view.width]);
        ReduceColours(view, ColourLimitDepth(taken.colorLimit));
        const POINT inView{cursor.x - visible.left, cursor.y - visible.top};
        for (const std::string& user : due) {
          // Looked up again by name, since the viewer may have closed during the capture.
          auto found = viewers.find(user);
          if (found == viewers.end() || !found->second.ready) continue;
          Viewer& viewer = found->second;
          viewer.encoder.SetCompression(taken.compression);
          std::optional<Bytes> frame = viewer.encoder.Encode(view, inView, nullptr, taken.wholeFrames, !viewer.sentFirst);
          // Without a frame to send the viewer stays ready and its lastFrameMs stands, so it is
          // due again in the next round; the short wait below paces that.
          if (!frame) continue;
          Bytes payload{static_cast<std::uint8_t>(DeskOp::Frame)};
          payload.insert(payload.end(), frame->begin(), frame->end());
          viewer.ready = false;
          viewer.sentFirst = true;
          viewer.lastFrameMs = GetClock().NowMs();
          sent = true;
          // Runs with the lock held: what it calls must not take this lock, which is not
          // recursive.
          send(user, std::move(payload));
        }
      }
      if (!sent && !stop) {
        const std::uint64_t seen = signals;
        WaitWithTimeout(wake, hold, kChangePollMs, [&] { return stop || signals != seen; });
      }
    }
  }
};

DeskHostModule::DeskHostModule() : PortalModule(Module::Desktop), capture_(std::make_unique<Capture>()) {
  capture_->surface = MakeDisplaySurface();
  capture_->send = [this](const std::string& user, Bytes payload) { SendTo(user, std::move(payload)); };
  Restart();
}

// Joins the capture thread while the module is still whole, because the thread's send callback
// uses SendTo through this.
DeskHostModule::~DeskHostModule() { capture_.reset(); }

void DeskHostModule::SetSurface(std::unique_ptr<DesktopSurface> surface) {
  std::lock_guard<std::mutex> hold(capture_->lock);
  capture_->surface = std::move(surface);
}

// Copies the module's settings to the capture thread under the lock, so a changed field has no
// effect on the picture until this runs.
void DeskHostModule::Restart() {
  std::lock_guard<std::mutex> hold(capture_->lock);
  Capture::Settings& s = capture_->settings;
  s.fullScreen = fullScreen;
  s.region = region;
  s.colorLimit = colorLimit;
  s.frameRate = frameRate;
  s.wholeFrames = !sendBlocks;
  s.compression = Client() ? Client()->compression : 0;
  // New settings show at once: every viewer gets a whole new frame.
  for (auto& [user, viewer] : capture_->viewers) {
    viewer.encoder.Reset();
    viewer.sentFirst = false;
  }
  capture_->Poke();
}

std::string DeskHostModule::CurrentController() const { return controller_; }

// Returns a copy of the names, so OnLoggedOut can close viewers while it goes through them.
std::vector<std::string> DeskHostModule::Viewers() const {
  std::lock_guard<std::mutex> hold(capture_->lock);
  std::vector<std::string> names;
  for (auto& [user, viewer] : capture_->viewers) names.push_back(user);
  return names;
}

// With access control off everyone may enter, but the user or super flags still decide what they
// may do. A name on both lists counts as a super user.
bool DeskHostModule::MayEnter(const std::string& user) const {
  return !accessControl || Listed(users, user) || Listed(superUsers, user);
}

bool DeskHostModule::MayView(const std::string& user) const {
  if (!MayEnter(user)) return false;
  return Listed(superUsers, user) ? superViewDesktop : userViewDesktop;
}

bool DeskHostModule::MayChat(const std::string& user) const {
  return MayEnter(user) && (Listed(superUsers, user) ? superChat : userChat);
}

bool DeskHostModule::MayUpload(const std::string& user) const {
  return MayEnter(user) && (Listed(superUsers, user) ? superUpload : userUpload);
}

bool DeskHostModule::MayDownload(const std::string& user) const {
  return MayEnter(user) && (Listed(superUsers, user) ? superDownload : userDownload);
}

// Control needs the right to view: with userViewDesktop off, userControlDesktop gives an ordinary
// user nothing.
bool DeskHostModule::MayControl(const std::string& user) const {
  if (!MayView(user)) return false;
  return Listed(superUsers, user) ? superControlDesktop : userControlDesktop;
}

// Ends a viewer once: when the name is no longer in the map it returns before the callback, so
// repeated closing is quiet. The lock covers just the erase, so onClose can call Viewers, which
// locks too.
void DeskHostModule::CloseViewer(const std::string& user, bool tell) {
  {
    std::lock_guard<std::mutex> hold(capture_->lock);
    if (!capture_->viewers.erase(user)) return;
  }
  if (controller_ == user) controller_.clear();
  if (tell) SendTo(user, {static_cast<std::uint8_t>(DeskOp::Close)});
  if (onClose) onClose(user);
}

// Handles one message from a user. Rights are worked out anew from the current lists and flags, so
// a right taken away stops the next input even from an open viewer.
void DeskHostModule::OnEnvelope(const Envelope& envelope) {
  ByteReader in(envelope.payload);
  std::uint8_t op = 0;
  if (!in.U8(&op)) return;
  const std::string& user = envelope.from;
  bool isViewer;
  {
    std::lock_guard<std::mutex> hold(capture_->lock);
    isViewer = capture_->viewers.count(user) != 0;
  }
  switch (static_cast<DeskOp>(op)) {
    case DeskOp::Open: {
      if (!MayView(user)) {
        ByteWriter out;
        out.U8(static_cast<std::uint8_t>(DeskOp::Refused)).Text("Access denied.");
        SendTo(user, out.Take());
        return;
      }
      if (!isViewer) {
        std::lock_guard<std::mutex> hold(capture_->lock);
        // Indexing creates the viewer with its defaults, ready and without a first frame, so it is
        // due as soon as the poke wakes the loop.
        capture_->viewers[user];
        capture_->Start();
        capture_->Poke();
      }
      ByteWriter out;
      out.U8(static_cast<std::uint8_t>(DeskOp::Accepted)).U8(MayControl(user) ? 1 : 0);
      SendTo(user, out.Take());
      if (!isViewer && onOpen) onOpen(user);
      return;
    }
    case DeskOp::Close: CloseViewer(user, false); return;
    case DeskOp::FrameAck: {
      std::lock_guard<std::mutex> hold(capture_->lock);
      auto found = capture_->viewers.find(user);
      if (found == capture_->viewers.end()) return;
      // A viewer has one frame under way at a time; this lets the next be sent, so a slow viewer
      // gets fewer frames rather than a growing backlog.
      found->second.ready = true;
      capture_->Poke();
      return;
    }
    case DeskOp::Mouse:
    case DeskOp::Key:
    case DeskOp::Char: break;
    default: return;
  }
  // Input: only from an open viewer that may control now.
  if (!isViewer || !MayControl(user)) return;
  std::shared_ptr<DesktopSurface> surface;
  RECT visible{0, 0, 0, 0};
  {
    std::lock_guard<std::mutex> hold(capture_->lock);
    surface = capture_->surface;
    if (!capture_->settings.fullScreen) visible = capture_->settings.region;
  }
  if (!surface) return;
  if (static_cast<DeskOp>(op) == DeskOp::Mouse) {
    std::optional<MouseInput> input = DecodeMouse(in);
    if (!input) return;
    input->x += visible.left;
    input->y += visible.top;
    controller_ = user;
    surface->Mouse(*input);
  } else if (static_cast<DeskOp>(op) == DeskOp::Key) {
    std::uint16_t key;
    std::uint8_t down;
    if (!in.U16(&key) || !in.U8(&down) || !in.AtEnd()) return;
    controller_ = user;
    surface->Key(key, down != 0);
  } else {
    std::uint32_t code;
    if (!in.U32(&code) || !in.AtEnd() || code > 0x10FFFF) return;
    controller_ = user;
    surface->Char(code);
  }
}

void DeskHostModule::OnUserLoggedOut(const std::string& user) { CloseViewer(user, false); }

void DeskHostModule::OnLoggedOut() {
  for (const std::string& user : Viewers()) CloseViewer(user, false);
}

// Writes the settings in a fixed order without field names. LoadParams reads the same order, so a
// change to one needs the same change in the other and a new version number.
Bytes DeskHostModule::SaveParams() const {
  ByteWriter out;
  out.U8(1);  // version
  out.U8(accessControl).U16(static_cast<std::uint16_t>(std::min<size_t>(users.size(), 0xFFFF)));
  for (size_t i = 0; i < users.size() && i < 0xFFFF; ++i) out.Text(users[i]);
  out.U16(static_cast<std::uint16_t>(std::min<size_t>(superUsers.size(), 0xFFFF)));
  for (size_t i = 0; i < superUsers.size() && i < 0xFFFF; ++i) out.Text(superUsers[i]);
  out.U8(userViewDesktop).U8(userControlDesktop).U8(superViewDesktop).U8(superControlDesktop);
  out.U8(userChat).U8(superChat).U8(userUpload).U8(superUpload).U8(userDownload).U8(superDownload);
  out.U8(sendBlocks).U8(mirrorDriver).U8(mouseDriver).U8(layeredWindows).U8(allMonitors).U8(fullScreen);
  // Negative sides, as on a screen left of the main one, survive the u32: -1 is stored as
  // 0xFFFFFFFF and cast back on loading.
  out.U32(static_cast<std::uint32_t>(region.left)).U32(static_cast<std::uint32_t>(region.top));
  out.U32(static_cast<std::uint32_t>(region.right)).U32(static_cast<std::uint32_t>(region.bottom));
  out.U8(static_cast<std::uint8_t>(colorLimit)).U8(static_cast<std::uint8_t>(frameRate));
  return out.Take();
}

bool DeskHostModule::LoadParams(const Bytes& blob) {
  if (blob.empty()) return false;  // nothing stored yet: the settings stay
  ByteReader in(blob);
  // flag[0] is accessControl, 1 to 10 are the rights and 11 to 16 the remaining switches, in the
  // order SaveParams writes them.
  std::uint8_t version, flag[17], colours, rate;
  std::uint16_t count;
  std::vector<std::string> readUsers, readSupers;
  std::uint32_t box[4];
  // The blob is read into locals and assigned after the last check, so one that is short, overlong
  // or of another version leaves the settings as they were.
  if (!in.U8(&version) || version != 1 || !in.U8(&flag[0]) || !in.U16(&count)) return false;
  readUsers.resize(count);
  for (std::string& name : readUsers)
    if (!in.Text(&name)) return false;
  if (!in.U16(&count)) return false;
  readSupers.resize(count);
  for (std::string& name : readSupers)
    if (!in.Text(&name)) return false;
  for (int i = 1; i < 17; ++i)
    if (!in.U8(&flag[i])) return false;
  for (std::uint32_t& side : box)
    if (!in.U32(&side)) return false;
  if (!in.U8(&colours) || !in.U8(&rate) || !in.AtEnd()) return false;
  accessControl = flag[0];
  users = std::move(readUsers);
  superUsers = std::move(readSupers);
  userViewDesktop = flag[1], userControlDesktop = flag[2], superViewDesktop = flag[3], superControlDesktop = flag[4];
  userChat = flag[5], superChat = flag[6], userUpload = flag[7], superUpload = flag[8];
  userDownload = flag[9], superDownload = flag[10];
  sendBlocks = flag[11], mirrorDriver = flag[12], mouseDriver = flag[13], layeredWindows = flag[14];
  allMonitors = flag[15], fullScreen = flag[16];
  region = {static_cast<LONG>(box[0]), static_cast<LONG>(box[1]), static_cast<LONG>(box[2]), static_cast<LONG>(box[3])};
  // An index outside its table falls back to the default instead of refusing the whole blob.
  colorLimit = colours < kColourLimitCount ? colours : 9;
  frameRate = rate < kFrameRateCount ? rate : 0;
  Restart();
  return true;
}

}  // namespace plat::desk
