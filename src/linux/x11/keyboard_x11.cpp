// The Linux (X11) global input listener and taskbar hiding; see keyboard_x11.hpp.
//
// Listener: on a thread of its own, three display connections.
//  - control: creates the record context, and later disables it (Stop, from
//    any thread, under controlLock);
//  - data: blocks in XRecordEnableContext, which calls recordCallback for
//    every recorded event until the context is disabled;
//  - query: window lookups for the outside test of a click and the screen
//    saver's state (listener thread only).
// Each connection is used by one thread at a time, so no Xlib call shares a
// connection concurrently (libX11 >= 1.8 initialises its thread support on
// its own; nothing here depends on it).
//
// Recorded: KeyPress and KeyRelease (the releases only keep track of Alt and
// Ctrl), and ButtonPress when there is a mouse callback. A key is named by
// the server's keymap (xkb_keymap.hpp, followed on the query connection) in
// the group its event's state carries, so that a switch of layout counts
// from the very next key. Auto-repeats arrive
// as further presses and are reported like any press. A press heard while
// the privacy gate is closed or the screen saver is on is dropped (Alt and
// Ctrl are still followed).
#include "keyboard_x11.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/diag.hpp"
#include "core/listener.hpp"
#include "linux/input/modifiers.hpp"
#include "properties.hpp"
#include "screen_saver.hpp"
#include "xkb_keymap.hpp"

using namespace x11;

namespace {

constexpr const char* kLinePrefix = "[Linux] ";
constexpr const char* kAppWindowTitle = "Pocorin";
constexpr const char* kKeyboardHookError = "failed to set keyboard hook";
constexpr const char* kMouseHookError = "failed to set mouse hook";
// X keycodes are evdev codes shifted by 8.
constexpr unsigned kEvdevOffset = 8;

void printLine(const std::string& text) { diag::line(kLinePrefix + text); }

}  // namespace

// ---------------------------------------------------------------------------
// Outside test

bool globalClickIsOutsideApp(Display* display, int x, int y) {
  const XWindow app = findOwnWindowByTitle(display, kAppWindowTitle);
  if (!app) return true;
  const XWindow atPoint = windowAtPoint(display, x, y);
  if (!atPoint) return true;
  return !windowIsDescendantOf(display, app, atPoint);
}

// ---------------------------------------------------------------------------
// Listener

namespace {

void recordCallback(XPointer closure, XRecordInterceptData* data) noexcept;

}  // namespace

struct X11KeyboardManager::Session {
  KeyCallback keyCallback;
  MouseCallback mouseCallback;
  std::function<bool()> inputAllowed;
  std::atomic<std::thread::id> threadId{};

  listener::StartReport started;

  std::mutex finishLock;
  std::condition_variable finishArrived;
  bool finished = false;

  listener::DeliveryGuard delivery{std::string(kLinePrefix) + "a callback"};

  // The control connection and the record context, shared with end().
  std::mutex controlLock;
  DisplayPtr control;
  XRecordContext context = 0;
  bool enabled = false;
  bool endRequested = false;

  // Listener thread only.
  DisplayPtr dataConnection;  // blocked in XRecordEnableContext while listening
  DisplayPtr query;
  std::unique_ptr<XkbKeymap> keymap;  // on query; none without XKB: keys by position
  linuxinput::LayoutKeys positions;
  // Alt and Ctrl, from the recorded presses and releases of their keys and
  // from the modifier state that each key event carries (which also knows a
  // key held since before the listener started).
  linuxinput::ModifierKeys modifiers;

  // The listener thread has closed its connections. Stop waits for it, so
  // that a process which ends right after Stop does not tear Xlib down under
  // a connection that is still closing (it crashed at exit).
  void markFinished() {
    std::lock_guard guard(finishLock);
    finished = true;
    finishArrived.notify_all();
  }

  void awaitFinished(std::chrono::milliseconds limit) {
    if (std::this_thread::get_id() == threadId.load()) return;  // Stop from a callback
    std::unique_lock guard(finishLock);
    finishArrived.wait_for(guard, limit, [this] { return finished; });
  }

  // Stops delivering and disables the record context; XRecordEnableContext
  // then returns on the listener thread, which closes its connections. No
  // callback runs after this returns. Callable from any thread, repeatedly.
  void end() {
    delivery.close();
    std::lock_guard guard(controlLock);
    endRequested = true;
    disableIfEnabled();
  }

  // Under controlLock.
  void disableIfEnabled() {
    if (!enabled || !control) return;
    enabled = false;
    XRecordDisableContext(control.get(), context);
    (void)requestsFailed(control.get());
  }

