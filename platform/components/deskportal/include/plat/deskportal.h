// The remote-desktop pack: a portal client that logs in to the gateway
// (tools/deskgateway) over HTTP, and the modules on it that share, view and
// control a desktop, chat and move files between the logged-in users.
//
// Rules of the pack:
//  - Create the client and its modules on a window thread; every event and
//    every UI link call runs on that thread while it pumps messages. Network
//    work runs on the client's own threads.
//  - The host module decides: on every module open and on every input, chat
//    and file message it checks the access list and the rights of the
//    sender's class (super user or user). A peer without the right is
//    refused and its message dropped; nothing the controlling side says
//    about itself is trusted.
//  - File names from a peer become plain names inside the inbox.
//  - The daily log (when switched on) never holds a password, a proxy
//    password or the secure key.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plat/deskwire.h"
#include "plat/gdi.h"
#include "plat/win.h"

namespace plat {
class CreatorThread;
}

namespace plat::desk {

enum class ConnectionState { NotConnected, Open, Sending, Receiving };
enum class Link { Sending, Receiving };

class PortalModule;
class DeskHostModule;

// PClient.
class DeskPortalClient {
 public:
  DeskPortalClient();
  ~DeskPortalClient();
  DeskPortalClient(const DeskPortalClient&) = delete;
  DeskPortalClient& operator=(const DeskPortalClient&) = delete;

  // Settings (read when Activate starts a login).
  std::string gateAddr;
  std::string gatePort = "80";
  std::string dllPath;  // ISAPI path: the URL prefix of every call
  bool ssl = false;
  bool proxy = false;
  bool winHttp = false;  // both mean: go through the proxy below
  std::string proxyAddr, proxyUsername, proxyPassword;
  std::string secureKey;
  int compression = 0;  // 0 normal, 1 maximum, 2 minimum
  std::string loginUserName, loginPassword;
  bool visible = true;
  bool gParams = true;  // host parameters kept on the gateway
  int retryOtherCalls = 5;
  bool encryptionForced = true;  // always: an unsealed gateway is refused
  bool autoRelogin = false;      // after an error, log in again
  // A daily log "<folder>/<name>.yyyy_mm_dd.log" (empty: none).
  std::string logFolder, logName;

  // Starts logging in (events follow). Deactivate logs out (LogOut follows
  // when it was active); Disconnect drops the links without an event.
  void Activate();
  void Deactivate();
  void Disconnect();
  bool Active() const { return active_; }
  bool LoggedIn() const { return loggedIn_; }
  // Host parameters on the gateway: load (ParamsLoaded follows) and save.
  void LoadHostParams();
  void SaveHostParams();

  // Events.
  std::function<void()> onLogIn, onLogOut, onStart, onParamsLoaded;
  std::function<void(const std::string& message)> onError, onFatalError;
  std::function<void(const std::string& user)> onUserLoggedIn, onUserLoggedOut;
  std::function<void(Link link, ConnectionState state)> onConnectionState;

  // For modules (any thread).
  void Send(Envelope envelope);
  void Attach(PortalModule* module);
  void Detach(PortalModule* module);
  // Whether any attached module hosts (the login says so to the gateway).
  bool IsHost() const;
  const std::string& UserName() const { return loginUserName; }
  // Whether a user the gateway announced logged in as a host.
  bool UserIsHost(const std::string& user) const;
  // A line of the daily log (when one is set); never give it a secret.
  void WriteLog(const std::string& line);
  // Runs `call` on the creating thread (dropped once the client is gone).
  void OnWindowThread(std::function<void()> call);

 private:
  struct Worker;
  void Post(std::uint64_t generation, std::function<void()> call);
  void Deliver(const Envelope& envelope);
  void StopWorker(bool logout);

  std::unique_ptr<CreatorThread> creator_;
  std::shared_ptr<Worker> worker_;
  std::atomic<std::uint64_t> generation_{0};
  bool active_ = false;
  bool loggedIn_ = false;
  std::vector<PortalModule*> modules_;
  std::map<std::string, bool> users_;  // announced users -> host
};

// What every module shares: the client, the envelopes of its kind.
class PortalModule {
 public:
  explicit PortalModule(Module kind) : kind_(kind) {}
  virtual ~PortalModule();
  void SetClient(DeskPortalClient* client);
  DeskPortalClient* Client() const { return client_; }
  Module Kind() const { return kind_; }
  // On the window thread.
  virtual void OnEnvelope(const Envelope& envelope) = 0;
  virtual void OnUserLoggedOut(const std::string& /*user*/) {}
  virtual void OnLoggedOut() {}
  virtual bool Hosts() const { return false; }

 protected:
  void SendTo(const std::string& user, Bytes payload);

