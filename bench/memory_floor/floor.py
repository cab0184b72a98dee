"""The memory floor for bench/measure.py: the PSS of a bare WebKitGTK view in
a window like the program's (bench/memory_floor/floor.c, which bench/run
builds), started alone with the program's environment and measured after the
same rest as the program's idle PSS. PSS splits shared pages among all the
processes that map them, so nothing else of the benchmark runs beside it."""

import statistics
import subprocess
import time

from harness import process_name, process_tree, pss_kib, stop


def measure(binary, env, rest):
    """PSS of the floor's processes (MiB, summed and by process) after `rest` seconds past its page's load."""
    floor = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        if floor.stdout.readline().strip() != "loaded":
            raise RuntimeError("the memory floor's page did not load")
        time.sleep(rest)
        pids = [pid for pid in process_tree(floor.pid) if process_name(pid) != "?"]
        split = {process_name(pid): pss_kib(pid) / 1024 for pid in pids}
        return sum(split.values()), split
    finally:
        stop(floor, timeout=10)


def section(floors, runs):
    """The table's lines: the floor, and the program's PSS above it."""
    def spread(values):
        return f"{min(values):.1f} / {statistics.median(values):.1f} / {max(values):.1f}"

    totals = [total for total, _ in floors]
    lines = ["", "Memory floor: a bare WebKitGTK view in a window like the program's (bench/memory_floor: "
             "300 x 300, transparent, composited always, the program's web context settings and engine "
             "environment, an empty page), alone, after the same rest as the idle PSS; min / median / max "
             f"over {len(floors)} starts, MiB.", "",
             "| measure | min / median / max |", "| --- | ---: |",
             f"| floor PSS | {spread(totals)} |"]
    floor = statistics.median(totals)
    for key, label in (("pss_idle", "idle"), ("pss_typing", "after typing")):
        values = [run[key] - floor for run in runs if key in run]
        if values:
            lines.append(f"| the program's PSS {label}, above the floor's median | {spread(values)} |")
    idle = [run["pss_idle"] for run in runs if "pss_idle" in run]
    typing = [run["pss_typing"] for run in runs if "pss_typing" in run]
    if idle and typing:
        lines.append(f"| the program's growth while typing (after typing - idle, per run) | "
                     f"{spread([b - a for a, b in zip(idle, typing)])} |")
    lines += ["", "Per start: the floor's PSS by process (MiB).", ""]
    lines += [f"- start {index}: " + " ".join(f"{name}:{mib:.1f}" for name, mib in sorted(split.items()))
              for index, (_, split) in enumerate(floors, 1)]
    return "\n".join(lines) + "\n"
