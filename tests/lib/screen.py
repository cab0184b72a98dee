"""The screen as the harnesses read it: where a window is, the pixels of a part
of the screen, and what changed between two looks at it.

    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "lib"))
    from screen import geometry, grab, changes

Pixels are lists of (r, g, b) tuples, row by row. The X tools run with `env`
(None: this process's environment, whose DISPLAY they use). A harness with a
screen of another kind (grim on Wayland) passes its own grab, a callable that
returns the pixels, to settle() and strongest_change().
"""

import subprocess
import time

GEOMETRY_FIELDS = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")


def geometry(window, env=None, missing=(None, None, None, None), timeout=20):
    """(x, y, width, height) of an X window, from xwininfo: where it is on the
    screen, its frame left out. A value xwininfo does not give (the window is
    gone) is the one of `missing`."""
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True, timeout=timeout,
                          env=env).stdout
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in GEOMETRY_FIELDS:
            if line.startswith(key + ":"):
                values[key] = int(line.split(":")[1])
    return tuple(values.get(key, fallback) for key, fallback in zip(GEOMETRY_FIELDS, missing))


def parse_ppm(data):
    """(width, height, pixels) of a binary PPM (P6, 8 bits a channel); ValueError
    when `data` is none, or its pixels fall short of its size."""
    fields, at = [], 0
    while len(fields) < 4:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":  # a comment, to the end of its line
            at = data.find(b"\n", at)
            if at < 0:
                break
            continue
        start = at
        while at < len(data) and not data[at:at + 1].isspace():
            at += 1
        if start == at:
            break
        fields.append(data[start:at])
    if len(fields) < 4 or fields[0] != b"P6" or not all(f.isdigit() for f in fields[1:]):
        raise ValueError("not a binary PPM")
    width, height, maxval = (int(f) for f in fields[1:])
    if maxval != 255:
        raise ValueError(f"a PPM of {maxval + 1} levels a channel, not 256")
    body = data[at + 1:at + 1 + width * height * 3]  # one white-space character ends the header
    if len(body) < width * height * 3:
        raise ValueError(f"a {width} x {height} PPM with {len(body)} bytes of pixels")
    return width, height, [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]


def grab(x, y, width, height, env=None, timeout=20):
    """The pixels of a rectangle of the X screen (what a compositor shows), with ImageMagick's import."""
    data = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                           "-depth", "8", "ppm:-"], capture_output=True, timeout=timeout, env=env).stdout
    return parse_ppm(data)[2]


def crop(path, x, y, width, height):
    """A rectangle of a saved screenshot, as rows of pixels."""
    data = subprocess.run(["convert", str(path), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8",
                           "ppm:-"], capture_output=True, check=True).stdout
    width, height, flat = parse_ppm(data)
    return [flat[row * width:(row + 1) * width] for row in range(height)]


# The page's reactions: a reported key floats its name in blue (#4fc3f7), a
# reported click a pink blessing (#ff758c).

def changes(before, after):
    """Counts of changed pixels that are blue key text and pink blessing text."""
    blue = pink = changed = 0
    for old, new in zip(before, after):
        if old == new:
            continue
        changed += 1
        r, g, b = new
        if b - r > 80 and g > r:
            blue += 1
        elif r - g > 60 and b > g:
            pink += 1
    return changed, blue, pink


def settle(grab, timeout=15, pause=0.5):
    """Waits until `grab()` gives the same picture twice, `pause` s apart; returns it."""
    previous = grab()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        time.sleep(pause)
        current = grab()
        if current == previous:
            return current
        previous = current
    return previous


def strongest_change(grab, idle, timeout, until_seen=True, seen=20):
    """The largest changes(idle, grab()) seen while watching for `timeout` s;
    with `until_seen`, the first with more than `seen` blue or pink pixels.
    A reaction fades within about a second, so the screen is watched all
    along, not looked at once at the end."""
    best = (0, 0, 0)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        best = max(best, changes(idle, grab()))
        if until_seen and (best[1] > seen or best[2] > seen):
            break
    return best
