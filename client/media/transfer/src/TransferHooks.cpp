// The transfer part's answers to the session: the two file-sharing bridges
// and what the room window's coming and going does to them and to the
// file-offer window. Window thread only.
#include <memory>

#include "FileOfferWnd.h"
#include "FileSharingBridge.h"
#include "SessionEngines.h"

namespace {

std::unique_ptr<CFileSharingBridge> g_bridges[2];  // by mode

std::unique_ptr<CFileSharingBridge>* Slot(int mode) {
  return mode == CFileSharingBridge::kDownload || mode == CFileSharingBridge::kUpload ? &g_bridges[mode] : nullptr;
}

void CreateBridge(CWnd* parent, int mode) {
  auto* slot = Slot(mode);
  if (!slot) return;
  auto bridge = std::make_unique<CFileSharingBridge>();
  if (bridge->Create(parent, mode)) *slot = std::move(bridge);
}

void DestroyBridge(int mode) {
  auto* slot = Slot(mode);
  if (!slot || !*slot) return;
  if ((*slot)->GetSafeHwnd()) (*slot)->DestroyWindow();
  slot->reset();
}

bool BridgeConnected(int mode) {
  CFileSharingBridge* bridge = TheFileSharingBridge(mode);
  return bridge && bridge->IsConnected();
}

void RoomWindowOpened(HWND) {
  for (auto& bridge : g_bridges)
    if (bridge) bridge->Start();
}

void RoomWindowClosed(HWND window) {
  for (auto& bridge : g_bridges)
    if (bridge) bridge->Stop();
  if (CFileOfferWnd* offers = CFileOfferWnd::Instance()) offers->CloseWindowsOf(window);
}

}  // namespace

CFileSharingBridge* TheFileSharingBridge(int mode) {
  auto* slot = Slot(mode);
  return slot ? slot->get() : nullptr;
}

void InstallTransferHooks() {
  TransferHooks& hooks = GetTransferHooks();
  hooks.createBridge = &CreateBridge;
  hooks.destroyBridge = &DestroyBridge;
  hooks.bridgeConnected = &BridgeConnected;
  hooks.roomWindowOpened = &RoomWindowOpened;
  hooks.roomWindowClosed = &RoomWindowClosed;
}
