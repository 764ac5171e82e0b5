# How closely a top-down render of each drawn layer covers the layout's own shapes.
#
# Usage: /usr/bin/python3 raster_overlap.py --layrender BIN --process PROCESS_FILE
#            [--form SWITCH] [--work DIR] [--keep] [--jobs N] [--max-pixels N]
#            [--window-pixels N] [--windows N] [--clip X0,Y0,X1,Y1] LAYOUT.gds...
#
# For each layout, its top structure (the last one that no other places) is flattened and read
# by gdspy (Debian's python3-gdspy), an independent reader. Every block of the process file
# that is shown and draws something of that structure is a "layer" here: the (layer, datatype)
# pairs of the stream that find it first in file order. For each such layer:
#  - gdspy merges the layer's flattened polygons and paths into their union (boolean "or");
#  - layrender converts the layout, in the scene form that --form names (none: the default
#    form), with a process file of that layer alone, drawn white at its own height (one block
#    per pair, each with its datatype, so that no text finds it);
#  - POV-Ray renders the scene, included by a wrapper scene whose later camera replaces the
#    scene's own: orthographic, looking straight down, over a black background, without
#    anti-aliasing (one ray through each pixel centre);
#  - the merged shapes are rasterised at the same pixel centres (non-zero winding), and the
#    overlap of the two pixel sets is their intersection over their union (1 when both are
#    empty).
#
# The grid: square pixels of 5 nm times an odd number, their columns' edges on the 5 nm grid
# of the PDKs and their rows a quarter step off it, so that every pixel centre lies 1.25 nm or
# more from any edge on that grid (and 0.88 nm from any edge at 45 degrees between grid
# points): an exact edge never falls on a centre, and an edge moved by 5 nm moves across whole
# pixel rows or columns. Each layout gets one view ("whole") of its extent with the finest such
# pixel that keeps the view within --max-pixels; a layout too large for 5 nm pixels also gets
# views ("fine1", ...) at 5 nm of the --windows squares of its extent, --window-pixels on a
# side, that hold the most outline vertices.
#
# With --clip (micrometres), the merged shapes are cut to that rectangle first (boolean "and"),
# for a conversion that cuts the layout to the same window (--form then passes the window on).
#
# Prints one line per layout, layer and view, tab separated:
#   path  layer  view  pixel_nm  width  height  iou  reference_pixels  render_pixels
# then "worst: IOU path layer view" and "views: N". The exit status is 0 when every render
# ran, and 1 (with the reason on standard error) when a conversion or render failed.
import argparse
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings

warnings.filterwarnings("ignore")  # gdspy warns of record types it does not read
import gdspy  # noqa: E402
import numpy  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gdspy_summary  # noqa: E402

GRID_NM = 5  # the manufacturing grid of sky130, gf180mcu and IHP SG13G2
MARGIN_PIXELS = 2
# Rows sit a quarter of a 5 nm step off the grid, so that no pixel centre lies on an edge at
# 45 degrees between grid points either.
ROW_OFFSET_NM = 1.25


def process_blocks(path):
    """The blocks of a process file in file order, as dictionaries of their values: name,
    layer, datatype (-1 when absent), show, and the text of height and thickness (None when
    absent). Keys begin their line, as in the project's process files; of a key given twice in
    a block the first counts, as in layrender."""
    blocks = []
    block = None
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1").rstrip("\r\n")
            if line.startswith("#"):
                continue
            if line.startswith("LayerStart:"):
                block = {"name": line[12:].strip(), "layer": 0, "datatype": -1, "show": 0,
                         "height": None, "thickness": None}
                seen = set()
            elif line.startswith("LayerEnd") and block is not None:
                blocks.append(block)
                block = None
            elif block is not None:
                match = re.match(r"(Layer|Datatype|Show|Height|Thickness):\s*(\S+)", line)
                if not match or match.group(1) in seen:
                    continue
                seen.add(match.group(1))
                key = match.group(1).lower()
                numeric = key in ("layer", "datatype", "show")
                block[key] = int(match.group(2)) if numeric else match.group(2)
    return blocks


def block_of(blocks, layer, datatype):
    """The index of the first block that serves the pair, or None."""
    for i, b in enumerate(blocks):
        if b["layer"] == layer and (b["datatype"] == -1 or b["datatype"] == datatype):
            return i
    return None


