// The GTK backend's web view (see shell_gtk.hpp for the other parts):
//  - WebKitGTK (webkit2gtk-4.1) with an ephemeral web context, so a run
//    stores nothing, and a memory budget sized for this one small page;
//  - the page served from an in-memory app:// scheme holding the asset set
//    only (404 for anything else), with a Content-Security-Policy that
//    allows nothing else; navigation only within it, no new windows;
//  - the page runtime as a document-start user script of the top frame, the
//    "pocorin" message handler feeding the page host, the event channel;
//  - lock-down: no context menu, developer tools, zoom or caret browsing;
//  - a lost web process: the page loads again, a few times at most.
#include "shell_gtk.hpp"

#include <string>
#include <string_view>

#include "core/diag.hpp"
#include "host/bridge.hpp"
#include "host/page_origin.hpp"

namespace shell {
namespace {

constexpr const char* kNoBackdropStyle =
    "html, body { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }";
constexpr const char* kMessageHandler = "pocorin";

// The web process's memory budget, sized for this one small page (the
// engine would take the machine's memory): above a fifth it releases what it
// can spare, above half more; checked every 30 s (docs/webkit-gtk.md).
constexpr guint kWebMemoryBudgetMiB = 300;
constexpr double kWebMemoryTrimAt = 0.2;
constexpr double kWebMemoryCollectAt = 0.5;
constexpr double kWebMemoryCheckSeconds = 30.0;

}  // namespace

// --- set-up -------------------------------------------------------------------------

namespace {

// Nothing of the run is kept (no cache, cookies or local storage on disk), and
// the web process's memory is watched against the page's own budget.
GObjectPtr<WebKitWebContext> newWebContext() {
  std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree> pressure(
      webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kWebMemoryBudgetMiB);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(), kWebMemoryTrimAt);
  webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), kWebMemoryCollectAt);
  webkit_memory_pressure_settings_set_poll_interval(pressure.get(), kWebMemoryCheckSeconds);
  GObjectPtr<WebKitWebsiteDataManager> ephemeral(webkit_website_data_manager_new_ephemeral());
  GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", ephemeral.get(), "memory-pressure-settings", pressure.get(),
      nullptr)));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

// Turns on one of WebKit's feature flags by its name; a WebKit without it
// keeps its default.
void enableFeature(WebKitSettings* settings, std::string_view name) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (webkit_feature_get_identifier(feature) == name) webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

GObjectPtr<WebKitSettings> lockedDownSettings() {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  g_object_set(settings.get(),
               "enable-developer-extras", FALSE,
               "javascript-can-open-windows-automatically", FALSE,
               "javascript-can-access-clipboard", FALSE,
               "enable-back-forward-navigation-gestures", FALSE,
               "enable-caret-browsing", FALSE,
               "enable-spatial-navigation", FALSE,
               "enable-write-console-messages-to-stdout", FALSE,
               "enable-page-cache", FALSE,
               "enable-html5-local-storage", FALSE,
               "enable-html5-database", FALSE,
               "enable-webaudio", FALSE,
               "enable-webrtc", FALSE,
               "enable-media-stream", FALSE,
               "allow-file-access-from-file-urls", FALSE,
               "allow-universal-access-from-file-urls", FALSE,
               "zoom-text-only", FALSE,
               nullptr);
  // Composited, or moving sparks leave trails on the transparent page; the
  // canvas drawn in memory, which shows the first frame after a rest at once
  // (docs/webkit-gtk.md).
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_2d_canvas_acceleration(settings.get(), FALSE);
  // The compositor redraws only what changed since the buffer it draws into
  // last showed, not the whole view, every frame (docs/webkit-gtk.md).
  enableFeature(settings.get(), "UseDamagingInformationForCompositing");
  return settings;
}

// A script or style sheet for the top frame of the embedded page only.
constexpr const gchar* kAllowList[] = {"app://pocorin/*", nullptr};

