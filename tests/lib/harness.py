"""What the harnesses that drive the real program share (tests/system/e2e,
tests/system/faults, tests/system/soak, scripts/screenshots, bench): checks with their
closing count, waiting for a condition, the process tree below a program,
and a private X session (a free display number, an Xvfb on it and openbox as
its window manager).

Import it with tests/lib on the path:
    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "lib"))
    from harness import Checks, wait_until

Each harness keeps its own way of starting processes and running X tools; the
X session's functions take those as `start(args, **popen_kwargs)` and
`tool(*args) -> CompletedProcess`.

Beside it: probe.py reads the test probe's file (POCORIN_TEST_PROBE), and
screen.py the screen (a window's geometry, grabs, what changed between them).
"""

import os
import subprocess
import time
from pathlib import Path


class Checks:
    """Named checks, each printed as it is made ("ok   - name" or "FAIL - name",
    with its detail), and the closing line "N passed, N failed"."""

    def __init__(self, detail_when_passed=True):
        self.detail_when_passed = detail_when_passed
        self.results = []  # (name, ok, detail)

    def __call__(self, name, ok, detail=""):
        ok = bool(ok)
        self.results.append((name, ok, detail))
        shown = detail and (self.detail_when_passed or not ok)
        print(("ok   - " if ok else "FAIL - ") + name + (": " + detail if shown else ""), flush=True)
        return ok

    def failures(self):
        return [name for name, ok, _ in self.results if not ok]

    def finish(self):
        """Prints the closing line; the exit status: 0 when every check passed."""
        failed = len(self.failures())
        print(f"{len(self.results) - failed} passed, {failed} failed", flush=True)
        return 1 if failed else 0


def wait_until(predicate, timeout, step=0.1):
    """The predicate's first true value, or its last value after `timeout` s."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


# --- processes ---------------------------------------------------------------------

def stop(proc, timeout=5):
    """Ends a child that still runs: asked to stop, then killed after `timeout` s."""
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def parent_map():
    """pid -> parent pid of every process, read from /proc."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            parents[int(entry.name)] = int(fields[1])
        except (OSError, IndexError, ValueError):
            continue
    return parents


def process_tree(root_pid):
    """root_pid and every process below it, the root first."""
    children = {}
    for pid, parent in parent_map().items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(sorted(children.get(pid, [])))
    return found


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def pss_kib(pid, field="Pss:"):
    """A field of the process's smaps_rollup ("Pss:", "Pss_Anon:", ...) in KiB; 0 when unreadable."""
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(field):
                return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


# What a process's memory is made of, by the mapping it lies in (first match).
MAPPING_KINDS = (
    ("WebKit", ("libwebkit2gtk", "libjavascriptcoregtk")),
    ("GL (Mesa, LLVM)", ("libgallium", "_dri.so", "libLLVM", "libGL", "libEGL", "libglapi", "libgbm", "libdrm")),
    ("shared buffers", ("/memfd:", "/dev/shm/", "SYSV")),
    ("fonts", (".ttf", ".otf", ".pcf", ".pfb", "fontconfig")),
    ("other libraries", (".so",)),
)


def pss_by_mapping(pid):
    """The process's PSS in KiB by kind of mapping: heap and anonymous memory,
    stacks, the libraries of WebKit, of GL and the others, shared buffers,
    fonts, other files. Empty when unreadable."""
    kinds = {}
    kind = None
    try:
        text = Path(f"/proc/{pid}/smaps").read_text()
    except OSError:
        return kinds
    for line in text.splitlines():
        head = line.split(None, 5)
        if len(head) >= 5 and "-" in head[0] and ":" in head[3]:
            name = head[5].strip() if len(head) == 6 else ""
            if not name or name == "[heap]" or name.startswith("[anon"):
                kind = "heap and anonymous"
            elif name.startswith("[stack"):
                kind = "stacks"
            elif name.startswith("["):
                kind = "kernel ([vdso], [vvar])"
            else:
                kind = next((k for k, marks in MAPPING_KINDS if any(m in name for m in marks)), "the program and other files")
        elif line.startswith("Pss:") and kind:
            kinds[kind] = kinds.get(kind, 0) + int(line.split()[1])
    return kinds


def web_processes(pid):
    """The WebKit web processes below `pid`."""
    return sorted(p for p in process_tree(pid) if process_name(p).startswith("WebKitWebProces"))


# --- the X session -------------------------------------------------------------------

# What a test's X session must not inherit from the caller's desktop: a
# Wayland session (the program would pick its evdev listener), scaling, and
# the user's own folders.
SESSION_VARIABLES = ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "GDK_SCALE", "GDK_DPI_SCALE", "GDK_BACKEND",
                     "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")


def x_session_env(base=None, **values):
    """A copy of `base` (the process's environment) for a private X session:
    without SESSION_VARIABLES, with `values` set."""
    env = {k: v for k, v in (os.environ if base is None else base).items() if k not in SESSION_VARIABLES}
    env.update(values)
    return env


def free_display():
    for number in range(50, 100):
        if not Path(f"/tmp/.X{number}-lock").exists() and not Path(f"/tmp/.X11-unix/X{number}").exists():
            return number
    raise RuntimeError("no free display number in 50-99")


def start_xvfb(start, tool, display, width, height, timeout=10):
    """Xvfb on `display`, once it answers; RuntimeError if it does not.

    Auto-repeat is off (-r): the suites count keys exactly, and a release that
    a loaded machine delays past 660 ms would otherwise add a repeated press."""
    xvfb = start(["Xvfb", f":{display}", "-r", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"])
    if not wait_until(lambda: xvfb.poll() is not None or tool("xprop", "-root").returncode == 0, timeout) \
            or xvfb.poll() is not None:
        raise RuntimeError("Xvfb did not start")
    return xvfb


def start_openbox(start, tool, log_path, timeout=30):
    """openbox, once it manages the screen; RuntimeError if it does not.

    A loaded machine can be slow to bring it up, and an openbox that gives up
    while the server settles is started again. Its standard error goes to
    `log_path` (each restart's after the last's), for the failure's reason."""
    log_path = Path(log_path)
    log_path.parent.mkdir(parents=True, exist_ok=True)
    current = [None]

    def managed():
        if current[0] is None or current[0].poll() is not None:
            with open(log_path, "ab" if current[0] else "wb") as log:
                current[0] = start(["openbox", "--sm-disable"], stderr=log)
        return "window id" in tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout

    if not wait_until(managed, timeout, step=0.2):
        raise RuntimeError(f"openbox did not start (see {log_path})")
    return current[0]