def drawn(block):
    return block["show"] != 0 and block["height"] is not None and block["thickness"] is not None


def layers_of(path, blocks, summary_blocks, clip=None):
    """The top structure's name as layrender stores it, and per drawn block index the pairs
    it serves and gdspy's merged polygons of them (arrays of points in user units)."""
    _, _, top = gdspy_summary.summary(path, summary_blocks)
    library = gdspy.GdsLibrary(infile=path)
    cell = next(c for c in library.cell_dict.values() if gdspy_summary.sanitised(c.name) == top)
    by_spec = cell.get_polygons(by_spec=True)
    grouped = {}
    for (layer, datatype), polygons in by_spec.items():
        index = block_of(blocks, layer, datatype)
        if index is None or not drawn(blocks[index]) or not polygons:
            continue
        pairs, shapes = grouped.setdefault(index, (set(), []))
        pairs.add((layer, datatype))
        shapes.extend(polygons)
    merged = {}
    for index, (pairs, shapes) in grouped.items():
        union = gdspy.boolean(shapes, None, "or", precision=1e-4, max_points=0)
        if union is not None and clip is not None:
            window = gdspy.Rectangle((clip[0], clip[1]), (clip[2], clip[3]))
            union = gdspy.boolean(union, window, "and", precision=1e-4, max_points=0)
        outlines = [] if union is None else [numpy.asarray(p, dtype=float)
                                             for p in union.polygons]
        if outlines:
            merged[index] = (sorted(pairs), outlines)
    return top, merged


class View:
    """A pixel grid: the left edge and top edge in nm, the pixel size in nm, the size in
    pixels."""

    def __init__(self, name, left_nm, top_nm, pixel_nm, width, height):
        self.name = name
        self.left_nm = left_nm
        self.top_nm = top_nm
        self.pixel_nm = pixel_nm
        self.width = width
        self.height = height


