/*
 * Runs an invisible child window that starts and ends the session's engines and carries server
 * packets from the reader thread to the window thread. ServerPacketCallback queues a packet and
 * wakes the pump thread, which sends WM_PACKET_READY; OnPacketReady then pops one packet and
 * dispatches it. m_deliveryOpen is the gate between them: it is closed when a packet is announced
 * during a hold or the controller's entry, and the pump waits there while packets stay queued. The
 * session starts before the pump, and the pump stops before the session ends.
 */
#include "InterfaceManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "MediaEngines.h"
#include "PLMTRUDPorxy.h"
#include "ServerOptions.h"
#include "SessionEngines.h"
#include "SessionPolicyWnd.h"
#include "UserMessageChannel.h"
#include "plat/kernel.h"
#include "plat/win.h"

namespace {

// The instance; the reader thread's callback reads it under the mutex, so the
// instance cannot go while a push is being copied.
std::mutex g_instanceMutex;
InterfaceManager* g_interfaceManager = nullptr;
// Window-thread steps during which packets wait (see DeliveryHold).
int g_holdDepth = 0;

// The document key's length for the file-encryption library by edition.
int DocumentKeyLength() { return TheSettings().GetSiteCode() == 92 ? 12 : 10; }

// The video engine's mode for the video capture setting; -1 skips the engine.
constexpr int kBridgeModes[] = {1, 0};

}  // namespace

InterfaceManager* GetInterfaceManager() { return g_interfaceManager; }

InterfaceManager::InterfaceManager() : m_packetBuffer(new char[kServerPacketSlotBytes]) {
  // Manual-reset, so a single set ends whichever of its two waits the pump is in, and the next one
  // too.
  m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Auto-reset: one wait uses the signal up.
  m_packetEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Manual-reset and open from the start, so the pump passes freely until OnPacketReady closes it.
  m_deliveryOpen = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  g_interfaceManager = this;
}

InterfaceManager::~InterfaceManager() {
  // Done while the object is still an InterfaceManager, so that WM_DESTROY reaches its WindowProc,
  // stops the pump and ends the session. StopPump below then finds no thread.
  if (GetSafeHwnd()) DestroyWindow();
  StopPump();
  {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_interfaceManager == this) g_interfaceManager = nullptr;
  }
  // The events close only after the pointer is null, because the callback sets m_packetEvent
  // through that pointer under the same mutex.
  for (HANDLE event : {m_stopEvent, m_packetEvent, m_deliveryOpen}) CloseHandle(event);
}

BOOL InterfaceManager::Create(CWnd* parent) {
  // WM_CREATE arrives inside this call, so the session and the pump are already running when
  // Create returns TRUE.
  return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 0, 0, 0, parent ? parent->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(kInterfaceManagerId));
}

LRESULT InterfaceManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT created = CWnd::WindowProc(message, wParam, lParam);
      // -1 refuses the window, so neither the session nor the pump is started for it.
      if (created == -1) return -1;
      StartSession();
      StartPump();
      return created;
    }
    case WM_DESTROY:
      CWnd::WindowProc(message, wParam, lParam);
      StopPump();
      EndSession();
      return 0;
    case WM_PACKET_READY: return OnPacketReady();
    case WM_SERVER_DISCONNECTED: return OnServerDisconnected();
    case WM_RELAY_DISCONNECTED: return OnRelayDisconnected();
    case WM_TIMER:
      if (wParam != kRetryTimerId) break;
      // While still blocked the timer is left running and asks again after the next period.
      if (!DeliveryBlocked()) {
        KillTimer(kRetryTimerId);
        OpenDelivery();
      }
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