void addDocumentStartScript(WebKitUserContentManager* manager, const char* source) {
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAllowList, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

// The page's message handlers, the page runtime (and the probe's script),
// and the style sheet over a transparent view.
Error GtkShell::buildUserContent() {
  contentManager_.reset(webkit_user_content_manager_new());
  g_signal_connect(contentManager_.get(), "script-message-received::pocorin", G_CALLBACK(&GtkShell::onScriptMessage),
                   this);
  if (!webkit_user_content_manager_register_script_message_handler(contentManager_.get(), kMessageHandler)) {
    return "cannot register the page's message handler";
  }
  events_ = std::make_unique<GtkEventChannel>(contentManager_.get(), [this] { return showsPage(); }, probe_);
  if (!events_->ready()) return "cannot register the page's message handler";
  addDocumentStartScript(contentManager_.get(), bridge::runtimeScript(options(), probe_ != nullptr).c_str());
  if (probe_) addDocumentStartScript(contentManager_.get(), probe::Probe::firstFrameScript());
  if (options().transparentWebView) {
    // The page's zero-radius backdrop blur changes no pixel over a clear
    // view, yet costs a compositing pass per frame (docs/webkit-gtk.md).
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        kNoBackdropStyle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, kAllowList, nullptr);
    webkit_user_content_manager_add_style_sheet(contentManager_.get(), sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  return std::nullopt;
}

GtkWidget* GtkShell::buildWebView(Error& error) {
  webContext_ = newWebContext();
  webkit_web_context_register_uri_scheme(webContext_.get(), "app", &GtkShell::onSchemeRequest, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(webContext_.get()),
                                                        "app");
  if ((error = buildUserContent())) return nullptr;
  GObjectPtr<WebKitSettings> settings = lockedDownSettings();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_.get(),
                                            "user-content-manager", contentManager_.get(), "settings",
                                            settings.get(), nullptr));
  view_ = WEBKIT_WEB_VIEW(view);
  // Never the keyboard focus: WebKit keeps memory for every key event it is
  // given; keys reach the page through the window instead (keys_gtk.cpp).
  gtk_widget_set_can_focus(view, FALSE);
  const GdkRGBA clear{0, 0, 0, options().transparentWebView ? 0.0 : 1.0};
  if (options().transparentWebView) webkit_web_view_set_background_color(view_, &clear);
  g_signal_connect(view, "load-changed", G_CALLBACK(&GtkShell::onLoadChanged), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShell::onDecidePolicy), this);
  g_signal_connect(view, "create", G_CALLBACK(&GtkShell::onCreate), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(&GtkShell::onContextMenu), this);
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(&GtkShell::onZoomChanged), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&GtkShell::onWebProcessTerminated), this);
  g_signal_connect(view, "scroll-event", G_CALLBACK(&GtkShell::onScroll), this);
  return view;
}

void GtkShell::loadPage() { webkit_web_view_load_uri(view_, kAppOrigin.startPage().c_str()); }

bool GtkShell::showsPage() const {
  const gchar* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && kAppOrigin.contains(uri);
}

// --- host -> page ---------------------------------------------------------------

void GtkShell::evaluate(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkShell::deliver(std::string message, Clock::time_point sent) {
  if (events_) events_->send(std::move(message), sent);
}

// --- page -> host ---------------------------------------------------------------

void GtkShell::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  try {
    // Only the page's own document may talk to the host.
    if (!shell->showsPage()) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) return;
    GCharPtr text(jsc_value_to_string(value));
    if (text) shell->host_.pageMessage(text.get());
  } catch (...) {
    diag::failed("handling a page message");
  }
}

void GtkShell::loadFinished() { host_.loadCompleted(); }

void GtkShell::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  try {
    // The document that asked for events is going; the new one asks anew.
    if (event == WEBKIT_LOAD_STARTED && shell->events_) shell->events_->reset();
    if (event == WEBKIT_LOAD_FINISHED) shell->loadFinished();
  } catch (...) {
    diag::failed("handling a page load");
  }
}

// The page navigates only within the asset set, and never opens a window.
gboolean GtkShell::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && kAppOrigin.contains(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void GtkShell::onZoomChanged(GObject* view, GParamSpec*, gpointer) {
  if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
  }
}

// A web process that died (killed, crashed, over its memory limit) leaves an
// empty window: the page is loaded again in a new one (as the page host's
// policy allows), and its ready sequence reruns (the listener is replaced,
// not doubled).
void GtkShell::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  try {
    if (shell->events_) shell->events_->reset();
    shell->host_.showOnce();
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || shell->quitRequested_) return;
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
    if (!shell->host_.reloadAfterLostRenderer()) {
      diag::line(std::string("web-process-terminated: the web process ") + why + " again; not reloading");
      return;
    }
    diag::line(std::string("web-process-terminated: the web process ") + why + "; reloading the page");
    webkit_web_view_load_uri(view, kAppOrigin.startPage().c_str());
  } catch (...) {
    diag::failed("reloading the page after a lost web process");
  }
}

// --- the asset scheme ------------------------------------------------------------

void GtkShell::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  PageResponse answer = respond(*shell->options().assets, kAppOrigin, uri ? uri : "");

  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(answer.body.data(), static_cast<gssize>(answer.body.size()), nullptr));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  const std::string type(answer.contentType);
  webkit_uri_scheme_response_set_content_type(response.get(), type.substr(0, type.find(';')).c_str());
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        std::string(answer.reason).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers()) {
    soup_message_headers_append(headers, std::string(name).c_str(), std::string(value).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace shell
