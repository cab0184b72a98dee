#include "session_listener.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/diag.hpp"
#include "linux/input/logind_gate.hpp"
#include "linux/input/system_layout.hpp"
#include "linux/x11/keyboard_x11.hpp"
#include "linux/x11/xkb_keymap.hpp"

namespace pocorin::linux {

bool isWaylandSession(const char* waylandDisplay, const char* sessionType) {
  return (waylandDisplay && *waylandDisplay) || (sessionType && std::strcmp(sessionType, "wayland") == 0);
}

SessionKeyboardManager::SessionKeyboardManager(std::function<std::unique_ptr<evdev::EvdevKeyboardManager>()> evdev,
                                               Factory x11, std::function<void()> onEvdevStarted)
    : newEvdev_(std::move(evdev)), newX11_(std::move(x11)), onEvdevStarted_(std::move(onEvdevStarted)) {}

core::Error SessionKeyboardManager::Start(core::Context* ctx, core::KeyCallback keyCallback, core::MouseCallback mouseCallback) {
  if (auto previous = [&] {
        std::lock_guard guard(lock_);
        serving_ = "";
        return std::move(active_);
      }()) {
    (void)previous->Stop();
  }
  std::shared_ptr<core::KeyboardManager> chosen;
  const char* name = "x11";
  if (newEvdev_) {
    std::shared_ptr<evdev::EvdevKeyboardManager> evdev = newEvdev_();
    if (!evdev->Start(ctx, keyCallback, mouseCallback)) {
      chosen = evdev;
      name = "evdev";
      if (onEvdevStarted_) onEvdevStarted_();
    } else {
      core::printLine("[Linux] " + evdev::accessDiagnosis(evdev->accessFacts()));
    }
  }
  core::Error outcome;
  if (!chosen) {
    chosen = newX11_();
    outcome = chosen->Start(ctx, std::move(keyCallback), std::move(mouseCallback));
  }
  std::lock_guard guard(lock_);
  active_ = std::move(chosen);
  serving_ = name;
  return outcome;
}

core::Error SessionKeyboardManager::Stop() {
  std::shared_ptr<core::KeyboardManager> active;
  {
    std::lock_guard guard(lock_);
    active = active_;
  }
  if (active) return active->Stop();
  core::printLine("[Linux] Global key/mouse listener stopped");
  return std::nullopt;
}

const char* SessionKeyboardManager::serving() const {
  std::lock_guard guard(lock_);
  return serving_;
}

namespace {

// Both listeners pause while the login session is inactive or locked; where
// that cannot be followed, one line a run says so, once a listener is made.
std::function<bool()> sessionGate() {
  input::LogindGate& gate = input::LogindGate::forProcess();
  static std::once_flag said;
  std::call_once(said, [&gate] {
    const std::string problem = gate.problem();
    if (!problem.empty()) core::printLine("[Linux] Not pausing input while the session is locked or inactive: " + problem);
  });
  return [&gate] { return gate.allowed(); };
}

}  // namespace

std::unique_ptr<input::KeymapSource> sessionKeymap(const std::string& systemBus) {
  // The X server's where there is one: Xwayland carries the compositor's
  // keymap (and our window runs through it, so it is there).
  if (auto fromServer = x11::XkbKeymap::followOwn()) return fromServer;
  input::KeymapNames names;
  const char* source = "libxkbcommon's default";
  if (const char* layout = std::getenv("XKB_DEFAULT_LAYOUT"); layout && *layout) {
    source = "XKB_DEFAULT_LAYOUT";
  } else if (auto system = input::systemKeymapNames(systemBus)) {
    names = *system;
    source = "the system's layout";
  }
  std::optional<input::LayoutKeys> keys = input::compileLayoutKeys(names);
  static std::once_flag said;
  std::call_once(said, [&] {
    core::printLine(keys ? "[Linux] No X server tells the keyboard layout: keys are named by \"" + input::effectiveLayout(names) +
                          "\" (" + source + ")"
                    : std::string("[Linux] No X server tells the keyboard layout, and none could be compiled: keys "
                                  "are named by their place on a US keyboard"));
  });
  if (!keys) return nullptr;
  return std::make_unique<input::FixedKeymap>(*keys);
}

std::shared_ptr<core::KeyboardManager> newSessionKeyboardManager() {
  std::function<std::unique_ptr<evdev::EvdevKeyboardManager>()> evdev;
  if (isWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) {
    evdev = [] {
      evdev::EvdevSettings settings;
      if (const char* folder = std::getenv("POCORIN_TEST_INPUT_DIR"); folder && *folder) settings.folder = folder;
      settings.inputAllowed = sessionGate();
      settings.keymap = [] { return sessionKeymap(); };
      return std::make_unique<evdev::EvdevKeyboardManager>(std::move(settings));
    };
  }
  return std::make_shared<SessionKeyboardManager>(
      std::move(evdev), [] { return std::make_shared<x11::X11KeyboardManager>(x11::X11Settings{sessionGate()}); });
}

}  // namespace pocorin::linux
