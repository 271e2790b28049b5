// The in-conference window as the conference session creates it: the room
// subsystem installs a factory that makes its window (dialog 130) for the
// controller; while none is installed no room window can be created. The
// window, once created, posts WM_LOAD_ROOM_INFO (lParam 1) to the controller
// 100 ms later and tells the controller when it is destroyed.
#pragma once

#include "plat/afx.h"

class RoomWindowFactory {
 public:
  virtual ~RoomWindowFactory() = default;
  // Creates the window (not yet shown) for `controller`; null on failure
  // (the factory deletes what it made).
  virtual CWnd* CreateRoomWindow(CWnd* controller) = 0;
};

inline RoomWindowFactory* g_pRoomWindowFactory = nullptr;

inline RoomWindowFactory* GetRoomWindowFactory() { return g_pRoomWindowFactory; }
inline void SetRoomWindowFactory(RoomWindowFactory* factory) { g_pRoomWindowFactory = factory; }
