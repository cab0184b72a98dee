#!/usr/bin/env python3
"""The evdev listener against a fake /dev/input.

fake_input (FUSE) serves keyboards and mice; listen_probe runs the listener
as the unprivileged user nobody, so that the nodes' modes matter as they do
on a desktop. Keys and clicks are injected through the fake's control file;
hot-plug, a node made readable after it appeared, unplugging, the privacy
gate, the click rule and Stop are checked by what reaches the callbacks.
Keys are named by the layout the program would use: one named by
XKB_DEFAULT_LAYOUT where no X server is reachable, and an X server's
(Xvfb standing in for Xwayland) followed through its changes.

    keyboard_evdev_test.py FAKE_INPUT LISTEN_PROBE

Exits 77 (skipped) with a line saying why when FUSE cannot be used here.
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

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "lib"))
from harness import Checks, wait_until  # noqa: E402

NOBODY = 65534
# The click rule's window in the probe: wide, so that a loaded machine's
# delays cannot part a device press from our window's; a click outside is
# then reported after it.
CLICK_WINDOW_MS = 1000
CLICK_SETTLE = CLICK_WINDOW_MS / 1000 + 0.4
KEY_A, KEY_B, KEY_Q, KEY_Y, KEY_Z, KEY_LEFTALT, KEY_F1 = 30, 48, 16, 21, 44, 56, 59
BTN_LEFT, BTN_RIGHT = 272, 273

checks = Checks(detail_when_passed=False)


def check(condition, what, detail=""):
    return checks(what, condition, detail)


def reports(probe, wanted, what, settle=0.3, in_any_order=False):
    """Checks that what reaches the callbacks next is `wanted` and nothing more."""
    got = probe.reported(settle, wanted)
    if in_any_order:
        got = sorted(got)
    check(got == wanted, what, "got %r" % (got,))


def skip(why):
    print("SKIP evdev.fake_devices: " + why, flush=True)
    sys.exit(77)


class Probe:
    def __init__(self, binary, folder, layout="us", display=None):
        def as_nobody():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)

        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XKB_DEFAULT_LAYOUT")}
        if layout:
            env["XKB_DEFAULT_LAYOUT"] = layout
        if display:
            env["DISPLAY"] = display
        self.process = subprocess.Popen([binary, folder, str(CLICK_WINDOW_MS)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env,
                                        text=True, bufsize=1, preexec_fn=as_nobody)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def pointer(self, what):
        """Our window's pointer: `what` happens now (the fake's event clock), acknowledged."""
        self.send("%s %d" % (what, int(time.monotonic() * 1000)))
        return self.expect(what) is not None

    def expect(self, wanted, timeout=3.0):
        """Waits for the line `wanted`; returns the lines seen before it (None when it never came)."""
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line == wanted:
                return seen
            seen.append(line)
        print("  (waited for %r, saw %r)" % (wanted, seen), flush=True)
        return None

    def reported(self, settle=0.3, wanted=()):
        """The key and click lines that arrive: at least until as many as
        `wanted` came (3 s at most), then for `settle` seconds more."""
        out = []
        deadline = time.monotonic() + 3
        quiet_from = None
        while True:
            now = time.monotonic()
            if quiet_from is None and (len(out) >= len(wanted) or now > deadline):
                quiet_from = now
            if quiet_from is not None and now - quiet_from >= settle:
                return out
            try:
                line = self.lines.get(timeout=0.02)
            except queue.Empty:
                continue
            if line.startswith("key ") or line == "click":
                out.append(line)

    def devices_become(self, wanted, timeout=3):
        """Whether the listener's open devices come to be `wanted` ("devices K M")."""
        deadline = time.monotonic() + timeout
        while True:
            current = self.devices()
            if current == wanted or time.monotonic() > deadline:
                if current != wanted:
                    print("  (devices: %r)" % current, flush=True)
                return current == wanted
            time.sleep(0.1)

    def devices(self):
        self.send("devices")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.5)
            except queue.Empty:
                continue
            if line.startswith("devices "):
                return line
        return None

    def open_nodes(self, mount):
        """How many of the fake's nodes the probe has open."""
        count = 0
        fds = "/proc/%d/fd" % self.process.pid
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)).startswith(mount + "/"):
                    count += 1
            except OSError:
                pass
        return count

    def end(self):
        try:
            self.send("quit")
            self.process.wait(timeout=5)
        except Exception:
            self.process.kill()


