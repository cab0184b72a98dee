#!/usr/bin/python3
"""The tray icon and the screens' changes, on the real program.

    tests/system/e2e/tray.py <path-to-pocorin>

Debian's Python (python3-gi, python3-dbus). Runs a private X session: Xephyr
(1600 x 1200, resizable through RandR, which Xvfb here is not) inside an
Xvfb, with openbox, and a private session bus (dbus-daemon):

  - no session bus, then a bus without a StatusNotifierWatcher: one line
    says there is no tray icon, and the run is as ever (placed, off the
    taskbar, Ctrl+Q quits with exit code 0);
  - with the stand-in watcher (sni_watcher.py): the item registers, with
    its id, title, icon name and pixels, and a menu of its own (it is no
    menu itself: ItemIsMenu false); a watcher restarted (a panel that comes
    back) gets the item again; a primary activation (Activate, a left click
    in a panel) shows the hidden window in front of the others and brings a
    shown one forward without hiding it, as a secondary one does; the
    item's ContextMenu pops the entries up where it says, Escape closes
    them; Scroll changes nothing; the menu (dbusmenu: GetLayout) holds
    隐藏 / 关于作者 / 关闭; its Event "clicked" on each does what it says
    (the window unmapped, then mapped again where it was, still off the
    taskbar and above; the About dialog drawn in the window, shown first;
    the program quits with exit code 0 and leaves the bus);
  - screens: a window on the part of the screen that a shrink (xrandr -s)
    takes away comes back to the ready sequence's spot on the smaller
    screen; one hidden while the screen shrank comes back when the tray
    shows it; one on what is left stays where it is.

HOME stays empty. Logs and screenshots in $POCORIN_TEST_OUTPUT/e2e-tray.
"""

import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lib"))
from harness import Checks, free_display, start_openbox, start_xvfb, stop, wait_until, x_session_env  # noqa: E402
from screen import crop, geometry  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]
OUT = Path(os.environ.get("POCORIN_TEST_OUTPUT", ROOT / "test-output")) / "e2e-tray"
HERE = Path(__file__).resolve().parent
NO_TRAY = "[Linux] No tray icon: no StatusNotifierWatcher on the session bus"
W, H = 1600, 1200  # a size Xephyr lists, so that the screen can grow back to it
SMALL_W, SMALL_H = 1024, 768


def spot(width, height):  # the ready sequence's placement (core/app.cpp's windowSpotFor)
    return (width - 300) // 2 + 100, (height - 300) // 2


check = Checks(detail_when_passed=False)
procs = []
ENV = {}


def start(args, **kwargs):
    kwargs.setdefault("stdout", subprocess.DEVNULL)
    kwargs.setdefault("stderr", subprocess.DEVNULL)
    kwargs.setdefault("env", ENV)
    proc = subprocess.Popen(args, **kwargs)
    procs.append(proc)
    return proc


def tool(*args, timeout=10):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=ENV)


