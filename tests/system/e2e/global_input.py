#!/usr/bin/env python3
"""The real program's global input, taskbar hiding and quit through the menu, end to end.

    tests/lib/with-xvfb --wm --screen 1920x1080x24 -- python3 tests/system/e2e/global_input.py <path-to-pocorin>

Needs a display with a window manager (with-xvfb --wm) and xdotool, xprop,
xwininfo, xmessage, xterm and ImageMagick. Another program's window (xmessage) holds the
keyboard focus, so whatever reaches the kitten's page arrives through the
global listener, not the page's own key handling. A terminal titled Pocorin,
started before the kitten, is another program's window of the same title: it
keeps its taskbar entry, and a click on it counts as outside. The page's reactions are
read from screenshots of the 300 x 300 window: a reported key floats its name
in blue (#4fc3f7), a reported click a pink blessing (#ff758c).
"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lib"))
from harness import Checks, wait_until, x_session_env  # noqa: E402
from screen import geometry, grab, settle as settle_on, strongest_change  # noqa: E402

TITLE = "Pocorin"
check = Checks(detail_when_passed=False)


def run(*args, timeout=15):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def viewable_window(name, pid=None):
    # xdotool matches any of its conditions unless told --all.
    args = ["xdotool", "search", "--all", "--onlyvisible"] + (["--pid", str(pid)] if pid else []) + ["--name", name]
    ids = run(*args).stdout.split()
    return int(ids[0]) if ids else None


def position(window):
    """(x, y) of the window on the screen."""
    return geometry(window)[:2]


def shot(x, y):
    """The window's 300 x 300 pixels as a list of (r, g, b)."""
    return grab(x, y, 300, 300)


CLOSE_PINK = (255, 117, 140)  # the Close item's text, as the blessings'