 private:
  Module kind_;
  DeskPortalClient* client_ = nullptr;
};

// ---- UI links: a window implements one and binds it to a module and a user.
class ModuleUI {
 public:
  virtual ~ModuleUI() = default;
  virtual void Init() {}
  virtual void Open() {}
  virtual void Close() {}  // closed by the peer
  virtual void Error() {}  // the link ended by an error
  virtual void LogOut() {}
};

class DeskControlModule;
class DeskControlUI : public ModuleUI {
 public:
  ~DeskControlUI() override;
  void Bind(DeskControlModule* module, const std::string& user);
  void Unbind();
  DeskControlModule* BoundModule() const { return module_; }
  const std::string& User() const { return user_; }
  // The remote screen changed (the image holds it).
  virtual void Data() {}
  // Input from the window (remote screen pixels); dropped in control mode 0.
  void SendMouse(const MouseInput& input);
  void SendKey(UINT virtualKey, bool down);
  void SendChar(char32_t codePoint);
  // Releases the keys this window holds down on the host.
  void ReleaseKeys();
  void CloseLink();  // the window closes: tell the host
  const Image& Screen() const;
  POINT Cursor() const;
  const Image* CursorImage() const;
  int controlMode = 2;  // 0 none, 1 manual, 2 automatic, 3 full
  bool mapKeys = true;
  bool smoothScale = false;
  bool exactCursor = false;

 private:
  friend class DeskControlModule;
  DeskControlModule* module_ = nullptr;
  std::string user_;
  std::set<UINT> heldKeys_;
};

// A window's link to one user of a module that keeps one link per user
// (chat, file transfer). The module ends links through Take and LogOutAll.
template <class ModuleT, class Self>
class UserLink : public ModuleUI {
 public:
  ~UserLink() override { Unbind(); }
  void Bind(ModuleT* module, const std::string& user) {
    Unbind();
    module_ = module;
    user_ = user;
    module->links_[user] = static_cast<Self*>(this);
    Init();
    Open();
  }
  void Unbind() {
    if (module_) {
      auto found = module_->links_.find(user_);
      if (found != module_->links_.end() && found->second == this) module_->links_.erase(found);
    }
    module_ = nullptr;
  }
  ModuleT* BoundModule() const { return module_; }
  const std::string& User() const { return user_; }

  // Module side: removes and unbinds the link of `user` (null when none).
  static Self* Take(std::map<std::string, Self*>& links, const std::string& user) {
    auto found = links.find(user);
    if (found == links.end()) return nullptr;
    Self* link = found->second;
    links.erase(found);
    link->module_ = nullptr;
    return link;
  }
  // Module side: the own logout ends every link.
  static void LogOutAll(std::map<std::string, Self*>& links) {
    std::map<std::string, Self*> ended;
    ended.swap(links);
    for (auto& [user, link] : ended) {
      link->module_ = nullptr;
      link->LogOut();
    }
  }

 protected:
  friend ModuleT;
  ModuleT* module_ = nullptr;
  std::string user_;
};

class ChatModule;
class ChatUI : public UserLink<ChatModule, ChatUI> {
 public:
  virtual void Message(const std::string& /*user*/, const std::string& /*text*/) {}
  virtual void UserJoined(const std::string& /*user*/) {}
  virtual void UserLeft(const std::string& /*user*/) {}
  bool SendText(const std::string& text);  // false when not bound
  void CloseLink();
};

struct TransferProgress {
  std::string fileName;   // current file
  int fileCount = 0;      // files queued, the current one included
  std::uint64_t fileBytes = 0, fileDone = 0;
  std::uint64_t totalBytes = 0, totalDone = 0;
  std::uint64_t completedBytes = 0;  // of whole files
  double speedKbps = 0;
  std::string estimate;  // "12 s" (empty before the first byte)
  bool done = false;
};

class FileTransferModule;
class FileTransferUI : public UserLink<FileTransferModule, FileTransferUI> {
 public:
  virtual void SendProgress(const TransferProgress& /*progress*/) {}
  virtual void ReceiveProgress(const TransferProgress& /*progress*/) {}
  bool Send(const std::string& path);  // false when not bound
  void CloseLink();
};

// ---- The host side of the desktop (PDesktopHost).
// Where the host takes its pictures and sends its input; the default is the
// display's desktop (plat/display.h). Tests may give their own.
class DesktopSurface {
 public:
  virtual ~DesktopSurface() = default;
  virtual bool Capture(Image* out) = 0;
  virtual POINT CursorPos() = 0;
  virtual void Mouse(const MouseInput& input) = 0;  // screen pixels
  virtual void Key(UINT virtualKey, bool down) = 0;
  virtual void Char(char32_t codePoint) = 0;
};
std::unique_ptr<DesktopSurface> MakeDisplaySurface();

class FileTransferModule;
class DeskHostModule : public PortalModule {
 public:
  DeskHostModule();
  ~DeskHostModule() override;

