#!/usr/bin/env python3
"""Times only the start: launches BINARY N times on the X display in $DISPLAY
and prints, per start and as min/median/max, the wall time from starting it
to the probe's first-frame line.

    tests/lib/with-xvfb --wm -- bench/first_frame.py [--runs N] [--bus] BINARY

Each start gets the environment bench/measure.py gives it: an empty HOME, its
own XDG_RUNTIME_DIR, the probe on and no session bus. --bus gives every start
a private session bus of its own (dbus-daemon), as a desktop session has;
--both alternates starts without and with one. Run it pinned to the cores
it may use (taskset -c 10,11 ...).
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "lib"))
from harness import stop, wait_until  # noqa: E402
from probe import ProbeFile  # noqa: E402
from measure import clean_start_env, start_env  # noqa: E402


def session_bus(work):
    """A private session bus: (its process, its address)."""
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, cwd=work)
    address = daemon.stdout.readline().strip()
    if not address:
        daemon.kill()
        daemon.wait()
        raise RuntimeError("dbus-daemon gave no address")
    return daemon, address


def one_start(binary, work, bus):
    env, probe_file = start_env(work)
    daemon = None
    program = None
    try:
        if bus:
            daemon, env["DBUS_SESSION_BUS_ADDRESS"] = session_bus(work)
        started = time.time()
        program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        probe = ProbeFile(probe_file)
        frame = wait_until(lambda: probe.read().first_frame(), 20, step=0.02)
        if not frame:
            raise RuntimeError("no first frame within 20 s")
        return (frame["t"] / 1e6 - started) * 1000
    finally:
        for proc in (program, daemon):
            stop(proc, timeout=10)
        clean_start_env(env)


def summary(label, values):
    return (f"{label}: min {min(values):.0f}, median {statistics.median(values):.0f}, max {max(values):.0f} ms "
            f"over {len(values)} starts ({', '.join(f'{v:.0f}' for v in values)})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--bus", action="store_true", help="a private session bus for every start")
    parser.add_argument("--both", action="store_true", help="alternate starts without and with a session bus")
    parser.add_argument("--pause", type=float, default=1.0, help="seconds between starts")
    args = parser.parse_args()
    if (args.bus or args.both) and not shutil.which("dbus-daemon"):
        sys.exit("first_frame: dbus-daemon is missing (scripts/deps test installs it)")
    kinds = [False, True] if args.both else [args.bus]
    times = {kind: [] for kind in kinds}
    with tempfile.TemporaryDirectory(prefix="pocorin-ff-") as work:
        for index in range(args.runs):
            for kind in kinds:
                value = one_start(args.binary, work, kind)
                times[kind].append(value)
                print(f"start {index + 1}{' (session bus)' if kind else ''}: {value:.0f} ms", file=sys.stderr,
                      flush=True)
                time.sleep(args.pause)
    for kind in kinds:
        print(summary("with a session bus" if kind else "without a session bus", times[kind]))


if __name__ == "__main__":
    main()
