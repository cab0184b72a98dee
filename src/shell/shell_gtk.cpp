// The desktop application shell on Linux: GTK 3 and WebKitGTK (webkit2gtk-4.1)
// on X11. What it implements of shell.hpp:
//  - the window: undecorated, keep-above, RGBA visual, app-paintable, a
//    transparent web view filling it; created hidden, centred on the work area
//    of the primary monitor, shown after the first completed load;
//  - the page: an in-memory app:// scheme serving the asset set only (404 for
//    anything else), with a Content-Security-Policy that allows nothing else;
//  - the page runtime as a document-start user script of the top frame, the
//    "pocorin" script message handler (calls, quit, drag, edge resize) and
//    the events the page asks for (event_channel_gtk.hpp);
//  - the context operations, callable from any thread through one ordered
//    queue that the UI thread drains;
//  - menu accelerators (key-down only, auto-repeat ignored), other keys
//    typed at the window handed to the page (the web view never takes the
//    keyboard focus), close request = quit, and the web view's lock-down
//    (no context menu, developer tools, zoom, browser shortcuts, new windows
//    or foreign navigations; an ephemeral web context, so a run stores
//    nothing).
#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "../diag.hpp"
#include "bridge.hpp"
#include "event_channel_gtk.hpp"
#include "probe.hpp"
#include "shell.hpp"

