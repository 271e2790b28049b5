// CPeerAliveMonitor: in a room, sends a heartbeat to the room on relay
// channel 5 every pass and reports a participant from whom nothing (no
// heartbeat, voice or video) arrived for 90 s to the in-conference window
// (WM_PEER_TIMEOUT, lParam: a copy of the peer record). The in-conference
// window owns the one instance: it starts it, adds and removes peers and
// stops it. Nothing of this runs for SiteCodes 113 and 114, except the idle
// report of SiteCode 114.
//
// Threads: the relay's receive thread stamps heartbeats, the monitor thread
// checks every 500 ms, the window thread starts, stops, adds and removes. The
// peer records have the monitor's own lock (never the conference lock, which
// a room load holds across long requests); the walk releases it before the
// synchronous report. Stop joins the thread first (a pending report to the
// stopping thread fails at once), then clears the relay callback and the peers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CriticalLock.h"
#include "plat/types.h"

inline constexpr UINT WM_PEER_TIMEOUT = 1244;
// The relay channel of the heartbeats.
inline constexpr int kHeartbeatChannel = 5;

// One watched participant; WM_PEER_TIMEOUT's lParam points at a copy.
struct PeerRecord {
  char userId[52];
  // Tick of the last sign of life (0: never stamped).
  std::uint32_t lastHeard;
  // A heartbeat of the peer has arrived since it was added.
  bool heartbeatSeen;
};

class CPeerAliveMonitor {
 public:
  static constexpr std::uint32_t kSilenceMs = 90000;
  static constexpr DWORD kPassMs = 500;
  static constexpr std::uint32_t kIdleMs = 60000;

  CPeerAliveMonitor();
  ~CPeerAliveMonitor();
  CPeerAliveMonitor(const CPeerAliveMonitor&) = delete;
  CPeerAliveMonitor& operator=(const CPeerAliveMonitor&) = delete;

  // Reports go to `roomWindow`. 0 when the thread already runs, else 1.
  int Start(HWND roomWindow);
  void Stop();
  void AddPeer(const char* userId);
  void RemovePeer(const char* userId);
  // A heartbeat from `senderId`: stamps its record (when one exists).
  void OnHeartbeat(const char* senderId);
  // The channel-5 callback (the relay's receive thread); returns 1.
  static int PeerHeartbeatCallback(const char* senderId, const void* payload, int length);

  bool IsRunning() const { return m_thread != nullptr; }
  int GetPeerCount();
  bool HasPeer(const char* userId);
  bool IsIdleReported() const { return m_idleReported != 0; }
  // Passes of the monitor thread so far.
  long PassCount() const { return m_passes; }

 private:
  DWORD MonitorThread();
  void CheckPeers();
  void ReportIdleState();
  void SendPeerHeartbeat();
  void StopThread();
  static bool MonitorsPeers();

  CCriticalLock m_peersLock;
  std::vector<PeerRecord> m_peers;
  HANDLE m_thread = nullptr;
  HANDLE m_stopEvent = nullptr;
  HWND m_roomWindow = nullptr;
  std::atomic<unsigned> m_quitFlag{0};
  std::atomic<unsigned> m_idleReported{1};
  std::atomic<long> m_passes{0};
};

// The instance the relay callback reaches, or null.
CPeerAliveMonitor* GetPeerAliveMonitor();
