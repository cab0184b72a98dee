// The GTK backend's window and loop (see shell_gtk.hpp for the other parts).
// Implements of shell.hpp and PageBackend:
//  - runGtk: the process-wide set-up (X11 only, the engine's environment,
//    the lost-display handler) and one GtkShell that serves until quit;
//  - the window: undecorated, keep-above, RGBA visual, app-paintable, the
//    web view filling it; created hidden, centred on the work area of the
//    primary monitor; close request = quit;
//  - the wake-up of the UI queue (host/ui_queue.hpp): an idle source;
//  - showing and hiding the window (the taskbar states kept), raising it;
//  - the tray icon, when the options ask for one;
//  - the window manager's move and edge resize.
#include "shell_gtk.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/diag.hpp"
#include "host/on_screen.hpp"
#include "host/shell_store.hpp"
#include "linux/x11/properties.hpp"
#include "linux/x11/window_tree.hpp"
#include "load_order.hpp"
#include "own_pointer_gtk.hpp"

namespace pocorin::linux::gtk {

namespace {

GdkWindowEdge gdkEdge(host::Edge edge) {
  switch (edge) {
    case host::Edge::North: return GDK_WINDOW_EDGE_NORTH;
    case host::Edge::South: return GDK_WINDOW_EDGE_SOUTH;
    case host::Edge::East: return GDK_WINDOW_EDGE_EAST;
    case host::Edge::West: return GDK_WINDOW_EDGE_WEST;
    case host::Edge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case host::Edge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case host::Edge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case host::Edge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The X server went away (or closed our connection). Nothing can be drawn or
// heard any more: one clear line, and the process ends at once with exit code
// 0, without running exit handlers that could wait on a thread stuck in Xlib.
// Xlib would end the process itself if this returned.
int onLostDisplay(Display*) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) {
    core::printErrorLine("Error: lost the display");
    _exit(0);
  }
  for (;;) pause();  // another thread is already ending the process
}

}  // namespace

GtkShell::GtkShell(const core::Options& options)
    : probe_(probeInstance().on() ? &probeInstance() : nullptr), host_(options, *this, probe_) {}

// --- the UI queue ------------------------------------------------------------------

bool GtkShell::post(std::function<void()> work) { return queue_.post(std::move(work)); }

gboolean GtkShell::onDrain(gpointer self) {
  static_cast<GtkShell*>(self)->queue_.runPending();
  return G_SOURCE_REMOVE;
}

// --- the run ------------------------------------------------------------------------

core::Error GtkShell::run() {
  if (!options().assets) return "no page to show";
  loop_.reset(g_main_loop_new(nullptr, FALSE));
  queue_.open([this] { g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::onDrain, this, nullptr); });

  core::Error error;
  GtkWidget* view = buildWebView(error);
  if (!error) error = buildWindow(view);
  if (error) {
    queue_.close();
    host_.finish();
    return error;
  }
  startTray();
  loadPage();
  host_.start();
  if (!quitRequested_) g_main_loop_run(loop_.get());

  queue_.close();
  host_.finish();
  tray_.reset();
  events_.reset();
  x11::setOwnWindow(0);
  gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
  // Let the destruction finish before the process goes on to exit.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return std::nullopt;
}

core::Error GtkShell::buildWindow(GtkWidget* view) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, options().title.c_str());
  gtk_window_set_default_size(window, std::max(options().width, 1), std::max(options().height, 1));
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, options().frameless ? FALSE : TRUE);
  gtk_window_set_keep_above(window, options().alwaysOnTop ? TRUE : FALSE);
  if (options().translucentWindow || options().transparentWebView) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, visual);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
    g_signal_connect(window_, "draw", G_CALLBACK(&GtkShell::onDraw), this);
  }
  setIcon();
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::onDelete), this);
  connectKeys(window_);
  // The view gets the focus when the window is first shown. Grabbing it for
  // the view before that leaves WebKit without display frames
  // (requestAnimationFrame never fires).
  gtk_container_add(GTK_CONTAINER(window_), view);
  watchOwnPointer(window_, view);  // for the evdev listener's outside test
  gtk_widget_realize(window_);
  // Taskbar hiding and the click test act on this window only, never on
  // another client's window that happens to share the title.
  if (GdkWindow* own = gtk_widget_get_window(window_); own && GDK_IS_X11_WINDOW(own)) x11::setOwnWindow(GDK_WINDOW_XID(own));
  centreOnWorkArea();
  watchScreens();
  return std::nullopt;
}

void GtkShell::startTray() {
  const core::TrayOptions& tray = options().tray;
  if (tray.tooltip.empty()) return;
  trayMenu_ = std::make_unique<host::TrayMenu>(options(), *this);
  // The window's icon (setIcon's) gives the tray icon's pixels.
  tray_ = std::make_unique<GtkTray>(tray.tooltip, "pocorin", gtk_window_get_icon(GTK_WINDOW(window_)), *trayMenu_);
  g_signal_connect(window_, "show", G_CALLBACK(&GtkShell::onShownOrHidden), this);
  g_signal_connect(window_, "hide", G_CALLBACK(&GtkShell::onShownOrHidden), this);
  tray_->start();
}

void GtkShell::onShownOrHidden(GtkWidget*, gpointer self) {
  try {
    auto& shell = *static_cast<GtkShell*>(self);
    if (shell.tray_) shell.tray_->refresh();
  } catch (...) {
    core::printFailed("relabelling the tray menu");
  }
}

