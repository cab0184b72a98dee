#!/usr/bin/env python3
"""Measures a running Pocorin on the X display in $DISPLAY (bench/run sets one up).

    bench/measure.py [--quick] [--runs N] [--window S] [--keys N] [--out FILE] BINARY

Each run starts BINARY with the test probe on (POCORIN_TEST_PROBE), an empty
HOME and its own XDG_RUNTIME_DIR, and an xterm that takes the typed keys.
It measures, summed over the program's processes (the host and every process
below it: the WebKit web and network processes):
  first frame   wall time from starting the program to its first painted frame
  idle CPU      % of one core over the window, after a settling pause
  typing        while xdotool types into the xterm at 10 and at 20 keys/s
                (windows of --window s after 3 s of typing, when the combo
                holds 15) and in a burst at 40 keys/s (10 s after 3 s): the
                rate the program heard (its emitted events), the frames per
                second the page ran (the probe's frame count) and the changes
                of the window's pixels per second (X Damage, bench/damage.py),
                and CPU; the window's pixels changed per update (X
                Damage's area) and the CPU time per update
  PSS           from /proc/<pid>/smaps_rollup, idle and after typing
  latency       p50/p99 from the listener seeing a key to the page's handler
                having run (the probe's handled lines), over --keys keys
                typed at --key-rate keys/s
and prints min/median/max over the runs as one table, also written to --out.

`xdotool type --delay D` waits D ms after each press and again after each
release, so it types 2000/D keys a second; the achieved rate is measured.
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

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "lib"))
from harness import pss_by_mapping, pss_kib, process_name, process_tree, stop, wait_until  # noqa: E402
from probe import ProbeFile  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
# What the typist types, over and over (--text).
TEXT = "the quick brown fox jumps over the lazy dog "


def names(pids):
    return [name for name in map(process_name, pids) if name != "?"]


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


def thread_ticks(pids):
    """CPU ticks by (process name, thread name), summed over threads of one name."""
    total = {}
    for pid in pids:
        process = (names([pid]) or ["?"])[0]
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                stat = Path(f"/proc/{pid}/task/{tid}/stat").read_text()
                thread = Path(f"/proc/{pid}/task/{tid}/comm").read_text().strip()
            except OSError:
                continue
            fields = stat[stat.rindex(")") + 2:].split()
            key = (process, thread)
            total[key] = total.get(key, 0) + int(fields[11]) + int(fields[12])
    return total


def x_server():
    """The pid of the X server of $DISPLAY (bench/run's own Xvfb), or None."""
    display = os.environ.get("DISPLAY", "").split(".")[0]
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            args = (entry / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if args and Path(args[0].decode(errors="replace")).name == "Xvfb" and display.encode() in args:
            return int(entry.name)
    return None


def pss_mib(pids):
    return sum(pss_kib(pid) for pid in pids) / 1024


def private_mib(pid):
    """Memory of the process's own, shared with no other process (USS)."""
    return (pss_kib(pid, "Private_Clean:") + pss_kib(pid, "Private_Dirty:")) / 1024


def cpu_percent_over(root, seconds, during=None, split=None):
    """% of one core used by the program's processes over `seconds`."""
    pids = process_tree(root)
    before = cpu_ticks(pids)
    threads_before = thread_ticks(pids) if split is not None else {}
    server = x_server() if split is not None else None
    server_before = cpu_ticks([server]).get(server, 0) if server else 0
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
        # Threads that exited in the window are missing; the busiest few.
        threads = thread_ticks(process_tree(root))
        used_by = {key: 100.0 * (ticks - threads_before.get(key, 0)) / TICKS / elapsed for key, ticks in threads.items()}
        if server:
            split["xserver"] = 100.0 * (cpu_ticks([server]).get(server, 0) - server_before) / TICKS / elapsed
        split["threads"] = sorted(((v, k) for k, v in used_by.items() if v >= 0.3), reverse=True)[:8]
    return 100.0 * used / TICKS / elapsed


def percentile(values, share):
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, int(round(share * len(ordered) + 0.5)) - 1))
    return ordered[index]