namespace shell {

// The window icon (the 256-pixel kitten), generated at build time; an empty
// set while the art is not there.
const AssetSet& windowIconAssets();

namespace {

constexpr std::string_view kOrigin = "app://pocorin/";
constexpr const char* kStartPage = "app://pocorin/index.html";
constexpr const char* kNoBackdropStyle =
    "html, body { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }";
constexpr const char* kMessageHandler = "pocorin";
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self'; "
    "connect-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// The web process's memory budget. Left to itself the engine takes the
// machine's memory (up to 3 GiB) as the budget and starts to give memory back
// only at a third of it: on a large machine a page that runs for weeks could
// hold a gigabyte before the engine gives anything back. The budget here is sized
// for this one small page. By the engine's count (private dirty anonymous
// memory, about 18 MiB less than the process's anonymous total) the web
// process holds about 40 MiB at rest after start-up and swings between 55
// and 75 MiB while sparks fly. Above a fifth of the budget (60 MiB) it
// releases what it can spare (caches, free pages): under steady typing that
// happens at the top of each swing; at rest only while the count is above
// 60 MiB, at most once per check. Above half (150 MiB) it releases harder
// (compiled code as well). Neither collects the page's garbage on this
// platform: the harder one only asks the script engine's collection timers
// to hurry, and those may be stopped; the engine's own collection settings
// (see run()) keep the garbage small. It checks every 30 s and is never
// killed for its size.
constexpr guint kWebMemoryBudgetMiB = 300;
constexpr double kWebMemoryTrimAt = 0.2;
constexpr double kWebMemoryCollectAt = 0.5;
constexpr double kWebMemoryCheckSeconds = 30.0;

// --- small RAII helpers for GLib objects -------------------------------------

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct MemoryPressureSettingsFree {
  void operator()(WebKitMemoryPressureSettings* settings) const { webkit_memory_pressure_settings_free(settings); }
};

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct MainLoopUnref {
  void operator()(GMainLoop* loop) const {
    if (loop) g_main_loop_unref(loop);
  }
};

// A value that is built once and never destroyed: the shell outlives the run
// because detached tasks (the ready sequence, the input listener) may still
// reach the context while the process exits.
template <class T>
class Immortal {
 public:
  Immortal() { new (&storage_) T(); }
  T& get() { return *std::launder(reinterpret_cast<T*>(&storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Floor division, so that positions left of or above the work area move the
// window there too.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

// --- accelerators --------------------------------------------------------------

constexpr guint kModifierMask = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;

struct Accelerator {
  guint keyval = 0;  // lower case
  guint modifiers = 0;
  std::function<void()> action;
};

// "CmdOrCtrl+Q", "Ctrl+Shift+F5", ... -> keyval and modifiers; nullopt when
// the text names no key this shell knows.
std::optional<Accelerator> parseAccelerator(std::string_view text) {
  Accelerator accelerator;
  while (!text.empty()) {
    auto plus = text.find('+', 1);  // "Ctrl++" names the plus key
    std::string part(text.substr(0, plus));
    text = plus == std::string_view::npos ? std::string_view{} : text.substr(plus + 1);
    std::string lower = part;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
    if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" || lower == "control" ||
        lower == "cmd" || lower == "command") {
      accelerator.modifiers |= GDK_CONTROL_MASK;
    } else if (lower == "shift") {
      accelerator.modifiers |= GDK_SHIFT_MASK;
    } else if (lower == "alt" || lower == "option") {
      accelerator.modifiers |= GDK_MOD1_MASK;
    } else if (!text.empty()) {
      return std::nullopt;  // a key before the end
    } else {
      guint keyval = part.size() == 1 ? gdk_unicode_to_keyval(static_cast<unsigned char>(part[0]))
                                      : gdk_keyval_from_name(part.c_str());
      if (keyval == 0 || keyval == GDK_KEY_VoidSymbol) return std::nullopt;
      accelerator.keyval = gdk_keyval_to_lower(keyval);
    }
  }
  if (accelerator.keyval == 0) return std::nullopt;
  return accelerator;
}

void collectAccelerators(const std::vector<MenuItem>& items, std::vector<Accelerator>& out) {
  for (const MenuItem& item : items) {
    if (!item.accelerator.empty() && item.action) {
      if (auto accelerator = parseAccelerator(item.accelerator)) {
        accelerator->action = item.action;
        out.push_back(std::move(*accelerator));
      }
    }
    collectAccelerators(item.submenu, out);
  }
}

// Shortcuts a browser would act on; the page never needs them.
bool isBrowserShortcut(guint keyval, guint modifiers) {
  switch (keyval) {
    case GDK_KEY_F3: case GDK_KEY_F5: case GDK_KEY_F7: case GDK_KEY_F11: case GDK_KEY_F12:
    case GDK_KEY_Print: case GDK_KEY_Refresh: case GDK_KEY_Reload: case GDK_KEY_Back: case GDK_KEY_Forward:
    case GDK_KEY_Search: case GDK_KEY_ZoomIn: case GDK_KEY_ZoomOut:
      return true;
    default:
      break;
  }
  if (modifiers & GDK_MOD1_MASK) {
    if (keyval == GDK_KEY_Left || keyval == GDK_KEY_Right || keyval == GDK_KEY_Home) return true;
  }
  if (modifiers & GDK_CONTROL_MASK) {
    switch (keyval) {
      case GDK_KEY_r: case GDK_KEY_f: case GDK_KEY_g: case GDK_KEY_p: case GDK_KEY_s: case GDK_KEY_o:
      case GDK_KEY_u: case GDK_KEY_n: case GDK_KEY_t: case GDK_KEY_w: case GDK_KEY_i: case GDK_KEY_j:
      case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_minus: case GDK_KEY_underscore: case GDK_KEY_0:
      case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0: case GDK_KEY_KP_Insert:
        return true;
      default:
        break;
    }
  }
  return false;
}

// A key's name as a page's keydown would carry it: the character it types,
// else the name of a common key, else "Unidentified".
std::string domKeyName(guint keyval) {
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character >= 0x20 && character != 0x7f) {
    gchar utf8[8] = {};
    g_unichar_to_utf8(character, utf8);
    return utf8;
  }
  static constexpr std::pair<guint, std::string_view> names[] = {
      {GDK_KEY_Escape, "Escape"},     {GDK_KEY_Return, "Enter"},      {GDK_KEY_KP_Enter, "Enter"},
      {GDK_KEY_Tab, "Tab"},           {GDK_KEY_ISO_Left_Tab, "Tab"},  {GDK_KEY_BackSpace, "Backspace"},
      {GDK_KEY_Delete, "Delete"},     {GDK_KEY_Left, "ArrowLeft"},    {GDK_KEY_Right, "ArrowRight"},
      {GDK_KEY_Up, "ArrowUp"},        {GDK_KEY_Down, "ArrowDown"},    {GDK_KEY_Home, "Home"},
      {GDK_KEY_End, "End"},           {GDK_KEY_Page_Up, "PageUp"},    {GDK_KEY_Page_Down, "PageDown"},
      {GDK_KEY_Shift_L, "Shift"},     {GDK_KEY_Shift_R, "Shift"},     {GDK_KEY_Control_L, "Control"},
      {GDK_KEY_Control_R, "Control"}, {GDK_KEY_Alt_L, "Alt"},         {GDK_KEY_Alt_R, "Alt"},
      {GDK_KEY_Super_L, "Meta"},      {GDK_KEY_Super_R, "Meta"},
  };
  for (const auto& [value, name] : names) {
    if (value == keyval) return std::string(name);
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return "F" + std::to_string(keyval - GDK_KEY_F1 + 1);
  return "Unidentified";
}

std::optional<GdkWindowEdge> edgeFor(std::string_view edge) {
  static constexpr std::pair<std::string_view, GdkWindowEdge> edges[] = {
      {"n", GDK_WINDOW_EDGE_NORTH},      {"s", GDK_WINDOW_EDGE_SOUTH},      {"e", GDK_WINDOW_EDGE_EAST},
      {"w", GDK_WINDOW_EDGE_WEST},       {"nw", GDK_WINDOW_EDGE_NORTH_WEST}, {"ne", GDK_WINDOW_EDGE_NORTH_EAST},
      {"sw", GDK_WINDOW_EDGE_SOUTH_WEST}, {"se", GDK_WINDOW_EDGE_SOUTH_EAST},
  };
  for (const auto& [name, value] : edges) {
    if (name == edge) return value;
  }
  return std::nullopt;
}

// --- the shell -------------------------------------------------------------------

class GtkShell final : public Context {
 public:
  Error run(const Options& options);

  // Context
  void quit() override {
    post([this] { requestQuit(); });
  }
  ScreenList screens() override;
  void setPosition(std::int64_t x, std::int64_t y) override {
    post([this, x, y] { moveTo(x, y); });
  }
  void runScript(std::string script) override {
    post([this, script = std::move(script)] { evaluate(script); });
  }
  void emit(std::string name, nlohmann::json args) override {
    post([this, message = bridge::eventMessage(name, args), sent = EventQueue::Clock::now()]() mutable {
      if (events_) events_->send(std::move(message), sent);
    });
  }

 private:
  // Queues `work` for the UI thread, in order; dropped once the run is over.
  void post(std::function<void()> work);
  void drain();
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }
  // Whether the view shows a document of the asset set.
  bool showsPage() const {
    const gchar* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri && startsWith(uri, kOrigin);
  }

  Error build();
  void centreOnWorkArea();
  void setIcon();
  void runStartup();

  void requestQuit();
  ScreenList screensNow() const;
  void moveTo(std::int64_t x, std::int64_t y);
  void evaluate(const std::string& script);
  bool pointerPosition(gint& x, gint& y, bool& primaryHeld) const;
  void beginDrag();
  void beginResize(std::string_view edge);
  void handleMessage(std::string_view text);
  void loadFinished();
  void scheduleTestStall();
  bool keyPressed(const GdkEventKey& event);

  // C callbacks: none lets an exception escape.
  static gboolean onDrain(gpointer self);
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
  }
  static void onZoomChanged(GObject* view, GParamSpec*, gpointer);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer);
  static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer);
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);

