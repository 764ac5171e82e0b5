# An independent reader of GDS2 layouts for the regression tests: element counts and the
# library extent as layrender defines them, read with gdspy (Debian's python3-gdspy).
#
# Usage: /usr/bin/python3 gdspy_summary.py PROCESS_FILE LAYOUT.gds...
# Prints one line per layout: its path, a tab, the counts of paths, boundaries, texts,
# references and arrays, a tab, xmin xmax ymin ymax of the library extent in user units, a
# tab, and the top structure: the last one that no other structure places (as layrender
# stores its name, every byte but a letter or digit made "_").
#
# The extent is the union over all structures, each in its own coordinates. A structure's
# rectangle covers the outline points of its stored boundaries and the centre lines of its
# stored paths (those on a shown layer of the process file; a path also needs a WIDTH of at
# least 2); a reference moves the child's rectangle to the reference point, an array reaches
# from its origin to its column point in x and its row point in y; rotation, magnification and
# mirroring do not count. A structure with nothing stored but texts is 0, 0, 0, 0; a reference
# to a structure that is missing, or to itself, adds nothing.
#
# gdspy keeps an array's spacing in the array's unrotated frame, so the column and row points
# are read from the AREF records' own XY by a small record walk of this file; the walk also
# checks that gdspy saw the same structures and arrays.
import re
import struct
import sys
import warnings

warnings.filterwarnings("ignore")  # gdspy warns of record types it does not read
import gdspy  # noqa: E402


def sanitised(name):
    if isinstance(name, bytes):
        name = name.decode("latin-1")
    return re.sub(r"[^A-Za-z0-9]", "_", name)


def read_process_file(path):
    """The blocks of a process file in file order: (layer, datatype, show)."""
    keys = ["LayerStart:", "Layer:", "Datatype:", "Height:", "Thickness:", "Red:", "Green:",
            "Blue:", "Filter:", "Metal:", "Show:", "LayerEnd"]
    blocks = []
    block = None
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1")
            if line.startswith("#"):
                continue
            key = next((k for k in keys if k in line), None)
            if key == "LayerStart:":
                block = {}
            elif key == "LayerEnd":
                blocks.append((block.get("Layer:", 0), block.get("Datatype:", -1),
                               block.get("Show:", 0)))
                block = None
            elif key in ("Layer:", "Datatype:", "Show:") and key not in block:
                match = re.match(re.escape(key) + r"\s*([-+]?\d+)", line)
                block[key] = int(match.group(1)) if match else 0
    return blocks


def shown(blocks, layer, datatype):
    for b_layer, b_datatype, b_show in blocks:
        if b_layer == layer and (b_datatype == -1 or b_datatype == datatype):
            return b_show != 0
    return False


def record_walk(path):
    """The first UNITS value, the structure names in stream order, and per structure the
    raw XY (six integers) of each AREF in stream order."""
    with open(path, "rb") as f:
        data = f.read()
    offset = 0
    user_unit = None
    names = []
    arrays = {}
    in_aref = False
    while offset + 4 <= len(data):
        length, kind = struct.unpack(">HB", data[offset:offset + 3])
        if length < 4:
            break
        payload = data[offset + 4:offset + length]
        offset += length
        if kind == 0x03 and user_unit is None:  # UNITS
            mantissa = int.from_bytes(payload[1:8], "big")
            exponent = (payload[0] & 0x7F) - 64
            sign = -1 if payload[0] & 0x80 else 1
            user_unit = sign * mantissa / 2 ** 56 * 16.0 ** exponent
        elif kind == 0x06:  # STRNAME
            names.append(payload.rstrip(b"\0"))
            arrays[names[-1]] = []
        elif kind == 0x0B:  # AREF
            in_aref = True
        elif kind == 0x10 and in_aref:  # XY
            arrays[names[-1]].append(struct.unpack(">6i", payload[:24]))
        elif kind == 0x11:  # ENDEL
            in_aref = False
        elif kind == 0x04:  # ENDLIB
            break
    return user_unit, names, arrays


