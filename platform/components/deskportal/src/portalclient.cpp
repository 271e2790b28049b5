// The portal client: login, the long-poll receiver and the sender threads,
// retries, re-login, and delivery of events and envelopes on the creating
// thread.
#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "plat/comevents.h"
#include "plat/deskportal.h"

namespace plat::desk {

namespace {

// Runs one login session with the gateway on two background threads and brings the results back to
// the thread that created the client. Activate copies the settings into a Worker, whose Run logs
// in and polls for envelopes while SendLoop empties the outgoing queue. The two share the session
// token and that queue under `lock`; an empty token means not logged in. Events are queued with
// the generation of their activation, so those of an ended one are dropped. StopWorker joins both
// threads before a Worker is let go, and Deliver hands envelopes to the modules.
enum GatewayCode : std::uint8_t { kDone = 0, kWrongLogin = 1, kRefused = 2, kBadProof = 3, kNoSession = 4 };
// The limit of one try, not of a whole Call: with two retries a call can take 60 s.
constexpr long kCallTimeoutMs = 20000;
constexpr long kPollTimeoutMs = 40000;  // the gateway answers a poll within 10 s

// curl_global_init has to come before other curl use. The static local runs it once even when two
// clients are built at the same time, and the client's constructor calls it before a Worker can
// create its handles.
void InitCurl() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

// curl hands a body over in pieces, so each is appended. Returning less than size * count would
// make curl fail the transfer.
size_t AppendReply(char* data, size_t size, size_t count, void* user) {
  static_cast<Bytes*>(user)->insert(static_cast<Bytes*>(user)->end(), data, data + size * count);
  return size * count;
}

// One keep-alive HTTP connection that a stop can interrupt at once.
class HttpCall {
 public:
  HttpCall() : easy_(curl_easy_init()), multi_(curl_multi_init()) {}
  ~HttpCall() {
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
  }
  // curl_multi_wakeup may be called from another thread. It only ends the wait inside Post, whose
  // loop then tests `stop`, so a caller that wants to interrupt has to set `stop` first.
  void Wake() { curl_multi_wakeup(multi_); }

  struct Proxy {
    bool use = false;
    std::string address, username, password;
  };

  // True with the status when a reply came; false on a broken link, a
  // time-out or a stop.
  bool Post(const std::string& url, const Proxy& proxy, const Bytes& body, long timeoutMs,
            const std::atomic<bool>& stop, Bytes* reply, long* status) {
    // A failed transfer can leave part of a body here, so the content counts only when Post
    // returns true.
    reply->clear();
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this curl may use signals for name-lookup time-outs, which do not mix with several
    // threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    // curl keeps this pointer and makes no copy, so `body` has to stay unchanged until the handle
    // is detached below.
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &AppendReply);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, reply);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(easy_, CURLOPT_TCP_NODELAY, 1L);
    if (proxy.use && !proxy.address.empty()) {
      curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.address.c_str());
      curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxy.username.c_str());
      curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    } else {
      // An empty string switches proxies off, including those set in environment variables, and
      // replaces the proxy of an earlier call on this handle.
      curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    }
    // The empty Expect header keeps curl from waiting for a "100 Continue" before it sends a
    // larger body.
    static const char* const kHeaders[] = {"Content-Type: application/octet-stream", "Expect:"};
    curl_slist* headers = nullptr;
    for (const char* header : kHeaders) headers = curl_slist_append(headers, header);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_multi_add_handle(multi_, easy_);
    int running = 1;
    CURLcode result = CURLE_OK;
    bool finished = false;
    // Each round does what is possible without blocking, then sleeps until there is traffic, a
    // wake-up or 1000 ms have passed. A stop set without Wake is therefore still noticed within
    // about a second.
    while (!stop) {
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) {
          result = message->data.result;
          finished = true;
        }
      }
      if (finished || !running) break;
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Detaching cuts off a transfer that a stop left half done, while open connections stay with
    // multi_ for the next Post. The header list may be freed only afterwards, since the handle
    // refers to it until then.
    curl_multi_remove_handle(multi_, easy_);
    curl_slist_free_all(headers);
    if (!finished || result != CURLE_OK) return false;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, status);
    return true;
  }

 private:
  CURL* easy_;
  CURLM* multi_;
};

}  // namespace

