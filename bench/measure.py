#!/usr/bin/env python3
"""Measures a running Pocorin on the X display in $DISPLAY (bench/run sets one up).

    bench/measure.py [--quick] [--runs N] [--window S] [--keys N] [--out FILE] BINARY

Each run starts BINARY with the test probe on (POCORIN_TEST_PROBE), an empty
HOME and its own XDG_RUNTIME_DIR, and an xterm that takes the typed keys.
It measures, summed over the program's processes (the host and every process
below it: the WebKit web and network processes):
  first frame   wall time from starting the program to its first painted frame
  idle CPU      % of one core over the window, after a settling pause
  typing CPU    % of one core while xdotool types 10 keys/s into the xterm
  PSS           from /proc/<pid>/smaps_rollup, idle and after typing
  latency       p50/p99 from the listener seeing a key to the page's handler
                having run (the probe's handled lines), over --keys keys
and prints min/median/max over the runs as one table, also written to --out.
"""

import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timezone
from pathlib import Path

TICKS = os.sysconf("SC_CLK_TCK")


def children_map():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        kids.setdefault(int(fields[1]), []).append(int(entry))
    return kids


def process_tree(root):
    kids = children_map()
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(kids.get(pid, []))
    return found


def names(pids):
    out = []
    for pid in pids:
        try:
            out.append(Path(f"/proc/{pid}/comm").read_text().strip())
        except OSError:
            pass
    return out


def cpu_ticks(pids):
    total = {}
    for pid in pids:
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        total[pid] = int(fields[11]) + int(fields[12])  # utime + stime
    return total


def pss_mib(pids):
    kib = 0
    for pid in pids:
        try:
            text = Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue
        match = re.search(r"^Pss:\s+(\d+) kB", text, re.M)
        if match:
            kib += int(match.group(1))
    return kib / 1024


def cpu_percent_over(root, seconds, during=None, split=None):
    """% of one core used by the program's processes over `seconds`."""
    pids = process_tree(root)
    before = cpu_ticks(pids)
    start = time.monotonic()
    if during:
        during()
    time.sleep(max(0.0, seconds - (time.monotonic() - start)))
    elapsed = time.monotonic() - start
    after = cpu_ticks(process_tree(root))
    used = sum(after[pid] - before.get(pid, 0) for pid in after)
    if split is not None:
        for pid in after:
            name = (names([pid]) or ["?"])[0]
            split[name] = split.get(name, 0) + 100.0 * (after[pid] - before.get(pid, 0)) / TICKS / elapsed
    return 100.0 * used / TICKS / elapsed


def read_probe(path):
    try:
        return Path(path).read_text().splitlines()
    except OSError:
        return []


def wait_for(predicate, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


def percentile(values, share):
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, int(round(share * len(ordered) + 0.5)) - 1))
    return ordered[index]


