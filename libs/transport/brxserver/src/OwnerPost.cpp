/*
 * Posts a message without parameters to the owner window; without the Windows header it does
 * nothing.
 */
#include "ServerConnection.h"

#if __has_include("plat/win.h")
#include "plat/win.h"
#define BRX_HAVE_WINDOWS 1
#endif

namespace brx {
void DefaultOwnerPost(HWND owner, UINT message) {
#ifdef BRX_HAVE_WINDOWS
  PostMessage(owner, message, 0, 0);
#else
  (void)owner;
  (void)message;
#endif
}
}  // namespace brx