def views_of(merged, max_pixels, window_pixels, windows):
    outlines = [o for _, layer in merged.values() for o in layer]
    if not outlines:
        return []
    points = numpy.concatenate(outlines) * 1000.0  # nm
    # The extent, widened outwards to the grid.
    left = math.floor(points[:, 0].min() / GRID_NM + 1e-6) * GRID_NM
    right = math.ceil(points[:, 0].max() / GRID_NM - 1e-6) * GRID_NM
    bottom = math.floor(points[:, 1].min() / GRID_NM + 1e-6) * GRID_NM
    top = math.ceil(points[:, 1].max() / GRID_NM - 1e-6) * GRID_NM

    def grid(name, x0, y0, w, h, factor):
        pixel = GRID_NM * factor
        width = math.ceil(w / pixel) + 2 * MARGIN_PIXELS
        height = math.ceil(h / pixel) + 2 * MARGIN_PIXELS
        top_nm = y0 + (height - MARGIN_PIXELS) * pixel + ROW_OFFSET_NM
        return View(name, x0 - MARGIN_PIXELS * pixel, top_nm, pixel, width, height)

    factor = 1
    while True:
        whole = grid("whole", left, bottom, right - left, top - bottom, factor)
        if whole.width * whole.height <= max_pixels:
            break
        factor += 2  # odd factors keep the pixel centres off the 5 nm grid
    if factor == 1:
        return [whole]
    # The squares of the extent with the most outline vertices, at 5 nm.
    side = (window_pixels - 2 * MARGIN_PIXELS) * GRID_NM
    columns = max(1, math.ceil((right - left) / side))
    rows = max(1, math.ceil((top - bottom) / side))
    i = numpy.clip(((points[:, 0] - left) // side).astype(numpy.int64), 0, columns - 1)
    j = numpy.clip(((points[:, 1] - bottom) // side).astype(numpy.int64), 0, rows - 1)
    counts = numpy.bincount(j * columns + i, minlength=rows * columns)
    views = [whole]
    for n, square in enumerate(numpy.argsort(-counts, kind="stable")[:windows]):
        if counts[square] == 0:
            break
        x0 = left + (int(square) % columns) * side
        y0 = bottom + (int(square) // columns) * side
        views.append(grid(f"fine{n + 1}", x0, y0, min(side, right - x0), min(side, top - y0), 1))
    return views


def rasterise(outlines, view):
    """The pixels whose centres lie inside the outlines (non-zero winding), row 0 at the top."""
    width, height = view.width, view.height
    if not outlines:
        return numpy.zeros((height, width), dtype=bool)
    a = numpy.concatenate(outlines) * 1000.0  # nm
    b = numpy.concatenate([numpy.roll(o, -1, axis=0) for o in outlines]) * 1000.0
    xa, ya, xb, yb = a[:, 0], a[:, 1], b[:, 0], b[:, 1]
    keep = ya != yb
    xa, ya, xb, yb = xa[keep], ya[keep], xb[keep], yb[keep]
    direction = numpy.where(yb > ya, 1, -1)
    ylo = numpy.minimum(ya, yb)
    yhi = numpy.maximum(ya, yb)
    p = float(view.pixel_nm)
    top = float(view.top_nm)
    # Row r has its centre at top - (r + 0.5) p; an edge crosses the rows with ylo <= y < yhi.
    r_last = numpy.floor((top - ylo) / p - 0.5).astype(numpy.int64)
    r_first = numpy.floor((top - yhi) / p - 0.5).astype(numpy.int64) + 1
    r_first = numpy.maximum(r_first, 0)
    r_last = numpy.minimum(r_last, height - 1)
    counts = numpy.maximum(r_last - r_first + 1, 0)
    total = int(counts.sum())
    if total == 0:
        return numpy.zeros((height, width), dtype=bool)
    edge = numpy.repeat(numpy.arange(len(counts)), counts)
    starts = numpy.cumsum(counts) - counts
    rows = r_first[edge] + (numpy.arange(total) - starts[edge])
    y = top - (rows + 0.5) * p
    x = xa[edge] + (y - ya[edge]) * (xb[edge] - xa[edge]) / (yb[edge] - ya[edge])
    # The crossing toggles the winding of every pixel whose centre lies right of it.
    columns = numpy.floor((x - view.left_nm) / p - 0.5).astype(numpy.int64) + 1
    columns = numpy.clip(columns, 0, width)
    flat = rows * (width + 1) + columns
    winding = numpy.bincount(flat, weights=direction[edge], minlength=height * (width + 1))
    winding = numpy.cumsum(winding.reshape(height, width + 1), axis=1)[:, :width]
    return numpy.abs(winding) > 0.5


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    offset = 0
    while len(fields) < 4:
        while data[offset:offset + 1].isspace():
            offset += 1
        if data[offset:offset + 1] == b"#":
            offset = data.index(b"\n", offset) + 1
            continue
        end = offset
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[offset:end])
        offset = end
    offset += 1  # the single blank after the maximum value
    if fields[0] != b"P6":
        raise ValueError(f"{path}: not a binary PPM")
    width, height, maximum = int(fields[1]), int(fields[2]), int(fields[3])
    depth = numpy.uint8 if maximum < 256 else numpy.dtype(">u2")
    pixels = numpy.frombuffer(data, dtype=depth, count=width * height * 3, offset=offset)
    return pixels.reshape(height, width, 3), maximum


def layer_process_file(block, pairs):
    """A process file that draws the pairs white at the block's height, each in a block of
    its own with its datatype (so that no text finds it)."""
    text = []
    for layer, datatype in pairs:
        text.append(f"LayerStart: {block['name']}_{layer}_{datatype}\nLayer: {layer}\n"
                    f"Datatype: {datatype}\nHeight: {block['height']}\n"
                    f"Thickness: {block['thickness']}\nRed: 1\nGreen: 1\nBlue: 1\nFilter: 0\n"
                    f"Metal: 0\nShow: 1\nLayerEnd\n\n")
    return "".join(text)


def wrapper_scene(scene, view):
    """A scene that renders `scene` from straight above, orthographically, over `view`."""
    um = 1e-3
    width_um = view.width * view.pixel_nm * um
    height_um = view.height * view.pixel_nm * um
    cx = view.left_nm * um + width_um / 2
    cy = view.top_nm * um - height_um / 2
    return (
        "#default { finish { ambient 1 diffuse 0 } }\n"
        f'#include "{scene}"\n'
        "background { color rgb 0 }\n"
        "camera {\n\torthographic\n"
        f"\tlocation <{cx!r}, {cy!r}, -1000>\n"
        "\tdirection <0, 0, 1>\n"
        f"\tright <{width_um!r}, 0, 0>\n"
        f"\tup <0, {height_um!r}, 0>\n"
        "}\n")


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} exited with {result.returncode}:\n"
                           f"{result.stdout.decode(errors='replace')[-2000:]}"
                           f"{result.stderr.decode(errors='replace')[-2000:]}")
    return result


def measure(task):
    """Converts and renders one layer of one layout in every view; the lines of the report."""
    args, path, top, block, pairs, outlines, views, folder = task
    os.makedirs(folder, exist_ok=True)
    process = os.path.join(folder, "process.txt")
    with open(process, "w") as f:
        f.write(layer_process_file(block, pairs))
    scene = os.path.join(folder, "scene.pov")
    command = [args.layrender, path, scene, "-p", process, "-t", top] + args.form
    run(command, folder)
    lines = []
    for view in views:
        wrapper = os.path.join(folder, f"{view.name}.pov")
        with open(wrapper, "w") as f:
            f.write(wrapper_scene(scene, view))
        image = os.path.join(folder, f"{view.name}.ppm")
        run(["povray", "+I" + wrapper, "+O" + image, "+FP", "-D", "-A", "-P", "-V",
             f"+W{view.width}", f"+H{view.height}", f"+WT{args.threads}"], folder)
        pixels, maximum = read_ppm(image)
        rendered = pixels.max(axis=2) > maximum // 16
        reference = rasterise(outlines, view)
        union = int(numpy.count_nonzero(rendered | reference))
        overlap = int(numpy.count_nonzero(rendered & reference))
        iou = overlap / union if union else 1.0
        lines.append((iou, path, block["name"], view.name, view.pixel_nm, view.width,
                      view.height, int(numpy.count_nonzero(reference)),
                      int(numpy.count_nonzero(rendered))))
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--layrender", required=True)
    parser.add_argument("--process", required=True)
    parser.add_argument("--form", default="", help="the switch of the scene form, if any")
    parser.add_argument("--work", help="folder for the scenes and images (default: temporary)")
    parser.add_argument("--keep", action="store_true", help="keep the scenes and images")
    parser.add_argument("--jobs", type=int, default=max(2, min(8, os.cpu_count() or 1)))
    parser.add_argument("--threads", type=int, default=1, help="POV-Ray threads per render")
    parser.add_argument("--max-pixels", type=int, default=1000000,
                        help="the largest view of a whole layout")
    parser.add_argument("--window-pixels", type=int, default=1000,
                        help="the side of a 5 nm view of a part of a layout too large for 5 nm")
    parser.add_argument("--windows", type=int, default=2,
                        help="the number of such parts: those with the most outline vertices")
    parser.add_argument("--clip", help="X0,Y0,X1,Y1: the shapes cut to this rectangle (um)")
    parser.add_argument("layouts", nargs="+")
    args = parser.parse_args()
    args.form = args.form.split()
    blocks = process_blocks(args.process)
    summary_blocks = gdspy_summary.read_process_file(args.process)

    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="raster-overlap-")
    tasks = []
    for n, path in enumerate(args.layouts):
        clip = [float(v) for v in args.clip.split(",")] if args.clip else None
        top, merged = layers_of(path, blocks, summary_blocks, clip)
        views = views_of(merged, args.max_pixels, args.window_pixels, args.windows)
        for index, (pairs, outlines) in sorted(merged.items()):
            folder = os.path.join(work, f"{n}-{index}")
            tasks.append((args, path, top, blocks[index], pairs, outlines, views, folder))

    results = []
    failed = False
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for future in [pool.submit(measure, t) for t in tasks]:
            try:
                results.extend(future.result())
            except RuntimeError as error:
                print(error, file=sys.stderr)
                failed = True
    for iou, path, name, view, pixel, width, height, ref, ren in results:
        print(f"{path}\t{name}\t{view}\t{pixel}\t{width}\t{height}\t{iou:.6f}\t{ref}\t{ren}")
    if results:
        worst = min(results)
        print(f"worst: {worst[0]:.6f} {worst[1]} {worst[2]} {worst[3]}")
    print(f"views: {len(results)}")
    if not args.work and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