int InterfaceManager::StartSession() {
  GlobalSettings& settings = TheSettings();
  SessionEngines& engines = TheSessionEngines();
  const HWND self = GetSafeHwnd();
  const std::string logFolder = PrepareLogFolder();                                  // 1
  engines.BRXServer_Init(self, logFolder.c_str());                                    // 2
  engines.PLMTRUDProxy_Init(self, logFolder.c_str(), settings.GetRelayPort());        // 3
  const int videoMode = CaptureModeOf(settings.videocapture);                          // 4
  if (videoMode >= 0) engines.PLMTVideo_Init(self, videoMode);
  engines.PLMTGAudio_Init(self);                                                      // 5
  engines.AttachChatWindowTable();                                                    // 6
  // A recorder library that does not load only sets recordmethod to 0; the session still starts.
  if (!engines.LoadRecorderLibrary(settings.RecordCodec, 5000)) settings.recordmethod = 0;  // 7
  // Packets that arrive from here on collect in m_queue, since the pump starts only after this
  // method returns.
  engines.BRXServer_SetCallbackFunc(&InterfaceManager::ServerPacketCallback);         // 8
  // The length is capped by the key's own size, so the library is not told of more bytes than
  // there are: a key of 6 gives 6, a key of 20 gives 12 for site code 92 and 10 otherwise.
  engines.PLMTCrypt_SetMethod(0, settings.DocumentKey.c_str(),                        // 9
                              std::min<int>(DocumentKeyLength(), static_cast<int>(settings.DocumentKey.size())));
  for (int mode : kBridgeModes) engines.CreateFileSharingBridge(this, mode);          // 10
  m_policyWnd = std::make_unique<CSessionPolicyWnd>();                                // 11
  // If creation fails the object is dropped, so m_policyWnd is either a created window or null.
  if (!m_policyWnd->Create(this)) m_policyWnd.reset();
  engines.Polling_Init();                                                             // 12
  return 1;
}

void InterfaceManager::EndSession() {
  SessionEngines& engines = TheSessionEngines();
  m_policyWnd.reset();                                                                // 1
  engines.PLMTVideo_Release();                                                        // 2
  engines.PLMTGAudio_Stop();                                                          // 3
  engines.PLMTGAudio_Release();
  engines.ReleaseChatWindowTable();                                                   // 4
  engines.UnloadRecorderLibrary();                                                    // 5
  engines.PLMTRUDProxy_Release();                                                     // 6
  for (int mode : kBridgeModes) engines.DestroyFileSharingBridge(mode);               // 7
  engines.Polling_Release();                                                          // 8
  if (TheServerOptions().GetCameraControlOption()) engines.QuickCam_Release();        // 9
}

void InterfaceManager::ProbeDevices() {
  // Only video is asked of its engine; audio is recorded as present without a query.
  TheSettings().CameraPresent = TheSessionEngines().PLMTVideo_IsExist();
  TheSettings().AudioPresent = 1;
}

// Does no more than queue and log, leaving the handling to the window thread. It returns 1 for a
// dropped packet too, so the caller cannot tell the difference.
int InterfaceManager::ServerPacketCallback(const ServerPacket* packet, int size) {
  // A null packet, or one shorter than its header, is not queued.
  if (!packet || size < kServerPacketHeaderSize) return 1;
  {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    InterfaceManager* self = g_interfaceManager;
    // A refused push sets no event, as there is nothing new for the pump to fetch.
    if (self && self->m_queue.Push(packet, size)) SetEvent(self->m_packetEvent);
  }
  // Logged once the pump is woken, so that the line does not delay the packet.
  WriteLog("CALLBACK ServerPacketCallBack => Pkt Command : %d, Pkt Size : %d, Data Size : %d", packet->header.command,
           packet->header.length, size);
  return 1;
}

// ----- delivery on the window thread

InterfaceManager::DeliveryHold::DeliveryHold() { ++g_holdDepth; }

// Holds nest, and only the last to end may open the gate: with two alive the count goes from 2 to
// 1 and nothing happens, then to 0 and delivery opens, provided the controller is not in its
// entry.
InterfaceManager::DeliveryHold::~DeliveryHold() {
  if (--g_holdDepth == 0 && g_interfaceManager && !g_interfaceManager->DeliveryBlocked())
    g_interfaceManager->OpenDelivery();
}

// The hold count has no lock, so this belongs on the window thread. Without a controller only
// holds can block.
bool InterfaceManager::DeliveryBlocked() const {
  if (g_holdDepth > 0) return true;
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsEntryInProgress();
}

void InterfaceManager::OpenDelivery() { SetEvent(m_deliveryOpen); }