  // The listener thread's body.
  void run() {
    if (Error error = setUp()) {
      tearDown();
      started.report(std::move(error));
      return;
    }
    Display* data = dataConnection.get();
    const Status status = XRecordEnableContext(data, context, &recordCallback, reinterpret_cast<XPointer>(this));
    // Returns once the context is disabled, or at once when it cannot be enabled.
    if (!status) started.report(kKeyboardHookError);
    tearDown();
  }

  Error setUp() {
    listener::printKeyListenerStarting(kLinePrefix);
    DisplayPtr controlConnection = openDisplay();
    dataConnection = openDisplay();
    if (!controlConnection || !dataConnection) return kKeyboardHookError;
    Display* display = controlConnection.get();
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    int major = 0;
    int minor = 0;
    if (!XQueryExtension(display, "RECORD", &opcode, &firstEvent, &firstError) ||
        !XRecordQueryVersion(display, &major, &minor)) {
      return kKeyboardHookError;
    }
    XRecordClientSpec clients = XRecordAllClients;
    std::unique_ptr<XRecordRange, XFreeDeleter> keys(XRecordAllocRange());
    if (!keys) return kKeyboardHookError;
    keys->device_events.first = KeyPress;
    keys->device_events.last = KeyRelease;
    XRecordRange* keyRanges[] = {keys.get()};
    const XRecordContext created = XRecordCreateContext(display, 0, &clients, 1, keyRanges, 1);
    if (!created || requestsFailed(display)) return kKeyboardHookError;
    {
      std::lock_guard guard(controlLock);
      control = std::move(controlConnection);
      context = created;
    }
    query = openDisplay();
    keymap = XkbKeymap::follow(query.get());
    if (mouseCallback) {
      listener::printMouseListenerStarting(kLinePrefix);
      std::unique_ptr<XRecordRange, XFreeDeleter> buttons(XRecordAllocRange());
      if (!query || !buttons) return kMouseHookError;
      buttons->device_events.first = ButtonPress;
      buttons->device_events.last = ButtonPress;
      // Registering the clients again replaces their ranges: name both.
      XRecordRange* allRanges[] = {keys.get(), buttons.get()};
      if (!XRecordRegisterClients(display, context, 0, &clients, 1, allRanges, 2) || requestsFailed(display)) {
        return kMouseHookError;
      }
    }
    return std::nullopt;
  }

  void tearDown() {
    {
      std::lock_guard guard(controlLock);
      enabled = false;
      if (control && context) {
        XRecordFreeContext(control.get(), context);
        (void)requestsFailed(control.get());
      }
      context = 0;
      control.reset();
    }
    dataConnection.reset();
    keymap.reset();
    query.reset();
  }

  // On the listener thread, from inside XRecordEnableContext.
  void onRecorded(const XRecordInterceptData& data) {
    if (data.category == XRecordStartOfData) {
      {
        std::lock_guard guard(controlLock);
        enabled = true;
        if (endRequested) disableIfEnabled();
      }
      started.report(std::nullopt);
      return;
    }
    if (data.category != XRecordFromServer || !data.data || data.data_len * 4 < sizeof(xEvent)) return;
    xEvent event;
    std::memcpy(&event, data.data, sizeof event);
    const unsigned type = event.u.u.type & 0x7f;
    const unsigned detail = event.u.u.detail;
    switch (type) {
      case KeyPress: onKeyPress(detail - kEvdevOffset, event.u.keyButtonPointer.state); break;
      case KeyRelease: modifiers.set(0, detail - kEvdevOffset, false); break;
      case ButtonPress:
        if (detail == Button1) onLeftButton(event.u.keyButtonPointer.rootX, event.u.keyButtonPointer.rootY);
        break;
      default: break;
    }
  }

  // The privacy gate first (an atomic), then the saver (a round trip).
  bool heard() { return (!inputAllowed || inputAllowed()) && !screenSaverOn(query.get()); }

  void onKeyPress(unsigned evdev, unsigned eventState) {
    modifiers.set(0, evdev, true);
    if (modifiers.systemKey(eventState & Mod1Mask, eventState & ControlMask) || !keyCallback) return;
    if (keymap) keymap->update();
    const linuxinput::LayoutKeys& keys = keymap ? keymap->keys() : positions;
    const auto vkCode = keys.vkCode(evdev, XkbGroupForCoreState(eventState));
    if (!vkCode) return;
    const std::string* name = keyName(*vkCode);
    if (!name || !heard()) return;
    delivery.deliver([&] { keyCallback(*name); });
  }

  void onLeftButton(int x, int y) {
    if (!mouseCallback || !query || !delivery.isOpen() || !heard()) return;
    if (globalClickIsOutsideApp(query.get(), x, y)) delivery.deliver([&] { mouseCallback(); });
  }
};

