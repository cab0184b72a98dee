// Pocorin: a black kitten that slaps a wooden block at every key press and
// every left click on the desktop. The entry builds the App, the menu and the
// window options and hands them to the desktop application shell.
#include "app.hpp"
#include "diag.hpp"
#include "shell/shell.hpp"

int main() {
  (void)keyNames();  // built once, before the shell starts
  static App app;    // lives for the whole run

  if (Error error = shell::run(app.shellOptions())) diag::errorLine("Error: " + *error);
  return 0;
}
