#pragma once

// The state of the current room as the other client folders see it. The
// session installs the one current room state with SetCurrentRoomState; null
// means no room state exists yet.

class CRoomState {
 public:
  virtual ~CRoomState() = default;

  // True while the room shows several equal video panes instead of one main
  // pane (depends on the launch mode and the room's screen mode).
  virtual bool IsMultiVideoMode() const = 0;
};

inline CRoomState* g_pCurrentRoomState = nullptr;

inline CRoomState* GetCurrentRoomState() { return g_pCurrentRoomState; }
inline void SetCurrentRoomState(CRoomState* state) { g_pCurrentRoomState = state; }
