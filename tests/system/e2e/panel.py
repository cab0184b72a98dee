#!/usr/bin/python3
"""The tray icon in a real panel: xfce4-panel's notification area, which
hosts StatusNotifierItems (its own watcher and host) as well as XEmbed icons.

    tests/system/e2e/panel.py <path-to-pocorin>

Debian's Python (python3-gi). A private X session of XFCE's own (Xvfb, xfwm4
as the window manager, with its prevention of focus stealing on), a private
session bus on which D-Bus activation starts xfconfd, and empty HOME,
XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME: the panel and xfwm4 read
only the config written here (one panel along the top, its only plugin
"systray"). Then, with the real program:

  - its icon shows up in the panel (found in a screenshot: the panel is
    empty before);
  - the kitten hidden (the toggle's Event over dbusmenu) and another GTK
    window typed into, a left click on the icon (xdotool) shows the kitten
    again in front (mapped, above, active), and opens no menu;
  - a right click opens the panel's menu of the item's entries (a pop-up of
    the panel's, screenshot saved); Up and Return choose 关闭, the last, and
    the program quits with exit code 0.

What the panel called on the item (org.kde.StatusNotifierItem) and its menu
(com.canonical.dbusmenu), properties included, to show the icon and for each
click is recorded with dbus-monitor, printed and kept in calls.txt. A tool missing: a failure when CI=true, else
a line saying why and nothing run. Logs and screenshots in
$POCORIN_TEST_OUTPUT/e2e-panel.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "lib"))
sys.path.insert(0, str(HERE))
from harness import Checks, free_display, process_tree, start_xvfb, stop, wait_until, x_session_env  # noqa: E402
from screen import crop, geometry  # noqa: E402

import tray  # noqa: E402  (its helpers: the program, its window's state, the item over the bus)

from gi.repository import Gio, GLib  # noqa: E402

ROOT = HERE.parents[2]
OUT = Path(os.environ.get("POCORIN_TEST_OUTPUT", ROOT / "test-output")) / "e2e-panel"
W, H = 1280, 800
PANEL_SIZE = 32
XFCONF_SERVICE = Path("/usr/share/dbus-1/services/org.xfce.Xfconf.service")
TOOLS = ("Xvfb", "xfwm4", "xdotool", "xwininfo", "xprop", "import", "convert", "xfconf-query", "dbus-daemon",
         "dbus-monitor", "xfce4-panel")

PANEL_XML = f"""<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{PANEL_SIZE}"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""
# xfwm4 as a user who wants no window to take the focus by itself.
XFWM_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="prevent_focus_stealing" type="bool" value="true"/>
    <property name="use_compositing" type="bool" value="false"/>
  </property>