// The threads of one activation. Events go through `post`, which drops them
// once the client moved on to another activation.
struct DeskPortalClient::Worker {
  std::string base;  // "http://addr:port/dll"
  HttpCall::Proxy proxy;
  SealKey key{};
  std::string name, password;
  bool host = false, visible = true, params = true, relogin = false;
  int retries = 5;
  // Hand-overs to the window thread (dropped after the activation ended).
  std::function<void(Link, ConnectionState)> state;
  // Activate wires this straight to WriteLog, so it runs on the calling thread and is not dropped
  // with the activation's events.
  std::function<void(const std::string&)> log;
  std::function<void()> loggedIn, started;
  std::function<void(Bytes)> paramsLoaded;
  std::function<void(std::vector<Envelope>)> deliver;
  std::function<void(std::string, bool fatal, bool again)> error;

  // Set once and never taken back: the next activation gets a new Worker.
  std::atomic<bool> stop{false};
  std::atomic<bool> sendBroken{false};
  // Two connections, because a curl handle serves one thread at a time and a waiting long poll
  // would hold up every send.
  HttpCall receiver, sender;
  std::thread mainThread, sendThread;

  // Guards `token` and `outgoing`; `wake` tells SendLoop that one of them, or `stop`, has changed.
  std::mutex lock;
  std::condition_variable wake;
  std::string token;
  std::deque<Envelope> outgoing;

  void Wake() {
    stop = true;
    receiver.Wake();
    sender.Wake();
    // SendLoop tests `stop` under this lock. Notifying without it could fall between that test and
    // the start of the wait, and the thread would sleep on while StopWorker waits to join it.
    std::lock_guard<std::mutex> hold(lock);
    wake.notify_all();
  }

  // A call with retries; the body opens under the key. Nothing after every
  // try failed, or (with *unsealed set) when the gateway answered with
  // something that does not open.
  std::optional<Bytes> Call(HttpCall& http, const std::string& call, const Bytes& plain, bool seal, long timeoutMs,
                            bool* unsealed) {
    const Bytes body = seal ? Seal(key, plain) : plain;
    // `retries` counts the tries after the first one: with 2, a dead link is tried three times,
    // and with 0 once.
    for (int attempt = 0; attempt <= retries && !stop; ++attempt) {
      Bytes reply;
      long status = 0;
      if (!http.Post(base + "/desk/" + call, proxy, body, timeoutMs, stop, &reply, &status)) continue;
      if (!seal) {
        if (status == 200) return reply;
        continue;
      }
      // In a sealed call a status other than 200 counts as a reply that does not open, and it ends
      // the tries at once. The flag is set here but never cleared, so the caller has to start it
      // at false.
      std::optional<Bytes> opened = status == 200 ? Unseal(key, reply.data(), reply.size()) : std::nullopt;
      if (!opened) {
        *unsealed = true;
        return std::nullopt;
      }
      return opened;
    }
    return std::nullopt;
  }

  void Run();
  void SendLoop();
  // Logs in; returns the fatal text (empty with a token set when it worked;
  // "" without a token after a plain failure).
  std::string Login(bool* retryable);
};

// Two calls make a login: "hello" fetches a nonce unsealed, then "login" returns it sealed, with a
// proof made from key, nonce and name. Only a lost connection sets *retryable; a refusal or an
// unreadable answer leaves it false, which Run treats as fatal.
std::string DeskPortalClient::Worker::Login(bool* retryable) {
  *retryable = false;
  bool unsealed = false;
  std::optional<Bytes> nonce = Call(receiver, "hello", {}, false, kCallTimeoutMs, &unsealed);
  if (!nonce) {
    *retryable = true;
    return "Can not connect to the Gateway.";
  }
  ByteWriter out;
  out.Blob(*nonce).Blob(LoginProof(key, *nonce, name)).Text(name).Text(password);
  out.U8(host ? 1 : 0).U8(visible ? 1 : 0);
  std::optional<Bytes> reply = Call(receiver, "login", out.Take(), true, kCallTimeoutMs, &unsealed);
  // Call returns nothing in this case too, so this test has to come before the one for a lost
  // connection.
  if (unsealed) return "The Gateway's reply could not be opened (wrong Secure Key?).";
  if (!reply) {
    *retryable = true;
    return "Can not connect to the Gateway.";
  }
  ByteReader in(*reply);
  std::uint8_t code = 0;
  std::string gotToken;
  if (!in.U8(&code) || !in.Text(&gotToken)) return "The Gateway's reply is damaged.";
  switch (code) {
    case kDone: {
      // SendLoop sleeps while there is no token, so the token is set under the lock and the thread
      // is notified.
      std::lock_guard<std::mutex> hold(lock);
      token = gotToken;
      wake.notify_all();
      return "";
    }
    case kWrongLogin: return "Login refused: wrong Username or Password.";
    case kRefused: return "Login refused by the Gateway.";
    // Takes kBadProof and also codes that are not listed here.
    default: return "Login refused: wrong Secure Key.";
  }
}

