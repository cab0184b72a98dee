#!/usr/bin/env python3
"""Checks of the harnesses' shared readers (probe.py, screen.py) on files and
tool output made here, as the program and the X tools write them.

    python3 tests/lib/helpers_test.py
"""

import itertools
import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from probe import ProbeFile, Reading, parse_line  # noqa: E402
from screen import changes, geometry, parse_ppm, settle, strongest_change  # noqa: E402

# Lines as the program's probe writes them.
START = "start t=1700000000000000\n"
EMIT = "emit seq={seq} t={t}\n"
HANDLED = "handled seq={seq} t={t} latency_us={latency}\n"


class ProbeLines(unittest.TestCase):
    def test_a_line_is_a_kind_and_integer_fields(self):
        record = parse_line("handled seq=7 t=1700000000123456 latency_us=-15")
        self.assertEqual(record.kind, "handled")
        self.assertEqual(record.fields, {"seq": 7, "t": 1700000000123456, "latency_us": -15})
        self.assertEqual(parse_line("first-frame t=5 since_start_us=300")["since_start_us"], 300)

    def test_what_is_no_probe_line(self):
        for line in ("", "   ", "seq=1 t=2", "emit seq=1 t", "emit =3", "Error: lost the display"):
            self.assertIsNone(parse_line(line), line)

    def test_a_field_that_is_no_integer_stays_text_and_the_line_still_counts(self):
        record = parse_line("emit seq=1 t=2 key=a")
        self.assertEqual(record["key"], "a")
        self.assertEqual(Reading([record]).counts(), (1, 0))
        self.assertEqual(Reading([parse_line("emit seq=1 t=soon")]).times("emit"), [])


class ProbeFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = Path(self.folder.name) / "probe.log"
        self.probe = ProbeFile(self.path)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, text, mode="a"):
        with open(self.path, mode + "b") as file:
            file.write(text.encode() if isinstance(text, str) else text)

    def test_no_file_yet_reads_as_empty(self):
        self.assertEqual(self.probe.counts(), (0, 0))
        self.assertIsNone(self.probe.read().first_frame())
        self.assertEqual(self.probe.times("emit"), [])

    def test_counts_emitted_and_handled_events(self):
        self.write(START)
        for seq in (1, 2, 3):
            self.write(EMIT.format(seq=seq, t=1000 * seq))
        self.write(HANDLED.format(seq=1, t=1500, latency=500))
        self.write("frames n=12 t=2000\n")
        self.assertEqual(self.probe.counts(), (3, 1))
        self.assertEqual(self.probe.times("emit"), [1000, 2000, 3000])
        self.assertEqual(self.probe.times("handled"), [1500])

    def test_a_line_being_written_counts_once_its_newline_is_there(self):
        self.write(START + EMIT.format(seq=1, t=10))
        self.write("handled seq=1 t=1")  # the rest of the line is still on its way
        self.assertEqual(self.probe.counts(), (1, 0))
        self.write("5 latency_us=5\n")
        self.assertEqual(self.probe.counts(), (1, 1))
        self.assertEqual(self.probe.times("handled"), [15])

    def test_bytes_that_are_no_text_spoil_only_their_line(self):
        self.write(EMIT.format(seq=1, t=10).encode() + b"\xff\xfe\n" + EMIT.format(seq=2, t=20).encode())
        self.assertEqual(self.probe.counts(), (2, 0))

    def test_the_first_frame(self):
        self.write(START)
        self.assertIsNone(self.probe.read().first_frame())
        self.write("first-frame t=1700000000400000 since_start_us=400000\n")
        self.assertEqual(self.probe.read().first_frame()["t"], 1700000000400000)

    def test_frame_counts_in_order(self):
        self.write("frames n=60 t=1000000\nemit seq=1 t=1100000\nframes n=120 t=2000000\n")
        self.assertEqual(self.probe.read().frames(), [(1000000, 60), (2000000, 120)])

    def test_latencies_of_the_events_after_a_given_one(self):
        for seq, latency in ((1, 900), (2, -3), (3, 1200)):
            self.write(EMIT.format(seq=seq, t=seq) + HANDLED.format(seq=seq, t=seq, latency=latency))
        self.assertEqual(self.probe.read().latencies(), [(1, 900), (2, -3), (3, 1200)])
        self.assertEqual(self.probe.read().latencies(after_seq=1), [(2, -3), (3, 1200)])

    def test_settled_allows_for_events_lost_on_purpose(self):
        self.write(EMIT.format(seq=1, t=1) + EMIT.format(seq=2, t=2) + HANDLED.format(seq=2, t=3, latency=1))
        self.assertEqual(self.probe.settled(timeout=30, unhandled=1, quiet=0.2), (2, 1))

    def test_settled_gives_the_counts_as_they_stand_when_the_page_never_catches_up(self):
        self.write(EMIT.format(seq=1, t=1))
        self.assertEqual(self.probe.settled(timeout=0.3, quiet=0), (1, 0))