  Options options_;
  std::unique_ptr<bridge::MethodBridge> bridge_;
  std::vector<Accelerator> accelerators_;
  std::thread::id uiThread_;
  std::atomic<bool> running_{false};
  probe::Probe* probe_ = nullptr;  // the test probe, when it is on

  std::mutex queueLock_;
  std::vector<std::function<void()>> queue_;
  bool drainScheduled_ = false;

  // UI thread only.
  std::unique_ptr<GMainLoop, MainLoopUnref> loop_;
  GObjectPtr<WebKitWebContext> webContext_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  std::unique_ptr<GtkEventChannel> events_;
  GtkWidget* window_ = nullptr;  // owned by GTK's list of toplevels until destroyed
  WebKitWebView* view_ = nullptr;  // owned by the window
  bool shown_ = false;
  bool quitRequested_ = false;
  int reloadsSinceLoad_ = 0;  // page reloads after a lost web process, since the last completed load
  std::set<guint16> heldKeys_;  // hardware key codes down while focused
};

// --- threads and the UI queue -------------------------------------------------

void GtkShell::post(std::function<void()> work) {
  if (!running_.load(std::memory_order_acquire)) return;
  std::lock_guard guard(queueLock_);
  queue_.push_back(std::move(work));
  if (drainScheduled_) return;
  drainScheduled_ = true;
  g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::onDrain, this, nullptr);
}