def type_keys(env, window, count, rate, text):
    """Types `count` keys of `text`, over and over, into `window` at `rate` keys per second; returns the process."""
    text = (text * (count // len(text) + 1))[:count]
    # xdotool waits its delay after each press and again after each release.
    delay = round(2000 / rate)
    return subprocess.Popen(["xdotool", "type", "--window", window, "--delay", str(delay), text],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def frames_between(reading, start, end):
    """Frames per second the page ran between two wall-clock times, from the
    probe's cumulative frame counts (interpolated between reports)."""
    points = [(t / 1e6, n) for t, n in reading.frames()]
    if len(points) < 2:
        return None

    def at(moment):
        before = [p for p in points if p[0] <= moment]
        after = [p for p in points if p[0] >= moment]
        if not before or not after:
            return None
        (t0, n0), (t1, n1) = before[-1], after[0]
        return n0 if t1 == t0 else n0 + (n1 - n0) * (moment - t0) / (t1 - t0)

    first, last = at(start), at(end)
    if first is None or last is None:
        return None
    return (last - first) / (end - start)


def typing_load(env, program, window, probe_file, term_window, rate, seconds, text, lead=3.0):
    """Types at `rate` keys/s for `lead` + `seconds` s and measures over the
    last `seconds`: the rate heard, page frames/s, window updates/s, CPU."""
    count = int(rate * (lead + seconds + 1))
    typist = type_keys(env, term_window, count, rate, text)
    time.sleep(lead)
    counter = subprocess.Popen([sys.executable, str(Path(__file__).with_name("damage.py")), window, str(seconds)],
                               env=env, stdout=subprocess.PIPE, text=True)
    split = {}
    start = time.time()
    cpu = cpu_percent_over(program.pid, seconds, split=split)
    end = time.time()
    damage = counter.communicate(timeout=seconds + 10)[0]
    typist.wait(timeout=count / rate * 3 + 30)
    time.sleep(1.5)  # the page's frame count comes at most a second late
    reading = ProbeFile(probe_file).read()
    heard = sum(1 for t in reading.times("emit") if start <= t / 1e6 < end)
    result = {"cpu": cpu, "rate": heard / (end - start), "split": split,
              "page_fps": frames_between(reading, start, end)}
    match = re.search(r"damage n=(\d+) seconds=([\d.]+) pixels=(\d+)", damage or "")
    if match and int(match.group(1)):
        reports = int(match.group(1))
        result["damage_fps"] = reports / float(match.group(2))
        result["damage_px"] = int(match.group(3)) / reports
        # CPU time of the program's processes for each update of the window.
        result["cpu_ms"] = cpu / 100 * 1000 / result["damage_fps"]
    time.sleep(2)  # sparks and texts gone, the combo decayed
    return result


LOADS = [("10", 10, None), ("20", 20, None), ("burst", 40, 10.0)]


def start_env(work):
    """What a measured start of the program gets, below `work`: (its environment,
    its probe's file). An empty home and runtime directory, which
    clean_start_env removes, the probe on, and no session bus."""
    env = dict(os.environ)
    home = Path(tempfile.mkdtemp(prefix="home-", dir=work))
    runtime = Path(tempfile.mkdtemp(prefix="xdg-", dir=work))
    runtime.chmod(0o700)
    probe_file = Path(work) / f"probe-{time.monotonic_ns()}.log"
    env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), POCORIN_TEST_PROBE=str(probe_file))
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env, probe_file


def clean_start_env(env):
    shutil.rmtree(env["HOME"], ignore_errors=True)
    shutil.rmtree(env["XDG_RUNTIME_DIR"], ignore_errors=True)


def one_run(binary, args, work):
    env, probe_file = start_env(work)

    term = subprocess.Popen(["xterm", "-geometry", "60x10+0+0", "-e", "sh", "-c", "cat >/dev/null"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {}
    program = None
    try:
        term_window = wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--pid", str(term.pid)], capture_output=True, text=True,
            env=env).stdout.split(), 10)
        if not term_window:
            raise RuntimeError("the xterm did not show")
        term_window = term_window[0]

        started = time.time()
        program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        probe = ProbeFile(probe_file)
        frame = wait_until(lambda: probe.read().first_frame(), 20)
        if not frame:
            raise RuntimeError("no first frame within 20 s")
        result["first_frame_ms"] = (frame["t"] / 1e6 - started) * 1000

        # The keys go to the xterm: the program hears them through its listener.
        subprocess.run(["xdotool", "windowactivate", "--sync", term_window], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        result["processes"] = names(process_tree(program.pid))
        result["idle_cpu"] = cpu_percent_over(program.pid, args.window)
        result["pss_idle"] = pss_mib(process_tree(program.pid))
        result["dirty_idle"] = sum(pss_kib(pid, "Private_Dirty:") for pid in process_tree(program.pid)) / 1024
        result["pss_split"] = " ".join(f"{names([pid])[0]}:{pss_mib([pid]):.1f}"
                                       for pid in process_tree(program.pid) if names([pid]))
        result["pss_mappings"] = "; ".join(
            f"{names([pid])[0]} (private {private_mib(pid):.1f}): " + ", ".join(
                f"{kind} {kib / 1024:.1f}" for kind, kib in sorted(pss_by_mapping(pid).items(), key=lambda kv: -kv[1])
                if kib >= 512)
            for pid in process_tree(program.pid) if names([pid]))

        window = wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.pid), "--name", "^Pocorin$"],
            capture_output=True, text=True,
            env=env).stdout.split(), 10)
        if not window:
            raise RuntimeError("the program's window did not show")
        for name, rate, seconds in LOADS:
            if name not in args.loads:
                continue
            load = typing_load(env, program, ",".join(window), probe_file, term_window, rate, seconds or args.window,
                               args.text)
            for key in ("cpu", "rate", "page_fps", "damage_fps", "damage_px", "cpu_ms"):
                if load.get(key) is not None:
                    result[f"{key}_{name}"] = load[key]
            threads = load["split"].pop("threads", [])
            if "xserver" in load["split"]:
                result[f"xserver_{name}"] = load["split"].pop("xserver")
            result[f"split_{name}"] = " ".join(f"{n}:{v:.1f}" for n, v in sorted(load["split"].items()))
            result[f"threads_{name}"] = ", ".join(f"{p}/{t} {v:.1f}" for v, (p, t) in threads)
        result["pss_typing"] = pss_mib(process_tree(program.pid))
        result["dirty_typing"] = sum(pss_kib(pid, "Private_Dirty:") for pid in process_tree(program.pid)) / 1024

        if not args.keys:
            return result
        emitted_before = probe.counts()[0]
        typist = type_keys(env, term_window, args.keys, args.key_rate, args.text)
        typist.wait(timeout=args.keys / args.key_rate * 3 + 30)
        time.sleep(1)
        reading = probe.read()
        latencies = [latency_us / 1000 for _, latency_us in reading.latencies(after_seq=emitted_before)]
        emitted = reading.counts()[0] - emitted_before
        result["keys_seen"] = emitted
        result["keys_handled"] = len(latencies)
        if latencies:
            result["latency_p50"] = percentile(latencies, 0.50)
            result["latency_p99"] = percentile(latencies, 0.99)
            result["latency_spread"] = " ".join(
                f"p{int(q * 100)} {percentile(latencies, q):.1f}" for q in (0.9, 0.95, 0.99)) + \
                f" max {max(latencies):.1f}"
    finally:
        for proc in (program, term):
            stop(proc, timeout=10)
        clean_start_env(env)
    return result