class Ppm(unittest.TestCase):
    def test_pixels_row_by_row(self):
        width, height, pixels = parse_ppm(b"P6\n2 1\n255\n" + bytes([1, 2, 3, 250, 251, 252]))
        self.assertEqual((width, height, pixels), (2, 1, [(1, 2, 3), (250, 251, 252)]))

    def test_a_header_with_a_comment_and_other_white_space(self):
        body = bytes(range(12))
        self.assertEqual(parse_ppm(b"P6 # made here\n2\t2 255\n" + body)[2],
                         [(0, 1, 2), (3, 4, 5), (6, 7, 8), (9, 10, 11)])

    def test_the_first_pixel_may_look_like_white_space(self):
        self.assertEqual(parse_ppm(b"P6\n1 1\n255\n" + b"\n\t "), (1, 1, [(10, 9, 32)]))

    def test_what_is_no_picture(self):
        for data in (b"", b"P6\n2 2\n255\n" + bytes(11), b"P5\n1 1\n255\n\0", b"P6\n1 1\n65535\n" + bytes(6),
                     b"convert: unable to open image"):
            with self.assertRaises(ValueError, msg=data[:20]):
                parse_ppm(data)


BLUE, PINK, GREY, BLACK = (79, 195, 247), (255, 117, 140), (128, 128, 128), (0, 0, 0)


class Changes(unittest.TestCase):
    def test_counts_changed_pixels_and_the_key_and_blessing_colours_among_them(self):
        before = [BLACK, BLACK, BLACK, BLUE, GREY]
        after = [BLUE, PINK, GREY, BLUE, GREY]
        self.assertEqual(changes(before, after), (3, 1, 1))

    def test_the_same_picture_has_no_changes(self):
        self.assertEqual(changes([BLUE, PINK], [BLUE, PINK]), (0, 0, 0))

    def test_settle_gives_the_first_picture_seen_twice_running(self):
        pictures = iter([[BLUE], [PINK], [GREY], [GREY], [BLACK]])
        self.assertEqual(settle(lambda: next(pictures), timeout=30, pause=0), [GREY])

    def test_the_strongest_change_stops_at_a_clear_reaction(self):
        idle = [BLACK] * 30
        pictures = iter([idle, [BLUE] * 10 + [BLACK] * 20, [BLUE] * 25 + [BLACK] * 5, [PINK] * 30])
        self.assertEqual(strongest_change(lambda: next(pictures), idle, timeout=30), (25, 25, 0))

    def test_the_strongest_change_watches_the_whole_time_when_asked_to(self):
        idle = [BLACK] * 30
        pictures = itertools.chain([[BLUE] * 25 + [BLACK] * 5, idle, [PINK] * 30], itertools.repeat(idle))
        self.assertEqual(strongest_change(lambda: next(pictures), idle, timeout=0.5, until_seen=False), (30, 0, 30))


XWININFO = """
xwininfo: Window id: 0x1a00003 "Pocorin"

  Absolute upper-left X:  910
  Absolute upper-left Y:  390
  Relative upper-left X:  0
  Relative upper-left Y:  0
  Width: 300
  Height: 300
  Depth: 32
  Border width: 0
  Map State: IsViewable
  Corners:  +910+390  -710+390  -710-390  +910-390
  -geometry 300x300+910+390
"""


class Geometry(unittest.TestCase):
    """geometry() reads xwininfo's answer: a stand-in xwininfo gives one."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, PATH=self.folder.name + os.pathsep + os.environ.get("PATH", ""))

    def tearDown(self):
        self.folder.cleanup()

    def xwininfo(self, output, status=0):
        tool = Path(self.folder.name) / "xwininfo"
        (Path(self.folder.name) / "answer").write_text(output)
        tool.write_text(f"#!/bin/sh\ncat '{self.folder.name}/answer'\nexit {status}\n")
        tool.chmod(0o755)

    def test_position_and_size(self):
        self.xwininfo(XWININFO)
        self.assertEqual(geometry(0x1a00003, self.env), (910, 390, 300, 300))

    def test_negative_positions(self):
        self.xwininfo(XWININFO.replace("X:  910", "X:  -20"))
        self.assertEqual(geometry(1, self.env)[0], -20)

    def test_a_window_that_is_gone(self):
        self.xwininfo("", status=1)
        self.assertEqual(geometry(1, self.env), (None, None, None, None))
        self.assertEqual(geometry(1, self.env, missing=(0, 0, 300, 300)), (0, 0, 300, 300))


if __name__ == "__main__":
    unittest.main()