gboolean GtkShell::onDrain(gpointer self) {
  static_cast<GtkShell*>(self)->drain();
  return G_SOURCE_REMOVE;
}

void GtkShell::drain() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard guard(queueLock_);
    work.swap(queue_);
    drainScheduled_ = false;
  }
  for (auto& item : work) {
    try {
      item();
    } catch (...) {
      // A failing menu action must not take the loop down with it.
    }
  }
}

ScreenList GtkShell::screens() {
  if (onUiThread()) return screensNow();
  auto answer = std::make_shared<std::promise<ScreenList>>();
  auto future = answer->get_future();
  post([this, answer] { answer->set_value(screensNow()); });
  while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (!running_.load(std::memory_order_acquire)) return {{}, "the shell is not running"};
  }
  return future.get();
}

// --- set-up ---------------------------------------------------------------------

Error GtkShell::run(const Options& options) {
  options_ = options;
  if (!options_.assets) return "no page to show";
  uiThread_ = std::this_thread::get_id();
  if (probe::instance().on()) probe_ = &probe::instance();
  bridge_ = std::make_unique<bridge::MethodBridge>(options_.boundObject, options_.methods);
  collectAccelerators(options_.menu, accelerators_);
  loop_.reset(g_main_loop_new(nullptr, FALSE));
  running_.store(true, std::memory_order_release);

  if (Error error = build()) {
    running_.store(false, std::memory_order_release);
    return error;
  }
  runStartup();
  webkit_web_view_load_uri(view_, kStartPage);
  if (!quitRequested_) g_main_loop_run(loop_.get());

  running_.store(false, std::memory_order_release);
  events_.reset();
  gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
  // Let the destruction finish before the process goes on to exit.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return std::nullopt;
}

