// Test aids for code that talks D-Bus: a private bus (dbus-daemon with the
// session configuration, ended with the test) and a peer on it that serves
// objects from a GLib main loop of its own.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace testbus {

class PrivateBus {
 public:
  PrivateBus() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeFds[1], 1);
      close(pipeFds[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
      _exit(127);
    }
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    char line[512] = {};
    if (out && fgets(line, sizeof line, out)) address_ = line;
    if (out) fclose(out);
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// One connection to the bus with a loop on a thread of its own; `work` runs
// there (objects registered from it are served there).
class Peer {
 public:
  explicit Peer(const std::string& address) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this, address] {
      g_main_context_push_thread_default(context_);
      bus_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      ready_ = true;
      g_main_loop_run(loop_);
      if (bus_) g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_main_context_pop_thread_default(context_);
    });
    while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Peer() {
    run([this] { g_main_loop_quit(loop_); });
    thread_.join();
    if (bus_) g_object_unref(bus_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  GDBusConnection* bus() const { return bus_; }
  const char* uniqueName() const { return g_dbus_connection_get_unique_name(bus_); }

  // Runs `work` on the peer's thread and waits for it.
  void run(std::function<void()> work) {
    struct Job {
      std::function<void()> work;
      std::atomic<bool> done{false};
    } job{std::move(work)};
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<Job*>(data);
          job->work();
          job->done = true;
          return G_SOURCE_REMOVE;
        },
        &job);
    while (!job.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Asks for a well-known name; true when it is ours.
  bool own(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 0u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1;
  }

 private:
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  std::atomic<bool> ready_{false};
};

}  // namespace testbus
