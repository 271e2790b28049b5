// Helpers of the push road's tests: an engine table that records its calls,
// a stand-in startup window that records what is posted to it, a channel that
// records the packets it is given, and pushed packets built from fields.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "InterfaceManager.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "SessionEngines.h"
#include "UserMessageChannel.h"
#include "plat/afx.h"
#include "plat/outsidelibs.h"

namespace push_test {

class RecordingEngines : public SessionEngines {
 public:
  // Becomes the global engine table for its lifetime. Whatever calls the engines has to be gone
  // before this object, since the destructor leaves a null table.
  RecordingEngines() { SetSessionEngines(this); }
  ~RecordingEngines() override { SetSessionEngines(nullptr); }

  // The comma keeps both steps in one statement: the call is noted and its argument stored, so a
  // test can check the folder and, below, invoke the callback itself.
  void BRXServer_Init(HWND, const char* folder) override { Note("BRXServer_Init"), logFolder = folder; }
  void BRXServer_SetCallbackFunc(ServerPushCallback cb) override { Note("BRXServer_SetCallbackFunc"), callback = cb; }
  int PLMTRUDProxy_Init(HWND, const char*, int port) override {
    Note("PLMTRUDProxy_Init " + std::to_string(port));
    return 1;
  }
  void PLMTRUDProxy_Release() override { Note("PLMTRUDProxy_Release"); }
  void PLMTVideo_Init(HWND, int mode) override { Note("PLMTVideo_Init " + std::to_string(mode)); }
  // The answer comes from a public member, so a test can set it to 0 to play a machine without a
  // camera; recorderLoads does the same for the recorder library.
  int PLMTVideo_IsExist() override { return cameraExists; }
  void PLMTVideo_Release() override { Note("PLMTVideo_Release"); }
  int PLMTGAudio_Init(HWND) override {
    Note("PLMTGAudio_Init");
    return 1;
  }
  void PLMTGAudio_Stop() override { Note("PLMTGAudio_Stop"); }
  void PLMTGAudio_Release() override { Note("PLMTGAudio_Release"); }
  void QuickCam_Release() override { Note("QuickCam_Release"); }
  // The receive times, the audio information and the two relay calls below give fixed answers and
  // leave no note, so they never show up in an expected call list.
  std::uint32_t PLMTGAudio_GetLastRcvTime(const char*) override { return 0; }
  std::uint32_t PLMTVideo_GetLastRcvTime(const char*) override { return 0; }
  std::uint32_t PLMTGAudio_GetGLocInfo() override { return 0; }
  int PLMTRUDProxy_SetCallback(int, RelayReceiveCallback) override { return 1; }
  int PLMTRUDProxy_SendUDPPacket(int, const void*, int) override { return 1; }
  void AttachChatWindowTable() override { Note("AttachChatWindowTable"); }
  void ReleaseChatWindowTable() override { Note("ReleaseChatWindowTable"); }
  int LoadRecorderLibrary(int, int timeout) override {
    Note("LoadRecorderLibrary " + std::to_string(timeout));
    return recorderLoads;
  }
  void UnloadRecorderLibrary() override { Note("UnloadRecorderLibrary"); }
  // Unlike most of the table this goes on to the base class, so the method really is set. The note
  // holds the key's length and not the key: method 2 with 16 bytes would read "PLMTCrypt_SetMethod
  // 2 16".
  int PLMTCrypt_SetMethod(int method, const char* key, int length) override {
    Note("PLMTCrypt_SetMethod " + std::to_string(method) + " " + std::to_string(length));
    return SessionEngines::PLMTCrypt_SetMethod(method, key, length);
  }
  int Polling_Init() override {
    Note("Polling_Init");
    return 1;
  }
  int Polling_Release() override {
    Note("Polling_Release");
    return 1;
  }
  void CreateFileSharingBridge(CWnd*, int mode) override { Note("CreateFileSharingBridge " + std::to_string(mode)); }
  void DestroyFileSharingBridge(int mode) override { Note("DestroyFileSharingBridge " + std::to_string(mode)); }

  void Note(const std::string& call) { calls.push_back(call); }