</channel>
"""
# The window the user works in meanwhile: a GTK one, which keeps its user
# time as GTK does (what xfwm4 weighs a request for the focus against).
OTHER = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="other")
window.add(Gtk.Entry())
window.set_default_size(400, 200)
window.move(200, 200)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""

check = Checks(detail_when_passed=False)
procs = []


def start(args, **kwargs):
    kwargs.setdefault("stdout", subprocess.DEVNULL)
    kwargs.setdefault("stderr", subprocess.DEVNULL)
    kwargs.setdefault("env", tray.ENV)
    proc = subprocess.Popen(args, **kwargs)
    procs.append(proc)
    return proc


def missing_tools():
    missing = [t for t in TOOLS if not shutil.which(t)]
    if not XFCONF_SERVICE.exists():
        missing.append("xfconfd (its D-Bus service)")
    return missing


# --- what the panel called ---------------------------------------------------------

class Calls:
    """The method calls on the item and its menu (their interfaces and properties), as dbus-monitor prints them."""

    HEAD = re.compile(r"^method call time=(\S+) sender=(\S+) -> destination=\S+ serial=\d+ "
                      r"path=(\S+); interface=(\S+); member=(\S+)")
    VALUE = re.compile(r'^\s+(?:int32|uint32|boolean|string|object path) "?(.*?)"?$')

    def __init__(self, address, log):
        self.log = log
        rules = [f"type='method_call',interface='{i}'" for i in ("org.kde.StatusNotifierItem", "com.canonical.dbusmenu")]
        rules += [f"type='method_call',interface='org.freedesktop.DBus.Properties',path='{path}'"
                  for path in ("/StatusNotifierItem", "/MenuBar")]
        self.proc = start(["dbus-monitor", "--address", address, *rules], stdout=open(log, "wb"))

    def all(self):
        """(sender, member, [the plain values among its arguments]) of each call so far."""
        calls = []
        for line in self.log.read_text(errors="replace").splitlines():
            head = self.HEAD.match(line)
            if head:
                calls.append((head.group(2), head.group(5), []))
            elif calls and (value := self.VALUE.match(line)):
                calls[-1][2].append(value.group(1))
        return calls

    def since(self, mark, sender):
        return [(member, values) for who, member, values in self.all()[mark:] if who == sender]

    def mark(self):
        time.sleep(0.3)  # dbus-monitor's last lines written
        return len(self.all())


def shown(calls):
    return ", ".join(f"{member}({' '.join(values)})" for member, values in calls) or "nothing"


# --- the panel on the screen ---------------------------------------------------------

def panel_box():
    """(x, y, width, height) of the panel's widest window on the screen."""
    ids = tray.tool("xdotool", "search", "--onlyvisible", "--class", "xfce4-panel").stdout.split()
    boxes = [geometry(i, tray.ENV) for i in ids]
    boxes = [b for b in boxes if None not in b and b[3] >= PANEL_SIZE // 2]
    return max(boxes, key=lambda b: b[2]) if boxes else None


def icon_box(box, name):
    """The bounding box, on the screen, of what the panel draws that is not its
    background (its most common colour), from a screenshot saved as `name`;
    None while there is nothing (fewer than 40 such pixels)."""
    path = OUT / f"{name}.png"
    if tray.tool("import", "-window", "root", str(path), timeout=20).returncode != 0:
        return None
    x0, y0, width, height = box
    try:
        rows = crop(path, x0, y0, width, height)
    except (subprocess.CalledProcessError, ValueError):
        return None
    counts = {}
    for row in rows:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)
    # The panel's own edge (a line or two of its border) is no icon.
    spots = [(x, y) for y, row in enumerate(rows[2:-2], 2) for x, p in enumerate(row)
             if sum(abs(a - b) for a, b in zip(p, background)) > 90]
    if len(spots) < 40:
        return None
    xs, ys = [x for x, _ in spots], [y for _, y in spots]
    return x0 + min(xs), y0 + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def bus_call(bus, method, arg):
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                          GLib.Variant("(s)", (arg,)), None, Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def owner_of(bus, name):
    try:
        return bus_call(bus, "GetNameOwner", name)
    except GLib.Error:
        return None


# --- the checks ------------------------------------------------------------------------