def type_keys(env, window, count, rate):
    """Types `count` letters into `window` at `rate` keys per second; returns the process."""
    text = ("asdfjkl" * (count // 7 + 1))[:count]
    return subprocess.Popen(["xdotool", "type", "--window", window, "--delay", str(int(1000 / rate)), text],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def one_run(binary, args, work):
    env = dict(os.environ)
    home = Path(tempfile.mkdtemp(prefix="home-", dir=work))
    runtime = Path(tempfile.mkdtemp(prefix="xdg-", dir=work))
    runtime.chmod(0o700)
    probe_file = Path(work) / f"probe-{time.monotonic_ns()}.log"
    env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), POCORIN_TEST_PROBE=str(probe_file))
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    term = subprocess.Popen(["xterm", "-geometry", "60x10+0+0", "-e", "sh", "-c", "cat >/dev/null"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {}
    program = None
    try:
        term_window = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--pid", str(term.pid)], capture_output=True, text=True,
            env=env).stdout.split(), 10)
        if not term_window:
            raise RuntimeError("the xterm did not show")
        term_window = term_window[0]

        started = time.time()
        program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        frame = wait_for(lambda: next((l for l in read_probe(probe_file) if l.startswith("first-frame ")), None), 20)
        if not frame:
            raise RuntimeError("no first frame within 20 s")
        result["first_frame_ms"] = (int(re.search(r" t=(\d+)", frame).group(1)) / 1e6 - started) * 1000

        # The keys go to the xterm: the program hears them through its listener.
        subprocess.run(["xdotool", "windowactivate", "--sync", term_window], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        result["processes"] = names(process_tree(program.pid))
        result["idle_cpu"] = cpu_percent_over(program.pid, args.window)
        result["pss_idle"] = pss_mib(process_tree(program.pid))
        result["pss_split"] = " ".join(f"{names([pid])[0]}:{pss_mib([pid]):.1f}"
                                       for pid in process_tree(program.pid) if names([pid]))

        typist = []
        split = {}
        result["typing_cpu"] = cpu_percent_over(
            program.pid, args.window,
            during=lambda: typist.append(type_keys(env, term_window, int(args.window * 10), 10)), split=split)
        result["typing_split"] = " ".join(f"{name}:{value:.1f}" for name, value in sorted(split.items()))
        typist[0].wait(timeout=30)
        time.sleep(1)
        result["pss_typing"] = pss_mib(process_tree(program.pid))

        emitted_before = sum(1 for l in read_probe(probe_file) if l.startswith("emit "))
        typist = type_keys(env, term_window, args.keys, args.key_rate)
        typist.wait(timeout=args.keys / args.key_rate * 3 + 30)
        time.sleep(1)
        lines = read_probe(probe_file)
        latencies = []
        for line in lines:
            match = re.match(r"handled seq=(\d+) .*latency_us=(-?\d+)", line)
            if match and int(match.group(1)) > emitted_before:
                latencies.append(int(match.group(2)) / 1000)
        emitted = sum(1 for l in lines if l.startswith("emit ")) - emitted_before
        result["keys_seen"] = emitted
        result["keys_handled"] = len(latencies)
        if latencies:
            result["latency_p50"] = percentile(latencies, 0.50)
            result["latency_p99"] = percentile(latencies, 0.99)
    finally:
        for proc in (program, term):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)
    return result


ROWS = [
    ("idle CPU (% of one core)", "idle_cpu", "< 0.5", lambda v: v < 0.5, "{:.2f}"),
    ("typing 10 keys/s CPU (% of one core)", "typing_cpu", "< 12", lambda v: v < 12, "{:.1f}"),
    ("PSS idle (MiB)", "pss_idle", "< 150", lambda v: v < 150, "{:.1f}"),
    ("PSS after typing (MiB)", "pss_typing", "", None, "{:.1f}"),
    ("latency p50 (ms)", "latency_p50", "", None, "{:.2f}"),
    ("latency p99 (ms)", "latency_p99", "< 8", lambda v: v < 8, "{:.2f}"),
    ("start to first frame (ms)", "first_frame_ms", "< 1000", lambda v: v < 1000, "{:.0f}"),
]


def machine():
    cpu = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    os_name = "Linux"
    try:
        os_name = re.search(r'^PRETTY_NAME="?([^"\n]*)', Path("/etc/os-release").read_text(), re.M).group(1)
    except (OSError, AttributeError):
        pass
    webkit = subprocess.run(["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True, text=True).stdout.strip()
    return f"{os_name}, {os.cpu_count()} cores ({cpu}), WebKitGTK {webkit or '?'}, Xvfb + openbox, no GPU"


def table(runs, args):
    lines = ["| measure | min | median | max | target |", "| --- | ---: | ---: | ---: | --- |"]
    for label, key, target, ok, fmt in ROWS:
        values = [run[key] for run in runs if key in run]
        if not values:
            lines.append(f"| {label} | – | – | – | {target} |")
            continue
        median = statistics.median(values)
        mark = "" if ok is None else (" ✓" if ok(median) else " ✗")
        lines.append(f"| {label} | {fmt.format(min(values))} | {fmt.format(median)} | {fmt.format(max(values))} "
                     f"| {target}{mark} |")
    seen = [f"{r.get('keys_handled', 0)}/{r.get('keys_seen', 0)}" for r in runs]
    header = [
        f"Pocorin benchmark, {datetime.now(timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}",
        "",
        f"Machine: {machine()}.",
        f"Runs: {len(runs)}; windows of {args.window:g} s after {args.settle:g} s of rest; latency over "
        f"{args.keys} keys at {args.key_rate:g} keys/s (handled/seen per run: {', '.join(seen)}); "
        f"processes: {', '.join(sorted(set(runs[0].get('processes', [])))) if runs else '?'}.",
        "CPU and PSS are summed over the host and its WebKit processes; the probe is on throughout.",
        "Load average at the end: {:.1f} (latency and first frame are wall times: other jobs on the "
        "machine stretch them).".format(os.getloadavg()[0]),
        "",
    ]
    return "\n".join(header + lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--quick", action="store_true", help="1 run, 10 s windows, 200 latency keys")
    parser.add_argument("--runs", type=int)
    parser.add_argument("--window", type=float)
    parser.add_argument("--keys", type=int)
    parser.add_argument("--key-rate", type=float, default=20)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--out")
    args = parser.parse_args()
    args.runs = args.runs or (1 if args.quick else 3)
    args.window = args.window or (10 if args.quick else 30)
    args.keys = args.keys or (200 if args.quick else 1000)
    for tool in ("xdotool", "xterm"):
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing (scripts/deps test installs it)")

    runs = []
    with tempfile.TemporaryDirectory(prefix="pocorin-bench-") as work:
        for index in range(args.runs):
            print(f"run {index + 1}/{args.runs} ...", file=sys.stderr, flush=True)
            run = one_run(args.binary, args, work)
            print("  " + ", ".join(f"{k}={v:.2f}" if isinstance(v, float) else f"{k}={v}"
                                   for k, v in run.items() if k != "processes"), file=sys.stderr, flush=True)
            runs.append(run)
    text = table(runs, args)
    print(text)
    if args.out:
        Path(args.out).write_text(text)
    # A run that saw keys but handled none means the probe or the page is broken.
    if any(r.get("keys_seen", 0) == 0 or r.get("keys_handled", 0) == 0 for r in runs):
        sys.exit("bench: the page handled no typed keys")


if __name__ == "__main__":
    main()
