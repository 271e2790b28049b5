/*
 * Counts down while waiting for a first direct packet from one peer, and falls back to the
 * exchange server if none comes. Start stores the peer and sets the bar and the timer; each tick
 * lowers the bar and asks the relay, and Stop ends the wait. The progress bar's position is itself
 * the counter, so the window must exist before Start.
 */
#include "DlgNetworkCheck.h"

#include <strings.h>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "PLMTRUDPorxy.h"
#include "desktop_centre.h"
#include "plat/controls.h"
#include "plat/resource.h"

namespace {

constexpr UINT_PTR kSecondTimer = 0;
constexpr UINT kSecondMs = 1000;
// The number user message 65 carries: "no packets reached me".
constexpr int kNoDirectPackets = 1;

NetworkCheckRelay g_defaultRelay;
// Null selects the built-in relay. A relay set here is not deleted by this code, so it must
// outlive its use.
NetworkCheckRelay* g_relay = nullptr;
NetworkCheckRelay& Relay() { return g_relay ? *g_relay : g_defaultRelay; }

PLAT_RESOURCES(NetworkCheckResources) {
  plat::DialogResource d;
  d.id = IDD_NETWORK_CHECK;
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
  d.cx = 200;
  d.cy = 44;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 7, 186, 10, "Checking your Network, Please wait..."},
      {PROGRESS_CLASS, IDC_NETWORK_CHECK_PROGRESS, WS_VISIBLE | WS_BORDER, 0, 7, 22, 186, 12, ""},
  };
  plat::RegisterDialog(std::move(d));
}

}  // namespace

bool NetworkCheckRelay::IsReceivedPacket(const std::string& peerId) {
  return PLMTRUDProxy_IsReceivedPacket(peerId.c_str()) != 0;
}

void NetworkCheckRelay::SetUseExchangeServer(const std::string& peerId) {
  PLMTRUDProxy_SetUseExchangeServer(peerId.c_str());
}

void SetNetworkCheckRelay(NetworkCheckRelay* relay) { g_relay = relay; }

BOOL CDlgNetworkCheck::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(TheSettings().GetProgramTitle().c_str());
  SendDlgItemMessage(IDC_NETWORK_CHECK_PROGRESS, PBM_SETRANGE32, 0, kNetworkCheckSeconds);
  return TRUE;
}

void CDlgNetworkCheck::Start(const std::string& peerId) {
  m_peerId = peerId;
  SendDlgItemMessage(IDC_NETWORK_CHECK_PROGRESS, PBM_SETPOS, kNetworkCheckSeconds, 0);
  // Starting again with the same timer id replaces the running timer, so the new peer gets the
  // full time.
  SetTimer(kSecondTimer, kSecondMs);
  ShowWindow(SW_SHOW);
  CentreOnDesktop(m_hWnd);
}

void CDlgNetworkCheck::Stop() {
  KillTimer(kSecondTimer);
  ShowWindow(SW_HIDE);
  m_peerId.clear();
}

void CDlgNetworkCheck::CloseIfCurrent(const std::string& peerId) {
  // An empty id means no check is running. Ids are compared without regard to case.
  if (!m_peerId.empty() && strcasecmp(m_peerId.c_str(), peerId.c_str()) == 0) Stop();
}

int CDlgNetworkCheck::Position() const {
  return static_cast<int>(SendDlgItemMessage(IDC_NETWORK_CHECK_PROGRESS, PBM_GETPOS, 0, 0));
}

void CDlgNetworkCheck::OnSecond() {
  if (Position() > 0) {
    // A start value of 3 gives three ticks that ask for packets; the fourth finds 0 and gives up.
    SendDlgItemMessage(IDC_NETWORK_CHECK_PROGRESS, PBM_SETPOS, Position() - 1, 0);
    if (Relay().IsReceivedPacket(m_peerId)) Stop();
    return;
  }
  // No packet came in the whole time: the peer is asked to go through the exchange server.
  ConferenceController* controller = GetConferenceController();
  // The relay switches only if the message to the peer was sent. Stop comes last because it clears
  // the id used here.
  if (controller && controller->SendUserMessage65(m_peerId.c_str(), kNoDirectPackets))
    Relay().SetUseExchangeServer(m_peerId);
  Stop();
}

LRESULT CDlgNetworkCheck::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kSecondTimer) {
    OnSecond();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
