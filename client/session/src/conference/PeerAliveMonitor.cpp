/*
 * Watches the peers of a conference room and tells the room window when one has fallen silent. The
 * thread begun by Start wakes every kPassMs, sends a heartbeat while there are peers, and compares
 * each peer's last sign of life with the clock; heartbeats coming in refresh those stamps through
 * a static callback. Callers, callback and thread share the peer list, so it is touched under
 * m_peersLock. Site code 114 keeps no peers; there the thread tells the room's current owner about
 * changes between idle and active.
 */
#include "PeerAliveMonitor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "SessionEngines.h"
#include "UserIdentity.h"
#include "UserMessageChannel.h"
#include "plat/kernel.h"
#include "plat/text.h"
#include "plat/win.h"

namespace {

// Not owned. It points to the monitor constructed last, because the static heartbeat callback gets
// no object of its own.
CPeerAliveMonitor* g_monitor = nullptr;

// Within `limit` ms before `now` (unsigned differences survive the wrap).
bool HeardWithin(std::uint32_t then, std::uint32_t now, std::uint32_t limit) {
  // With then = 0xFFFFFF00 and now = 0x00000100 the difference is 0x200, so 512 ms have passed
  // although the counter wrapped.
  return static_cast<std::uint32_t>(now - then) <= limit;
}

}  // namespace

CPeerAliveMonitor* GetPeerAliveMonitor() { return g_monitor; }

CPeerAliveMonitor::CPeerAliveMonitor() { g_monitor = this; }

CPeerAliveMonitor::~CPeerAliveMonitor() {
  // The thread's lambda holds this, so it has to be joined before the members go away.
  Stop();
  // A monitor constructed later may have taken the pointer; it must keep it.
  if (g_monitor == this) g_monitor = nullptr;
}

bool CPeerAliveMonitor::MonitorsPeers() {
  const int site = TheSettings().GetSiteCode();
  return site != 113 && site != 114;
}

int CPeerAliveMonitor::Start(HWND roomWindow) {
  if (m_thread) return 0;
  {
    CCriticalLock::Scoped hold(m_peersLock);
    m_peers.clear();
  }
  m_roomWindow = roomWindow;
  TheSessionEngines().PLMTRUDProxy_SetCallback(kHeartbeatChannel, &CPeerAliveMonitor::PeerHeartbeatCallback);
  // Manual reset, so the event stays signalled until MonitorThread resets it.
  m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_quitFlag = 0;
  // 1 means the next report due is "idle", 0 means it is "active"; see ReportIdleState.
  m_idleReported = 1;
  m_thread = plat::StartThread([this] { return MonitorThread(); });
  return 1;
}

void CPeerAliveMonitor::Stop() {
  if (!m_thread) return;
  // Join first: the thread's pass may need what the stopping thread holds.
  StopThread();
  // The relay must not call into a monitor that is gone.
  TheSessionEngines().PLMTRUDProxy_SetCallback(kHeartbeatChannel, nullptr);
  CCriticalLock::Scoped hold(m_peersLock);
  m_peers.clear();
}

void CPeerAliveMonitor::StopThread() {
  m_quitFlag = 1;
  SetEvent(m_stopEvent);
  // A real wait: a report pending to this thread fails at once meanwhile.
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  CloseHandle(m_stopEvent);
  m_thread = nullptr;
  m_stopEvent = nullptr;
}

void CPeerAliveMonitor::AddPeer(const char* userId) {
  if (!userId) return;
  if (!MonitorsPeers()) {
    ConferenceController* controller = GetConferenceController();
    // Lets a lecturer who has just joined be told of an idle state that was already reported.
    if (controller && controller->IsLecturer(userId)) m_idleReported = 1;
    return;
  }
  CCriticalLock::Scoped hold(m_peersLock);
  for (const PeerRecord& peer : m_peers) {
    if (SameUserId(peer.userId, userId)) return;
  }
  PeerRecord record{};
  plat::Utf8CopyTruncated(record.userId, sizeof(record.userId), userId);
  // Counts as heard now, which gives a new peer the full kSilenceMs before it is checked.
  record.lastHeard = GetTickCount();
  m_peers.push_back(record);
}

void CPeerAliveMonitor::RemovePeer(const char* userId) {
  if (!userId || !MonitorsPeers()) return;
  CCriticalLock::Scoped hold(m_peersLock);
  std::erase_if(m_peers, [&](const PeerRecord& peer) { return SameUserId(peer.userId, userId); });
}

