#include "input_access.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace pocorin::linux::evdev {

namespace {
constexpr const char* kGroup = "input";
constexpr const char* kFallback = " Listening through X11 instead, which hears X11 programs only.";
}  // namespace

void gatherGroupFacts(AccessFacts& facts) {
  const passwd* account = getpwuid(getuid());
  facts.user = account && account->pw_name ? account->pw_name : "";
  const group* input = getgrnam(kGroup);
  facts.groupExists = input != nullptr;
  if (!input) return;
  const gid_t inputGid = input->gr_gid;
  if (account && account->pw_gid == inputGid) facts.groupListed = true;
  for (char** member = input->gr_mem; member && *member; ++member) {
    if (facts.user == *member) facts.groupListed = true;
  }
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int filled = getgroups(count, groups.data());
    if (filled > 0) {
      groups.resize(static_cast<std::size_t>(filled));
      facts.groupInProcess = std::find(groups.begin(), groups.end(), inputGid) != groups.end();
    }
  }
  if (getegid() == inputGid) facts.groupInProcess = true;
}

std::string accessDiagnosis(const AccessFacts& facts) {
  if (facts.keyboards > 0) return {};
  const std::string where = facts.folder;
  if (!facts.folderExists) {
    return "No keyboard to read: there is no " + where + " on this system." + kFallback;
  }
  if (facts.eventNodes == 0) {
    return "No keyboard to read: " + where + " holds no event devices." + kFallback;
  }
  if (facts.deniedNodes == 0) {
    return "No keyboard to read: none of the " + std::to_string(facts.eventNodes) + " devices in " + where +
           " is a keyboard." + kFallback;
  }
  const std::string user = facts.user.empty() ? "$USER" : facts.user;
  const std::string denied = "Cannot read the keyboards in " + where + ": ";
  if (facts.groupInProcess) {
    return denied + "permission denied although this program runs in the input group; check the devices' "
                    "owner and mode (ls -l " + where + ")." + kFallback;
  }
  if (facts.groupListed) {
    return denied + user + " was added to the input group after this session began; log out and in again "
                           "(or restart) to take it up." + kFallback;
  }
  if (!facts.groupExists) {
    return denied + "this system has no input group; give the logged-in user access with the udev uaccess "
                    "rule that README shows." + kFallback;
  }
  return denied + user + " is not in the input group. Run: sudo usermod -aG input " + user +
         " and log in again, or install the udev uaccess rule that README shows." + kFallback;
}

}  // namespace pocorin::linux::evdev