def summary(path, blocks):
    user_unit, names, raw_arrays = record_walk(path)
    library = gdspy.GdsLibrary(infile=path)
    cells = list(library.cell_dict.values())
    if len(cells) != len(names):
        sys.exit(f"{path}: {len(names)} structures, gdspy keeps {len(cells)} (names repeat)")

    counts = [0, 0, 0, 0, 0]
    structures = []  # per structure: sanitised name, points, placements, anything stored
    content = {}  # sanitised name -> the first structure of that name
    for cell, raw_name in zip(cells, names):
        if cell.name != raw_name.decode("latin-1"):
            sys.exit(f"{path}: gdspy and the record walk differ on the structures")
        refs = [r for r in cell.references if isinstance(r, gdspy.CellReference)]
        arrays = [r for r in cell.references if isinstance(r, gdspy.CellArray)]
        raw = raw_arrays[raw_name]
        if len(raw) != len(arrays):
            sys.exit(f"{path}: {cell.name}: gdspy and the record walk differ on the arrays")
        counts[0] += len(cell.paths)
        counts[1] += len(cell.polygons)
        counts[2] += len(cell.labels)
        counts[3] += len(refs)
        counts[4] += len(arrays)
        points = []
        for polygon in cell.polygons:
            for outline, layer, datatype in zip(polygon.polygons, polygon.layers,
                                                polygon.datatypes):
                if shown(blocks, layer, datatype):
                    points.extend(outline)
        for p in cell.paths:
            wide = round(abs(p.widths[0][0]) / user_unit) >= 2
            if wide and shown(blocks, p.layers[0], p.datatypes[0]):
                points.extend(p.points)
        placed = []
        for r in refs:
            placed.append((sanitised(ref_name(r)), r.origin[0], r.origin[1], r.origin[0],
                           r.origin[1]))
        for a, xy in zip(arrays, raw):
            x1, y1, x2, _, _, y3 = (v * user_unit for v in xy)
            if abs(a.origin[0] - x1) > 1e-9 or abs(a.origin[1] - y1) > 1e-9:
                sys.exit(f"{path}: {cell.name}: an array's origin differs from its record")
            placed.append((sanitised(ref_name(a)), x1, y1, x2, y3))
        entry = (sanitised(raw_name), points, placed, bool(points) or bool(placed))
        structures.append(entry)
        content.setdefault(entry[0], entry)  # references find the first structure of a name

    cache = {}

    def extent(entry, busy):
        name, points, placed, stored = entry
        e = [1000000.0, -1000000.0, 1000000.0, -1000000.0]
        for x, y in points:
            e = [min(e[0], x), max(e[1], x), min(e[2], y), max(e[3], y)]
        for child, x, y, x_far, y_far in placed:
            if child == name or child not in content or child in busy:
                continue  # itself, a missing structure, or a cycle
            c = cell_extent(child, busy)
            e = [min(e[0], x + c[0]), max(e[1], x_far + c[1]), min(e[2], y + c[2]),
                 max(e[3], y_far + c[3])]
        return e if stored else [0.0, 0.0, 0.0, 0.0]

    def cell_extent(name, busy=frozenset()):
        if name not in cache:
            cache[name] = extent(content[name], busy | {name})
        return cache[name]

    total = [10000000.0, -10000000.0, 10000000.0, -10000000.0]
    for entry in structures:
        first = content[entry[0]] is entry
        e = cell_extent(entry[0]) if first else extent(entry, frozenset({entry[0]}))
        total = [min(total[0], e[0]), max(total[1], e[1]), min(total[2], e[2]),
                 max(total[3], e[3])]
    placed_names = {p[0] for entry in structures for p in entry[2] if p[0] != entry[0]}
    tops = [entry[0] for entry in structures if entry[0] not in placed_names]
    return counts, total, tops[-1] if tops else ""


def ref_name(reference):
    cell = reference.ref_cell
    return cell if isinstance(cell, (str, bytes)) else cell.name


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: gdspy_summary.py PROCESS_FILE LAYOUT.gds...")
    blocks = read_process_file(sys.argv[1])
    for path in sys.argv[2:]:
        counts, e, top = summary(path, blocks)
        print(f"{path}\t{' '.join(map(str, counts))}\t{' '.join(repr(float(v)) for v in e)}"
              f"\t{top}")


if __name__ == "__main__":
    main()
