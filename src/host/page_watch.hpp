// A watcher of what passes between the host and the page, for a test aid
// (the GTK shell's test probe): it hears the name of every event the host is
// asked to send, and sees each message the page posts before the host reads
// it. It never sees an event's arguments.
#pragma once

#include <string_view>

namespace shell {

class PageWatch {
 public:
  virtual ~PageWatch() = default;
  // Any thread, as the event is asked for: its name alone.
  virtual void eventAsked(std::string_view name) = 0;
  // UI thread: true when `message` is the watcher's own; the host then
  // leaves it alone.
  virtual bool takeMessage(std::string_view message) = 0;
};

}  // namespace shell
