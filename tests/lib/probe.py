"""The test probe's file, as the harnesses read it.

A program started with POCORIN_TEST_PROBE=FILE appends one line to FILE per
thing it notes, each a kind and integer fields (times are microseconds of the
wall clock):
    start t=...                          the program started
    event name=E t=...                   the host was asked to send the page event E
    emit seq=N t=...                     the host sent event N to the page
    handled seq=N t=... latency_us=...   the page's handler ran for event N
    first-frame t=... since_start_us=... the page's first frame is on screen
    frames n=... t=...                   the page has run n display frames
The program writes each line whole and flushed; a reader may still catch the
last one half written, so a line counts once its newline is there.

    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "lib"))
    from probe import ProbeFile

    probe = ProbeFile(path)           # the file need not exist yet
    emitted, handled = probe.counts()
    reading = probe.read()            # one look at the file, for several questions
    reading.times("emit"), reading.first_frame(), reading.frames(), reading.latencies(), reading.event_names()
"""

import time
from pathlib import Path

from harness import wait_until


class Record:
    """One line of the probe: its kind ("emit", "handled", ...) and fields."""

    __slots__ = ("kind", "fields")

    def __init__(self, kind, fields):
        self.kind = kind
        self.fields = fields

    def __getitem__(self, name):
        return self.fields[name]

    def get(self, name, default=None):
        return self.fields.get(name, default)

    def __eq__(self, other):
        return isinstance(other, Record) and (self.kind, self.fields) == (other.kind, other.fields)

    def __repr__(self):
        return " ".join([self.kind] + [f"{k}={v}" for k, v in self.fields.items()])


def parse_line(line):
    """The Record of one probe line, or None when it is not one (a kind, then
    name=value fields; a value that is an integer is read as one)."""
    words = line.split()
    if not words or "=" in words[0]:
        return None
    fields = {}
    for word in words[1:]:
        name, sep, value = word.partition("=")
        if not sep or not name:
            return None
        try:
            fields[name] = int(value)
        except ValueError:
            fields[name] = value
    return Record(words[0], fields)


def _ints(record, *names):
    """The record's fields `names` when each is an integer, else None."""
    values = tuple(record.get(name) for name in names)
    return values if all(isinstance(value, int) for value in values) else None


class Reading(list):
    """The records of the probe file at one moment, in the file's order."""

    def of(self, kind):
        return [record for record in self if record.kind == kind]

    def times(self, kind):
        """The t= of every `kind` record, in microseconds."""
        return [values[0] for values in (_ints(record, "t") for record in self.of(kind)) if values]

    def event_names(self):
        """The name of every event the host was asked to send, in order."""
        return [record.get("name") for record in self.of("event")]

    def counts(self):
        """(emitted, handled): the events the host sent, the ones the page handled."""
        return len(self.of("emit")), len(self.of("handled"))

    def first_frame(self):
        """The first-frame record, or None before the page has shown one."""
        return next((record for record in self.of("first-frame") if _ints(record, "t")), None)

    def frames(self):
        """(t in microseconds, display frames run so far) of every frame count."""
        return [values for values in (_ints(record, "t", "n") for record in self.of("frames")) if values]

    def latencies(self, after_seq=0):
        """(seq, latency in microseconds) of every handled event with a seq above `after_seq`."""
        return [values for values in (_ints(record, "seq", "latency_us") for record in self.of("handled"))
                if values and values[0] > after_seq]


class ProbeFile:
    """The probe's file at `path`; every question reads it afresh (a file that
    is not there, or not yet, reads as empty)."""

    def __init__(self, path):
        self.path = Path(path)

    def lines(self):
        """The file's whole lines (a last line without its newline is still being written)."""
        try:
            text = self.path.read_bytes().decode(errors="replace")
        except OSError:
            return []
        lines = text.split("\n")
        return lines[:-1]  # after the last newline: "" or a line not written to its end

    def read(self):
        return Reading(record for record in map(parse_line, self.lines()) if record)

    def counts(self):
        return self.read().counts()

    def times(self, kind):
        return self.read().times(kind)

    def settled(self, timeout=5, unhandled=0, quiet=0.5):
        """(emitted, handled) once all but `unhandled` events (lost earlier on
        purpose) are handled and neither count has moved for `quiet` s, or as
        they stand after `timeout`. The quiet spell lets a key that was typed
        but not yet emitted (a readiness check that types until one is
        handled leaves one such) land before a check counts from here."""
        state = {"counts": None, "since": time.monotonic()}

        def calm():
            counts, now = self.counts(), time.monotonic()
            if counts != state["counts"]:
                state["counts"], state["since"] = counts, now
                return False
            return counts[0] - counts[1] == unhandled and now - state["since"] >= quiet and counts

        return wait_until(calm, timeout, 0.1) or self.counts()
