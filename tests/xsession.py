"""A private X session for the harnesses that drive the real program: a free
display number, an Xvfb on it and openbox as its window manager.

Each harness keeps its own way of starting processes and running X tools; the
functions here take those as `start(args, **popen_kwargs)` and
`tool(*args) -> CompletedProcess`.
"""

import subprocess
import time
from pathlib import Path


def wait_until(predicate, timeout, step=0.1):
    """The predicate's first true value, or its last value after `timeout` s."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def free_display():
    for number in range(50, 100):
        if not Path(f"/tmp/.X{number}-lock").exists() and not Path(f"/tmp/.X11-unix/X{number}").exists():
            return number
    raise RuntimeError("no free display number in 50-99")


def start_xvfb(start, tool, display, width, height, timeout=10):
    """Xvfb on `display`, once it answers; RuntimeError if it does not."""
    xvfb = start(["Xvfb", f":{display}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"])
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
