"""The extent of a GDS2 layout as drawn, read here on its own: the box, in metres, of the
boundaries on the layers that a process file shows, through every reference and array with
its mirror, angle and magnification, and the heights those layers fill. Paths are outlined
as the segments' rectangles, which is exact for paths of right-angled turns and flush or
extended ends (the only ones the test's layouts hold on shown layers); a path of any other
kind stops the script. Texts are not counted (the test exports without labels).

Usage: python3 gds_extent.py LAYOUT.gds PROCESS.txt TOP  ->  one JSON line."""
import json
import math
import struct
import sys


def records(data):
    at = 0
    while at + 4 <= len(data):
        length, kind, _ = struct.unpack(">HBB", data[at:at + 4])
        if length < 4:
            break
        yield kind, data[at + 4:at + length]
        at += length


def real8(b):
    sign = -1 if b[0] & 0x80 else 1
    exponent = (b[0] & 0x7F) - 64
    mantissa = int.from_bytes(b[1:8], "big") / float(1 << 56)
    return sign * mantissa * 16.0 ** exponent


def read_layout(path):
    data = open(path, "rb").read()
    cells, cell, element, metres = {}, None, None, 1e-9
    for kind, body in records(data):
        if kind == 0x03:  # UNITS
            metres = real8(body[8:16])
        elif kind == 0x06:  # STRNAME
            cell = cells.setdefault(body.rstrip(b"\0").decode("latin-1"), [])
        elif kind in (0x08, 0x09, 0x0A, 0x0B, 0x0C):  # BOUNDARY PATH SREF AREF TEXT
            element = {"kind": kind, "layer": 0, "datatype": 0, "width": 0, "pathtype": 0,
                       "mirror": False, "mag": 1.0, "angle": 0.0, "bgn": 0, "end": 0}
        elif element is None:
            continue
        elif kind == 0x0D:
            element["layer"] = struct.unpack(">h", body[:2])[0]
        elif kind == 0x0E:
            element["datatype"] = struct.unpack(">h", body[:2])[0]
        elif kind == 0x0F:
            element["width"] = struct.unpack(">i", body[:4])[0]
        elif kind == 0x21:
            element["pathtype"] = struct.unpack(">h", body[:2])[0]
        elif kind == 0x30:
            element["bgn"] = struct.unpack(">i", body[:4])[0]
        elif kind == 0x31:
            element["end"] = struct.unpack(">i", body[:4])[0]
        elif kind == 0x12:
            element["sname"] = body.rstrip(b"\0").decode("latin-1")
        elif kind == 0x1A:
            element["mirror"] = bool(body[0] & 0x80)
        elif kind == 0x1B:
            element["mag"] = real8(body)
        elif kind == 0x1C:
            element["angle"] = real8(body)
        elif kind == 0x13:
            element["cols"], element["rows"] = struct.unpack(">hh", body[:4])
        elif kind == 0x10:
            n = len(body) // 8
            element["xy"] = [struct.unpack(">ii", body[8 * i:8 * i + 8]) for i in range(n)]
        elif kind == 0x11:  # ENDEL
            cell.append(element)
            element = None
    return cells, metres


def read_process(path):
    layers, block = [], None
    for line in open(path):
        if line.startswith("LayerStart:"):
            block = {"datatype": -1, "show": 0, "height": 0.0, "thickness": 0.0}
        elif line.startswith("LayerEnd") and block is not None:
            layers.append(block)
            block = None
        elif block is not None and ":" in line and not line.startswith("#"):
            key, value = line.split(":", 1)
            key = key.strip().lower()
            if key in ("layer", "datatype", "show"):
                block[key] = int(value)
            elif key in ("height", "thickness"):
                block[key] = float(value)
    return layers


def find_layer(layers, layer, datatype):
    for block in layers:
        if block["layer"] == layer and block["datatype"] in (-1, datatype):
            return block
    return None


def placed(e, x, y):
    """A point of a placed structure in its parent: mirrored about x, magnified, turned."""
    if e["mirror"]:
        y = -y
    a = math.radians(e["angle"])
    c, s = math.cos(a), math.sin(a)
    quarter = e["angle"] % 90 == 0
    if quarter:
        c, s = [(1, 0), (0, 1), (-1, 0), (0, -1)][int(e["angle"] % 360) // 90]
    return e["mag"] * (c * x - s * y), e["mag"] * (s * x + c * y)


def extent(cells, name, layers, memo):
    """[xmin, ymin, xmax, ymax, zmin, zmax] of a structure, or None."""
    if name in memo:
        return memo[name]
    memo[name] = None  # a cycle adds nothing
    box = None

    def add(points, z0, z1):
        nonlocal box
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        b = [min(xs), min(ys), max(xs), max(ys), z0, z1]
        box = b if box is None else [min(box[0], b[0]), min(box[1], b[1]), max(box[2], b[2]),
                                     max(box[3], b[3]), min(box[4], b[4]), max(box[5], b[5])]

    for e in cells.get(name, []):
        if e["kind"] in (0x08, 0x09):
            block = find_layer(layers, e["layer"], e["datatype"])
            if block is None or not block["show"]:
                continue
            z0, z1 = block["height"], block["height"] + block["thickness"]
            if e["kind"] == 0x08:
                add(e["xy"], z0, z1)
                continue
            if e["pathtype"] not in (0, 2, 4):
                sys.exit("a path of type %d: not outlined here" % e["pathtype"])
            h = abs(e["width"]) / 2
            pts = e["xy"]
            for i in range(len(pts) - 1):
                (ax, ay), (bx, by) = pts[i], pts[i + 1]
                if ax != bx and ay != by:
                    sys.exit("a path with a slanted segment: not outlined here")
                length = math.hypot(bx - ax, by - ay) or 1
                ux, uy = (bx - ax) / length, (by - ay) / length
                start = {0: 0, 2: h, 4: e["bgn"]}[e["pathtype"]] if i == 0 else 0
                stop = {0: 0, 2: h, 4: e["end"]}[e["pathtype"]] if i == len(pts) - 2 else 0
                ax, ay = ax - ux * start, ay - uy * start
                bx, by = bx + ux * stop, by + uy * stop
                add([(ax - uy * h, ay + ux * h), (ax + uy * h, ay - ux * h),
                     (bx - uy * h, by + ux * h), (bx + uy * h, by - ux * h)], z0, z1)
        elif e["kind"] in (0x0A, 0x0B):
            child = extent(cells, e["sname"], layers, memo)
            if child is None:
                continue
            corners = [(child[0], child[1]), (child[2], child[1]), (child[0], child[3]),
                       (child[2], child[3])]
            origins = [e["xy"][0]]
            if e["kind"] == 0x0B:
                (ox, oy), (cx, cy), (rx, ry) = e["xy"][:3]
                cols, rows = e["cols"], e["rows"]
                origins = [(ox + i * (cx - ox) / cols + j * (rx - ox) / rows,
                            oy + i * (cy - oy) / cols + j * (ry - oy) / rows)
                           for i in (0, cols - 1) for j in (0, rows - 1)]
            for ox, oy in origins:
                pts = []
                for x, y in corners:
                    px, py = placed(e, x, y)
                    pts.append((px + ox, py + oy))
                add(pts, child[4], child[5])
    memo[name] = box
    return box


cells, metres = read_layout(sys.argv[1])
box = extent(cells, sys.argv[3], read_process(sys.argv[2]), {})
if box is None:
    sys.exit("nothing drawn")
print(json.dumps({"min": [box[0] * metres, box[1] * metres, box[4] * metres],
                  "max": [box[2] * metres, box[3] * metres, box[5] * metres]}))
