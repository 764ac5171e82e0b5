"""The layers' bands of a cross-section, measured on its picture.

picture_bands.py recolour PROCESS_FILE OUT_FILE
    Writes a copy of the process file whose drawn blocks each have a colour of their own, hues
    spread evenly round the colour wheel at full saturation, opaque and not metallic, so that
    every layer can be told by its colour on a picture; the blocks of the texts (those without a
    Datatype line) are hidden.
picture_bands.py measure PICTURE.ppm RECOLOURED_FILE
    For each drawn block whose colour most pixels of the picture (a binary PPM rendered without
    anti-aliasing) come nearest to, more than 20 of them, prints "NAME PIXELS RUN": RUN is the
    longest vertical run of such pixels in one column, the band's height in pixels where the
    layer is seen square on. A pixel is a layer's when it is saturated (not the grey background
    or substrate) and its hue (of the colour with POV-Ray's display gamma of 2.2 undone) lies
    within 8 degrees of the layer's, nearer to it than to any other.
"""
import colorsys
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raster_overlap  # noqa: E402
import numpy  # noqa: E402


def drawn_blocks(text):
    """The indices (in file order) of the blocks that are drawn, with their names."""
    blocks = []
    for i, body in enumerate(re.findall(r"^LayerStart:.*?^LayerEnd", text, re.S | re.M)):
        show = re.search(r"^Show:\s*(-?\d+)", body, re.M)
        if show and int(show.group(1)) != 0 and re.search(r"^Height:", body, re.M) and \
                re.search(r"^Thickness:", body, re.M):
            blocks.append((i, body.split("\n")[0][12:].strip()))
    return blocks


def recolour(source, target):
    text = open(source, encoding="latin-1").read()
    # The texts' blocks (those without a Datatype line) are hidden.
    text = re.sub(r"(?ms)^(LayerStart:(?:(?!^Datatype:).)*?^)Show:\s*-?\d+(\s*^LayerEnd)",
                  r"\1Show: 0\2", text)
    drawn = drawn_blocks(text)
    hues = {index: n / len(drawn) for n, (index, _) in enumerate(drawn)}
    out = []
    for i, body in enumerate(re.split(r"(?m)(?=^LayerStart:)", text)):
        index = i - 1  # the text before the first block comes first
        if index in hues:
            r, g, b = colorsys.hsv_to_rgb(hues[index], 1, 1)
            body = re.sub(r"(?m)^(Red|Green|Blue|Filter|Metal):.*\n", "", body)
            body = body.replace("LayerEnd", f"Red: {r:.4f}\nGreen: {g:.4f}\nBlue: {b:.4f}\n"
                                "Filter: 0\nMetal: 0\nLayerEnd", 1)
        out.append(body)
    open(target, "w").write("".join(out))


def measure(ppm, process):
    text = open(process, encoding="latin-1").read()
    drawn = drawn_blocks(text)
    hues = numpy.array([n / len(drawn) for n in range(len(drawn))])
    pixels, maximum = raster_overlap.read_ppm(ppm)
    # POV-Ray writes the colours with a display gamma of 2.2 when the scene names none.
    rgb = (pixels.astype(float) / maximum) ** 2.2
    high, low = rgb.max(axis=2), rgb.min(axis=2)
    saturated = (high - low) > 0.6 * numpy.maximum(high, 1e-9)
    hsv = numpy.vectorize(lambda r, g, b: colorsys.rgb_to_hsv(r, g, b)[0])
    hue = hsv(rgb[:, :, 0], rgb[:, :, 1], rgb[:, :, 2])
    distance = numpy.abs(hue[:, :, None] - hues[None, None, :])
    distance = numpy.minimum(distance, 1 - distance)
    nearest = numpy.argmin(distance, axis=2)
    close = numpy.min(distance, axis=2) <= 8 / 360
    for n, (_, name) in enumerate(drawn):
        mine = saturated & close & (nearest == n)
        count = int(numpy.count_nonzero(mine))
        if count <= 20:
            continue
        longest = 0
        for column in mine.T:
            run = 0
            for value in column:
                run = run + 1 if value else 0
                longest = max(longest, run)
        print(name, count, longest)


if __name__ == "__main__":
    if sys.argv[1] == "recolour":
        recolour(sys.argv[2], sys.argv[3])
    else:
        measure(sys.argv[2], sys.argv[3])