// One round of the outer loop is one session, from login to the error that ends it. Returning ends
// only this thread; the Worker stays in place until StopWorker joins it.
void DeskPortalClient::Worker::Run() {
  while (!stop) {
    state(Link::Sending, ConnectionState::NotConnected);
    state(Link::Receiving, ConnectionState::NotConnected);
    log("Logging in as \"" + name + "\" to " + base);
    bool retryable = false;
    const std::string failure = Login(&retryable);
    // A stop makes the login look like a lost connection, so it is tested before the failure is
    // logged and reported.
    if (stop) return;
    if (!failure.empty()) {
      const bool again = retryable && relogin;
      log((retryable ? "ERROR: " : "FATAL ERROR: ") + failure);
      error(failure, !retryable, again);
      if (!again) return;
      continue;
    }
    log("LOGGED IN as \"" + name + "\"");
    state(Link::Sending, ConnectionState::Open);
    state(Link::Receiving, ConnectionState::Open);
    loggedIn();
    // A host fetches its parameters before started(), so onParamsLoaded is queued ahead of
    // onStart. A failure here does not end the session: paramsLoaded is simply not called.
    if (host && params) {
      ByteWriter out;
      {
        std::lock_guard<std::mutex> hold(lock);
        out.Text(token);
      }
      // 0 with an empty blob asks for the parameters; SaveHostParams sends 1 and the data.
      out.U8(0).Blob(Bytes{});
      bool unsealed = false;
      std::optional<Bytes> reply = Call(receiver, "params", out.Take(), true, kCallTimeoutMs, &unsealed);
      const Bytes replyBytes = reply ? *reply : Bytes{};
      ByteReader in(replyBytes);
      std::uint8_t code = 1;
      Bytes blob;
      if (reply && in.U8(&code) && in.Blob(&blob) && code == kDone) paramsLoaded(blob);
    }
    started();
    // The receiver: one long poll after another until a stop or an error.
    std::string broken;
    while (!stop && broken.empty()) {
      // A failed send is picked up here, before the next poll, so the session ends in one place.
      if (sendBroken) {
        broken = "Connection to the Gateway lost.";
        break;
      }
      ByteWriter out;
      {
        std::lock_guard<std::mutex> hold(lock);
        out.Text(token);
      }
      bool unsealed = false;
      std::optional<Bytes> reply = Call(receiver, "recv", out.Take(), true, kPollTimeoutMs, &unsealed);
      if (stop) return;
      if (!reply) {
        broken = unsealed ? "The Gateway's reply could not be opened." : "Connection to the Gateway lost.";
        break;
      }
      std::uint8_t code = 0;
      // The first byte is the code and the envelope list starts at the second. An empty reply is
      // treated as an ended session, and testing for it first keeps the index in bounds.
      if (reply->empty() || (code = (*reply)[0]) == kNoSession) {
        broken = "Session ended by the Gateway.";
        break;
      }
      std::optional<std::vector<Envelope>> list = DecodeEnvelopes(reply->data() + 1, reply->size() - 1);
      if (!list) {
        broken = "The Gateway's reply is damaged.";
        break;
      }
      if (!list->empty()) {
        state(Link::Receiving, ConnectionState::Receiving);
        deliver(std::move(*list));
        state(Link::Receiving, ConnectionState::Open);
      }
    }
    {
      // Without a token Send drops new envelopes and SendLoop sleeps. Emptying the queue as well
      // keeps envelopes of this session from going out under the token of the next login.
      std::lock_guard<std::mutex> hold(lock);
      token.clear();
      outgoing.clear();
    }
    sendBroken = false;
    log("ERROR: " + broken);
    error(broken, false, relogin);
    if (!relogin) return;
  }
}

