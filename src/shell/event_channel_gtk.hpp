// How the GTK shell hands events to its page: the page runtime asks through
// the "pocorinEvents" message handler, the shell holds the request and
// answers it with every event that came since the last answer (see
// event_queue.hpp), and the page asks again. An evaluated script per event
// would do the same, but the engine's UI side keeps about 65 bytes of every
// evaluated script for good: some 4 MiB an hour of steady typing. A reply to
// the page's own request leaves nothing behind.
//
// UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "event_queue.hpp"
#include "probe.hpp"

namespace shell {

class GtkEventChannel {
 public:
  static constexpr const char* kHandler = "pocorinEvents";

  // `fromPage` says whether a request comes from the page's own document;
  // `probe` (may be null) numbers the events as they are handed over.
  GtkEventChannel(WebKitUserContentManager* manager, std::function<bool()> fromPage, probe::Probe* probe);
  // Answers a request still held, and stops listening.
  ~GtkEventChannel();
  GtkEventChannel(const GtkEventChannel&) = delete;
  GtkEventChannel& operator=(const GtkEventChannel&) = delete;

  // Whether the handler could be registered.
  bool ready() const { return registered_; }
  // An event message (JSON text) for the page, sent at `sent`.
  void send(std::string message, EventQueue::Clock::time_point sent);
  // A new page load starts or the web process is gone: a held request is
  // answered with an error and waiting events are dropped; events are lost
  // until the new page asks.
  void reset();

 private:
  struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
  };
  using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;
  struct ContextUnref {
    void operator()(JSCContext* context) const { g_object_unref(context); }
  };

  static gboolean onRequest(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply* reply, gpointer self);
  void request(JSCValue* value, WebKitScriptMessageReply* reply);
  void answer();
  void refuseHeld(const char* why);

  WebKitUserContentManager* manager_;  // owned by the shell, outlives the channel
  std::function<bool()> fromPage_;
  probe::Probe* probe_;
  bool registered_ = false;
  gulong signal_ = 0;
  EventQueue queue_;
  ReplyPtr held_;  // the page's open request, if any
  std::unique_ptr<JSCContext, ContextUnref> heldContext_;  // the engine's context of that request
};

}  // namespace shell
