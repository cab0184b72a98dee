#include "logind_gate.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "gio_bus.hpp"
#include "glib_loop.hpp"

namespace pocorin::linux::input {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr int kCallTimeoutMs = 2000;

bool boolProperty(GDBusProxy* proxy, const char* name, bool fallback) {
  GVariant* value = g_dbus_proxy_get_cached_property(proxy, name);
  if (!value) return fallback;
  const bool result = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ? g_variant_get_boolean(value) : fallback;
  g_variant_unref(value);
  return result;
}

// The object path of a session, from a call that returns one.
std::string callForPath(GDBusConnection* bus, const char* method, GVariant* args) {
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kLogind, kManagerPath, kManager, method, args,
                                                G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                nullptr, &raw);
  ErrorPtr error(raw);
  if (!reply) return {};
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  std::string result = path ? path : "";
  g_variant_unref(reply);
  return result;
}

}  // namespace

struct LogindGate::Loop {
  std::shared_ptr<State> state;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GPtr<GDBusConnection> bus;
  GPtr<GDBusProxy> session;

  std::mutex lock;
  std::condition_variable ready;
  bool setUp = false;

  ~Loop() {
    session.reset();
    bus.reset();
    if (loop) g_main_loop_unref(loop);
    if (context) g_main_context_unref(context);
  }

  void update() {
    // A property missing from the cache counts against input.
    const bool active = boolProperty(session.get(), "Active", false);
    const bool locked = boolProperty(session.get(), "LockedHint", false);
    state->allowed = active && !locked;
  }

  static void onChanged(GDBusProxy*, GVariant*, const gchar* const*, gpointer self) {
    static_cast<Loop*>(self)->update();
  }

  // On the gate's thread, its context pushed.
  std::string connect(const std::string& address, std::string path) {
    GError* raw = nullptr;
    bus.reset(connectToBus(address, &raw));
    ErrorPtr error(raw);
    if (!bus) return "no system bus";
    if (path.empty()) path = callForPath(bus.get(), "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(getpid())));
    if (path.empty()) {
      if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id) {
        path = callForPath(bus.get(), "GetSession", g_variant_new("(s)", id));
      }
    }
    if (path.empty()) return "no login session of this program";
    raw = nullptr;
    session.reset(g_dbus_proxy_new_sync(bus.get(), G_DBUS_PROXY_FLAGS_GET_INVALIDATED_PROPERTIES, nullptr, kLogind,
                                        path.c_str(), kSession, nullptr, &raw));
    error.reset(raw);
    if (!session) return "no login session of this program";
    GVariant* active = g_dbus_proxy_get_cached_property(session.get(), "Active");
    if (!active) return "no login session of this program";
    g_variant_unref(active);
    g_signal_connect(session.get(), "g-properties-changed", G_CALLBACK(&Loop::onChanged), this);
    update();
    state->following = true;
    return {};
  }

  void run(const std::string& address, const std::string& path) {
    g_main_context_push_thread_default(context);
    const std::string problem = connect(address, path);
    if (!problem.empty()) state->allowed = true;
    {
      std::lock_guard guard(lock);
      state->problem = problem;
      setUp = true;
    }
    ready.notify_all();
    if (problem.empty()) g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  }
};

LogindGate::LogindGate(std::string busAddress, std::string sessionPath)
    : state_(std::make_shared<State>()), loop_(std::make_shared<Loop>()) {
  loop_->state = state_;
  loop_->context = g_main_context_new();
  loop_->loop = g_main_loop_new(loop_->context, FALSE);
  // Until the session's properties are read, nothing is heard.
  state_->allowed = false;
  auto run = [loop = loop_, busAddress = std::move(busAddress), sessionPath = std::move(sessionPath)] {
    loop->run(busAddress, sessionPath);
  };
  if (!startLoopThread(loop_, std::move(run))) {
    state_->allowed = true;
    state_->problem = "cannot start its thread";
  }
}

LogindGate::~LogindGate() {
  // The thread holds the loop; quitting lets it end and release it.
  if (loop_ && loop_->context) quitLoopOn(loop_->context, loop_->loop);
}

LogindGate& LogindGate::forProcess() {
  static LogindGate& gate = *new LogindGate();
  return gate;
}

}  // namespace pocorin::linux::input
