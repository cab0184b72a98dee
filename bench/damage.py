#!/usr/bin/env python3
"""Counts the changes of a window's pixels, as the X server reports them.

    bench/damage.py WINDOW[,WINDOW...] SECONDS

Asks the X server (the display in $DISPLAY) for a Damage object on each
WINDOW that reports when its damage goes from empty to non-empty, and
subtracts the damage at every report, so that each report stands for one
update of the window's pixels: one presented frame of an animating page.
Prints "damage n=<reports> seconds=<s>" after SECONDS, for the window with
the most reports (a program may own windows that never change). Uses libX11
and libXdamage through ctypes.
"""

import ctypes
import ctypes.util
import select
import sys
import time

DAMAGE_REPORT_NON_EMPTY = 3
DAMAGE_NOTIFY = 0  # added to the extension's event base
QUEUED_AFTER_READING = 1


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


def load(name):
    path = ctypes.util.find_library(name)
    if not path:
        sys.exit(f"damage: lib{name} is missing")
    return ctypes.CDLL(path)


def count(windows, seconds):
    x11, damage = load("X11"), load("Xdamage")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XEventsQueued.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("damage: cannot open the display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not damage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        sys.exit("damage: the X server has no Damage extension")
    handles = {damage.XDamageCreate(display, window, DAMAGE_REPORT_NON_EMPTY): window for window in windows}
    x11.XFlush(display)
    fd = x11.XConnectionNumber(display)
    event = XEvent()
    reports = dict.fromkeys(handles, 0)
    start = time.monotonic()
    end = start + seconds
    while True:
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == event_base.value + DAMAGE_NOTIFY:
                # XDamageNotifyEvent: type, serial, send_event, display, drawable, damage, ...
                handle = ctypes.cast(ctypes.byref(event), ctypes.POINTER(ctypes.c_ulong))[5]
                if handle in reports:
                    reports[handle] += 1
                # Every object reports again only once its damage is taken.
                for each in handles:
                    damage.XDamageSubtract(display, each, 0, 0)
        x11.XFlush(display)
        left = end - time.monotonic()
        if left <= 0:
            break
        # Xlib may have read events into its queue while it wrote (XFlush
        # reads when the server is slow to take its requests); the socket
        # then stays quiet however many wait there, so look at the queue
        # before waiting on the socket, and wait a tenth of a second at most.
        if x11.XEventsQueued(display, QUEUED_AFTER_READING):
            continue
        select.select([fd], [], [], min(left, 0.1))
    x11.XCloseDisplay(display)
    return max(reports.values(), default=0), time.monotonic() - start


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    reports, seconds = count([int(w, 0) for w in sys.argv[1].split(",")], float(sys.argv[2]))
    print(f"damage n={reports} seconds={seconds:.3f}", flush=True)


if __name__ == "__main__":
    main()