class Program:
    def __init__(self, binary, env, name):
        self.out = OUT / f"{name}.stdout"
        with open(self.out, "wb") as out, open(OUT / f"{name}.stderr", "wb") as err:
            self.proc = subprocess.Popen([binary], stdout=out, stderr=err, env=env, stdin=subprocess.DEVNULL)
        self.window = None

    def lines(self):
        return self.out.read_text(errors="replace").splitlines()

    def ready(self, timeout=30):
        """The window, once the ready sequence has placed it and taken it off the taskbar."""
        def found():
            if self.proc.poll() is not None:
                return True
            ids = tool("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                       "--name", "^Pocorin$").stdout.split()
            placed = "[Linux] Successfully hidden from taskbar" in self.lines()
            return int(ids[0]) if ids and placed else None

        value = wait_until(found, timeout)
        self.window = value if value is not True else None
        return self.window

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        stop(self.proc)


def mapped(window):
    return "IsViewable" in tool("xwininfo", "-id", str(window)).stdout


def unmapped(window):
    return "IsUnMapped" in tool("xwininfo", "-id", str(window)).stdout


def position(window):
    return geometry(window, ENV)[:2]


def states(window):
    return tool("xprop", "-id", str(window), "_NET_WM_STATE").stdout


def root_windows(atom):
    """The windows of a window-list property of the root window, in its order."""
    value = tool("xprop", "-root", atom).stdout.split("#", 1)[-1]
    return [int(word.strip(","), 16) for word in value.split() if word.startswith("0x")]


def in_front(window):
    """Shown, kept above, the top of the stacking order and the active window."""
    return (mapped(window) and "_NET_WM_STATE_ABOVE" in states(window)
            and root_windows("_NET_CLIENT_LIST_STACKING")[-1:] == [window]
            and root_windows("_NET_ACTIVE_WINDOW")[:1] == [window])


def front_report(window):
    return (f"mapped {mapped(window)}, {states(window).strip()}, "
            f"stacking {root_windows('_NET_CLIENT_LIST_STACKING')}, active {root_windows('_NET_ACTIVE_WINDOW')}, "
            f"ours {window:#x}")


def pop_ups(pid):
    """The program's pop-up menus on the screen."""
    ids = tool("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "").stdout.split()
    return [int(i) for i in ids
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in tool("xprop", "-id", i, "_NET_WM_WINDOW_TYPE").stdout]


def quits_on_ctrl_q(program):
    tool("xdotool", "windowactivate", "--sync", str(program.window))
    time.sleep(0.3)
    tool("xdotool", "key", "ctrl+q")
    return program.wait(15) == 0


def check_without_watcher(binary, env, label):
    program = Program(binary, env, label)
    try:
        window = program.ready()
        check(f"{label}: the window comes up, placed and off the taskbar", window)
        if not window:
            return
        check(f"{label}: at the ready sequence's spot", position(window) == spot(W, H), f"at {position(window)}")
        lines = program.lines()
        check(f"{label}: one line says there is no tray icon", lines.count(NO_TRAY) == 1, repr(lines))
        check(f"{label}: Ctrl+Q quits with exit code 0", quits_on_ctrl_q(program))
    finally:
        program.stop()


class Item:
    """The program's StatusNotifierItem and its dbusmenu, through the bus."""

    def __init__(self, bus, owner, path):
        self.bus, self.owner, self.path = bus, owner, path

    def call(self, path, interface, method, args, signature):
        reply = self.bus.call_sync(self.owner, path, interface, method, GLib.Variant(signature, args) if args else None,
                                   None, Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()

    def properties(self):
        return self.call(self.path, "org.freedesktop.DBus.Properties", "GetAll", ("org.kde.StatusNotifierItem",),
                         "(s)")[0]

    def layout(self):
        """The menu's items as (id, label, visible, type), in order."""
        menu = self.properties()["Menu"]
        _, (_, _, children) = self.call(menu, "com.canonical.dbusmenu", "GetLayout", (0, -1, []), "(iias)")
        return [(child[0], child[1].get("label", ""), child[1].get("visible", True), child[1].get("type", "standard"))
                for child in children]

    def shown_items(self):
        return [(label if kind != "separator" else "-") for _, label, visible, kind in self.layout() if visible]

    def click(self, label):
        menu = self.properties()["Menu"]
        ids = [item_id for item_id, text, visible, _ in self.layout() if text == label and visible]
        if not ids:
            raise RuntimeError(f"no item {label!r} in {self.layout()}")
        self.bus.call_sync(self.owner, menu, "com.canonical.dbusmenu", "Event",
                           GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)), None,
                           Gio.DBusCallFlags.NONE, 5000, None)

    def item_call(self, method, args, signature):
        """Calls a method of the item: None once answered, else the error's text."""
        try:
            self.call(self.path, "org.kde.StatusNotifierItem", method, args, signature)
            return None
        except GLib.Error as error:
            return error.message

    def activate(self):
        return self.item_call("Activate", (0, 0), "(ii)")

    def secondary_activate(self):
        return self.item_call("SecondaryActivate", (0, 0), "(ii)")


def dialog_pixels(window, name):
    """Pixels of the About box (its dark blue, #1e233c to #2d3655) in a capture of the window."""
    path = OUT / f"{name}.png"
    tool("import", "-window", str(window), str(path), timeout=20)
    try:
        pixels = [p for row in crop(path, 0, 0, 300, 300) for p in row]
    except (subprocess.CalledProcessError, ValueError):
        return 0
    return sum(1 for r, g, b in pixels if 20 <= r <= 60 and 25 <= g <= 70 and 50 <= b <= 100 and b - r >= 20)


def resize_screen(width, height):
    return tool("xrandr", "-s", f"{width}x{height}").returncode == 0


class Watcher:
    """The stand-in watcher, its lines read as they come (none: [] after a timeout, never a hang)."""

    def __init__(self, env):
        self.proc = start([str(HERE / "sni_watcher.py")], stdout=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(line) for line in self.proc.stdout], daemon=True).start()

    def line(self, timeout=15):
        try:
            return self.lines.get(timeout=timeout).split()
        except queue.Empty:
            return []


