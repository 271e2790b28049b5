#include "StartupWindowBase.h"

// The room-list road (login mode 2) is not built yet: it ends the session so
// that the user is never left signed in nowhere.
int StartupWindowBase::RoomListRoad() { return End(); }
