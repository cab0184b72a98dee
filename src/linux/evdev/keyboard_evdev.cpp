// The evdev listener; see keyboard_evdev.hpp.
//
// One thread per started listener waits in poll() on: an eventfd that Stop
// writes to, an inotify watch on the device folder, the keymap source's
// connection where it has one, and every open device.
// Its timeout is the click rule's next decision, or none: with nothing to
// read and no click waiting it sleeps. Devices are opened non-blocking and
// read with libevdev until EAGAIN; a hang-up, ENODEV or any other read error
// drops the device alone. Only this thread touches the devices once started.
#include "keyboard_evdev.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "core/diag.hpp"
#include "core/listener.hpp"
#include "evdev_decode.hpp"
#include "linux/input/keymap_source.hpp"
#include "linux/input/own_pointer.hpp"

namespace pocorin::linux::evdev {

namespace {

constexpr const char* kLinePrefix = "[Linux] ";

void printLine(const std::string& text) { core::printLine(kLinePrefix + text); }

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct EvdevFree {
  void operator()(libevdev* device) const { libevdev_free(device); }
};

bool isEventNode(const std::string& name) { return name.rfind("event", 0) == 0; }

input::Ms eventTime(const input_event& event) {
  return static_cast<input::Ms>(event.input_event_sec) * 1000 + event.input_event_usec / 1000;
}

}  // namespace

struct EvdevKeyboardManager::Session {
  struct Device {
    int id = 0;
    std::string name;  // the node's name in the folder
    Fd fd;
    std::unique_ptr<libevdev, EvdevFree> evdev;
    bool keyboard = false;
    bool mouse = false;
  };

  enum class Opened { Device, Denied, Ignored };

  std::string folder;
  std::function<bool()> inputAllowed;
  input::OwnPointer* pointer = nullptr;
  core::KeyCallback keyCallback;
  core::MouseCallback mouseCallback;

  Fd wake;    // eventfd: Stop's signal
  Fd notify;  // inotify on the folder
  std::unique_ptr<input::KeymapSource> keymap;
  bool keymapLost = false;  // its connection hung up: the last keys stay
  std::vector<Device> devices;
  int nextId = 1;
  EventDecoder decoder;
  std::atomic<bool> stopping{false};
  core::DeliveryGuard delivery{std::string(kLinePrefix) + "a callback"};
  std::atomic<int> keyboards{0};
  std::atomic<int> mice{0};

  Opened open(const std::string& name) {
    const std::string path = folder + "/" + name;
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errno == EACCES || errno == EPERM ? Opened::Denied : Opened::Ignored;
    libevdev* raw = nullptr;
    if (libevdev_new_from_fd(fd.get(), &raw) < 0) return Opened::Ignored;  // not an evdev node
    std::unique_ptr<libevdev, EvdevFree> evdev(raw);
    Device device;
    device.keyboard = libevdev_has_event_code(raw, EV_KEY, KEY_A) && libevdev_has_event_code(raw, EV_KEY, KEY_SPACE);
    device.mouse = mouseCallback && libevdev_has_event_code(raw, EV_KEY, BTN_LEFT);
    if (!device.keyboard && !device.mouse) return Opened::Ignored;
    // Event times on the clock our window's presses are compared on; when
    // the device cannot, the time of reading stands in.
    (void)libevdev_set_clock_id(raw, CLOCK_MONOTONIC);
    device.id = nextId++;
    device.name = name;
    device.fd = std::move(fd);
    device.evdev = std::move(evdev);
    if (device.keyboard) ++keyboards;
    if (device.mouse) ++mice;
    devices.push_back(std::move(device));
    return Opened::Device;
  }

  bool isOpen(const std::string& name) const {
    return std::any_of(devices.begin(), devices.end(), [&](const Device& device) { return device.name == name; });
  }

  void drop(std::size_t index) {
    Device& device = devices[index];
    decoder.forget(device.id);
    if (device.keyboard) --keyboards;
    if (device.mouse) --mice;
    devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(index));
  }