Error GtkShell::build() {
  // Nothing of the run is kept: no cache, cookies or local storage on disk.
  // The web process's memory is watched against a budget sized for one small
  // page (see kWebMemoryBudgetMiB), not against the machine's memory.
  std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree> pressure(
      webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kWebMemoryBudgetMiB);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(), kWebMemoryTrimAt);
  webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), kWebMemoryCollectAt);
  webkit_memory_pressure_settings_set_poll_interval(pressure.get(), kWebMemoryCheckSeconds);
  GObjectPtr<WebKitWebsiteDataManager> ephemeral(webkit_website_data_manager_new_ephemeral());
  webContext_.reset(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", ephemeral.get(),
                                                    "memory-pressure-settings", pressure.get(), nullptr)));
  webkit_web_context_set_cache_model(webContext_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(webContext_.get(), "app", &GtkShell::onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");

  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings,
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
  // Measured under Xvfb without a GPU (software GL): the composited path
  // costs about 50 MiB more in the web process, but the non-composited one
  // never clears a transparent page between frames, so moving sparks leave
  // trails. A GL-backed 2D canvas, though, takes about a second to show the
  // first frame after a rest (uploading the large poses); the canvas is
  // drawn in memory and composited instead, which reacts at once.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);

  contentManager_.reset(webkit_user_content_manager_new());
  g_signal_connect(contentManager_.get(), "script-message-received::pocorin", G_CALLBACK(&GtkShell::onScriptMessage),
                   this);
  if (!webkit_user_content_manager_register_script_message_handler(contentManager_.get(), kMessageHandler)) {
    g_object_unref(settings);
    return "cannot register the page's message handler";
  }
  events_ = std::make_unique<GtkEventChannel>(
      contentManager_.get(),
      [this] { return showsPage(); }, probe_);
  if (!events_->ready()) {
    g_object_unref(settings);
    return "cannot register the page's message handler";
  }
  const std::string runtime = bridge::runtimeScript(options_, probe_ != nullptr);
  const gchar* allowList[] = {"app://pocorin/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(runtime.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
  webkit_user_content_manager_add_script(contentManager_.get(), script);
  webkit_user_script_unref(script);
  if (probe_) {
    script = webkit_user_script_new(probe::Probe::firstFrameScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    webkit_user_content_manager_add_script(contentManager_.get(), script);
    webkit_user_script_unref(script);
  }
  if (options_.transparentWebView) {
    // The page asks for a zero-radius backdrop blur so that a web view paints
    // no white background of its own. Here the view's background colour is
    // already transparent, the blur changes no pixel, and yet the compositor
    // renders a backdrop pass for the whole page on every frame: in software
    // GL about a third of the cost of an animating page. The user level
    // overrides the page's rule for the top frame of the embedded page only.
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        kNoBackdropStyle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, allowList, nullptr);
    webkit_user_content_manager_add_style_sheet(contentManager_.get(), sheet);
    webkit_user_style_sheet_unref(sheet);
  }

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_.get(),
                                            "user-content-manager", contentManager_.get(), "settings", settings,
                                            nullptr));
  g_object_unref(settings);
  view_ = WEBKIT_WEB_VIEW(view);
  // The web view never takes the keyboard focus: WebKit keeps a few hundred
  // bytes for every key event it is given, for good (typing at the window
  // for an hour grew the host by megabytes). Keys typed at the window reach
  // the page through the event channel instead (keyPressed).
  gtk_widget_set_can_focus(view, FALSE);
  const GdkRGBA clear{0, 0, 0, options_.transparentWebView ? 0.0 : 1.0};
  if (options_.transparentWebView) webkit_web_view_set_background_color(view_, &clear);
  g_signal_connect(view, "load-changed", G_CALLBACK(&GtkShell::onLoadChanged), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShell::onDecidePolicy), this);
  g_signal_connect(view, "create", G_CALLBACK(&GtkShell::onCreate), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(&GtkShell::onContextMenu), this);
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(&GtkShell::onZoomChanged), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&GtkShell::onWebProcessTerminated), this);
  g_signal_connect(view, "scroll-event", G_CALLBACK(&GtkShell::onScroll), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, options_.title.c_str());
  gtk_window_set_default_size(window, std::max(options_.width, 1), std::max(options_.height, 1));
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, options_.frameless ? FALSE : TRUE);
  gtk_window_set_keep_above(window, options_.alwaysOnTop ? TRUE : FALSE);
  if (options_.translucentWindow || options_.transparentWebView) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, visual);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
    g_signal_connect(window_, "draw", G_CALLBACK(&GtkShell::onDraw), this);
  }
  setIcon();
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::onDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkShell::onKeyPress), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(&GtkShell::onKeyRelease), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkShell::onFocusOut), this);
  // The view gets the focus when the window is first shown. Grabbing it for
  // the view before that leaves WebKit without display frames
  // (requestAnimationFrame never fires).
  gtk_container_add(GTK_CONTAINER(window_), view);
  gtk_widget_realize(window_);
  centreOnWorkArea();
  return std::nullopt;
}

