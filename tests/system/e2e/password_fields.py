#!/usr/bin/env python3
"""Keys typed into a password field make the kitten react and float no name, end to end.

    tests/lib/with-xvfb --wm --screen 1920x1080x24 -- \\
        python3 tests/system/e2e/password_fields.py <path-to-pocorin> <path-to-entries>

Starts a private session bus, the accessibility bus and its registry on it
(at-spi2-core's at-spi-bus-launcher --launch-immediately), and the test
program `entries` (tests/system/e2e/entries: a GTK 3 window with a normal
entry and a password entry, which it focuses on command). Pocorin runs on
the same session bus with its test probe on, which names every event the
host sends the page: keys typed with xdotool into the normal entry reach the
page as "key:pressed" and float their names; keys typed into the password
entry reach it as "key:hidden" only, make the kitten react (and power up on
a quick streak) and float nothing. Without an accessibility bus one line
says that password fields cannot be recognised, and keys show as before.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lib"))
from harness import Checks, stop, wait_until, x_session_env  # noqa: E402
from probe import ProbeFile  # noqa: E402
from screen import geometry, grab, settle  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]
OUT = Path(os.environ.get("POCORIN_TEST_OUTPUT", ROOT / "test-output")) / "password-fields"
TITLE = "Pocorin"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
check = Checks(detail_when_passed=False)


def run(*args, env=None, timeout=15):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)


def is_key_text_blue(p):
    r, g, b = p
    return r < 150 and g > 150 and b > 200 and b - r > 80  # "#4fc3f7" and its halo


def key_text_pixels(idle, pixels):
    """New key-text blue right of x 136, where the key texts float (the
    powered pose's blue drops lie left of it)."""
    return sum(1 for i, (old, new) in enumerate(zip(idle, pixels))
               if i % 300 >= 136 and old != new and is_key_text_blue(new))


def is_eye_green(p):
    r, g, b = p
    return g > r + 50 and g > b + 40  # the kitten's open eyes; the powered pose squeezes them shut


class Session:
    """A private session bus with the accessibility bus on it."""

    def __init__(self, scratch):
        self.procs = []
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        self.address = bus.stdout.readline().strip()
        self.env = x_session_env(DBUS_SESSION_BUS_ADDRESS=self.address, XDG_RUNTIME_DIR=str(scratch / "runtime"),
                                 HOME=str(scratch / "home"))
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env.pop("NO_AT_BRIDGE", None)
        self.procs.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def accessibility_bus(self):
        done = run("gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                   "--method", "org.a11y.Bus.GetAddress", env=self.env)
        return done.returncode == 0 and "unix:" in done.stdout

    def stop(self):
        for proc in reversed(self.procs):
            stop(proc)


class Program:
    def __init__(self, binary, env, name):
        self.stdout = OUT / f"{name}.stdout"
        self.probe = ProbeFile(OUT / f"{name}.probe")
        env = dict(env, POCORIN_TEST_PROBE=str(self.probe.path))
        self.proc = subprocess.Popen([binary], env=env, stdout=open(self.stdout, "w"),
                                     stderr=open(OUT / f"{name}.stderr", "w"), stdin=subprocess.DEVNULL)

    def lines(self):
        return self.stdout.read_text(errors="replace").splitlines()

    def window(self):
        ids = run("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid), "--name", f"^{TITLE}$").stdout
        return int(ids.split()[0]) if ids.split() else None

    def listening(self):
        return "[Linux] Starting global mouse listener (outside app window)..." in self.lines()

    def names_since(self, mark):
        return self.probe.read().event_names()[mark:]


def entries_program(path, env):
    proc = subprocess.Popen([path], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, bufsize=1)
    ready = proc.stdout.readline().strip() == "entries: ready"
    return proc, ready


def focus_entry(entries, window, name):
    run("xdotool", "windowactivate", "--sync", str(window))
    entries.stdin.write(f"focus {name}\n")
    entries.stdin.flush()
    focused = entries.stdout.readline().strip() == f"entries: focused {name}"
    time.sleep(0.5)  # the focus event crosses the accessibility bus
    return focused


def typed(program, keys, look=None, delay=80):
    """Types `keys` and returns the names of the events the host sent for them
    and, with `look` (a grab and the idle picture), the most key-text pixels
    seen meanwhile and until the texts have gone (a text floats about 1 s)."""
    mark = len(program.probe.read().event_names())
    typing = subprocess.Popen(["xdotool", "type", "--delay", str(delay), keys])
    seen, quiet_since = 0, None
    while quiet_since is None or time.monotonic() - quiet_since < 1.5:
        if quiet_since is None and typing.poll() is not None:
            quiet_since = time.monotonic()
        if look:
            seen = max(seen, key_text_pixels(look[1], look[0]()))
        else:
            time.sleep(0.1)
    wait_until(lambda: len(program.names_since(mark)) >= len(keys), 10)
    time.sleep(0.3)  # nothing more comes
    return program.names_since(mark), seen


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, entries_path = (os.path.abspath(arg) for arg in sys.argv[1:])
    missing = [t for t in ("dbus-daemon", "gdbus", "xdotool", "xwininfo", "import") if not shutil.which(t)]
    if missing or not os.access(LAUNCHER, os.X_OK):
        print("password fields: missing " + " ".join(missing + [LAUNCHER]) + " (scripts/deps test installs them)")
        return 1
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*"):
        old.unlink()
    scratch = Path(tempfile.mkdtemp(prefix="pocorin-a11y-"))
    for folder in ("runtime", "home"):
        (scratch / folder).mkdir(mode=0o700)
    session = Session(scratch)
    programs, entries = [], None
    try:
        check("the accessibility bus is up on the private session bus",
              wait_until(session.accessibility_bus, 15))
        entries, ready = entries_program(entries_path, session.env)
        check("the entries program is up", ready)
        entries_window = wait_until(lambda: (run("xdotool", "search", "--onlyvisible", "--name", "^Entries$")
                                             .stdout.split() or [None])[0], 10)

        program = Program(binary, session.env, "followed")
        programs.append(program)
        window = wait_until(program.window, 30)
        if not check("the program's window appears and listens", window and wait_until(program.listening, 20)):
            return
        x, y, _, _ = geometry(window)
        shot = lambda: grab(x, y, 300, 300)  # noqa: E731
        check("no line about password fields while the accessibility bus is up",
              not [line for line in program.lines() if "Password fields" in line], repr(program.lines()))

        check("the normal entry takes the focus", focus_entry(entries, entries_window, "normal"))
        idle = settle(shot)
        names, seen = typed(program, "abc", (shot, idle))
        check("keys typed into the normal entry reach the page with their names",
              names == ["key:pressed"] * 3, repr(names))
        check("... and float up as key texts", seen > 20, f"{seen} key-text pixels")

        check("the password entry takes the focus", focus_entry(entries, entries_window, "secret"))
        idle = settle(shot)
        # 25 keys a second: a streak that lifts the combo above 10.
        names, seen = typed(program, "qwertyuiopasdfgh", (shot, idle))
        check("keys typed into the password entry reach the page as key:hidden, never with a name",
              names == ["key:hidden"] * 16, repr(names))
        emitted, handled = program.probe.settled()
        check("... and the page handled every event", emitted == handled and emitted >= 19, f"{emitted}/{handled}")
        check("... and no key text floats up", seen == 0, f"{seen} key-text pixels")
        # The reaction itself, on a second streak watched as it happens.
        idle = settle(shot)
        typing = subprocess.Popen(["xdotool", "type", "--delay", "80", "zxcvbnmqwertyuio"])
        shots = []
        while typing.poll() is None:
            shots.append(shot())
        reacted = max(sum(1 for a, b in zip(idle, s) if a != b) for s in shots)
        powered = min(sum(1 for p in s if is_eye_green(p)) for s in shots)
        check("... the kitten reacts to them", reacted > 500, f"{reacted} pixels changed")
        check("... and powers up on a quick streak (eyes shut)", powered < 5, f"{powered} green pixels")
        time.sleep(2)

        check("the normal entry again", focus_entry(entries, entries_window, "normal"))
        names, _ = typed(program, "xyz")
        check("keys typed into it have their names again", names == ["key:pressed"] * 3, repr(names))
        stray = [line for line in program.lines() if not line.startswith("[Linux] ")]
        check("stdout has only the program's own lines", not stray, repr(stray))
        stop(program.proc)

        # No accessibility bus: one line, and keys show as they always did.
        lost = Program(binary, dict(session.env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus"), "unfollowed")
        programs.append(lost)
        window = wait_until(lost.window, 30)
        if check("without an accessibility bus the program starts and listens",
                 window and wait_until(lost.listening, 20)):
            said = [line for line in lost.lines() if "Password fields" in line]
            check("one line says password fields cannot be recognised",
                  said == ["[Linux] Password fields cannot be recognised: no accessibility bus"], repr(said))
            check("the password entry takes the focus", focus_entry(entries, entries_window, "secret"))
            names, _ = typed(lost, "abc")
            check("... and its keys reach the page with their names", names == ["key:pressed"] * 3, repr(names))
        stop(lost.proc)
        output = "\n".join(p.stdout.read_text(errors="replace") for p in programs)
        leaked = re.findall(r"(?<![\w'])[a-z](?![\w'])", output)
        check("no typed key shows in the program's output", not leaked, repr(leaked[:5]))
    finally:
        for program in programs:
            stop(program.proc)
        if entries:
            stop(entries)
        session.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
    sys.exit(check.finish())
