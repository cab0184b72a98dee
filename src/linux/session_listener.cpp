#include "session_listener.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/diag.hpp"
#include "linux/input/logind_gate.hpp"
#include "linux/input/system_layout.hpp"
#include "linux/x11/keyboard_x11.hpp"
#include "linux/x11/xkb_keymap.hpp"

namespace linuxinput {

bool isWaylandSession(const char* waylandDisplay, const char* sessionType) {
  return (waylandDisplay && *waylandDisplay) || (sessionType && std::strcmp(sessionType, "wayland") == 0);
}

SessionKeyboardManager::SessionKeyboardManager(std::function<std::unique_ptr<EvdevKeyboardManager>()> evdev,
                                               Factory x11, std::function<void()> onEvdevStarted)
    : newEvdev_(std::move(evdev)), newX11_(std::move(x11)), onEvdevStarted_(std::move(onEvdevStarted)) {}

Error SessionKeyboardManager::Start(shell::Context* ctx, KeyCallback keyCallback, MouseCallback mouseCallback) {
  if (auto previous = [&] {
        std::lock_guard guard(lock_);
        serving_ = "";
        return std::move(active_);
      }()) {
    (void)previous->Stop();
  }
  std::shared_ptr<KeyboardManager> chosen;
  const char* name = "x11";
  if (newEvdev_) {
    std::shared_ptr<EvdevKeyboardManager> evdev = newEvdev_();
    if (!evdev->Start(ctx, keyCallback, mouseCallback)) {
      chosen = evdev;
      name = "evdev";
      if (onEvdevStarted_) onEvdevStarted_();
    } else {
      diag::line("[Linux] " + accessDiagnosis(evdev->accessFacts()));
    }
  }
  Error outcome;
  if (!chosen) {
    chosen = newX11_();
    outcome = chosen->Start(ctx, std::move(keyCallback), std::move(mouseCallback));
  }
  std::lock_guard guard(lock_);
  active_ = std::move(chosen);
  serving_ = name;
  return outcome;
}

Error SessionKeyboardManager::Stop() {
  std::shared_ptr<KeyboardManager> active;
  {
    std::lock_guard guard(lock_);
    active = active_;
  }
  if (active) return active->Stop();
  diag::line("[Linux] Global key/mouse listener stopped");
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
  LogindGate& gate = LogindGate::forProcess();
  static std::once_flag said;
  std::call_once(said, [&gate] {
    const std::string problem = gate.problem();
    if (!problem.empty()) diag::line("[Linux] Not pausing input while the session is locked or inactive: " + problem);
  });
  return [&gate] { return gate.allowed(); };
}

}  // namespace

std::unique_ptr<KeymapSource> sessionKeymap(const std::string& systemBus) {
  // The X server's where there is one: Xwayland carries the compositor's
  // keymap (and our window runs through it, so it is there).
  if (auto fromServer = XkbKeymap::followOwn()) return fromServer;
  KeymapNames names;
  const char* source = "libxkbcommon's default";
  if (const char* layout = std::getenv("XKB_DEFAULT_LAYOUT"); layout && *layout) {
    source = "XKB_DEFAULT_LAYOUT";
  } else if (auto system = systemKeymapNames(systemBus)) {
    names = *system;
    source = "the system's layout";
  }
  std::optional<LayoutKeys> keys = compileLayoutKeys(names);
  static std::once_flag said;
  std::call_once(said, [&] {
    diag::line(keys ? "[Linux] No X server tells the keyboard layout: keys are named by \"" + effectiveLayout(names) +
                          "\" (" + source + ")"
                    : std::string("[Linux] No X server tells the keyboard layout, and none could be compiled: keys "
                                  "are named by their place on a US keyboard"));
  });
  if (!keys) return nullptr;
  return std::make_unique<FixedKeymap>(*keys);
}

std::shared_ptr<KeyboardManager> newSessionKeyboardManager() {
  std::function<std::unique_ptr<EvdevKeyboardManager>()> evdev;
  if (isWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) {
    evdev = [] {
      EvdevSettings settings;
      if (const char* folder = std::getenv("POCORIN_TEST_INPUT_DIR"); folder && *folder) settings.folder = folder;
      settings.inputAllowed = sessionGate();
      settings.keymap = [] { return sessionKeymap(); };
      return std::make_unique<EvdevKeyboardManager>(std::move(settings));
    };
  }
  return std::make_shared<SessionKeyboardManager>(
      std::move(evdev), [] { return std::make_shared<X11KeyboardManager>(X11Settings{sessionGate()}); });
}

}  // namespace linuxinput
