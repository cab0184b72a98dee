#!/usr/bin/env python3
"""Counts the changes of a window's pixels, as the X server reports them.

    bench/damage.py WINDOW[,WINDOW...] SECONDS

Asks the X server (the display in $DISPLAY) for a Damage object on each
WINDOW that reports when its damage goes from empty to non-empty, and
subtracts the damage at every report, so that each report stands for one
update of the window's pixels: one presented frame of an animating page.
Each report's damage is taken into a region and its area added up, so that
the pixels changed per update show as well: prints
"damage n=<reports> seconds=<s> pixels=<area summed over the reports>"
after SECONDS, for the window with the most reports (a program may own
windows that never change). Uses libX11, libXdamage and libXfixes through
ctypes.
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


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


def load(name):
    path = ctypes.util.find_library(name)
    if not path:
        sys.exit(f"damage: lib{name} is missing")
    return ctypes.CDLL(path)


def count(windows, seconds):
    x11, damage, fixes = load("X11"), load("Xdamage"), load("Xfixes")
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
    fixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_int)]
    fixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
    fixes.XFixesCreateRegion.restype = ctypes.c_ulong
    fixes.XFixesCreateRegion.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    fixes.XFixesFetchRegion.restype = ctypes.POINTER(XRectangle)
    fixes.XFixesFetchRegion.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_int)]
    x11.XFree.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("damage: cannot open the display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not damage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        sys.exit("damage: the X server has no Damage extension")
    major, minor = ctypes.c_int(5), ctypes.c_int(0)
    if not fixes.XFixesQueryExtension(display, ctypes.byref(ctypes.c_int()), ctypes.byref(ctypes.c_int())) or \
            not fixes.XFixesQueryVersion(display, ctypes.byref(major), ctypes.byref(minor)):
        sys.exit("damage: the X server has no XFixes extension")
    # The region that each report's damage is taken into.
    parts = fixes.XFixesCreateRegion(display, None, 0)
    handles = {damage.XDamageCreate(display, window, DAMAGE_REPORT_NON_EMPTY): window for window in windows}
    x11.XFlush(display)
    fd = x11.XConnectionNumber(display)
    event = XEvent()
    reports = dict.fromkeys(handles, 0)
    pixels = dict.fromkeys(handles, 0)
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
                    # The object reports again only once its damage is
                    # taken; a region's rectangles do not overlap.
                    damage.XDamageSubtract(display, handle, 0, parts)
                    count = ctypes.c_int()
                    rectangles = fixes.XFixesFetchRegion(display, parts, ctypes.byref(count))
                    if rectangles:
                        pixels[handle] += sum(rectangles[i].width * rectangles[i].height for i in range(count.value))
                        x11.XFree(rectangles)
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
    busiest = max(handles, key=lambda handle: reports[handle])
    return reports[busiest], time.monotonic() - start, pixels[busiest]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    reports, seconds, pixels = count([int(w, 0) for w in sys.argv[1].split(",")], float(sys.argv[2]))
    print(f"damage n={reports} seconds={seconds:.3f} pixels={pixels}", flush=True)


if __name__ == "__main__":
    main()