  // Rights and access (checked on every message).
  bool accessControl = false;  // only users of the two lists may open anything
  std::vector<std::string> users, superUsers;
  bool userViewDesktop = true, userControlDesktop = true;
  bool superViewDesktop = true, superControlDesktop = true;
  // "Enter my Chatroom", "Upload their Files", "Download my Files".
  bool userChat = true, superChat = true;
  bool userUpload = true, superUpload = true;
  bool userDownload = true, superDownload = true;
  // Capture.
  bool sendBlocks = true;  // false: complete frames
  bool mirrorDriver = true, mouseDriver = false, layeredWindows = false, allMonitors = false;  // kept, no effect
  bool fullScreen = true;
  RECT region{0, 0, 0, 0};  // screen coordinates; used when fullScreen is off
  int colorLimit = 9;       // index into the colour list
  int frameRate = 0;        // index into the frame-rate list
  void SetSurface(std::unique_ptr<DesktopSurface> surface);
  // Takes the settings above into the running capture (call after changes).
  void Restart();
  // The user whose input came last ("" when none).
  std::string CurrentController() const;
  std::vector<std::string> Viewers() const;
  void SetFileTransfer(FileTransferModule* files) { files_ = files; }
  FileTransferModule* FileTransfer() const { return files_; }
  // Host parameters as stored on the gateway.
  Bytes SaveParams() const;
  bool LoadParams(const Bytes& blob);

  // Whether `user` may open the desktop, control it (`control`).
  bool MayView(const std::string& user) const;
  bool MayControl(const std::string& user) const;
  bool MayEnter(const std::string& user) const;  // the access list
  bool MayChat(const std::string& user) const;
  bool MayUpload(const std::string& user) const;    // send us files
  bool MayDownload(const std::string& user) const;  // get ours

  std::function<void(const std::string& user)> onOpen, onClose;

  void OnEnvelope(const Envelope& envelope) override;
  void OnUserLoggedOut(const std::string& user) override;
  void OnLoggedOut() override;
  bool Hosts() const override { return true; }

 private:
  struct Capture;
  void CloseViewer(const std::string& user, bool tell);
  std::unique_ptr<Capture> capture_;
  FileTransferModule* files_ = nullptr;
  std::string controller_;
};

// ---- The viewer side (PDesktopControl).
class DeskControlModule : public PortalModule {
 public:
  DeskControlModule();
  ~DeskControlModule() override;
  // Asks the host for its desktop; onNewUI follows when the host accepts.
  void Open(const std::string& host);
  void Close(const std::string& host);
  std::function<void(const std::string& host)> onNewUI;
  std::function<void(const std::string& host, const std::string& reason)> onRefused;

  void OnEnvelope(const Envelope& envelope) override;
  void OnUserLoggedOut(const std::string& user) override;
  void OnLoggedOut() override;

 private:
  friend class DeskControlUI;
  struct View {
    DeskControlUI* ui = nullptr;
    Image screen;
    POINT cursor{0, 0};
    Image cursorImage;
    bool hasCursorImage = false;
    bool open = false;
  };
  void Unbind(DeskControlUI* ui);
  std::map<std::string, View> views_;
};

// ---- Chat (PChat): on either side; the host checks the chat right.
class ChatModule : public PortalModule {
 public:
  ChatModule();
  ~ChatModule() override;
  // On a hosting side: every peer's message is checked against the host's rights.
  const DeskHostModule* rights = nullptr;
  void Open(const std::string& user);
  std::function<void(const std::string& user)> onNewUI;
  // A peer opened or closed the chat (the host's list of connected users).
  std::function<void(const std::string& user)> onUserOpen, onUserClose;

  void OnEnvelope(const Envelope& envelope) override;
  void OnUserLoggedOut(const std::string& user) override;
  void OnLoggedOut() override;
  bool Hosts() const override { return rights != nullptr; }

 private:
  friend class UserLink<ChatModule, ChatUI>;
  friend class ChatUI;
  std::map<std::string, ChatUI*> links_;
};

// ---- File transfer (PFileTrans).
class FileTransferModule : public PortalModule {
 public:
  FileTransferModule();
  ~FileTransferModule() override;
  // On a hosting side: every peer's transfer is checked against the host's rights.
  const DeskHostModule* rights = nullptr;
  std::string inbox;  // received files land here (created when needed)
  // Queues the file for `user`; false when it cannot be read. Opens the
  // user's window (onNewUI) when none is bound.
  bool Send(const std::string& user, const std::string& path);
  void Open(const std::string& user);
  std::function<void(const std::string& user)> onNewUI;
  // Transfers of the daily log: "Receiving FILE(s) from user x: name".
  std::function<void(const std::string& user, const std::string& file, bool receiving)> onFile;
  // A peer opened or closed its file transfer (the host's list of connected users).
  std::function<void(const std::string& user)> onUserOpen, onUserClose;

  void OnEnvelope(const Envelope& envelope) override;
  void OnUserLoggedOut(const std::string& user) override;
  void OnLoggedOut() override;
  bool Hosts() const override { return rights != nullptr; }

 private:
  friend class UserLink<FileTransferModule, FileTransferUI>;
  friend class FileTransferUI;
  struct Outgoing;
  struct Incoming;
  void Pump();
  void Notify(const std::string& user, const TransferProgress& progress, bool receiving);
  void EnsureUI(const std::string& user);
  std::map<std::string, FileTransferUI*> links_;
  std::map<std::string, std::unique_ptr<Outgoing>> outgoing_;
  std::map<std::string, std::unique_ptr<Incoming>> incoming_;
};

}  // namespace plat::desk
