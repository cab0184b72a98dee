#include "screen_saver.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace pocorin::linux::x11 {

bool screenSaverOn(Display* display) {
  int events = 0;
  int errors = 0;
  if (!display || !XScreenSaverQueryExtension(display, &events, &errors)) return false;
  std::unique_ptr<XScreenSaverInfo, decltype(&XFree)> info(XScreenSaverAllocInfo(), &XFree);
  if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info.get())) return false;
  return info->state == ScreenSaverOn;
}

}  // namespace pocorin::linux::x11
