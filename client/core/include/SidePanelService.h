// What the client core asks of the conference room's side panel. The room
// installs its panel; until then (and outside a room) there is none and every
// question answers false.
#pragma once

class SidePanelService {
 public:
  virtual ~SidePanelService() = default;
  // The panel's contents tree holds more than one item.
  virtual bool HasContents() const { return false; }
  // Shows the panel's chat tab.
  virtual void ShowChatTab() {}
};

inline SidePanelService* g_pSidePanelService = nullptr;
inline SidePanelService* GetSidePanelService() { return g_pSidePanelService; }
inline void SetSidePanelService(SidePanelService* service) { g_pSidePanelService = service; }