  std::vector<std::string> calls;
  std::string logFolder;
  ServerPushCallback callback = nullptr;
  int cameraExists = 1;
  int recorderLoads = 1;
};

// The startup window's stand-in: records the messages posted to it.
class StartupStandIn : public CWnd {
 public:
  // A real window is needed because messages are posted to its handle. It is a popup without size
  // or parent and is not made visible.
  StartupStandIn() {
    CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
  }
  ~StartupStandIn() override {
    // A test may already have destroyed the window, in which case there is no handle left to
    // destroy.
    if (GetSafeHwnd()) DestroyWindow();
  }
  std::vector<std::pair<UINT, LPARAM>> posted;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Keeps only messages from WM_USER up, which leaves out the system's own such as WM_CREATE,
    // and stores lParam but not wParam. The base class still handles the message afterwards.
    if (message >= WM_USER) posted.emplace_back(message, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Records the commands it dispatches (through the real dispatcher) and lets a
// test act inside a dispatch.
class RecordingChannel : public CUserMessageChannel {
 public:
  RecordingChannel() { SetUserMessageChannel(this); }
  ~RecordingChannel() override {
    // The channel is unregistered first; the observer is dropped as well, since it may refer to
    // variables of the test that set it.
    SetUserMessageChannel(nullptr);
    SetObserver(nullptr);
  }
  // Stored by length, so the separators and the closing 0x02 remain part of the recorded text.
  void OnUserMessage(const char* body, int length) override { userMessages.emplace_back(body, length); }
  std::vector<std::string> userMessages;
};

// A pushed packet: the command and its fields, each followed by 0x01, the
// last by 0x02.
inline std::string Packet(int command, std::initializer_list<std::string> fields) {
  // Packet(55, {"kim", "12"}) gets the 7 body bytes "kim", 0x01, "12", 0x02. One empty field gives
  // a body of just 0x02, while no fields give no body at all, and then there is no last byte to
  // change.
  std::string body;
  for (const std::string& field : fields) body += field + '\x01';
  if (!body.empty()) body.back() = '\x02';
  // Zeroed first, so header members not set below have a known value. The length counts the body
  // only, not the header.
  ServerPacketHeader header{};
  header.command = static_cast<std::uint16_t>(command);
  header.status = 1;
  header.length = static_cast<std::uint16_t>(body.size());
  std::string packet(reinterpret_cast<const char*>(&header), sizeof(header));
  return packet + body;
}

inline int CommandOf(const char* packet) {
  ServerPacketHeader header;
  // Copied instead of cast, because a char pointer need not be aligned for the header.
  std::memcpy(&header, packet, sizeof(header));
  return header.command;
}

// Enters where the server library would, with the size of header and body together. The bytes
// belong to the string, which lives until the call returns.
inline void CallBack(const std::string& packet) {
  InterfaceManager::ServerPacketCallback(reinterpret_cast<const ServerPacket*>(packet.data()),
                                         static_cast<int>(packet.size()));
}

// Restores the server options after a test changed them.
class OptionsScope {
 public:
  // Resetting at both ends gives the test default options whatever ran before it, and leaves none
  // of its own changes to the next.
  OptionsScope() { TheServerOptions().Reset(); }
  ~OptionsScope() { TheServerOptions().Reset(); }
};


// TheServerLink answered by a script: each request is recorded, and `answer`
// (command, body) gives the reply status and body (status 0: no reply).
class ScriptedLink {
 public:
  struct Reply {
    // A script that fills in nothing thus answers with status 2 and an empty body; the tests use
    // status 3 for a refused request.
    int status = 2;
    std::string body;
  };
  ScriptedLink() {
    // The link takes a plain function pointer, so Send is static and finds its object through
    // Instance. The pointer is set before Send is installed and cleared after it is removed, so
    // Send does not meet a null object. Only one scripted link can be in use at a time.
    Instance() = this;
    TheServerLink().SetSendFunction(&ScriptedLink::Send);
    TheServerLink().SetConnected(true);
  }
  ~ScriptedLink() {
    TheServerLink().SetSendFunction(nullptr);
    TheServerLink().SetConnected(false);
    Instance() = nullptr;
  }
  // Returns a copy made under the lock, so the caller can go through it while other threads keep
  // sending.
  std::vector<std::pair<int, std::string>> Sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }
  // Leaves the locking to Sent; taking the mutex here as well would lock it twice on one thread,
  // which std::mutex does not allow.
  std::vector<int> Commands() {
    std::vector<int> commands;
    for (const auto& request : Sent()) commands.push_back(request.first);
    return commands;
  }
  std::function<Reply(int command, const std::string& body)> answer = [](int, const std::string&) { return Reply{}; };

 private:
  static ScriptedLink*& Instance() {
    static ScriptedLink* instance = nullptr;
    return instance;
  }
  static int Send(const ServerPacket* request, ServerPacket* reply, int, int) {
    ScriptedLink* self = Instance();
    const std::string body(request->body, request->header.length);
    {
      // The lock covers only the recording and is released before the script runs, so a script may
      // itself call Sent or Clear. A request is recorded even if the script then gives no reply.
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->sent_.emplace_back(request->header.command, body);
    }
    const Reply answer = self->answer(request->header.command, body);
    // Status 0 plays a request without a reply: the caller gets 0 and the reply buffer is not
    // touched.
    if (answer.status == 0) return 0;
    reply->header.command = request->header.command;
    reply->header.status = static_cast<std::uint16_t>(answer.status);
    reply->header.length = static_cast<std::uint16_t>(answer.body.size());
    std::memcpy(reply->body, answer.body.data(), answer.body.size());
    return 1;
  }
  std::mutex mutex_;
  std::vector<std::pair<int, std::string>> sent_;
};

// A participant record with the id, the role text and the queue text.
inline std::string ParticipantBytes(const std::string& id, const std::string& role, const std::string& queue = "") {
  std::string record;
  // Writes 17 fields, numbers 0 to 16: the id at 0, the role at 10, the queue at 16 and "x" in the
  // others. The last one ends in 0x02, so an empty queue leaves 0x01 and 0x02 side by side at the
  // end.
  for (int i = 0; i <= 16; ++i) {
    std::string field = i == 0 ? id : i == 10 ? role : i == 16 ? queue : std::string("x");
    record += field + (i == 16 ? '\x02' : '\x01');
  }
  return record;
}

}  // namespace push_test