  void dropByName(const std::string& name) {
    for (std::size_t index = 0; index < devices.size(); ++index) {
      if (devices[index].name == name) return drop(index);
    }
  }

  // The folder as it is now; on the calling thread (Start's).
  void scan(AccessFacts& facts) {
    DIR* dir = opendir(folder.c_str());
    facts.folderExists = dir != nullptr;
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      if (isEventNode(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      ++facts.eventNodes;
      if (open(name) == Opened::Denied) ++facts.deniedNodes;
    }
    facts.keyboards = keyboards;
  }

  bool allowed() const { return !inputAllowed || inputAllowed(); }

  // Reads what the device has; false when the device is gone.
  bool read(Device& device) {
    const bool open = allowed();
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;) {
      input_event event{};
      const int status = libevdev_next_event(device.evdev.get(), flags, &event);
      if (status == -EAGAIN) {
        if (flags == LIBEVDEV_READ_FLAG_SYNC) {
          flags = LIBEVDEV_READ_FLAG_NORMAL;  // replay done: back to the kernel's events
          continue;
        }
        return true;
      }
      if (status < 0) return false;  // -ENODEV when unplugged, or another error
      const bool replayed = status == LIBEVDEV_READ_STATUS_SYNC;
      if (replayed) flags = LIBEVDEV_READ_FLAG_SYNC;
      const Decoded decoded = decoder.feed(device.id, event, replayed);
      if (!open) continue;
      switch (decoded.kind) {
        case Decoded::Kind::Key:
          if (keyCallback) delivery.deliver([&] { keyCallback(*decoded.name); });
          break;
        case Decoded::Kind::LeftPress:
          if (device.mouse) {
            pointer->devicePress(input::fromEventTime(eventTime(event), input::monotonicNow()));
          }
          break;
        case Decoded::Kind::Nothing: break;
      }
    }
  }

  void onFolderChanged() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t length = ::read(notify.get(), buffer, sizeof buffer);
      if (length <= 0) return;
      for (ssize_t offset = 0; offset < length;) {
        const auto* change = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + change->len);
        if (change->len == 0) continue;
        const std::string name = change->name;
        if (!isEventNode(name)) continue;
        if (change->mask & (IN_DELETE | IN_MOVED_FROM)) {
          dropByName(name);
        } else if (!isOpen(name)) {
          // Created, moved in, or its mode or owner changed (udev gives a new
          // node its permissions just after creating it).
          (void)open(name);
        }
      }
    }
  }

  void deliverClicks() {
    const int outside = pointer->decide(input::monotonicNow());
    for (int click = 0; click < outside && mouseCallback; ++click) delivery.deliver([&] { mouseCallback(); });
  }

  int timeout() const {
    const auto next = pointer->nextDecision();
    if (!next || !mouseCallback) return -1;
    const input::Ms wait = *next - input::monotonicNow();
    return static_cast<int>(std::clamp<input::Ms>(wait, 0, 1000));
  }

  void followKeymap() {
    keymap->update();
    decoder.useLayout(keymap->keys(), keymap->group());
  }

  // The listener thread's body.
  void run() {
    if (keymap) followKeymap();
    std::vector<pollfd> polled;
    while (!stopping) {
      polled.clear();
      polled.push_back({wake.get(), POLLIN, 0});
      if (notify) polled.push_back({notify.get(), POLLIN, 0});
      const std::size_t keymapAt = polled.size();
      const int keymapFd = keymap && !keymapLost ? keymap->fd() : -1;
      if (keymapFd >= 0) polled.push_back({keymapFd, POLLIN, 0});
      const std::size_t first = polled.size();
      for (const auto& device : devices) polled.push_back({device.fd.get(), POLLIN, 0});
      const int ready = ::poll(polled.data(), polled.size(), timeout());
      if (stopping) break;
      if (ready < 0 && errno != EINTR) {
        printLine(std::string("Global input listener ended: poll failed: ") + std::strerror(errno));
        break;
      }
      if (ready > 0) {
        // The keymap first, so that a switch of layout counts for the keys
        // read with it.
        if (keymapFd >= 0) {
          const short events = polled[keymapAt].revents;
          if (events & (POLLERR | POLLHUP | POLLNVAL)) {
            keymapLost = true;
          } else if (events & POLLIN) {
            followKeymap();
          }
        }
        // Back to front, so that dropping a device keeps the others' places.
        const std::size_t count = polled.size() - first;
        for (std::size_t index = count; index-- > 0;) {
          const short events = polled[first + index].revents;
          if (!events) continue;
          bool alive = !(events & (POLLERR | POLLNVAL));
          if (alive && (events & POLLIN)) alive = read(devices[index]);
          if (alive && (events & POLLHUP)) alive = false;
          if (!alive) drop(index);
        }
        // After the devices: a change drops or adds devices, which moves them
        // against the poll list.
        if (notify && (polled[1].revents & POLLIN)) onFolderChanged();
      }
      if (mouseCallback) deliverClicks();
    }
    devices.clear();  // closes every device
    keymap.reset();
    keyboards = 0;
    mice = 0;
    notify.reset();
  }
};

