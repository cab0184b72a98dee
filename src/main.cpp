// Pocorin: a black kitten that slaps a wooden block at every key press and
// every left click on the desktop. The entry builds the App, the menu and the
// window options and hands them to the desktop application shell.
#include "core/app.hpp"
#include "core/diag.hpp"
#include "core/platform.hpp"
#include "core/shell.hpp"

int main() {
  (void)pocorin::core::keyNames();  // built once, before the shell starts
  // Never destroyed: the listener thread and the shell's tasks may still use
  // it while the process ends (the system releases everything then).
  pocorin::core::Platform platform = pocorin::core::nativePlatform();
  static pocorin::core::App& app = *new pocorin::core::App(platform);

  if (pocorin::core::Error error = platform.runShell(app.shellOptions())) pocorin::core::printErrorLine("Error: " + *error);
  return 0;
}