LRESULT InterfaceManager::OnPacketReady() {
  if (DeliveryBlocked()) {
    // Served inside a running step: the packet stays queued and the pump
    // waits until the step ends. A hold reopens delivery as it ends; the
    // controller's entry is looked at again on a timer.
    ResetEvent(m_deliveryOpen);
    ++m_deferred;
    if (g_holdDepth == 0) SetTimer(kRetryTimerId, kRetryPeriodMs);
    return 0;
  }
  // A whole ServerPacket buffer: the popped bytes, zeros after them. Only what
  // the last packet left past this one's end is zeroed; the rest still is.
  char* packet = m_packetBuffer.get();
  int length = 0;
  if (!m_queue.Pop(packet, &length)) return 0;
  const auto popped = static_cast<std::size_t>(length);
  // After a packet of 900 bytes, one of 300 zeroes bytes 300 to 899. A following one of 500 zeroes
  // nothing, because everything past 300 is zero already.
  if (m_packetBufferDirty > popped) std::memset(packet + popped, 0, m_packetBufferDirty - popped);
  m_packetBufferDirty = popped;
  const auto* header = reinterpret_cast<const ServerPacketHeader*>(packet);
  WriteLog("OnPacketReceived => Pkt Command : %d, Pkt Size : %d, Data Size : %d", header->command, header->length,
           length);
  ++m_delivered;
  // While this hold lives, a WM_PACKET_READY handled inside the dispatch returns without popping,
  // so the buffer being read is not overwritten.
  DeliveryHold hold;
  TheUserMessageChannel().DispatchPacket(packet, length);
  return 1;
}

LRESULT InterfaceManager::OnServerDisconnected() {
  ConferenceController* controller = GetConferenceController();
  const bool inRoom = controller && controller->HasRoomWindow();
  CWnd* startup = GetParent();
  const HWND startupWnd = startup ? startup->GetSafeHwnd() : nullptr;
  // This login kind shows no message box: the room is told to leave, or the parent window gets the
  // session end directly.
  if (TheServerOptions().IsLoginKind6669()) {
    TheSettings().ServerDisconnected = 1;
    if (inRoom) ::PostMessage(controller->GetSafeHwnd(), WM_LEAVE_CONFERENCE, 0, 1);
    else if (startupWnd) ::PostMessage(startupWnd, WM_SESSION_END, 0, 6669);
    return 1;
  }
  if (inRoom) {
    ::PostMessage(controller->GetSafeHwnd(), WM_LEAVE_CONFERENCE, 0, 1);
    return 1;
  }
  ::MessageBox(nullptr, kServerDisconnectedText, TheSettings().GetProgramTitle().c_str(),
               MB_OK | MB_ICONERROR | MB_TOPMOST);
  // Reached after the user has closed the box, so the parent does not end the session behind it.
  if (startupWnd) ::PostMessage(startupWnd, WM_SESSION_END, 0, 0);
  return 1;
}

LRESULT InterfaceManager::OnRelayDisconnected() {
  WriteLog("Proxy Server Disconnected");
  return 1;
}

// ----- the pump

void InterfaceManager::StartPump() {
  if (m_pumpThread) return;
  // A previous stop leaves both the flag and the event set, and a new loop would end at once if
  // they were not reset first.
  m_quitFlag = 0;
  ResetEvent(m_stopEvent);
  m_pumpThread = plat::StartThread([this] { return PumpLoop(); });
}

DWORD InterfaceManager::PumpLoop() {
  const HWND target = GetSafeHwnd();
  // The stop event comes first in both arrays because the wait reports the lowest signalled index,
  // so a stop wins over waiting packets.
  const HANDLE packetWaits[2] = {m_stopEvent, m_packetEvent};
  const HANDLE deliveryWaits[2] = {m_stopEvent, m_deliveryOpen};
  while (!m_quitFlag) {
    // The queue is asked before waiting because the event does not count: three quick pushes may
    // leave one signal, and the loop still fetches all three.
    if (!m_queue.HasPacket()) {
      if (WaitForMultipleObjects(2, packetWaits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
      continue;
    }
    // The send below returns only after the handler is done, so one packet is in delivery at a
    // time. A deferred packet stays queued and the next round waits here.
    if (WaitForMultipleObjects(2, deliveryWaits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    if (m_quitFlag) break;
    ::SendMessage(target, WM_PACKET_READY, 0, 0);
  }
  return 1;
}

void InterfaceManager::StopPump() {
  if (!m_pumpThread) return;
  // The flag ends the loop at its next check, and the event wakes it from either wait.
  m_quitFlag = 1;
  SetEvent(m_stopEvent);
  // A real wait: the pump may be inside its send to this very thread, which
  // the platform fails at once while this thread waits for the pump.
  WaitForSingleObject(m_pumpThread, INFINITE);
  CloseHandle(m_pumpThread);
  // A null handle turns a second stop into a no-op and lets StartPump run again.
  m_pumpThread = nullptr;
}
