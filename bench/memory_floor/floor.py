"""The memory floor for bench/measure.py: the memory of a bare WebKitGTK view
in a window like the program's (bench/memory_floor/floor.c, which bench/run
builds), started alone with the program's environment and measured after the
same rest as the program's idle memory. PSS splits shared pages among all the
processes that map them, so nothing else of the benchmark runs beside it. On a
machine that others share, their programs still map the same libraries and
move both PSS and the private part (USS: a library page mapped by one process
alone counts as its own); the private dirty memory (heaps, written pages) is
the same whatever else runs, and is the telling figure there."""

import statistics
import subprocess
import time

from harness import process_name, process_tree, pss_kib, stop


def measure(binary, env, rest):
    """The floor's PSS and private dirty memory (MiB, summed) and its PSS by process, `rest` s after its page loaded."""
    floor = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        if floor.stdout.readline().strip() != "loaded":
            raise RuntimeError("the memory floor's page did not load")
        time.sleep(rest)
        pids = [pid for pid in process_tree(floor.pid) if process_name(pid) != "?"]
        split = {process_name(pid): pss_kib(pid) / 1024 for pid in pids}
        dirty = sum(pss_kib(pid, "Private_Dirty:") for pid in pids) / 1024
        return {"pss": sum(split.values()), "dirty": dirty, "split": split}
    finally:
        stop(floor, timeout=10)


def section(floors, runs):
    """The lines that follow the benchmark's table: the floor, and the program above it."""
    def spread(values):
        return f"{min(values):.1f} / {statistics.median(values):.1f} / {max(values):.1f}"

    def rows(label, key, of_runs):
        floor = statistics.median(floor[key] for floor in floors)
        values = {name: [run[f"{key}_{name}"] for run in of_runs if f"{key}_{name}" in run]
                  for name in ("idle", "typing")}
        out = [f"| floor {label} | {spread([floor[key] for floor in floors])} |"]
        if values["idle"] and values["typing"]:
            out += [f"| the program's {label} idle, above the floor | {spread([v - floor for v in values['idle']])} |",
                    f"| the program's {label} after typing, above the floor | "
                    f"{spread([v - floor for v in values['typing']])} |",
                    f"| the program's {label}: after typing - idle, per run | "
                    f"{spread([run[f'{key}_typing'] - run[f'{key}_idle'] for run in of_runs if f'{key}_idle' in run and f'{key}_typing' in run])} |"]
        return out

    lines = ["", "Memory floor: a bare WebKitGTK view in a window like the program's (bench/memory_floor: "
             "300 x 300, transparent, composited always, the program's web context settings and engine "
             "environment, an empty page), started alone after the runs and measured after the same rest as "
             f"the idle memory; min / median / max over {len(floors)} starts (the program's figures per run, "
             "less the floor's median), MiB. PSS shares library pages with every process that maps them, "
             "so other programs on the machine move it; the private dirty memory (heaps and written pages) "
             "they leave alone.", "",
             "| measure | min / median / max |", "| --- | ---: |"]
    lines += rows("PSS", "pss", runs) + rows("private dirty memory", "dirty", runs)
    lines += ["", "Per start: the floor's PSS by process (MiB).", ""]
    lines += [f"- start {index}: " + " ".join(f"{name}:{mib:.1f}" for name, mib in sorted(floor["split"].items()))
              for index, floor in enumerate(floors, 1)]
    return "\n".join(lines) + "\n"
