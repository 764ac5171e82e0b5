"""Which layer a top view shows where, against the layout's own shapes.

Usage: /usr/bin/python3 picture_layers.py SCENE.pov PICTURE.ppm PROCESS_FILE LAYOUT.gds LAYER...

SCENE is a top view that layrender-picture wrote (its orthographic camera straight down) and
PICTURE its render as a binary PPM without anti-aliasing. The layout's top structure is
flattened by gdspy (Debian's python3-gdspy), each drawn block of the process file gets the
union of the shapes that find it, and each pixel centre is given the block whose top is
highest among those that cover it: the layer that a view from above sees there. For each
LAYER (a block's name) prints one line, "NAME PIXELS SHARE": the pixels where that layer is
seen with the same layer seen in all eight neighbours (away from its edges), and the share of
them whose colour (its hue and saturation: the grey part that light adds taken away) lies
nearer the layer's own colour than that of any other LAYER or other block seen on 0.2 % of
the picture.
"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raster_overlap  # noqa: E402
import gdspy_summary  # noqa: E402
import numpy  # noqa: E402


def camera_of(scene):
    """The top view's centre, width and height in user units."""
    with open(scene, encoding="latin-1") as f:
        text = f.read(4096)
    number = r"([-+0-9.eE]+)"
    location = re.search(r"location <" + number + "," + number + "," + number + ">", text)
    right = re.search(r"right <" + number + ",0,0>", text)
    up = re.search(r"up <0," + number + ",0>", text)
    if "orthographic" not in text or not (location and right and up):
        raise SystemExit(f"{scene}: no top view")
    return (float(location.group(1)), float(location.group(2)), float(right.group(1)),
            float(up.group(1)))


def colours_of(path):
    """The colour of every block of a process file, in file order (None for absent keys)."""
    colours = []
    block = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#"):
                continue
            if line.startswith("LayerStart:"):
                block = {}
            elif line.startswith("LayerEnd") and block is not None:
                colours.append((block.get("Red", 0.0), block.get("Green", 0.0),
                                block.get("Blue", 0.0)))
                block = None
            elif block is not None:
                match = re.match(r"(Red|Green|Blue):\s*(\S+)", line)
                if match and match.group(1) not in block:
                    block[match.group(1)] = float(match.group(2))
    return colours


def chroma(rgb):
    """The colour without its grey part (which light and highlights add), as a direction."""
    v = numpy.asarray(rgb, dtype=float)
    v = v - v.min(axis=-1, keepdims=True)
    return v / numpy.maximum(numpy.linalg.norm(v, axis=-1, keepdims=True), 1e-9)


def main():
    scene, ppm, process, layout = sys.argv[1:5]
    wanted = sys.argv[5:]
    blocks = raster_overlap.process_blocks(process)
    colours = colours_of(process)
    _, merged = raster_overlap.layers_of(layout, blocks, gdspy_summary.read_process_file(process))
    pixels, maximum = raster_overlap.read_ppm(ppm)
    height, width = pixels.shape[:2]
    cx, cy, across, down = camera_of(scene)
    pixel_nm = across / width * 1000
    view = raster_overlap.View("picture", (cx - across / 2) * 1000, (cy + down / 2) * 1000,
                               pixel_nm, width, height)
    # The block seen at each pixel: the highest top wins.
    seen = numpy.full((height, width), -1, dtype=numpy.int64)
    best = numpy.full((height, width), -math.inf)
    for index, (_, outlines) in merged.items():
        b = blocks[index]
        top = float(b["height"]) + float(b["thickness"])
        covered = raster_overlap.rasterise(outlines, view) & (top > best)
        seen[covered] = index
        best[covered] = top
    # Away from edges: the same block seen in all eight neighbours.
    inner = numpy.ones((height, width), dtype=bool)
    inner[0, :] = inner[-1, :] = inner[:, 0] = inner[:, -1] = False
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            inner[1:-1, 1:-1] &= seen[1:-1, 1:-1] == seen[1 + dy:height - 1 + dy,
                                                          1 + dx:width - 1 + dx]
    # The colours to tell apart: those of the blocks seen on a share of the picture worth
    # naming (a via seen in a few pixels between two metals is not).
    indices = {}
    for name in wanted:
        indices[name] = next((i for i, b in enumerate(blocks) if b["name"] == name), None)
        if indices[name] is None:
            raise SystemExit(f"no block {name} in {process}")
    drawn = [i for i in sorted(merged)
             if i in indices.values() or
             numpy.count_nonzero(inner & (seen == i)) >= 0.002 * width * height]
    palette = numpy.array([chroma(colours[i]) for i in drawn])
    picture = chroma(pixels.reshape(-1, 3).astype(float) / maximum)
    nearest = numpy.array(drawn)[numpy.argmax(picture @ palette.T, axis=1)]
    nearest = nearest.reshape(height, width)
    for name, index in indices.items():
        where = inner & (seen == index)
        count = int(numpy.count_nonzero(where))
        share = float(numpy.count_nonzero(nearest[where] == index)) / count if count else 0.0
        print(name, count, f"{share:.4f}")


if __name__ == "__main__":
    main()