class Fake:
    def __init__(self, binary, mount, nodes):
        self.mount = mount
        self.process = subprocess.Popen([binary, mount] + nodes, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        deadline = time.monotonic() + 5
        while not os.path.exists(os.path.join(mount, "control")):
            if self.process.poll() is not None or time.monotonic() > deadline:
                output = self.process.stdout.read() if self.process.poll() is not None else ""
                self.process.kill()
                skip("cannot mount the fake device folder with FUSE: " + output.strip())
            time.sleep(0.05)

    def control(self, line):
        with open(os.path.join(self.mount, "control"), "w") as control:
            control.write(line + "\n")

    def key(self, node, code, value=None):
        for v in ([1, 0] if value is None else [value]):
            self.control("key %s %d %d" % (node, code, v))

    def plug(self, node, kind, mode):
        self.control("kind %s %s" % (node, kind))
        fd = os.open(os.path.join(self.mount, node), os.O_CREAT | os.O_WRONLY, mode)
        os.close(fd)
        os.chmod(os.path.join(self.mount, node), mode)  # whatever the umask took

    def end(self):
        subprocess.run(["fusermount3", "-u", self.mount], check=False)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def expected_denial(mount):
    """The line for a folder whose keyboards nobody may read, by this system's groups."""
    import grp
    fallback = " Listening through X11 instead, which hears X11 programs only."
    try:
        grp.getgrnam("input")
    except KeyError:
        return ("Cannot read the keyboards in %s: this system has no input group; give the logged-in user "
                "access with the udev uaccess rule that README shows." % mount) + fallback
    return ("Cannot read the keyboards in %s: nobody is not in the input group. Run: sudo usermod -aG input "
            "nobody and log in again, or install the udev uaccess rule that README shows." % mount) + fallback


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if os.geteuid() != 0:
        skip("needs root to mount FUSE and to run the listener as nobody")
    if not os.path.exists("/dev/fuse"):
        skip("no /dev/fuse on this machine")
    if not shutil.which("fusermount3"):
        skip("fusermount3 is missing (Debian package fuse3)")
    scratch = tempfile.mkdtemp(prefix="pocorin-evdev-")
    os.chmod(scratch, 0o755)
    probe_binary = os.path.join(scratch, "listen_probe")  # where nobody may run it
    shutil.copy(sys.argv[2], probe_binary)
    os.chmod(probe_binary, 0o755)
    mount = os.path.join(scratch, "input")
    os.mkdir(mount)
    os.chmod(mount, 0o755)
    try:
        run(sys.argv[1], probe_binary, mount)
        denied(sys.argv[1], probe_binary, mount)
        layouts(sys.argv[1], probe_binary, mount)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return checks.finish()


def run(fake_binary, probe_binary, mount):
    # event0 keyboard, event1 mouse, event2 a keyboard nobody may read yet,
    # event3 a power button (neither keyboard nor mouse).
    fake = Fake(fake_binary, mount, ["event0:keyboard:0644", "event1:mouse:0644", "event2:keyboard:0600",
                                     "event3:other:0644"])
    probe = Probe(probe_binary, mount)
    try:
        probe.send("start")
        check(probe.expect("started") is not None, "starts with one readable keyboard and one mouse")
        check(probe.devices_become("devices 1 1"), "opens the keyboard and the mouse, not the others")

        fake.key("event0", KEY_A)
        fake.key("event0", KEY_F1)
        reports(probe, ["key a"], "a key of the table is reported, F1 is not")
        fake.key("event0", KEY_B, 1)
        fake.key("event0", KEY_B, 2)
        fake.key("event0", KEY_B, 2)
        fake.key("event0", KEY_B, 0)
        reports(probe, ["key b"] * 3, "a held key's auto-repeats are reported")
        fake.key("event0", KEY_LEFTALT, 1)
        fake.key("event0", KEY_Q)
        fake.key("event0", KEY_LEFTALT, 0)
        fake.key("event0", KEY_Q)
        reports(probe, ["key q"], "nothing while Alt is held")
        # Events lost to an overflow: libevdev asks the device what is held
        # and replays the difference, which reports nothing but teaches Alt.
        fake.control("hold event0 %d 1" % KEY_LEFTALT)
        fake.control("dropped event0")
        time.sleep(0.2)
        fake.key("event0", KEY_Q)
        fake.key("event0", KEY_LEFTALT, 0)
        fake.key("event0", KEY_B)
        reports(probe, ["key b"], "after dropped events the listener goes on and knows Alt was held")

        fake.key("event2", KEY_A)
        reports(probe, [], "an unreadable keyboard is not heard")
        os.chmod(os.path.join(mount, "event2"), 0o644)
        time.sleep(0.2)
        check(probe.devices_become("devices 2 1"), "a keyboard made readable after it appeared is opened")
        fake.key("event2", KEY_A)
        fake.key("event0", KEY_B)
        reports(probe, ["key a", "key b"], "two keyboards at once", in_any_order=True)

        fake.plug("event4", "keyboard", 0o644)
        fake.plug("event5", "mouse", 0o600)
        time.sleep(0.2)
        check(probe.devices_become("devices 3 1"), "a keyboard plugged in is opened, an unreadable mouse is not")
        fake.key("event4", KEY_Q)
        reports(probe, ["key q"], "the plugged-in keyboard is heard")
        os.chmod(os.path.join(mount, "event5"), 0o644)
        time.sleep(0.2)
        check(probe.devices_become("devices 3 2"), "the mouse is opened once readable")

        fake.key("event1", BTN_LEFT)
        fake.key("event1", BTN_RIGHT)
        reports(probe, ["click"], "a left press is a click outside, a right press is nothing", CLICK_SETTLE)
        probe.pointer("enter")
        fake.key("event5", BTN_LEFT)
        reports(probe, [], "no click while the pointer is in our window", CLICK_SETTLE)
        probe.pointer("leave")
        fake.key("event1", BTN_LEFT)
        probe.pointer("own-press")
        reports(probe, [], "a press our window saw at the same moment is no click outside", CLICK_SETTLE)
        fake.key("event1", BTN_LEFT)
        fake.key("event5", BTN_LEFT)
        probe.pointer("own-press")
        reports(probe, ["click"], "our window's press cancels one of two", CLICK_SETTLE)

        fake.control("unplug event0")
        time.sleep(0.2)
        check(probe.devices_become("devices 2 2"), "an unplugged keyboard is dropped")
        os.unlink(os.path.join(mount, "event4"))
        time.sleep(0.2)
        check(probe.devices_become("devices 1 2"), "a keyboard whose node is removed is dropped")
        fake.key("event2", KEY_A)
        reports(probe, ["key a"], "the listener goes on with the others")

        probe.send("gate closed")
        probe.expect("gate closed")
        fake.key("event2", KEY_A)
        fake.key("event1", BTN_LEFT)
        reports(probe, [], "nothing is heard while the session is locked or inactive", CLICK_SETTLE)
        probe.send("gate open")
        probe.expect("gate open")
        fake.key("event2", KEY_B)
        reports(probe, ["key b"], "heard again once the session is back")

        check(probe.open_nodes(mount) == 3, "holds the three devices open")
        started = time.monotonic()
        probe.send("stop")
        before = probe.expect("stopped")
        took = time.monotonic() - started
        check(before == ["[Linux] Global key/mouse listener stopped"], "Stop prints its line")
        check(took < 0.5, "Stop returns promptly (%.3f s)" % took)
        check(probe.open_nodes(mount) == 0, "Stop closes every device")
        fake.key("event2", KEY_A)
        reports(probe, [], "nothing after Stop")

        probe.send("start")
        check(probe.expect("started") is not None, "starts again after Stop")
        probe.send("stop-inside")
        probe.expect("stop-inside")
        fake.key("event2", KEY_A)
        before = probe.expect("stopped inside")
        check(before is not None and "key a" in before, "Stop from inside a callback returns")
        check(wait_until(lambda: probe.open_nodes(mount) == 0, 3, 0.05), "and the listener then closes every device")
        fake.key("event2", KEY_B)
        reports(probe, [], "nothing after that Stop")
    finally:
        probe.end()
        fake.end()


def denied(fake_binary, probe_binary, mount):
    fake = Fake(fake_binary, mount, ["event0:keyboard:0600", "event1:mouse:0644"])
    probe = Probe(probe_binary, mount)
    try:
        probe.send("start")
        check(probe.expect("start failed: " + expected_denial(mount)) == [],
              "no readable keyboard: the start fails with the line that says why")
        check(probe.open_nodes(mount) == 0, "a failed start leaves no device open")
    finally:
        probe.end()
        fake.end()


class XServer:
    """An Xvfb that anyone may use, standing in for Xwayland: its keymap is
    what the compositor would hand Xwayland."""

    def __init__(self):
        self.display = None
        self.process = None
        if not shutil.which("Xvfb") or not shutil.which("setxkbmap"):
            return
        for number in range(140, 180):
            if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
                break
        self.process = subprocess.Popen(["Xvfb", ":%d" % number, "-ac", "-nolisten", "tcp", "-noreset"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if wait_until(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), 10, 0.05):
            self.display = ":%d" % number
        import ctypes
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # Held open for the server's life: a keymap set with setxkbmap stays.
        self.connection = self.x11.XOpenDisplay(self.display.encode()) if self.display else None

    def setxkbmap(self, *args):
        return subprocess.run(["setxkbmap", "-display", self.display] + list(args)).returncode == 0

    def lock_group(self, group):
        self.x11.XkbLockGroup(self.connection, 0x100, group)  # XkbUseCoreKbd
        self.x11.XSync(self.connection, 0)

    def end(self):
        if self.process:
            self.process.terminate()
            self.process.wait()


def layouts(fake_binary, probe_binary, mount):
    fake = Fake(fake_binary, mount, ["event0:keyboard:0644"])
    probe = Probe(probe_binary, mount, layout="fr")
    try:
        probe.send("start")
        before = probe.expect("started")
        check(before is not None and [line for line in before if "layout" in line] ==
              ['[Linux] No X server tells the keyboard layout: keys are named by "fr" (XKB_DEFAULT_LAYOUT)'],
              "without an X server the layout comes from XKB_DEFAULT_LAYOUT, in one line", repr(before))
        for code in (KEY_Q, KEY_A, KEY_B):
            fake.key("event0", code)
        reports(probe, ["key a", "key q", "key b"], "keys are named by that layout (French)")
    finally:
        probe.end()
    server = XServer()
    if not server.display:
        check(False, "an Xvfb for the X server's keymap starts")
        server.end()
        fake.end()
        return
    probe = Probe(probe_binary, mount, layout="", display=server.display)
    try:
        check(server.setxkbmap("-layout", "fr,ru"), "setxkbmap fr,ru")
        probe.send("start")
        before = probe.expect("started")
        check(before is not None and not [line for line in before if "layout" in line],
              "with an X server no line about the layout",
              repr(before))
        fake.key("event0", KEY_Q)
        reports(probe, ["key a"], "keys are named by the X server's layout")
        server.lock_group(1)
        time.sleep(0.2)
        fake.key("event0", KEY_Q)
        reports(probe, ["key q"], "a switch to its second layout (Russian) counts: by position")
        server.lock_group(0)
        check(server.setxkbmap("-layout", "de"), "setxkbmap de")
        time.sleep(0.2)
        fake.key("event0", KEY_Z)
        fake.key("event0", KEY_Y)
        reports(probe, ["key y", "key z"], "a new keymap counts (German)")
    finally:
        probe.end()
        server.end()
        fake.end()


if __name__ == "__main__":
    sys.exit(main())
