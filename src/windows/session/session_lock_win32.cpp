// What the session watch's notifications decide; see session_lock_win32.hpp.
#include "session_lock_win32.hpp"

#ifdef _WIN32
#include <wtsapi32.h>
#endif

void SessionLock::change(unsigned code) {
  switch (code) {
    case WTS_SESSION_LOCK: locked_ = true; break;
    case WTS_SESSION_UNLOCK:
      locked_ = false;
      hooksMayBeLost(false);
      break;
    case WTS_CONSOLE_DISCONNECT:
    case WTS_REMOTE_DISCONNECT: away_ = true; break;
    case WTS_CONSOLE_CONNECT:
    case WTS_REMOTE_CONNECT: away_ = false; break;
    default: break;
  }
}

void SessionLock::powerChange(unsigned type) {
  if (type == PBT_APMRESUMEAUTOMATIC) hooksMayBeLost(true);
}

void SessionLock::hooksMayBeLost(bool afterResume) {
  if (onHooksMayBeLost) onHooksMayBeLost(afterResume);
}
