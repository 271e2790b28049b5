// InterfaceManager: the hidden child (id 4102) of the startup window that owns
// the session machinery. Its creation starts the transport libraries, the
// media engines and the helpers in a fixed order and then the packet pump;
// its destruction stops the pump and releases them in a fixed order.
//
// The push road: BRXServer's reader thread calls ServerPacketCallback, which
// copies the packet into the queue and wakes the pump; the pump thread sends
// one WM_PACKET_READY per waiting packet to this window (synchronously); the
// handler pops one packet and hands it to the dispatcher on the window thread.
//
// Rules of the road:
// - The pump waits on its stop event and the packet event together; nothing
//   polls. The quit flag ends it as well.
// - Packets never nest: while a dispatch, or a step of the controller that
//   holds the conference lock (a room entry showing a message box), runs on
//   the window thread, a WM_PACKET_READY served inside it pops nothing; the
//   pump then waits until that step has ended and delivers the packet after it.
// - StopPump waits for the pump thread to end (a pending send to the stopping
//   thread fails at once); after the stop the pump touches nothing of the window.
#pragma once

#include <atomic>
#include <memory>

#include "PacketQueue.h"
#include "ServerPacket.h"
#include "plat/afx.h"

class CSessionPolicyWnd;

inline constexpr UINT WM_PACKET_READY = 1124;
// To the startup window: the session ends (lParam 0, or 6669 for that login kind).
inline constexpr UINT WM_SESSION_END = 1035;
inline constexpr int kInterfaceManagerId = 4102;

inline constexpr const char* kServerDisconnectedText = "Disconnected from server. Please check your network.";

class InterfaceManager : public CWnd {
 public:
  InterfaceManager();
  ~InterfaceManager() override;

  // The invisible child of the startup window; creation runs StartSession
  // and starts the pump. FALSE when the window could not be created.
  BOOL Create(CWnd* parent);
  int StartSession();
  void EndSession();
  // The camera-present flag from the video library, the audio-present flag 1.
  void ProbeDevices();

  // Given to BRXServer_SetCallbackFunc; copies the packet and returns 1.
  static int ServerPacketCallback(const ServerPacket* packet, int size);

  PacketQueue& Queue() { return m_queue; }
  CSessionPolicyWnd* GetPolicyWindow() { return m_policyWnd.get(); }
  bool IsPumpRunning() const { return m_pumpThread != nullptr; }
  // Packets handed to the dispatcher so far.
  long DeliveredCount() const { return m_delivered; }
  // WM_PACKET_READY messages that found delivery held and popped nothing.
  long DeferredCount() const { return m_deferred; }

  // A window-thread step during which pushed packets wait (taken around every
  // dispatch; a controller step that holds the conference lock takes one too).
  class DeliveryHold {
   public:
    DeliveryHold();
    ~DeliveryHold();
    DeliveryHold(const DeliveryHold&) = delete;
    DeliveryHold& operator=(const DeliveryHold&) = delete;
  };

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr UINT_PTR kRetryTimerId = 1;
  static constexpr UINT kRetryPeriodMs = 50;

  LRESULT OnPacketReady();
  LRESULT OnServerDisconnected();
  LRESULT OnRelayDisconnected();
  bool DeliveryBlocked() const;
  void OpenDelivery();
  void StartPump();
  void StopPump();
  DWORD PumpLoop();

  PacketQueue m_queue{kServerPacketSlotBytes};
  HANDLE m_pumpThread = nullptr;
  HANDLE m_stopEvent = nullptr;
  HANDLE m_packetEvent = nullptr;    // auto reset: set by each push
  HANDLE m_deliveryOpen = nullptr;   // manual reset: clear while a packet waits for a step to end
  std::atomic<unsigned> m_quitFlag{0};
  long m_delivered = 0;
  long m_deferred = 0;
  std::unique_ptr<CSessionPolicyWnd> m_policyWnd;
  std::unique_ptr<char[]> m_packetBuffer;
  // Leading bytes of the buffer that may not be zero (the last packet's).
  std::size_t m_packetBufferDirty = kServerPacketSlotBytes;

  friend class DeliveryHold;
};

// The one instance while it exists, else null.
InterfaceManager* GetInterfaceManager();