void GtkShell::centreOnWorkArea() {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gint width = 0;
  gint height = 0;
  gtk_window_get_default_size(GTK_WINDOW(window_), &width, &height);
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void GtkShell::setIcon() {
  gtk_window_set_default_icon_name("pocorin");
  auto files = windowIconAssets().files();
  if (files.empty()) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  const Asset& icon = files.front();
  bool ok = gdk_pixbuf_loader_write(loader.get(), icon.bytes.data(), icon.bytes.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
  if (!ok) return;  // the icon name above still serves
  if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
}

// The start-up callback runs on a thread of its own; the UI thread serves the
// queue meanwhile (so it may list screens) but the page is not requested
// before it has returned, so the context is stored before anything can read it.
void GtkShell::runStartup() {
  if (!options_.onStartup) return;
  std::atomic<bool> done{false};
  std::thread task([this, &done] {
    try {
      options_.onStartup(*this);
    } catch (...) {
    }
    done.store(true, std::memory_order_release);
    g_main_context_wakeup(nullptr);
  });
  while (!done.load(std::memory_order_acquire)) g_main_context_iteration(nullptr, TRUE);
  task.join();
}

// --- context operations on the UI thread ----------------------------------------

void GtkShell::requestQuit() {
  quitRequested_ = true;
  if (loop_ && g_main_loop_is_running(loop_.get())) g_main_loop_quit(loop_.get());
}

ScreenList GtkShell::screensNow() const {
  ScreenList list;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {{}, "no display"};
  GdkWindow* own = window_ ? gtk_widget_get_window(window_) : nullptr;
  GdkMonitor* current = own ? gdk_display_get_monitor_at_window(display, own) : nullptr;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const std::int64_t scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
    list.screens.push_back({geometry.width * scale, geometry.height * scale, monitor == current,
                            gdk_monitor_is_primary(monitor) != FALSE});
  }
  if (list.screens.empty()) list.error = "no screens found";
  return list;
}

void GtkShell::moveTo(std::int64_t x, std::int64_t y) {
  if (!window_) return;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* own = gtk_widget_get_window(window_);
  GdkMonitor* monitor = own ? gdk_display_get_monitor_at_window(display, own) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const std::int64_t scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
  gtk_window_move(GTK_WINDOW(window_), static_cast<gint>(area.x + floorDiv(x, scale)),
                  static_cast<gint>(area.y + floorDiv(y, scale)));
}

void GtkShell::evaluate(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

bool GtkShell::pointerPosition(gint& x, gint& y, bool& primaryHeld) const {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  GdkModifierType mask{};
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(window_));
  gdk_window_get_device_position(root, pointer, &x, &y, &mask);
  primaryHeld = (mask & GDK_BUTTON1_MASK) != 0;
  return true;
}

void GtkShell::beginDrag() {
  gint x = 0;
  gint y = 0;
  bool held = false;
  // The button may already be up when the message arrives: a move then would
  // stick to the pointer.
  if (!window_ || !pointerPosition(x, y, held) || !held) return;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
}

void GtkShell::beginResize(std::string_view edgeName) {
  auto edge = edgeFor(edgeName);
  gint x = 0;
  gint y = 0;
  bool held = false;
  if (!edge || !window_ || !pointerPosition(x, y, held) || !held) return;
  gtk_window_begin_resize_drag(GTK_WINDOW(window_), *edge, 1, x, y, GDK_CURRENT_TIME);
}

// --- page -> host ------------------------------------------------------------

void GtkShell::handleMessage(std::string_view text) {
  if (probe_ && probe::Probe::isReport(text)) {
    probe_->report(text);
    return;
  }
  bridge::Message message = bridge::parse(text);
  if (auto* call = std::get_if<bridge::Call>(&message)) {
    bridge_->call(*call, [this](std::string script) { runScript(std::move(script)); });
  } else if (std::holds_alternative<bridge::Quit>(message)) {
    requestQuit();
  } else if (std::holds_alternative<bridge::Drag>(message)) {
    beginDrag();
  } else if (auto* resize = std::get_if<bridge::Resize>(&message)) {
    beginResize(resize->edge);
  } else if (auto* invalid = std::get_if<bridge::Invalid>(&message)) {
    if (invalid->id) runScript(bridge::rejectScript(*invalid->id, invalid->error));
  }
}

void GtkShell::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  try {
    // Only the page's own document may talk to the host.
    if (!shell->showsPage()) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) return;
    GCharPtr text(jsc_value_to_string(value));
    if (text) shell->handleMessage(text.get());
  } catch (...) {
  }
}

// Test hook, off unless POCORIN_TEST_STALL_UI=<seconds>: that long after the
// first load the UI thread sleeps 2 s once, as a busy or stuck UI thread would;
// input heard meanwhile must wait in the queue, not be lost or hold up the
// listener.
void GtkShell::scheduleTestStall() {
  const char* after = std::getenv("POCORIN_TEST_STALL_UI");
  if (!after || !*after) return;
  const guint delay = static_cast<guint>(std::max(0.0, g_ascii_strtod(after, nullptr)) * 1000.0);
  g_timeout_add(delay, [](gpointer) -> gboolean {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return G_SOURCE_REMOVE;
  }, nullptr);
}