EvdevKeyboardManager::EvdevKeyboardManager(EvdevSettings settings) : settings_(std::move(settings)) {}

EvdevKeyboardManager::~EvdevKeyboardManager() { end(); }

core::Error EvdevKeyboardManager::Start(core::Context* ctx, core::KeyCallback keyCallback, core::MouseCallback mouseCallback) {
  end();  // a second Start replaces the first listener
  auto session = std::make_shared<Session>();
  session->folder = settings_.folder;
  session->inputAllowed = settings_.inputAllowed;
  session->pointer = settings_.pointer ? settings_.pointer : &input::OwnPointer::instance();
  session->keyCallback = std::move(keyCallback);
  session->mouseCallback = std::move(mouseCallback);
  session->wake = Fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // The watch comes first, so that no device plugged in during the scan is missed.
  session->notify = Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (session->notify &&
      inotify_add_watch(session->notify.get(), settings_.folder.c_str(),
                        IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0) {
    session->notify.reset();
  }
  AccessFacts facts;
  facts.folder = settings_.folder;
  session->scan(facts);
  if (facts.keyboards == 0) gatherGroupFacts(facts);
  {
    std::lock_guard guard(lock_);
    ctx_ = ctx;
    running_ = true;
    facts_ = facts;
  }
  if (facts.keyboards == 0 || !session->wake) return kNoReadableKeyboard;  // the session closes what it opened
  if (settings_.keymap) session->keymap = settings_.keymap();
  core::printKeyListenerStarting(kLinePrefix);
  if (session->mouseCallback) core::printMouseListenerStarting(kLinePrefix);
  std::lock_guard guard(lock_);
  try {
    thread_ = std::thread([session] { session->run(); });
  } catch (const std::system_error&) {
    return kNoReadableKeyboard;
  }
  session_ = std::move(session);
  return std::nullopt;
}

void EvdevKeyboardManager::end() {
  std::shared_ptr<Session> session;
  std::thread thread;
  {
    std::lock_guard guard(lock_);
    running_ = false;
    session = std::move(session_);
    thread = std::move(thread_);
  }
  if (!session) return;
  session->stopping = true;
  session->delivery.close();
  const std::uint64_t one = 1;
  (void)!::write(session->wake.get(), &one, sizeof one);
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();  // Stop from inside a callback: the thread ends after it
  } else {
    thread.join();
  }
}

core::Error EvdevKeyboardManager::Stop() {
  end();
  core::printStopped(kLinePrefix);
  return std::nullopt;
}

bool EvdevKeyboardManager::running() const {
  std::lock_guard guard(lock_);
  return running_;
}

AccessFacts EvdevKeyboardManager::accessFacts() const {
  std::lock_guard guard(lock_);
  return facts_;
}

EvdevKeyboardManager::OpenDevices EvdevKeyboardManager::openDevices() const {
  std::lock_guard guard(lock_);
  if (!session_) return {};
  return {session_->keyboards.load(), session_->mice.load()};
}

}  // namespace pocorin::linux::evdev