void CPeerAliveMonitor::OnHeartbeat(const char* senderId) {
  if (!senderId) return;
  CCriticalLock::Scoped hold(m_peersLock);
  for (PeerRecord& peer : m_peers) {
    if (!SameUserId(peer.userId, senderId)) continue;
    peer.lastHeard = GetTickCount();
    peer.heartbeatSeen = true;
  }
}

int CPeerAliveMonitor::PeerHeartbeatCallback(const char* senderId, const void*, int) {
  if (CPeerAliveMonitor* monitor = g_monitor) monitor->OnHeartbeat(senderId);
  return 1;
}

int CPeerAliveMonitor::GetPeerCount() {
  CCriticalLock::Scoped hold(m_peersLock);
  return static_cast<int>(m_peers.size());
}

bool CPeerAliveMonitor::HasPeer(const char* userId) {
  CCriticalLock::Scoped hold(m_peersLock);
  return std::any_of(m_peers.begin(), m_peers.end(),
                     [&](const PeerRecord& peer) { return SameUserId(peer.userId, userId); });
}

DWORD CPeerAliveMonitor::MonitorThread() {
  // The wait is both the pass timer and the stop signal; the first pass runs only after kPassMs.
  while (WaitForSingleObject(m_stopEvent, kPassMs) == WAIT_TIMEOUT && !m_quitFlag) {
    CheckPeers();
    ReportIdleState();
    ++m_passes;
  }
  ResetEvent(m_stopEvent);
  return 1;
}

void CPeerAliveMonitor::SendPeerHeartbeat() {
  const std::string tick = std::to_string(GetTickCount());
  // UDP may drop packets, so the heartbeat goes out three times, 1 ms apart.
  for (int i = 0; i < 3; ++i) {
    TheSessionEngines().PLMTRUDProxy_SendUDPPacket(kHeartbeatChannel, tick.data(), static_cast<int>(tick.size()));
    Sleep(1);
  }
}

void CPeerAliveMonitor::CheckPeers() {
  if (!MonitorsPeers() || GetPeerCount() == 0) return;
  SendPeerHeartbeat();
  SessionEngines& engines = TheSessionEngines();
  // The window gets a pointer to this local. SendMessage returns only after the handler has, so
  // the handler must copy what it wants to keep.
  PeerRecord report{};
  bool reporting = false;
  {
    CCriticalLock::Scoped hold(m_peersLock);
    const std::uint32_t now = GetTickCount();
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
      PeerRecord& peer = *it;
      if (peer.lastHeard == 0 || HeardWithin(peer.lastHeard, now, kSilenceMs)) continue;
      const std::uint32_t voice = engines.PLMTGAudio_GetLastRcvTime(peer.userId);
      const bool voiceRecent = voice != 0 && HeardWithin(voice, now, kSilenceMs);
      const std::uint32_t video = voiceRecent ? 0 : engines.PLMTVideo_GetLastRcvTime(peer.userId);
      if (voiceRecent || (video != 0 && HeardWithin(video, now, kSilenceMs))) {
        // Stamped with now, not with the media time, so the engines are not asked about this peer
        // again for another kSilenceMs.
        peer.lastHeard = now;
        continue;
      }
      // Silent on all three: reported when it was ever heard from (voice, or
      // heartbeats that stopped); one that never sent anything is not.
      if (voice == 0 && !peer.heartbeatSeen) continue;
      // Copied first, because erase destroys the record and ends the iteration; other silent peers
      // wait for the next pass.
      report = peer;
      m_peers.erase(it);  // removed before the report, never reported twice
      reporting = true;
      break;
    }
  }
  // The report goes out without the lock and carries a copy: the window
  // thread may add or remove peers meanwhile.
  if (reporting && m_roomWindow) ::SendMessage(m_roomWindow, WM_PEER_TIMEOUT, 0, reinterpret_cast<LPARAM>(&report));
}

void CPeerAliveMonitor::ReportIdleState() {
  if (TheSettings().GetSiteCode() != 114) return;
  const std::uint32_t lastSent = TheSessionEngines().PLMTGAudio_GetGLocInfo();
  const bool idle = !HeardWithin(lastSent, GetTickCount(), kIdleMs);
  if (idle != (m_idleReported != 0)) return;
  ConferenceController* controller = GetConferenceController();
  if (!controller) return;
  const std::string owner = controller->GetCurrentOwnerId();
  if (owner.empty() || !controller->IsParticipant(owner.c_str())) return;
  // The flag flips only after a successful send, so a failed one is tried again on the next pass.
  if (TheUserMessageChannel().SendUserMessage70(owner.c_str(), idle ? 1 : 0)) m_idleReported = idle ? 0 : 1;
}
