// Which library the dynamic linker searches first in the web engine's
// processes. WebKit's speech synthesis links a voice library whose tens of
// thousands of data relocations each name a symbol of its own; the linker
// looks every one up from the head of its search list, through the 150-odd
// libraries loaded before it, which costs each process that loads WebKit
// (this one, its web and network processes) some 40-60 ms of its start. The
// program itself links the voice first (CMakeLists.txt); the processes it
// starts get it preloaded, which only moves it to the head of their list:
// they load it anyway (docs/performance.md, "First frame").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pocorin::linux::gtk {

// The file name of WebKit's voice library, up to its version.
inline constexpr std::string_view kWebKitVoice = "libflite_cmu_time_awb.so";

// The paths of the shared objects loaded in this process, in load order.
std::vector<std::string> loadedObjects();

// The value for LD_PRELOAD that puts the loaded object whose file name
// begins with `fileName` first, or nothing: when the user set LD_PRELOAD
// (`current`, not empty), when no such object is loaded, or when its path is
// not absolute or holds a character that separates LD_PRELOAD's entries.
std::optional<std::string> preloadFirst(const std::vector<std::string>& loaded, std::string_view fileName,
                                        const char* current);

}  // namespace pocorin::linux::gtk
