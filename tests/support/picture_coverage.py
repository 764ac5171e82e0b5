"""Where a rendered PNG picture differs from its background, for the picture command's tests.

picture_coverage.py PICTURE [OTHER]

Prints "WIDTH HEIGHT LEFT TOP RIGHT BOTTOM EDGE DIFFERENT DRAWN AXIS": the box of the pixels
that differ from the background colour by more than 6 in a channel (-1s when none does), the
background being the colour most pixels of the border have,
the count of such pixels on the picture's border, with OTHER the count of pixels in which
the two pictures differ (else 0), the count of the pixels that differ from the background, and
the direction of their principal axis (the longer axis of their spread) in degrees from the
picture's rows, from -90 to 90, counter-clockwise as the picture is seen (0 when none differs).
Reads the 8-bit RGB and RGBA pictures POV-Ray writes.
"""
import math
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG picture")
    at = 8
    idat = b""
    width = height = channels = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise SystemExit(f"{path}: only 8-bit RGB(A) pictures without interlace")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def main():
    width, height, rows = read_png(sys.argv[1])
    border = [p for p in rows[0] + rows[-1]] + [row[0] for row in rows] + [row[-1] for row in rows]
    background = max(set(border), key=border.count)
    left, top, right, bottom, edge = width, height, -1, -1, 0
    n = sx = sy = sxx = syy = sxy = 0
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if max(abs(a - b) for a, b in zip(pixel, background)) <= 6:
                continue
            left, right = min(left, x), max(right, x)
            top, bottom = min(top, y), max(bottom, y)
            if x in (0, width - 1) or y in (0, height - 1):
                edge += 1
            n += 1
            sx, sy = sx + x, sy + y
            sxx, syy, sxy = sxx + x * x, syy + y * y, sxy + x * y
    axis = 0.0
    if n > 0:
        cxx = sxx / n - (sx / n) ** 2
        cyy = syy / n - (sy / n) ** 2
        cxy = sxy / n - (sx / n) * (sy / n)
        # Rows run down the picture: up is -y.
        axis = math.degrees(0.5 * math.atan2(-2 * cxy, cxx - cyy))
    if right < 0:
        left = top = -1
    different = 0
    if len(sys.argv) > 2:
        other_width, other_height, other = read_png(sys.argv[2])
        if (other_width, other_height) != (width, height):
            different = width * height
        else:
            different = sum(1 for a, b in zip(rows, other) for p, q in zip(a, b) if p != q)
    print(width, height, left, top, right, bottom, edge, different, n, f"{axis:.2f}")


if __name__ == "__main__":
    main()