void GtkShell::loadFinished() {
  reloadsSinceLoad_ = 0;
  if (!shown_) {
    shown_ = true;
    gtk_widget_show_all(window_);
    scheduleTestStall();
  }
  if (!options_.onDomReady) return;
  std::thread([this] {
    try {
      options_.onDomReady(*this);
    } catch (...) {
    }
  }).detach();
}

void GtkShell::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  try {
    // The document that asked for events is going; the new one asks anew.
    if (event == WEBKIT_LOAD_STARTED && shell->events_) shell->events_->reset();
    if (event == WEBKIT_LOAD_FINISHED) shell->loadFinished();
  } catch (...) {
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
  if (uri && startsWith(uri, kOrigin)) {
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
// empty window: the page is loaded again in a new one, and its ready
// sequence reruns (the listener is replaced, not doubled). A page that keeps
// killing its process before it has loaded is given up after a few tries.
void GtkShell::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  try {
    if (shell->events_) shell->events_->reset();
    if (!shell->shown_ && shell->window_) {
      shell->shown_ = true;
      gtk_widget_show_all(shell->window_);
    }
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || shell->quitRequested_) return;
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
    constexpr int kMaxReloads = 3;
    if (shell->reloadsSinceLoad_ >= kMaxReloads) {
      diag::line(std::string("web-process-terminated: the web process ") + why + " again; not reloading");
      return;
    }
    ++shell->reloadsSinceLoad_;
    diag::line(std::string("web-process-terminated: the web process ") + why + "; reloading the page");
    webkit_web_view_load_uri(view, kStartPage);
  } catch (...) {
  }
}

// --- the asset scheme ------------------------------------------------------------

void GtkShell::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  std::optional<Asset> asset;
  if (uri && path && startsWith(uri, kOrigin)) asset = shell->options_.assets->find(path);

  GObjectPtr<GInputStream> stream;
  gint64 length = 0;
  std::string mime = "text/plain; charset=utf-8";
  if (asset) {
    stream.reset(g_memory_input_stream_new_from_data(asset->bytes.data(), static_cast<gssize>(asset->bytes.size()),
                                                     nullptr));
    length = static_cast<gint64>(asset->bytes.size());
    mime = std::string(asset->mimeType);
  } else {
    stream.reset(g_memory_input_stream_new());
  }
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  const std::string bareType = mime.substr(0, mime.find(';'));
  webkit_uri_scheme_response_set_content_type(response.get(), bareType.c_str());
  webkit_uri_scheme_response_set_status(response.get(), asset ? 200 : 404, asset ? "OK" : "Not Found");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// --- window events ------------------------------------------------------------

bool GtkShell::keyPressed(const GdkEventKey& event) {
  // X11 reports a held key's auto-repeat as further presses without releases.
  const bool repeat = !heldKeys_.insert(event.hardware_keycode).second;
  const guint modifiers = event.state & kModifierMask;
  const guint keyval = gdk_keyval_to_lower(event.keyval);
  // The key in the first layout group too, so accelerators work under any layout.
  guint baseKeyval = 0;
  GdkDisplay* display = event.window ? gdk_window_get_display(event.window) : gdk_display_get_default();
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display),
                                      event.hardware_keycode, static_cast<GdkModifierType>(0), 0, &baseKeyval,
                                      nullptr, nullptr, nullptr);
  baseKeyval = gdk_keyval_to_lower(baseKeyval);
  for (const Accelerator& accelerator : accelerators_) {
    if (accelerator.modifiers != modifiers) continue;
    if (accelerator.keyval != keyval && accelerator.keyval != baseKeyval) continue;
    if (!repeat) accelerator.action();
    return true;
  }
  if (isBrowserShortcut(keyval, modifiers)) return true;
  if (events_) {
    const nlohmann::json message = {
        {"type", "key"},
        {"key", domKeyName(event.keyval)},
        {"shiftKey", (event.state & GDK_SHIFT_MASK) != 0},
        {"ctrlKey", (event.state & GDK_CONTROL_MASK) != 0},
        {"altKey", (event.state & GDK_MOD1_MASK) != 0},
        {"metaKey", (event.state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0},
        {"repeat", repeat},
    };
    events_->send(message.dump(), EventQueue::Clock::now(), false);
  }
  return true;
}