void DeskPortalClient::Worker::SendLoop() {
  std::unique_lock<std::mutex> hold(lock);
  while (!stop) {
    // The condition is tested before sleeping and after each wake-up, which covers spurious ones
    // and notifications that came while a call was running.
    wake.wait(hold, [this] { return stop || (!token.empty() && !outgoing.empty()); });
    if (stop) return;
    // The whole queue goes out as one call, in order. With three envelopes waiting and two more
    // added during the call, the batches are three and then two.
    std::vector<Envelope> batch(std::make_move_iterator(outgoing.begin()), std::make_move_iterator(outgoing.end()));
    outgoing.clear();
    ByteWriter out;
    // Read under the same lock as the batch, so token and envelopes belong to one session.
    out.Text(token);
    // Held during the network call, the lock would block Send, and with it the window thread,
    // until the call ended.
    hold.unlock();
    const Bytes list = EncodeEnvelopes(batch);
    out.Raw(list.data(), list.size());
    state(Link::Sending, ConnectionState::Sending);
    bool unsealed = false;
    std::optional<Bytes> reply = Call(sender, "send", out.Take(), true, kCallTimeoutMs, &unsealed);
    state(Link::Sending, ConnectionState::Open);
    hold.lock();
    if (stop) return;
    if (!reply || reply->empty() || (*reply)[0] != kDone) {
      // The receiver reports the broken link (and logs in again when asked).
      sendBroken = true;
      receiver.Wake();
    }
  }
}

// ---- The client on the window thread

DeskPortalClient::DeskPortalClient() : creator_(std::make_unique<CreatorThread>()) { InitCurl(); }

DeskPortalClient::~DeskPortalClient() {
  StopWorker(false);
  ++generation_;
  // Runs over a copy because SetClient(nullptr) calls Detach, which erases from modules_.
  for (PortalModule* module : std::vector<PortalModule*>(modules_)) module->SetClient(nullptr);
}

void DeskPortalClient::OnWindowThread(std::function<void()> call) {
  creator_->Run(std::move(call));
}

// The generation is compared when the call runs, not when it is queued. An event queued under
// generation 3 is dropped if Deactivate has raised the count to 4 by then.
void DeskPortalClient::Post(std::uint64_t generation, std::function<void()> call) {
  creator_->Run([this, generation, call = std::move(call)] {
    if (generation_ == generation) call();
  });
}