def text_at(idle, pixels, colour, below=0, tolerance=40):
    """The centre (x, y) of the new pixels near `colour` lower than `below`, or None."""
    points = [(i % 300, i // 300) for i, (old, p) in enumerate(zip(idle, pixels))
              if i // 300 > below and old != p and all(abs(a - b) <= tolerance for a, b in zip(p, colour))]
    if len(points) < 10:
        return None
    return sum(p[0] for p in points) // len(points), sum(p[1] for p in points) // len(points)


def settle(x, y):
    """Waits until the page shows the same picture twice, 0.5 s apart; returns it."""
    return settle_on(lambda: shot(x, y))


def reaction(x, y, idle, timeout=8, until_seen=True):
    """The strongest change from the idle picture seen while watching for `timeout` s."""
    return strongest_change(lambda: shot(x, y), idle, timeout, until_seen)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    home = tempfile.mkdtemp(prefix="pocorin-e2e-home-")
    runtime = tempfile.mkdtemp(prefix="pocorin-e2e-run-")
    os.chmod(runtime, 0o700)
    output = open(os.path.join(runtime, "stdout"), "w+")
    env = x_session_env(HOME=home, XDG_RUNTIME_DIR=runtime)

    other = subprocess.Popen(["xmessage", "-geometry", "400x200+50+50", "outside"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    namesake = subprocess.Popen(["xterm", "-T", TITLE, "-geometry", "40x8+1300+60"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    terminal = wait_until(lambda: viewable_window(f"^{TITLE}$", namesake.pid), 10)
    program = subprocess.Popen([binary], stdout=output, stderr=subprocess.DEVNULL, env=env)
    try:
        outside = wait_until(lambda: viewable_window("^xmessage$"), 10)
        window = wait_until(lambda: viewable_window(f"^{TITLE}$", program.pid), 30)
        if not check("the program's window appears", window):
            return
        lines = lambda: open(output.name).read().splitlines()
        done = wait_until(lambda: "[Linux] Successfully hidden from taskbar" in lines()
                          and "[Linux] Starting global mouse listener (outside app window)..." in lines(), 20)
        check("the listener starts and the window leaves the taskbar", done, repr(lines()))
        state = run("xprop", "-id", str(window), "_NET_WM_STATE").stdout
        check("_NET_WM_STATE holds SKIP_TASKBAR and SKIP_PAGER",
              "_NET_WM_STATE_SKIP_TASKBAR" in state and "_NET_WM_STATE_SKIP_PAGER" in state, state.strip())
        if check("a terminal titled Pocorin was there first", terminal):
            state = run("xprop", "-id", str(terminal), "_NET_WM_STATE").stdout
            check("... and keeps its taskbar entry (no SKIP_TASKBAR in its _NET_WM_STATE)",
                  "_NET_WM_STATE_SKIP_TASKBAR" not in state and "_NET_WM_STATE_SKIP_PAGER" not in state, state.strip())

        x, y = position(window)
        check("the window lands at (910, 390) on a 1920 x 1080 screen", (x, y) == (910, 390), f"at {x},{y}")
        if outside:
            run("xdotool", "windowactivate", "--sync", str(outside))
        idle = settle(x, y)

        run("xdotool", "key", "alt+a", "KP_1", "F1", "Return", "Escape")
        changed, blue, pink = reaction(x, y, idle, timeout=2, until_seen=False)
        check("Alt+a, keypad, function keys, Enter and Escape make no reaction", changed == 0,
              f"{changed} pixels changed")

        run("xdotool", "type", "--delay", "50", "abc")
        changed, blue, pink = reaction(x, y, idle)
        check("keys typed into another program float their names", blue > 20, f"{changed} changed, {blue} blue")

        idle = settle(x, y)
        if outside:
            run("xdotool", "mousemove", "--window", str(outside), "200", "60", "click", "1")
        changed, blue, pink = reaction(x, y, idle)
        check("a click on another window floats a blessing", pink > 20 and blue == 0,
              f"{changed} changed, {pink} pink, {blue} blue")

        if terminal:
            idle = settle(x, y)
            run("xdotool", "mousemove", "--window", str(terminal), "60", "40", "click", "1")
            changed, blue, pink = reaction(x, y, idle)
            check("a click on the terminal titled Pocorin counts as outside: a blessing floats",
                  pink > 20 and blue == 0, f"{changed} changed, {pink} pink, {blue} blue")

        idle = settle(x, y)
        run("xdotool", "mousemove", str(x + 100), str(y + 200), "click", "1")
        changed, blue, pink = reaction(x, y, idle, timeout=2, until_seen=False)
        check("a click on the kitten itself makes no reaction", changed == 0, f"{changed} pixels changed")
        check("... and does not move the window", position(window) == (x, y), f"at {position(window)}")

        # The menu's Close item quits through QuitApp, which stops the listener first.
        idle = settle(x, y)
        run("xdotool", "mousemove", str(x + 40), str(y + 40), "click", "3")
        close_item = wait_until(lambda: text_at(idle, shot(x, y), CLOSE_PINK, below=45), 5)
        if check("a right click opens the menu with its Close item", close_item):
            run("xdotool", "mousemove", str(x + close_item[0]), str(y + close_item[1]), "click", "1")
            try:
                rc = program.wait(15)
            except subprocess.TimeoutExpired:
                rc = None
            check("choosing Close ends the program with exit code 0", rc == 0, f"exit {rc}")
            check("... after the listener's stopped line", lines()[-1:] == ["[Linux] Global key/mouse listener stopped"],
                  repr(lines()[-3:]))

        printed = lines()
        stray = [line for line in printed if not line.startswith("[Linux] ")]
        check("stdout has only the listener's and the taskbar task's lines", not stray, repr(stray))
    finally:
        program.terminate()
        other.terminate()
        namesake.terminate()
        for process in (program, other, namesake):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        output.close()
        subprocess.run(["rm", "-rf", home, runtime])


if __name__ == "__main__":
    main()
    sys.exit(check.finish())
