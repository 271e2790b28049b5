// The network check of one video pane of the conference room: for 30 seconds
// it watches whether packets arrive directly from one peer and, when none
// came, asks the peer (user message 65) and switches it to the relay's
// exchange server. A modeless window, hidden while idle; Enter and Escape do
// nothing.
#pragma once

#include <string>

#include "plat/afx.h"

inline constexpr UINT IDD_NETWORK_CHECK = 19254;
inline constexpr UINT IDC_NETWORK_CHECK_PROGRESS = 1014;
inline constexpr int kNetworkCheckSeconds = 30;

// What the check asks of the relay client. The default is the relay library;
// tests install a fake.
class NetworkCheckRelay {
 public:
  virtual ~NetworkCheckRelay() = default;
  virtual bool IsReceivedPacket(const std::string& peerId);
  virtual void SetUseExchangeServer(const std::string& peerId);
};
void SetNetworkCheckRelay(NetworkCheckRelay* relay);  // null: the default

class CDlgNetworkCheck : public CDialog {
 public:
  explicit CDlgNetworkCheck(CWnd* parent = nullptr) : CDialog(IDD_NETWORK_CHECK, parent) {}

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  // Watches the peer: 30 seconds on the bar, the one-second timer, shown in
  // the middle of the screen.
  void Start(const std::string& peerId);
  // Stops the timer, hides the window and forgets the peer.
  void Stop();
  // Stop, when the peer is the one watched (case ignored).
  void CloseIfCurrent(const std::string& peerId);

  const std::string& GetPeerId() const { return m_peerId; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnSecond();
  int Position() const;

  std::string m_peerId;
};
