// The GTK backend's event channel: the page's held request for events and
// its answers; see event_channel_gtk.hpp for why it works this way.
#include "event_channel_gtk.hpp"

#include <string>
#include <utility>

#include "core/diag.hpp"

namespace pocorin::linux::gtk {

GtkEventChannel::GtkEventChannel(WebKitUserContentManager* manager, std::function<bool()> fromPage,
                                 Probe* probe)
    : manager_(manager), fromPage_(std::move(fromPage)), probe_(probe) {
  const std::string signal = std::string("script-message-with-reply-received::") + kHandler;
  signal_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(&GtkEventChannel::onRequest), this);
  registered_ = webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandler, nullptr);
}

GtkEventChannel::~GtkEventChannel() {
  refuseHeld("the host has stopped");
  queue_.close();
  if (signal_) g_signal_handler_disconnect(manager_, signal_);
  if (registered_) webkit_user_content_manager_unregister_script_message_handler(manager_, kHandler);
}

gboolean GtkEventChannel::onRequest(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  auto* channel = static_cast<GtkEventChannel*>(self);
  try {
    channel->request(value, reply);
  } catch (...) {
    core::printFailed("answering the page's request for events");
    if (channel->held_.get() != reply) webkit_script_message_reply_return_error_message(reply, "the host failed");
  }
  // Every request is answered here or later, never by the engine.
  return TRUE;
}

void GtkEventChannel::request(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (!value || !fromPage_()) {
    webkit_script_message_reply_return_error_message(reply, "refused");
    return;
  }
  // One request is held at a time: the newest asker wins (a page that
  // reloaded asks anew while the old document's last request may still be
  // on its way).
  refuseHeld("asked again");
  held_.reset(webkit_script_message_reply_ref(reply));
  // The answer's value must be made in the engine's context the request came
  // in (see the header): a context of our own corrupts the heap at once.
  heldContext_.reset(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  heldSince_ = std::chrono::steady_clock::now();
  queue_.open();
  answer();
}

void GtkEventChannel::send(std::string message, EventQueue::Clock::time_point sent, bool event) {
  if (!queue_.push(std::move(message), sent, event)) return;
  answer();
}

void GtkEventChannel::reset() {
  refuseHeld("the page is gone");
  queue_.close();
}

void GtkEventChannel::answer() {
  if (!held_ || queue_.empty()) return;
  ReplyPtr reply = std::move(held_);
  JSCValue* value;
  if (std::chrono::steady_clock::now() - heldSince_ < kFresh) {
    EventQueue::Batch batch = queue_.take();
    value = jsc_value_new_string(heldContext_.get(), batch.json.c_str());
    if (probe_) {
      for (auto sent : batch.sent) probe_->emitted(sent);
    }
  } else {
    // Held through a quiet spell: its context may be stale (see the header).
    // A number lives in no heap; the events wait for the next request.
    value = jsc_value_new_number(heldContext_.get(), kAskAgain);
  }
  heldContext_.reset();
  webkit_script_message_reply_return_value(reply.get(), value);
  g_object_unref(value);
}

void GtkEventChannel::refuseHeld(const char* why) {
  if (!held_) return;
  ReplyPtr reply = std::move(held_);
  heldContext_.reset();
  webkit_script_message_reply_return_error_message(reply.get(), why);
}

}  // namespace pocorin::linux::gtk
