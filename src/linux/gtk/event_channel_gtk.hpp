// The GTK backend's event channel: the page runtime asks through the
// "pocorinEvents" message handler, the shell holds the request and answers
// it with every event since the last answer (event_queue.hpp), and the page
// asks again. A reply leaves nothing behind in the engine, where an evaluated
// script per event would keep some bytes each for good (docs/webkit-gtk.md).
//
// The engine reads a reply's value in the script context it keeps for
// messages and drops that context after 10 s without one: a string answered
// to an older request would be read in the new context and corrupt the UI
// process's heap. So a request older than kFresh is answered with the number
// kAskAgain, which lives in no heap, and the page asks again at once.
//
// UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "event_queue.hpp"
#include "probe.hpp"

namespace shell {

class GtkEventChannel {
 public:
  static constexpr const char* kHandler = "pocorinEvents";
  static constexpr double kAskAgain = 0;
  static constexpr std::chrono::seconds kFresh{5};  // well inside the engine's 10 s

  // `fromPage` says whether a request comes from the page's own document;
  // `probe` (may be null) numbers the events as they are handed over.
  GtkEventChannel(WebKitUserContentManager* manager, std::function<bool()> fromPage, probe::Probe* probe);
  // Answers a request still held, and stops listening.
  ~GtkEventChannel();
  GtkEventChannel(const GtkEventChannel&) = delete;
  GtkEventChannel& operator=(const GtkEventChannel&) = delete;

  // Whether the handler could be registered.
  bool ready() const { return registered_; }
  // An event message (JSON text) for the page, sent at `sent`; with `event`
  // false another message, in order with the events but not one of them
  // (the probe does not number it).
  void send(std::string message, EventQueue::Clock::time_point sent, bool event = true);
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
  // Answers the held request, if any, with the error `why`.
  void refuseHeld(const char* why);

  WebKitUserContentManager* manager_;  // owned by the shell, outlives the channel
  std::function<bool()> fromPage_;
  probe::Probe* probe_;
  bool registered_ = false;
  gulong signal_ = 0;
  EventQueue queue_;
  ReplyPtr held_;  // the page's open request, if any
  std::unique_ptr<JSCContext, ContextUnref> heldContext_;  // the engine's context of that request
  std::chrono::steady_clock::time_point heldSince_;  // when that request came
};

}  // namespace shell
