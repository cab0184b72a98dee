// Why no keyboard could be read from the input device folder, as one
// diagnostic line that says what to do. Reading /dev/input needs membership
// of the `input` group (or a udev rule that gives the logged-in user access):
// the facts are gathered here and worded by a pure function, so that each
// case is tested without a system to match.
#pragma once

#include <string>

namespace pocorin::linux::evdev {

struct AccessFacts {
  std::string folder;          // "/dev/input"
  bool folderExists = false;
  int eventNodes = 0;          // event* nodes in the folder
  int deniedNodes = 0;         // of which opening failed for want of permission
  int keyboards = 0;           // keyboards opened
  std::string user;            // the user's name ("" when unknown)
  bool groupExists = false;    // the system has an `input` group
  bool groupListed = false;    // the user is a member in the group database
  bool groupInProcess = false; // the process runs with it
};

// The group database and the process's groups for the current user.
void gatherGroupFacts(AccessFacts& facts);

// The diagnostic line (without the "[Linux] " prefix) for a folder where no
// keyboard could be opened; empty when a keyboard was opened.
std::string accessDiagnosis(const AccessFacts& facts);

}  // namespace pocorin::linux::evdev