def check_in_panel(binary, env, bus, calls, report):
    if not check("the panel takes the watcher's name (its notification area is up)",
                 wait_until(lambda: owner_of(bus, "org.kde.StatusNotifierWatcher"), 20)):
        return
    host = owner_of(bus, "org.kde.StatusNotifierWatcher")
    host_pid = bus_call(bus, "GetConnectionUnixProcessID", host)
    box = wait_until(panel_box, 10)
    if not check("the panel is on the screen, along the top", box and box[1] == 0 and box[2] == W, repr(box)):
        return
    time.sleep(0.5)
    check("and shows nothing before the program starts", not icon_box(box, "panel-empty"))

    mark = calls.mark()
    program = tray.Program(binary, env, "pocorin")
    try:
        window = program.ready()
        if not check("the window comes up, placed and off the taskbar", window):
            return
        item = tray.Item(bus, f"org.kde.StatusNotifierItem-{program.proc.pid}-1", "/StatusNotifierItem")
        icon = wait_until(lambda: icon_box(box, "panel-icon"), 15, step=0.3)
        if not check("its icon appears in the panel", icon, "see panel-icon.png"):
            return
        check("an icon's size (about the panel's height, not a blank or a stretch)",
              12 <= icon[2] <= PANEL_SIZE + 4 and 12 <= icon[3] <= PANEL_SIZE + 4, repr(icon))
        click_x, click_y = icon[0] + icon[2] // 2, icon[1] + icon[3] // 2
        report.append(f"the icon shown: {shown(calls.since(mark, host))}")
        check("no line about a missing tray icon", tray.NO_TRAY not in program.lines())

        # 1. Hidden, another window in use: a left click brings the kitten back in front.
        other = start(["/usr/bin/python3", "-c", OTHER])
        others = wait_until(lambda: tray.tool("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                              str(other.pid), "--name", "other").stdout.split(), 10)
        item.click("隐藏")
        check("the kitten hidden from the menu (unmapped)", wait_until(lambda: tray.unmapped(window), 10))

        def use_other():
            if others:
                tray.tool("xdotool", "windowactivate", "--sync", others[0])
                tray.tool("xdotool", "type", "--delay", "20", "abc")
            return others and tray.root_windows("_NET_ACTIVE_WINDOW")[:1] == [int(others[0])]

        check("the other window is the active one, typed into", use_other(), repr(others))
        mark = calls.mark()
        tray.tool("xdotool", "mousemove", str(click_x), str(click_y), "click", "1")
        check("a left click on the icon shows it again in front (mapped, above, active)",
              wait_until(lambda: tray.in_front(window), 10), tray.front_report(window))
        time.sleep(0.5)
        left = calls.since(mark, host)
        report.append(f"left click: {shown(left)}")
        check("the panel called Activate for it, and opened no menu",
              [m for m, _ in left] == ["Activate"] and not tray.pop_ups(host_pid), shown(left))
        # Shown, with the other window active and in use: no map to take the
        # focus with, only the request to be raised and activated.
        check("the other window in use again", use_other(), repr(others))
        tray.tool("xdotool", "mousemove", str(click_x), str(click_y), "click", "1")
        check("a left click makes the shown kitten the active window again (top, above)",
              wait_until(lambda: tray.in_front(window), 10), tray.front_report(window))
        stop(other)
        check("the toggle says 隐藏 again", item.shown_items()[:1] == ["隐藏"], repr(item.shown_items()))

        # 2. A right click: the panel's menu of our entries; 关闭 from the keyboard.
        ids = {label: item_id for item_id, label, _, _ in item.layout()}
        mark = calls.mark()
        tray.tool("xdotool", "mousemove", str(click_x), str(click_y), "click", "3")
        menus = wait_until(lambda: tray.pop_ups(host_pid), 10)
        if not check("a right click opens the panel's menu", menus, "see panel-menu.png"):
            return
        time.sleep(0.5)
        tray.tool("import", "-window", "root", str(OUT / "panel-menu.png"), timeout=20)
        _, _, menu_w, menu_h = geometry(menus[0], tray.ENV)
        check("the menu holds the entries (three and a separator: over 60 pixels high)",
              menu_h is not None and menu_h > 60 and menu_w > 40, f"{menu_w} x {menu_h}")
        check("the program's window is as it was", tray.mapped(window))
        opened = calls.since(mark, host)
        report.append(f"right click: {shown(opened)}")
        check("the panel called no Activate or ContextMenu on a right click",
              not {"Activate", "SecondaryActivate", "ContextMenu"} & {m for m, _ in opened}, shown(opened))
        mark = calls.mark()
        tray.tool("xdotool", "key", "Up")
        time.sleep(0.3)
        tray.tool("import", "-window", "root", str(OUT / "panel-menu-close.png"), timeout=20)
        tray.tool("xdotool", "key", "Return")
        rc = program.wait(15)
        check("Up and Return choose 关闭: the program quits with exit code 0", rc == 0, f"exit {rc}")
        chosen = calls.since(mark, host)
        report.append(f"关闭 chosen: {shown(chosen)}")
        clicked = [values for member, values in chosen if member in ("Event", "EventGroup")]
        check("the panel sent the click on 关闭's entry", any(
            values[i:i + 2] == [str(ids.get("关闭")), "clicked"] for values in clicked for i in range(len(values))),
            shown(chosen))
        check("the menu is gone", wait_until(lambda: not tray.pop_ups(host_pid), 10))
        check("the icon leaves the panel", wait_until(lambda: not icon_box(box, "panel-after"), 10, step=0.3))
    finally:
        program.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    binary = str(Path(sys.argv[1]).resolve())
    missing = missing_tools()
    if missing:
        why = "missing tools: " + ", ".join(missing) + " (scripts/deps test installs them)"
        if os.environ.get("CI") == "true":
            check("panel: " + why, False)
            return check.finish()
        print("skip - panel: " + why, flush=True)
        return 0
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*"):
        old.unlink()
    scratch = Path(tempfile.mkdtemp(prefix="pocorin-panel-"))
    folders = {name: scratch / name for name in ("home", "panel-home", "config", "data", "cache", "runtime")}
    for folder in folders.values():
        folder.mkdir(mode=0o700)
    channel = folders["config"] / "xfce4" / "xfconf" / "xfce-perchannel-xml"
    channel.mkdir(parents=True)
    (channel / "xfce4-panel.xml").write_text(PANEL_XML)
    (channel / "xfwm4.xml").write_text(XFWM_XML)
    report = []
    started = time.monotonic()
    trees = []
    try:
        display = free_display()
        # The panel's side (and xfconfd, which the bus starts with the bus's
        # environment): only the folders made here.
        tray.ENV = x_session_env(DISPLAY=f":{display}", HOME=str(folders["panel-home"]),
                                 XDG_CONFIG_HOME=str(folders["config"]), XDG_DATA_HOME=str(folders["data"]),
                                 XDG_CACHE_HOME=str(folders["cache"]), XDG_RUNTIME_DIR=str(folders["runtime"]))
        tray.ENV.pop("DBUS_SESSION_BUS_ADDRESS", None)
        tray.ENV.pop("SESSION_MANAGER", None)
        tray.OUT = OUT
        start_xvfb(start, tray.tool, display, W, H)
        bus_proc = start(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                          f"--address=unix:path={folders['runtime']}/bus"], stdout=subprocess.PIPE, text=True)
        address = bus_proc.stdout.readline().strip()
        trees.append(bus_proc.pid)
        tray.ENV = dict(tray.ENV, DBUS_SESSION_BUS_ADDRESS=address)
        bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        calls = Calls(address, OUT / "dbus-monitor.log")
        # xfwm4 reads its settings from xfconfd, on the bus.
        with open(OUT / "xfwm4.stderr", "wb") as log:
            trees.append(start(["xfwm4"], stderr=log).pid)
        if not check("xfwm4 manages the screen, with its prevention of focus stealing on",
                     wait_until(lambda: "window id" in tray.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout,
                                20) and
                     tray.tool("xfconf-query", "-c", "xfwm4", "-p", "/general/prevent_focus_stealing").stdout.strip()
                     == "true"):
            return check.finish()
        with open(OUT / "xfce4-panel.stderr", "wb") as log:
            panel = start(["xfce4-panel", "--disable-wm-check"], stderr=log)
        trees.append(panel.pid)
        program_env = {k: v for k, v in tray.ENV.items() if not k.startswith("XDG_") or k == "XDG_RUNTIME_DIR"}
        program_env["HOME"] = str(folders["home"])
        check_in_panel(binary, program_env, bus, calls, report)

        leftovers = sorted(str(p.relative_to(folders["home"])) for p in folders["home"].rglob("*"))
        check("the program wrote nothing to HOME", not leftovers, ", ".join(leftovers[:10]))
    except Exception as failure:  # a broken harness is a failed run, never a hang
        check("harness", False, repr(failure))
    finally:
        # The panel's plugins and what the bus started (xfconfd) go with them.
        for pid in [pid for root in trees for pid in process_tree(root)[1:]]:
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        for proc in reversed(procs):
            stop(proc)
        shutil.rmtree(scratch, ignore_errors=True)
    for line in report:
        print("panel called on " + line, flush=True)
    if report:
        (OUT / "calls.txt").write_text("\n".join(report) + "\n")
    print(f"panel: {time.monotonic() - started:.0f} s", flush=True)
    return check.finish()


if __name__ == "__main__":
    sys.exit(main())