namespace {

void recordCallback(XPointer closure, XRecordInterceptData* data) noexcept {
  auto* session = reinterpret_cast<X11KeyboardManager::Session*>(closure);
  try {
    session->onRecorded(*data);
  } catch (...) {
    // A throwing callback loses its one event; the listener goes on.
    diag::failed(std::string(kLinePrefix) + "handling a recorded event");
  }
  XRecordFreeData(data);
}

}  // namespace

X11KeyboardManager::~X11KeyboardManager() {
  if (session_) session_->end();
}

Error X11KeyboardManager::Start(shell::Context* ctx, KeyCallback keyCallback, MouseCallback mouseCallback) {
  auto session = std::make_shared<Session>();
  session->keyCallback = std::move(keyCallback);
  session->mouseCallback = std::move(mouseCallback);
  session->inputAllowed = settings_.inputAllowed;
  std::shared_ptr<Session> previous;
  {
    std::lock_guard guard(lock_);
    ctx_ = ctx;
    running_ = true;
    previous = std::exchange(session_, session);
  }
  if (previous) previous->end();  // a second Start replaces the first listener
  try {
    // The thread records its own id before anything can call back, so that a
    // Stop from inside a callback always knows it is on this thread.
    std::thread([session] {
      session->threadId = std::this_thread::get_id();
      session->run();
      session->markFinished();
    }).detach();
  } catch (const std::system_error&) {
    return kKeyboardHookError;
  }
  return session->started.await();
}

Error X11KeyboardManager::Stop() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard guard(lock_);
    running_ = false;
    session = std::move(session_);
  }
  if (session) {
    session->end();
    session->awaitFinished(std::chrono::seconds(2));
  }
  listener::printStopped(kLinePrefix);
  return std::nullopt;
}

bool X11KeyboardManager::running() const {
  std::lock_guard guard(lock_);
  return running_;
}

// ---------------------------------------------------------------------------
// Taskbar hiding

void hideWindowFromTaskbar(Display* display, const std::string& title) {
  const Window window = findOwnWindowByTitle(display, title);
  if (!window) {
    printLine("Window not found, retrying...");
    return;
  }
  const Atom wmState = atom(display, "_NET_WM_STATE");
  const Atom skipTaskbar = atom(display, "_NET_WM_STATE_SKIP_TASKBAR");
  const Atom skipPager = atom(display, "_NET_WM_STATE_SKIP_PAGER");
  if (windowManagerRunning(display) && isViewable(display, window)) {
    // A managed window asks the window manager (EWMH: client message to the root).
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = wmState;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    message.xclient.data.l[1] = static_cast<long>(skipTaskbar);
    message.xclient.data.l[2] = static_cast<long>(skipPager);
    message.xclient.data.l[3] = 1;  // source: an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    XFlush(display);
    // Give the window manager a moment to answer, so that the test that
    // follows usually sees the change on this same attempt.
    for (int poll = 0; poll < 20 && !stateHolds(display, window, skipTaskbar); ++poll) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else {
    // Nobody manages the window (no window manager, or not mapped yet): the
    // state is the window's own property, which a manager reads when it
    // takes the window on.
    std::vector<unsigned long> states;
    if (auto current = readProperty(display, window, wmState, XA_ATOM)) states = current->items;
    for (Atom wanted : {skipTaskbar, skipPager}) {
      if (std::find(states.begin(), states.end(), wanted) == states.end()) states.push_back(wanted);
    }
    XChangeProperty(display, window, wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    (void)requestsFailed(display);
  }
  printLine("Window hidden from taskbar");
}

bool isWindowHiddenFromTaskbar(Display* display, const std::string& title) {
  const Window window = findOwnWindowByTitle(display, title);
  return window && stateHolds(display, window, atom(display, "_NET_WM_STATE_SKIP_TASKBAR"));
}

namespace {

// One attempt of the taskbar task, on its own connection (opened at the
// first attempt, on the task's thread, and again after it could not be).
std::function<bool()> taskbarAttempt(std::string title) {
  auto display = std::make_shared<DisplayPtr>();
  return [display, title = std::move(title)] {
    if (!*display) *display = openDisplay();
    if (!*display) {
      printLine("Window not found, retrying...");
      return false;
    }
    hideWindowFromTaskbar(display->get(), title);
    return isWindowHiddenFromTaskbar(display->get(), title);
  };
}

}  // namespace

void hideFromTaskbarTask(const std::string& title, TaskbarRetry retry) {
  retryTaskbarHiding(kLinePrefix, taskbarAttempt(title), [&] { std::this_thread::sleep_for(retry.wait); },
                     retry.attempts);
}

void startX11TaskbarHiding(std::string title, TaskbarRetry retry) {
  startTaskbarTask(kLinePrefix, taskbarAttempt(std::move(title)), retry);
}