void DeskPortalClient::WriteLog(const std::string& line) {
  if (logFolder.empty() || logName.empty()) return;
  std::error_code ignored;
  // An error here is ignored; the stream below then fails to open and the line is lost without
  // disturbing the session.
  std::filesystem::create_directories(logFolder, ignored);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[32], stamp[32];
  std::strftime(day, sizeof day, "%Y_%m_%d", &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // Worker threads and the window thread both write, and clients may share a log file, so one
  // static lock covers the process.
  static std::mutex logLock;
  std::lock_guard<std::mutex> hold(logLock);
  std::ofstream out(logFolder + "/" + logName + "." + day + ".log", std::ios::app);
  out << stamp << "; " << line << "\n";
}

bool DeskPortalClient::UserIsHost(const std::string& user) const {
  auto found = users_.find(user);
  return found != users_.end() && found->second;
}

bool DeskPortalClient::IsHost() const {
  for (PortalModule* module : modules_)
    if (module->Hosts()) return true;
  return false;
}

void DeskPortalClient::Attach(PortalModule* module) {
  // A module listed twice would get each envelope twice.
  if (std::find(modules_.begin(), modules_.end(), module) == modules_.end()) modules_.push_back(module);
}

void DeskPortalClient::Detach(PortalModule* module) {
  modules_.erase(std::remove(modules_.begin(), modules_.end(), module), modules_.end());
}

void DeskPortalClient::Activate() {
  if (active_) return;
  // An activation that ended by itself leaves worker_ set with its threads still to be joined.
  // Destroying a joinable std::thread would terminate the process.
  StopWorker(false);
  active_ = true;
  const std::uint64_t generation = ++generation_;
  auto worker = std::make_shared<Worker>();
  worker->base = std::string(ssl ? "https://" : "http://") + gateAddr + ":" + gatePort + dllPath;
  worker->proxy = {proxy || winHttp, proxyAddr, proxyUsername, proxyPassword};
  worker->key = DeriveSealKey(secureKey);
  worker->name = loginUserName;
  worker->password = loginPassword;
  // Settled at this moment: a host module attached later does not change the running session.
  worker->host = IsHost();
  worker->visible = visible;
  worker->params = gParams;
  worker->relogin = autoRelogin;
  // A negative count would keep Call's loop from making even the first try.
  worker->retries = std::max(0, retryOtherCalls);
  Worker* raw = worker.get();
  worker->log = [this](const std::string& line) { WriteLog(line); };
  worker->state = [this, generation](Link link, ConnectionState state) {
    Post(generation, [this, link, state] {
      if (onConnectionState) onConnectionState(link, state);
    });
  };
  worker->loggedIn = [this, generation] {
    Post(generation, [this] {
      loggedIn_ = true;
      if (onLogIn) onLogIn();
    });
  };
  worker->paramsLoaded = [this, generation](Bytes blob) {
    Post(generation, [this, blob = std::move(blob)] {
      for (PortalModule* module : modules_)
        if (auto* hostModule = dynamic_cast<DeskHostModule*>(module)) hostModule->LoadParams(blob);
      if (onParamsLoaded) onParamsLoaded();
    });
  };
  worker->started = [this, generation] {
    Post(generation, [this] {
      if (onStart) onStart();
    });
  };
  worker->deliver = [this, generation](std::vector<Envelope> list) {
    Post(generation, [this, list = std::move(list)] {
      for (const Envelope& envelope : list) Deliver(envelope);
    });
  };
  worker->error = [this, generation](std::string text, bool fatal, bool again) {
    Post(generation, [this, text, fatal, again] {
      users_.clear();
      // Modules hear of a logout only if the login had been reported, not after a failed attempt.
      if (loggedIn_) {
        loggedIn_ = false;
        for (PortalModule* module : std::vector<PortalModule*>(modules_)) module->OnLoggedOut();
      }
      // Cleared before the handlers run, so one of them can call Activate at once. With `again`
      // set, Run is still logging in and the client stays active.
      if (!again) active_ = false;
      if (fatal) {
        if (onFatalError) onFatalError(text);
      } else if (onError) {
        onError(text);
      }
    });
  };
  (void)raw;
  worker_ = worker;
  // The threads hold a bare pointer; the shared pointer keeps the Worker alive until StopWorker
  // has joined them.
  worker->sendThread = std::thread([raw] { raw->SendLoop(); });
  worker->mainThread = std::thread([raw] { raw->Run(); });
}

void DeskPortalClient::StopWorker(bool logout) {
  // Emptying worker_ first makes a second StopWorker, and a Send from now on, return without
  // effect.
  std::shared_ptr<Worker> worker = std::move(worker_);
  if (!worker) return;
  worker->Wake();
  if (worker->mainThread.joinable()) worker->mainThread.join();
  if (worker->sendThread.joinable()) worker->sendThread.join();
  // The threads have ended, so the token no longer changes. It is empty if the session had already
  // broken, and then no logout call is made.
  if (logout && !worker->token.empty()) {
    ByteWriter out;
    out.Text(worker->token);
    // The Worker's own `stop` is already true and would end Post at once, so the logout gets a
    // flag that stays false and a limit of 3 s.
    std::atomic<bool> never{false};
    HttpCall http;
    Bytes reply;
    long status = 0;
    http.Post(worker->base + "/desk/logout", worker->proxy, Seal(worker->key, out.Take()), 3000, never, &reply,
              &status);
    WriteLog("LOGGED OUT.");
  }
}

void DeskPortalClient::Deactivate() {
  if (!active_) return;
  active_ = false;
  StopWorker(true);
  // Events still queued by the old threads are void from here, so the states below are reported
  // directly.
  const std::uint64_t generation = ++generation_;
  const bool wasLoggedIn = loggedIn_;
  loggedIn_ = false;
  users_.clear();
  for (PortalModule* module : std::vector<PortalModule*>(modules_)) module->OnLoggedOut();
  if (onConnectionState) {
    onConnectionState(Link::Sending, ConnectionState::NotConnected);
    onConnectionState(Link::Receiving, ConnectionState::NotConnected);
  }
  (void)wasLoggedIn;
  // Queued under the new generation, so onLogOut is dropped if a handler above has already
  // activated again.
  Post(generation, [this] {
    if (onLogOut) onLogOut();
  });
}

// Unlike Deactivate, this sends no logout to the gateway and does not raise onLogOut.
void DeskPortalClient::Disconnect() {
  if (active_) {
    active_ = false;
    StopWorker(false);
    ++generation_;
    if (loggedIn_) {
      loggedIn_ = false;
      for (PortalModule* module : std::vector<PortalModule*>(modules_)) module->OnLoggedOut();
    }
  }
}

void DeskPortalClient::SaveHostParams() {
  std::shared_ptr<Worker> worker = worker_;
  if (!worker) return;
  Bytes blob;
  for (PortalModule* module : modules_)
    if (auto* hostModule = dynamic_cast<DeskHostModule*>(module)) blob = hostModule->SaveParams();
  // Saved by the sender's connection order: a small call of its own.
  std::thread([worker, blob] {
    ByteWriter out;
    {
      std::lock_guard<std::mutex> hold(worker->lock);
      if (worker->token.empty()) return;
      out.Text(worker->token);
    }
    out.U8(1).Blob(blob);
    // A connection of its own, since the Worker's two belong to their threads. Call still watches
    // the Worker's `stop`, and the captured shared pointer keeps the Worker alive for this
    // detached thread.
    HttpCall http;
    bool unsealed = false;
    worker->Call(http, "params", out.Take(), true, kCallTimeoutMs, &unsealed);
  }).detach();
}

void DeskPortalClient::LoadHostParams() {
  // Host parameters come with every host login; a load on its own logs in
  // (the program then opens its settings).
  Activate();
}

void DeskPortalClient::Send(Envelope envelope) {
  std::shared_ptr<Worker> worker = worker_;
  if (!worker) return;
  std::lock_guard<std::mutex> hold(worker->lock);
  // Envelopes sent while logged out are dropped, not kept for a later login.
  if (worker->token.empty()) return;
  worker->outgoing.push_back(std::move(envelope));
  worker->wake.notify_all();
}

void DeskPortalClient::Deliver(const Envelope& envelope) {
  if (envelope.module == Module::Gateway) {
    // A notice is exactly two bytes, its kind and a host flag; other sizes are ignored.
    if (envelope.payload.size() != 2) return;
    if (envelope.payload[0] == static_cast<std::uint8_t>(Notice::LoggedIn)) {
      // Stored before the callback, so UserIsHost already answers for this user inside it. A
      // second byte of 1 makes the user a host, 0 a plain user.
      users_[envelope.from] = envelope.payload[1] != 0;
      if (onUserLoggedIn) onUserLoggedIn(envelope.from);
    } else if (envelope.payload[0] == static_cast<std::uint8_t>(Notice::LoggedOut)) {
      users_.erase(envelope.from);
      for (PortalModule* module : std::vector<PortalModule*>(modules_)) module->OnUserLoggedOut(envelope.from);
      if (onUserLoggedOut) onUserLoggedOut(envelope.from);
    }
    return;
  }
  // Every module of the envelope's kind gets it. The copy keeps the loop valid when a handler
  // attaches or detaches a module.
  for (PortalModule* module : std::vector<PortalModule*>(modules_))
    if (module->Kind() == envelope.module) module->OnEnvelope(envelope);
}

// ---- Modules

PortalModule::~PortalModule() {
  if (client_) client_->Detach(this);
}

void PortalModule::SetClient(DeskPortalClient* client) {
  // Leaves the old client first, so a module is listed with one client at a time; null only
  // detaches.
  if (client_) client_->Detach(this);
  client_ = client;
  if (client_) client_->Attach(this);
}

void PortalModule::SendTo(const std::string& user, Bytes payload) {
  if (!client_) return;
  Envelope envelope;
  envelope.module = kind_;
  envelope.to = user;
  envelope.payload = std::move(payload);
  client_->Send(std::move(envelope));
}

}  // namespace plat::desk