void GtkShell::setIcon() {
  gtk_window_set_default_icon_name("pocorin");
  auto files = windowIconAssets().files();
  if (files.empty()) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  const core::Asset& icon = files.front();
  bool ok = gdk_pixbuf_loader_write(loader.get(), icon.bytes.data(), icon.bytes.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
  if (!ok) return;  // the icon name above still serves
  if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
}

// --- PageBackend on the UI thread -----------------------------------------------

void GtkShell::quit() {
  quitRequested_ = true;
  if (loop_ && g_main_loop_is_running(loop_.get())) g_main_loop_quit(loop_.get());
}

void GtkShell::show() {
  if (!window_) return;
  gtk_widget_show_all(window_);
  scheduleTestStall();
}

bool GtkShell::visible() { return window_ && gtk_widget_get_visible(window_); }

void GtkShell::setVisible(bool shown) {
  if (!window_ || shown == visible()) return;
  if (shown) {
    // Where it was when hidden (GTK would place it anew), or at the start
    // spot if the screens changed meanwhile so that it would be mostly off
    // them: decided before it maps, for a window manager pulls a window that
    // maps off the screen into its corner, and a move sent after the map may
    // come too late.
    if (hiddenAt_) gtk_window_move(GTK_WINDOW(window_), hiddenAt_->x, hiddenAt_->y);
    host::keepOnScreen(*this, options().startSpot);
    gtk_widget_show_all(window_);
    return;
  }
  keepTaskbarStates();
  GdkPoint at{0, 0};
  gtk_window_get_position(GTK_WINDOW(window_), &at.x, &at.y);
  hiddenAt_ = at;
  gtk_widget_hide(window_);
}

void GtkShell::keepTaskbarStates() {
  GdkWindow* own = gtk_widget_get_window(window_);
  if (!own || !GDK_IS_X11_WINDOW(own)) return;
  GdkDisplay* display = gdk_window_get_display(own);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  const Window xid = GDK_WINDOW_XID(own);
  const bool skipTaskbar = x11::stateHolds(xdisplay, xid, x11::atom(xdisplay, "_NET_WM_STATE_SKIP_TASKBAR"));
  const bool skipPager = x11::stateHolds(xdisplay, xid, x11::atom(xdisplay, "_NET_WM_STATE_SKIP_PAGER"));
  gdk_x11_display_error_trap_pop_ignored(display);
  if (skipTaskbar) gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
  if (skipPager) gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
}

void GtkShell::raise() {
  if (!visible()) return;
  GdkWindow* own = gtk_widget_get_window(window_);
  // A time the window manager takes as the user's own: the server's now.
  const guint32 now = own && GDK_IS_X11_WINDOW(own) ? gdk_x11_get_server_time(own) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(GTK_WINDOW(window_), now);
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

void GtkShell::beginMove() {
  gint x = 0;
  gint y = 0;
  bool held = false;
  // The button may already be up when the message arrives: a move then would
  // stick to the pointer.
  if (!window_ || !pointerPosition(x, y, held) || !held) return;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
}

void GtkShell::beginResize(host::Edge edge) {
  gint x = 0;
  gint y = 0;
  bool held = false;
  if (!window_ || !pointerPosition(x, y, held) || !held) return;
  gtk_window_begin_resize_drag(GTK_WINDOW(window_), gdkEdge(edge), 1, x, y, GDK_CURRENT_TIME);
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

// --- window events ----------------------------------------------------------------

gboolean GtkShell::onDraw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

gboolean GtkShell::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShell*>(self)->quit();
  return TRUE;  // the run destroys the window once the loop has ended
}

core::Error runGtk(const core::Options& options) {
  // Global input and window placement need X11; under Wayland GTK goes
  // through XWayland.
  gdk_set_allowed_backends("x11");
  // The engine's environment, unless the user set it (docs/webkit-gtk.md):
  // no shader cache below the home (the program stores nothing), the page's
  // layers painted on the CPU (the canvas is drawn in memory anyway) on the
  // thread that asks, as software GL composites them, and a script heap
  // collected whole after every 4 MiB of new objects, which keeps the web
  // process flat.
  g_setenv("MESA_SHADER_CACHE_DISABLE", "true", FALSE);
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("LP_NUM_THREADS", "0", FALSE);
  g_setenv("WEBKIT_SKIA_CPU_PAINTING_THREADS", "0", FALSE);
  g_setenv("JSC_largeHeapSize", "4194304", FALSE);
  g_setenv("JSC_useGenerationalGC", "false", FALSE);
  // WebKit's processes search its voice library first, as this one does
  // (load_order.hpp).
  if (auto preload = preloadFirst(loadedObjects(), kWebKitVoice,
                                             std::getenv("LD_PRELOAD"))) {
    g_setenv("LD_PRELOAD", preload->c_str(), TRUE);
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::string("cannot open display") + (display && *display ? std::string(": ") + display : "");
  }
  // Xlib's handler for a lost connection is process-wide: it serves GDK's
  // connection and the input listener's alike, on whichever thread noticed.
  XSetIOErrorHandler(&onLostDisplay);
  return host::keepForever<GtkShell>(options).run();
}

}  // namespace pocorin::linux::gtk