gboolean GtkShell::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  try {
    return static_cast<GtkShell*>(self)->keyPressed(*event) ? TRUE : FALSE;
  } catch (...) {
    return TRUE;
  }
}

gboolean GtkShell::onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self) {
  static_cast<GtkShell*>(self)->heldKeys_.erase(event->hardware_keycode);
  return FALSE;
}

gboolean GtkShell::onFocusOut(GtkWidget*, GdkEventFocus*, gpointer self) {
  // Releases while another window has the focus never reach us.
  static_cast<GtkShell*>(self)->heldKeys_.clear();
  return FALSE;
}

gboolean GtkShell::onScroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;  // no wheel zoom
}

gboolean GtkShell::onDraw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

gboolean GtkShell::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShell*>(self)->requestQuit();
  return TRUE;  // the run destroys the window once the loop has ended
}

// The X server went away (or closed our connection). Nothing can be drawn or
// heard any more: one clear line, and the process ends at once with exit code
// 0, without running exit handlers that could wait on a thread stuck in Xlib.
// Xlib would end the process itself if this returned.
int onLostDisplay(Display*) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) {
    diag::errorLine("Error: lost the display");
    _exit(0);
  }
  for (;;) pause();  // another thread is already ending the process
}

Immortal<std::deque<GtkShell>>& shells() {
  static Immortal<std::deque<GtkShell>> list;
  return list;
}

}  // namespace

Error run(const Options& options) {
  // Global input and window placement need X11; under Wayland GTK goes
  // through XWayland.
  gdk_set_allowed_backends("x11");
  // Mesa keeps a shader cache below the user's home (found through the
  // password database, whatever $HOME says); the program stores nothing.
  g_setenv("MESA_SHADER_CACHE_DISABLE", "true", FALSE);
  // The page is one 2D canvas, already drawn in memory; painting the page's
  // layers with Skia's GPU backend as well buys nothing for it and, with
  // software GL, costs about 10 MiB and a slower first frame.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // Software GL (no GPU) composites the view's few small layers on the
  // thread that asks, and Skia paints them there too, instead of handing
  // each frame to worker threads: at 60 frames a second while typing 20
  // keys a second, 90 % of one core for the whole program before, 76 %
  // after, the same frames. (Shared memory instead of DMA-BUF between the
  // processes cost 55 %, but the view then keeps old pixels wherever the
  // page turns transparent: sparks leave trails.)
  g_setenv("LP_NUM_THREADS", "0", FALSE);
  g_setenv("WEBKIT_SKIA_CPU_PAINTING_THREADS", "0", FALSE);
  // The script engine collects the page's garbage on timers that stop for
  // many minutes once a collection frees little, and otherwise only after
  // 32 MiB of new objects. The page holds 1-2 MiB and makes garbage slowly,
  // so in those pauses the web process grew by 1-2 MiB a minute for as long
  // as they lasted (30-odd MiB in 20 minutes of typing), and the engine's
  // memory-pressure release does not collect on this platform. Collecting
  // after 4 MiB of new objects, each time the whole heap, keeps the web
  // process flat; for this page a collection takes a few milliseconds, some
  // 30 times a minute while it animates. The user's own settings win.
  g_setenv("JSC_largeHeapSize", "4194304", FALSE);
  g_setenv("JSC_useGenerationalGC", "false", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::string("cannot open display") + (display && *display ? std::string(": ") + display : "");
  }
  // Xlib's handler for a lost connection is process-wide: it serves GDK's
  // connection and the input listener's alike, on whichever thread noticed.
  XSetIOErrorHandler(&onLostDisplay);
  return shells().get().emplace_back().run(options);
}

}  // namespace shell