def start_watcher(env):
    watcher = Watcher(env)
    return watcher if watcher.line() == ["ready"] else None


def check_pixmaps(pixmaps):
    """The icon's pixels: ARGB32 images of their size, opaque at the kitten's middle, clear in a corner."""
    def fine(width, height, data):
        data = bytes(data)
        middle = ((height // 2) * width + width // 2) * 4
        return width > 0 and len(data) == width * height * 4 and data[middle] == 255 and data[0] == 0
    check("the item's pixels (IconPixmap): 32 and 64 pixels square, ARGB with its alpha first",
          sorted((w, h) for w, h, _ in pixmaps) == [(32, 32), (64, 64)] and all(fine(*p) for p in pixmaps),
          repr([(w, h, bytes(d[:8]).hex()) for w, h, d in pixmaps]))


def check_activations(program, item, window):
    """Activate and SecondaryActivate bring the window back in front; ContextMenu and Scroll harm nothing."""
    other = start(["xterm", "-geometry", "80x40+0+0", "-title", "other"])
    others = wait_until(lambda: tool("xdotool", "search", "--all", "--onlyvisible", "--pid", str(other.pid),
                                     "--name", "other").stdout.split(), 10)
    try:
        for name, call in (("primary", item.activate), ("secondary", item.secondary_activate)):
            item.click("隐藏")
            wait_until(lambda: unmapped(window), 10)
            if others:
                tool("xdotool", "windowactivate", "--sync", others[0])
            error = call()
            check(f"the icon's {name} activation shows the hidden window in front (mapped, above, active)",
                  not error and wait_until(lambda: in_front(window), 10), error or front_report(window))
            if others:
                tool("xdotool", "windowactivate", "--sync", others[0])
            error = call()
            check(f"the {name} activation brings a shown one forward and leaves it shown (no toggle)",
                  not error and wait_until(lambda: in_front(window), 10) and item.shown_items()[:1] == ["隐藏"],
                  error or front_report(window))
    finally:
        stop(other)

    error = item.item_call("Scroll", (1, "vertical"), "(is)")
    time.sleep(0.5)
    check("a scroll on the icon is answered and changes nothing", not error and mapped(window)
          and item.shown_items()[:1] == ["隐藏"], error or "")

    error = item.item_call("ContextMenu", (10, 10), "(ii)")
    menus = wait_until(lambda: pop_ups(program.proc.pid), 10)
    check("ContextMenu pops the menu up", not error and menus, error or repr(menus))
    tool("xdotool", "key", "Escape")
    check("Escape closes it, and the window is as it was", wait_until(lambda: not pop_ups(program.proc.pid), 10)
          and mapped(window) and item.shown_items()[:1] == ["隐藏"], repr(pop_ups(program.proc.pid)))


def check_with_watcher(binary, env, bus):
    watcher = start_watcher(env)
    if not check("the stand-in watcher owns its name", watcher):
        return
    program = Program(binary, env, "tray")
    try:
        window = program.ready()
        if not check("with a watcher: the window comes up, placed and off the taskbar", window):
            return
        registered = watcher.line()
        if not check("the item registers with the watcher", registered[:1] == ["registered"], repr(registered)):
            return
        check("under a name of its own, org.kde.StatusNotifierItem-<pid>-1, at /StatusNotifierItem",
              registered[1:] == [f"org.kde.StatusNotifierItem-{program.proc.pid}-1", "/StatusNotifierItem"],
              repr(registered))
        item = Item(bus, registered[1], registered[2])
        props = item.properties()
        pixmaps = props.pop("IconPixmap", [])
        check("the item: id pocorin, title Pocorin, icon pocorin, active, an application's status, no menu itself "
              "but with one", (props.get("Id"), props.get("Title"), props.get("IconName"), props.get("Status"),
                               props.get("Category"), props.get("ItemIsMenu")) ==
              ("pocorin", "Pocorin", "pocorin", "Active", "ApplicationStatus", False)
              and props.get("Menu", "/") != "/", repr(props))
        check_pixmaps(pixmaps)
        check("no line about a missing tray icon", NO_TRAY not in program.lines())

        stop(watcher.proc)
        watcher = start_watcher(env)
        if not check("a stand-in watcher again", watcher):
            return
        again = watcher.line()
        check("a watcher restarted: the item registers again, under the same name", again == registered,
              f"{registered} -> {again}")
        check("and no line about a missing tray icon", NO_TRAY not in program.lines())
        check("the menu: 隐藏, 关于作者, a separator, 关闭", item.shown_items() == ["隐藏", "关于作者", "-", "关闭"],
              repr(item.layout()))

        placed = position(window)
        item.click("隐藏")
        check("隐藏 hides the window (unmapped)", wait_until(lambda: unmapped(window), 10))
        check("the toggle then says 显示", wait_until(lambda: item.shown_items()[:1] == ["显示"], 5),
              repr(item.shown_items()))
        item.click("显示")
        check("显示 shows it again (mapped)", wait_until(lambda: mapped(window), 10))
        time.sleep(0.5)
        check("where it was", position(window) == placed, f"{placed} -> {position(window)}")
        check("still off the taskbar and above the others", "_NET_WM_STATE_SKIP_TASKBAR" in states(window)
              and "_NET_WM_STATE_ABOVE" in states(window), states(window))
        check("the toggle says 隐藏 again", item.shown_items()[:1] == ["隐藏"])

        check_activations(program, item, window)

        before = dialog_pixels(window, "before-about")
        item.click("隐藏")
        wait_until(lambda: unmapped(window), 10)
        item.click("关于作者")
        check("关于作者 on a hidden window shows it", wait_until(lambda: mapped(window), 10))
        after = wait_until(lambda: (lambda n: n if n > 3000 else 0)(dialog_pixels(window, "about")), 10, step=0.5)
        check("and the page's About dialog is drawn in it", after > 3000 and before < 1000, f"{before} -> {after}")

        # Screens: the window on the part of the screen that a shrink takes away.
        tool("xdotool", "windowmove", str(window), "1250", "850")
        wait_until(lambda: position(window) == (1250, 850), 5)
        check("the window stands where the smaller screen will not reach", position(window) == (1250, 850),
              f"at {position(window)}")
        check("xrandr shrinks the screen to 1024 x 768", resize_screen(SMALL_W, SMALL_H))
        check("the window comes back to the ready sequence's spot on the smaller screen",
              wait_until(lambda: position(window) == spot(SMALL_W, SMALL_H), 10), f"at {position(window)}")
        check("xrandr gives the screen its size back", resize_screen(W, H))
        time.sleep(1)
        check("a window on a screen that grew stays where it is", position(window) == spot(SMALL_W, SMALL_H),
              f"at {position(window)}")
        tool("xdotool", "windowmove", str(window), "1250", "850")
        wait_until(lambda: position(window) == (1250, 850), 5)
        item.click("隐藏")
        wait_until(lambda: unmapped(window), 10)
        resize_screen(SMALL_W, SMALL_H)
        time.sleep(1)
        item.click("显示")
        check("a window hidden while its screen shrank comes back on the screen when shown",
              wait_until(lambda: mapped(window) and position(window) == spot(SMALL_W, SMALL_H), 10),
              f"at {position(window)}")
        resize_screen(W, H)

        item.click("关闭")
        rc = program.wait(15)
        check("关闭 quits with exit code 0", rc == 0, f"exit {rc}")
        check("the listener stopped first (its line last)",
              program.lines()[-1:] == ["[Linux] Global key/mouse listener stopped"], repr(program.lines()[-3:]))
        gone = watcher.line()
        check("and the item left the bus", gone[:2] == ["unregistered", registered[1]], repr(gone))
    finally:
        program.stop()
        if watcher:
            stop(watcher.proc)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    binary = str(Path(sys.argv[1]).resolve())
    missing = [t for t in ("Xvfb", "Xephyr", "openbox", "xdotool", "xrandr", "xwininfo", "xprop", "import",
                           "dbus-daemon") if not shutil.which(t)]
    if missing:
        print("tray: missing tools: " + " ".join(missing) + " (scripts/deps test installs them)", file=sys.stderr)
        return 1
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*"):
        old.unlink()
    scratch = Path(tempfile.mkdtemp(prefix="pocorin-tray-"))
    home, runtime, tools_home = scratch / "home", scratch / "runtime", scratch / "tools-home"
    for folder in (home, runtime, tools_home):
        folder.mkdir(mode=0o700)
    host_display = free_display()
    started = time.monotonic()
    try:
        global ENV
        ENV = x_session_env(DISPLAY=f":{host_display}", HOME=str(tools_home), XDG_RUNTIME_DIR=str(runtime))
        ENV.pop("DBUS_SESSION_BUS_ADDRESS", None)
        start_xvfb(lambda args, **kw: start(args, **kw), tool, host_display, W + 100, H + 100)
        display = free_display()
        start(["Xephyr", f":{display}", "-screen", f"{W}x{H}", "-resizeable", "-nolisten", "tcp"])
        ENV = dict(ENV, DISPLAY=f":{display}")
        if not check("a nested X server (Xephyr) answers",
                     wait_until(lambda: tool("xprop", "-root").returncode == 0, 15)):
            return check.finish()
        start_openbox(lambda args, **kw: start(args, **kw), tool, OUT / "openbox.stderr")
        program_env = dict(ENV, HOME=str(home))

        check_without_watcher(binary, program_env, "no session bus")

        bus_proc = start(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                          f"--address=unix:path={runtime}/bus"], stdout=subprocess.PIPE, text=True)
        address = bus_proc.stdout.readline().strip()
        program_env = dict(program_env, DBUS_SESSION_BUS_ADDRESS=address)
        check_without_watcher(binary, program_env, "a session bus without a watcher")

        bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        check_with_watcher(binary, program_env, bus)

        leftovers = sorted(str(p.relative_to(home)) for p in home.rglob("*"))
        check("nothing was written to HOME", not leftovers, ", ".join(leftovers[:10]))
    except Exception as failure:  # a broken harness is a failed run, never a hang
        check("harness", False, repr(failure))
    finally:
        for proc in reversed(procs):
            stop(proc)
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"tray: {time.monotonic() - started:.0f} s", flush=True)
    return check.finish()


if __name__ == "__main__":
    sys.exit(main())
