// The GTK backend of the desktop application shell (Linux, X11): one class,
// GtkShell, the page host's backend. Its members are defined in this
// folder's *_gtk.cpp files, one per concern (the window and its loop here in
// shell_gtk.cpp); what is the same on every platform is host/'s.
//
// Only this backend: keys typed at the window are forwarded to the page (the
// web view never takes the keyboard focus); events reach the page through a
// request the page holds open, not a script per event; a lost display ends
// the process with one line. Left out, unlike Windows: a check for the web view's runtime and
// an installer for it (WebKitGTK is a package dependency), a crash box (a
// lost web process is reloaded, as a lost renderer is on Windows), scaling by
// DPI (GTK works in logical pixels).
// Private to the backend; the host sees only shell.hpp.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host/page_host.hpp"
#include "core/shell.hpp"
#include "host/tray.hpp"
#include "host/ui_queue.hpp"
#include "event_channel_gtk.hpp"
#include "gobject_ptr.hpp"
#include "tray_gtk.hpp"

namespace shell {

// Creates the window hidden, loads the page and serves GTK's loop until quit:
// the shell of the Linux platform.
Error runGtk(const Options& options);

// The window icon (the 256-pixel kitten), generated at build time; an empty
// set while the art is not there.
const AssetSet& windowIconAssets();

class GtkShell final : public PageBackend {
 public:
  // On the UI thread, after gtk_init.
  explicit GtkShell(const Options& options);
  // Builds the window and the web view, loads the page and serves the loop
  // until quit.
  Error run();

  // PageBackend
  bool post(std::function<void()> work) override;
  void evaluate(const std::string& script) override;
  void deliver(std::string message, Clock::time_point sent) override;
  void beginMove() override;
  void beginResize(Edge edge) override;
  void quit() override;
  void show() override;
  ScreenList listScreens() override;
  void setPosition(std::int64_t x, std::int64_t y) override;
  bool visible() override;
  void setVisible(bool shown) override;
  void raise() override;
  Desktop desktop() override;
  void placeOnPrimary(std::int64_t x, std::int64_t y) override;

 private:
  const Options& options() const { return host_.options(); }

  // shell_gtk.cpp
  Error buildWindow(GtkWidget* view);
  void setIcon();
  void startTray();
  // Before the window is hidden: the taskbar states it was given (x11/'s
  // taskbar hiding), made GTK's own, so that they hold when it maps again.
  void keepTaskbarStates();
  static void onShownOrHidden(GtkWidget*, gpointer self);
  bool pointerPosition(gint& x, gint& y, bool& primaryHeld) const;
  void scheduleTestStall();
  static gboolean onDrain(gpointer self);
  static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer);
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);

  // screens_gtk.cpp
  void centreOnWorkArea();
  void moveOnWorkArea(GdkMonitor* monitor, std::int64_t x, std::int64_t y);
  void watchScreens();
  void screensChanged();
  static void onMonitorAddedOrRemoved(GdkDisplay*, GdkMonitor*, gpointer self);
  static void onScreenChanged(GdkScreen*, gpointer self);

  // webview_gtk.cpp
  // The web view with its context, settings, scripts and signals; nullptr
  // and `error` set when the page's message handlers cannot be registered.
  GtkWidget* buildWebView(Error& error);
  Error buildUserContent();
  void loadPage();
  // Whether the view shows a document of the asset set.
  bool showsPage() const;
  void loadFinished();
  // C callbacks: none lets an exception escape.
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

  // keys_gtk.cpp
  void connectKeys(GtkWidget* window);
  bool keyPressed(const GdkEventKey& event);
  static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer);

  probe::Probe* probe_ = nullptr;  // the test probe, when it is on
  PageHost host_;
  UiQueue queue_;

  // UI thread only.
  std::unique_ptr<GMainLoop, MainLoopUnref> loop_;
  GObjectPtr<WebKitWebContext> webContext_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  std::unique_ptr<GtkEventChannel> events_;
  GtkWidget* window_ = nullptr;  // owned by GTK's list of toplevels until destroyed
  WebKitWebView* view_ = nullptr;  // owned by the window
  bool quitRequested_ = false;
  bool screensPending_ = false;
  std::optional<GdkPoint> hiddenAt_;  // where the window was when last hidden  // a look at the window after the screens changed is queued
  std::unique_ptr<TrayMenu> trayMenu_;
  std::unique_ptr<GtkTray> tray_;
  std::set<guint16> heldKeys_;  // hardware key codes down while focused
};

}  // namespace shell
