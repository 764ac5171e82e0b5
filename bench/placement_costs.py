#!/usr/bin/env python3
# Measures what POV-Ray 3.7 holds for each kind of object that layrender writes, in both scene
# forms, for the memory estimate of the conversion (scene/memory_estimate.h).
#
# Each case is a stream written here: a leaf structure placed M times by one array of the top
# structure, or a top of N shapes placed once. layrender converts it (the default form and
# -m), and POV-Ray parses the scene (-D, 64x48) under /usr/bin/time -v. Each case runs at two
# sizes, and the difference of the peaks over the difference of the counts is the cost of one
# more copy (or shape), free of POV-Ray's own start.
#
#   bench/placement_costs.py LAYRENDER [--table]
import os
import struct
import subprocess
import sys
import tempfile

PROCESS = """LayerStart: met1
Layer: 68
Datatype: 20
Height: 1376
Thickness: 360
Red: 0.3
Green: 0.5
Blue: 1
Filter: 0
Metal: 1
Show: 1
LayerEnd
LayerStart: poly
Layer: 66
Datatype: 20
Height: 600
Thickness: 180
Red: 0.9
Green: 0.1
Blue: 0.1
Filter: 0
Metal: 0
Show: 1
LayerEnd
LayerStart: label
Layer: 5
Height: 2000
Thickness: 10
Red: 1
Green: 1
Blue: 1
Filter: 0
Metal: 0
Show: 1
LayerEnd
"""


def rec(kind, data_type, payload=b""):
    return struct.pack(">HBB", 4 + len(payload), kind, data_type) + payload


def real8(v):
    if v == 0:
        return b"\0" * 8
    e = 64
    while v >= 1:
        v /= 16
        e += 1
    while v < 1 / 16:
        v *= 16
        e -= 1
    return bytes([e]) + int(round(v * 2**56)).to_bytes(7, "big")


def xy(points):
    return rec(0x10, 3, b"".join(struct.pack(">ii", x, y) for x, y in points))


def boundary(layer, x, y, w, h):
    return (rec(0x08, 0) + rec(0x0D, 2, struct.pack(">h", layer)) +
            rec(0x0E, 2, struct.pack(">h", 20)) +
            xy([(x, y), (x + w, y), (x + w, y + h), (x, y + h), (x, y)]) + rec(0x11, 0))


def path(layer, x, y):
    return (rec(0x09, 0) + rec(0x0D, 2, struct.pack(">h", layer)) +
            rec(0x0E, 2, struct.pack(">h", 20)) + rec(0x0F, 3, struct.pack(">i", 140)) +
            xy([(x, y), (x + 2000, y), (x + 2000, y + 1500)]) + rec(0x11, 0))


def label(x, y, text):
    t = text.encode() + (b"\0" if len(text) % 2 else b"")
    return (rec(0x0C, 0) + rec(0x0D, 2, struct.pack(">h", 5)) +
            rec(0x16, 2, struct.pack(">h", 0)) + xy([(x, y)]) + rec(0x19, 6, t) +
            rec(0x11, 0))


def structure(name, body):
    n = name.encode() + (b"\0" if len(name) % 2 else b"")
    return rec(0x05, 2, b"\0" * 24) + rec(0x06, 6, n) + body + rec(0x07, 0)


def aref(name, cols, rows):
    n = name.encode() + (b"\0" if len(name) % 2 else b"")
    return (rec(0x0B, 0) + rec(0x12, 6, n) + rec(0x13, 2, struct.pack(">hh", cols, rows)) +
            xy([(0, 0), (cols * 5000, 0), (0, rows * 5000)]) + rec(0x11, 0))


def library(structures):
    return (rec(0x00, 2, struct.pack(">h", 600)) + rec(0x01, 2, b"\0" * 24) +
            rec(0x02, 6, b"lib\0") + rec(0x03, 5, real8(0.001) + real8(1e-9)) +
            b"".join(structures) + rec(0x04, 0))


def leaf(kind):
    if kind == "rect":
        return boundary(68, 0, 0, 460, 2720)
    if kind == "rect10":
        return b"".join(boundary(68 if i % 2 else 66, i * 500, 0, 300, 2720) for i in range(10))
    if kind == "path":
        return path(68, 0, 0)
    if kind == "text1":
        return label(10, 10, "A")
    if kind == "text8":
        return label(10, 10, "ABCDEFGH")
    raise ValueError(kind)


# The cases: (name, what one more unit is, stream of size n, the two sizes).
def placed(kind):
    return lambda m: library([structure("leaf", leaf(kind)),
                              structure("top", aref("leaf", 100, m // 100))])


def flat(n):
    return library([structure("top", b"".join(
        boundary(68, (i % 400) * 1000, (i // 400) * 1000, 300, 300) for i in range(n)))])


CASES = [
    ("placed rectangle", "copy", placed("rect"), (20000, 40000)),
    ("placed 10 rectangles", "copy", placed("rect10"), (20000, 40000)),
    ("placed path", "copy", placed("path"), (20000, 40000)),
    ("placed text of 1 letter", "copy", placed("text1"), (20000, 40000)),
    ("placed text of 8 letters", "copy", placed("text8"), (20000, 40000)),
    ("rectangles placed once", "rectangle", flat, (20000, 40000)),
    ("rectangles placed once, tiled", "rectangle", flat, (70000, 140000)),
]


def peak_kb(povray_log):
    for line in povray_log.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    raise RuntimeError("no peak memory in:\n" + povray_log)


def measure(layrender, work, stream, form):
    gds = os.path.join(work, "case.gds")
    pov = os.path.join(work, "case.pov")
    process = os.path.join(work, "process.txt")
    with open(gds, "wb") as f:
        f.write(stream)
    with open(process, "w") as f:
        f.write(PROCESS)
    subprocess.run([layrender, gds, pov, "-p", process, "-t", "top"] + form,
                   check=True, stdout=subprocess.DEVNULL)
    run = subprocess.run(["/usr/bin/time", "-v", "povray", "+I" + pov, "-D", "+W64", "+H48",
                          "-V", "+O" + os.path.join(work, "case.png")],
                         stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return peak_kb(run.stderr)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__ if __doc__ else "usage: placement_costs.py LAYRENDER")
    layrender = sys.argv[1]
    print("| case | form | unit | peak MB at n1 | peak MB at n2 | bytes per unit |")
    print("|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for name, unit, make, (n1, n2) in CASES:
            for form, flags in (("default", []), ("-m", ["-m"])):
                a = measure(layrender, work, make(n1), flags)
                b = measure(layrender, work, make(n2), flags)
                per = (b - a) * 1024 / (n2 - n1)
                print("| %s | %s | %s | %.0f | %.0f | %.0f |" %
                      (name, form, unit, a / 1024, b / 1024, per), flush=True)


if __name__ == "__main__":
    main()