def fps_row(label, key):
    return (label, key, ">= 58", lambda v: v >= 58, "{:.1f}")


ROWS = [
    ("idle CPU (% of one core)", "idle_cpu", "< 0.5", lambda v: v < 0.5, "{:.2f}"),
    ("typing 10 keys/s: keys/s heard", "rate_10", "", None, "{:.1f}"),
    fps_row("typing 10 keys/s: page frames/s", "page_fps_10"),
    fps_row("typing 10 keys/s: window updates/s (X Damage)", "damage_fps_10"),
    ("typing 10 keys/s: CPU (% of one core)", "cpu_10", "<= 73", lambda v: v <= 73, "{:.1f}"),
    ("typing 10 keys/s: damaged pixels per frame (X Damage)", "damage_px_10", "", None, "{:.0f}"),
    ("typing 10 keys/s: CPU per presented frame (ms)", "cpu_ms_10", "", None, "{:.2f}"),
    ("typing 10 keys/s: the X server's CPU (% of one core, not in the CPU above)", "xserver_10", "", None, "{:.1f}"),
    ("typing 20 keys/s: keys/s heard", "rate_20", "", None, "{:.1f}"),
    fps_row("typing 20 keys/s: page frames/s", "page_fps_20"),
    fps_row("typing 20 keys/s: window updates/s (X Damage)", "damage_fps_20"),
    ("typing 20 keys/s: CPU (% of one core)", "cpu_20", "<= 73", lambda v: v <= 73, "{:.1f}"),
    ("typing 20 keys/s: damaged pixels per frame (X Damage)", "damage_px_20", "", None, "{:.0f}"),
    ("typing 20 keys/s: CPU per presented frame (ms)", "cpu_ms_20", "", None, "{:.2f}"),
    ("typing 20 keys/s: the X server's CPU (% of one core, not in the CPU above)", "xserver_20", "", None, "{:.1f}"),
    ("burst 40 keys/s, 10 s: keys/s heard", "rate_burst", "", None, "{:.1f}"),
    ("burst 40 keys/s, 10 s: page frames/s", "page_fps_burst", "", None, "{:.1f}"),
    ("burst 40 keys/s, 10 s: window updates/s", "damage_fps_burst", "", None, "{:.1f}"),
    ("burst 40 keys/s, 10 s: CPU (% of one core)", "cpu_burst", "", None, "{:.1f}"),
    ("burst 40 keys/s, 10 s: damaged pixels per frame (X Damage)", "damage_px_burst", "", None, "{:.0f}"),
    ("burst 40 keys/s, 10 s: CPU per presented frame (ms)", "cpu_ms_burst", "", None, "{:.2f}"),
    ("burst 40 keys/s, 10 s: the X server's CPU (% of one core, not in the CPU above)", "xserver_burst", "", None, "{:.1f}"),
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


def cores():
    allowed = sorted(os.sched_getaffinity(0))
    return ",".join(map(str, allowed)) + f" ({len(allowed)} of {os.cpu_count()})"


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
        f"Runs: {len(runs)}; idle over {args.window:g} s after {args.settle:g} s of rest; typing windows of "
        f"{args.window:g} s after 3 s of typing, the burst 10 s after 3 s; latency over "
        f"{args.keys} keys at {args.key_rate:g} keys/s (handled/seen per run: {', '.join(seen)}); "
        f"processes: {', '.join(sorted(set(runs[0].get('processes', [])))) if runs else '?'}.",
        f"Typed, over and over: \"{args.text}\". "
        f"CPU cores the benchmark ran on: {cores()} (every process of the run inherits them).",
        "CPU and PSS are summed over the host and its WebKit processes; the probe is on throughout.",
        "Load average at the end: {:.1f} (latency and first frame are wall times: other jobs on the "
        "machine stretch them).".format(os.getloadavg()[0]),
        "",
    ]
    details = ["", "Per run: CPU by process while typing (% of one core), PSS by process idle (MiB).", ""]
    for index, run in enumerate(runs, 1):
        parts = [f"{name}: {run[f'split_{name}']}" for name, _, _ in LOADS if f"split_{name}" in run]
        details.append(f"- run {index}: " + "; ".join(parts) + f"; PSS idle {run.get('pss_split', '?')}")
    details += ["", "Per run: the busiest threads while typing (process/thread, % of one core; 0.3 and more).", ""]
    for index, run in enumerate(runs, 1):
        parts = [f"{name}: {run[f'threads_{name}']}" for name, _, _ in LOADS if f"threads_{name}" in run]
        details.append(f"- run {index}: " + "; ".join(parts))
    details += ["", "Per run: PSS idle by process and mapping (MiB; kinds of 0.5 MiB and more), with each "
                "process's private memory (its USS, which other processes' sharing leaves alone).", ""]
    for index, run in enumerate(runs, 1):
        details.append(f"- run {index}: {run.get('pss_mappings', '?')}")
    if any("latency_spread" in run for run in runs):
        details += ["", "Per run: latency (ms) at its 90th, 95th and 99th percentile, and its largest.", ""]
        details += [f"- run {index}: {run.get('latency_spread', '?')}" for index, run in enumerate(runs, 1)]
    return "\n".join(header + lines + details) + "\n"


