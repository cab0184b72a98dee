#include "password_focus_atspi.hpp"

#include <atspi/atspi-constants.h>  // the role numbers only: nothing of libatspi runs here
#include <gio/gio.h>
#include <pthread.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "linux/input/gio_bus.hpp"
#include "linux/input/glib_loop.hpp"

namespace linuxa11y {

namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kFocusEvent = "object:state-changed:focused";
constexpr int kCallTimeoutMs = 2000;

using linuxinput::ErrorPtr;

GDBusConnection* connectTo(const std::string& address) {
  return address.empty() ? nullptr : linuxinput::connectToBus(address);
}

// The session bus's address, without starting one: GIO would launch a bus
// of its own where the session has none.
std::string sessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + path;
  }
  return {};
}

// Where AT-SPI programs find the accessibility bus.
std::string accessibilityBusAddress() {
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return address;
  const std::string session = sessionBusAddress();
  if (session.empty()) return {};
  GDBusConnection* bus = connectTo(session);
  if (!bus) return {};
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                                                kCallTimeoutMs, nullptr, nullptr);
  std::string address;
  if (reply) {
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    address = text ? text : "";
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return address;
}

}  // namespace

struct AtspiPasswordFocus::Loop {
  std::shared_ptr<State> state;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;

  std::mutex lock;
  std::condition_variable ready;
  bool setUp = false;

  // The thread's own: the focused object, and the number of the focus
  // change whose role is awaited (a late answer for an older one is dropped).
  std::string sender;
  std::string path;
  unsigned change = 0;
  guint stateChanges = 0;
  guint nameChanges = 0;
  std::weak_ptr<Loop> self;  // for the role questions in flight

  ~Loop() {
    if (bus) g_object_unref(bus);
    if (loop) g_main_loop_unref(loop);
    if (context) g_main_context_unref(context);
  }

  struct RoleQuestion {
    std::shared_ptr<Loop> loop;
    unsigned change;
  };

  void focusGained(const char* from, const char* object) {
    sender = from;
    path = object;
    ++change;
    state->password = true;  // until the role is known
    g_dbus_connection_call(bus, from, object, "org.a11y.atspi.Accessible", "GetRole", nullptr,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
                           &Loop::onRole, new RoleQuestion{self.lock(), change});
  }

  void focusLost() {
    sender.clear();
    path.clear();
    ++change;
    state->password = false;
  }

  // The GDBus callbacks below run from C: nothing may leave them.
  static void onRole(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<RoleQuestion> question(static_cast<RoleQuestion*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    guint32 role = ATSPI_ROLE_INVALID;
    if (reply) {
      g_variant_get(reply, "(u)", &role);
      g_variant_unref(reply);
    }
    Loop& loop = *question->loop;
    if (question->change == loop.change) loop.state->password = role == ATSPI_ROLE_PASSWORD_TEXT;
  }

  // StateChanged(detail, detail1, detail2, any data[, properties]), matched on "focused".
  static void onStateChanged(GDBusConnection*, const gchar* from, const gchar* object, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) noexcept {
    auto* self = static_cast<Loop*>(data);
    if (!from || !object || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) ||
        g_variant_n_children(parameters) < 2)
      return;
    GVariant* detail = g_variant_get_child_value(parameters, 0);
    GVariant* gained = g_variant_get_child_value(parameters, 1);
    if (g_variant_is_of_type(detail, G_VARIANT_TYPE_STRING) && g_variant_is_of_type(gained, G_VARIANT_TYPE_INT32) &&
        g_strcmp0(g_variant_get_string(detail, nullptr), "focused") == 0) {
      try {
        if (g_variant_get_int32(gained) != 0) {
          self->focusGained(from, object);
        } else if (self->sender == from && self->path == object) {
          self->focusLost();
        }
      } catch (...) {
        self->state->password = true;  // out of memory: hide rather than show
      }
    }
    g_variant_unref(detail);
    g_variant_unref(gained);
  }

  // A program left the bus: its focused field went with it.
  static void onNameLost(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) noexcept {
    auto* self = static_cast<Loop*>(data);
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (!self->sender.empty() && self->sender == name && newOwner[0] == '\0') self->focusLost();
  }

  // On the follower's thread, its context pushed.
  std::string connect(const std::string& given) {
    const std::string address = given.empty() ? accessibilityBusAddress() : given;
    if (address.empty() || !(bus = connectTo(address))) return "no accessibility bus";
    // Matched by the bus, so that nothing else wakes this thread.
    stateChanges = g_dbus_connection_signal_subscribe(bus, nullptr, "org.a11y.atspi.Event.Object", "StateChanged",
                                                      nullptr, "focused", G_DBUS_SIGNAL_FLAGS_NONE,
                                                      &Loop::onStateChanged, this, nullptr);
    nameChanges = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                     "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, &Loop::onNameLost, this, nullptr);
    // Programs send the events that some listener asked the registry for.
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kRegistry, kRegistryPath, kRegistry, "RegisterEvent",
                                                  g_variant_new("(s@ass)", kFocusEvent,
                                                                g_variant_new_strv(nullptr, 0), ""),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw);
    ErrorPtr error(raw);
    if (!reply) return "no accessibility registry";
    g_variant_unref(reply);
    return {};
  }

  // The thread holds the loop (a shared reference) until this returns.
  void run(const std::string& address) {
    pthread_setname_np(pthread_self(), "a11y-focus");  // so that its cost can be read on its own
    // Owned by this thread from the start, so that a quit from another
    // thread is always queued here, even before the loop runs.
    g_main_context_acquire(context);
    g_main_context_push_thread_default(context);
    const std::string problem = connect(address);
    {
      std::lock_guard guard(lock);
      state->problem = problem;
      setUp = true;
    }
    ready.notify_all();
    if (problem.empty()) g_main_loop_run(loop);
    if (bus) {
      if (stateChanges) g_dbus_connection_signal_unsubscribe(bus, stateChanges);
      if (nameChanges) g_dbus_connection_signal_unsubscribe(bus, nameChanges);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
    }
    // Questions still in flight end now (cancelled by the close).
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_release(context);
  }
};

AtspiPasswordFocus::AtspiPasswordFocus(std::string busAddress)
    : loop_(std::make_shared<Loop>()) {
  loop_->state = state();
  loop_->context = g_main_context_new();
  loop_->loop = g_main_loop_new(loop_->context, FALSE);
  loop_->self = loop_;
  auto run = [loop = loop_, busAddress = std::move(busAddress)] { loop->run(busAddress); };
  if (!linuxinput::startLoopThread(loop_, std::move(run))) state()->problem = "no accessibility bus";
}

AtspiPasswordFocus::~AtspiPasswordFocus() {
  if (loop_ && loop_->context) linuxinput::quitLoopOn(loop_->context, loop_->loop);
}

}  // namespace linuxa11y