def comparison(by_binary, args):
    """The builds side by side: each one's median (min-max) over its runs,
    and the ratio of each later build's median to the first's."""
    binaries = list(by_binary)
    lines = [f"Builds compared, interleaved: each of {args.runs} rounds ran "
             + ", then ".join(f"`{b}`" for b in binaries) + " (one run each, on the same cores).", "",
             "| measure | " + " | ".join(f"`{Path(b).name}`: median (min-max)" for b in binaries)
             + "".join(f" | `{Path(b).name}` / `{Path(binaries[0]).name}`" for b in binaries[1:]) + " |",
             "| --- |" + " ---: |" * (2 * len(binaries) - 1)]
    for label, key, _target, _ok, fmt in ROWS:
        medians = []
        cells = []
        for binary in binaries:
            values = [run[key] for run in by_binary[binary] if key in run]
            if not values:
                medians.append(None)
                cells.append("–")
                continue
            medians.append(statistics.median(values))
            cells.append(f"{fmt.format(medians[-1])} ({fmt.format(min(values))}-{fmt.format(max(values))})")
        ratios = [f"{m / medians[0]:.2f}" if m is not None and medians[0] else "–" for m in medians[1:]]
        lines.append(f"| {label} | " + " | ".join(cells + ratios) + " |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="+", metavar="BINARY",
                        help="the program; with several, each round runs each of them once, in turn")
    parser.add_argument("--quick", action="store_true", help="1 run, 10 s windows, 200 latency keys")
    parser.add_argument("--runs", type=int)
    parser.add_argument("--window", type=float)
    parser.add_argument("--keys", type=int)
    parser.add_argument("--key-rate", type=float, default=20)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--text", default=TEXT, help="what is typed, over and over (default: a pangram with its spaces)")
    parser.add_argument("--loads", default="10,20,burst", help="the typing loads to measure (of 10,20,burst)")
    parser.add_argument("--no-latency", action="store_true", help="skip the latency run")
    parser.add_argument("--out")
    parser.add_argument("--floor", help="a bare web view (bench/memory_floor) to measure alone after the runs")
    args = parser.parse_args()
    args.runs = args.runs or (1 if args.quick else 3)
    args.window = args.window or (10 if args.quick else 30)
    args.keys = 0 if args.no_latency else args.keys or (200 if args.quick else 1000)
    args.loads = args.loads.split(",")
    for tool in ("xdotool", "xterm"):
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing (scripts/deps test installs it)")

    by_binary = {binary: [] for binary in args.binaries}
    with tempfile.TemporaryDirectory(prefix="pocorin-bench-") as work:
        for index in range(args.runs):
            for binary in args.binaries:
                print(f"run {index + 1}/{args.runs} of {binary} ...", file=sys.stderr, flush=True)
                run = one_run(binary, args, work)
                print("  " + ", ".join(f"{k}={v:.2f}" if isinstance(v, float) else f"{k}={v}"
                                       for k, v in run.items() if k != "processes"), file=sys.stderr, flush=True)
                rates = [f"{name} {run[f'rate_{name}']:.1f}" for name, _, _ in LOADS if f"rate_{name}" in run]
                print("  keys/s heard: " + ", ".join(rates), file=sys.stderr, flush=True)
                by_binary[binary].append(run)
        runs = by_binary[args.binaries[-1]]
        # The memory floor, alone after the program's runs, once for each.
        sys.path.insert(0, str(Path(__file__).resolve().parent / "memory_floor"))
        import floor as memory_floor
        floors = []
        for _ in range(args.runs if args.floor else 0):
            env, _probe = start_env(work)
            try:
                floors.append(memory_floor.measure(args.floor, env, args.settle + args.window))
            finally:
                clean_start_env(env)
    if len(args.binaries) == 1:
        text = table(runs, args) + (memory_floor.section(floors, runs) if floors else "")
    else:
        text = comparison(by_binary, args)
        for binary, of_binary in by_binary.items():
            text += f"\n## {binary}\n\n" + table(of_binary, args) + \
                (memory_floor.section(floors, of_binary) if floors else "")
    runs = [run for of_binary in by_binary.values() for run in of_binary]
    print(text)
    if args.out:
        Path(args.out).write_text(text)
    # A run that saw keys but handled none means the probe or the page is broken.
    if args.keys and any(r.get("keys_seen", 0) == 0 or r.get("keys_handled", 0) == 0 for r in runs):
        sys.exit("bench: the page handled no typed keys")


if __name__ == "__main__":
    main()
