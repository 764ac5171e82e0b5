"""What the overlay drew on a picture, for the picture command's tests.

picture_marks.py colours PICTURE RRGGBB...   the count of pixels within 1 of each colour
picture_marks.py bar PICTURE                 the longest run of white pixels in a row of the
                                             picture's lower half
picture_marks.py differ PICTURE OTHER        LEFT TOP RIGHT BOTTOM of the pixels that differ
                                             (-1s when none does)
Reads the 8-bit RGB and RGBA pictures that POV-Ray and the overlay write.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_coverage  # noqa: E402


def main():
    mode, path = sys.argv[1], sys.argv[2]
    width, height, rows = picture_coverage.read_png(path)
    if mode == "colours":
        for hexa in sys.argv[3:]:
            want = tuple(int(hexa[i:i + 2], 16) for i in (0, 2, 4))
            count = sum(1 for row in rows for p in row
                        if max(abs(a - b) for a, b in zip(p, want)) <= 1)
            print(hexa, count)
    elif mode == "bar":
        longest = 0
        for row in rows[height // 2:]:
            run = 0
            for p in row:
                run = run + 1 if p == (255, 255, 255) else 0
                longest = max(longest, run)
        print(longest)
    else:
        _, _, other = picture_coverage.read_png(sys.argv[3])
        box = [width, height, -1, -1]
        for y, (a, b) in enumerate(zip(rows, other)):
            for x, (p, q) in enumerate(zip(a, b)):
                if p != q:
                    box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
        print(*(box if box[2] >= 0 else [-1, -1, -1, -1]))


if __name__ == "__main__":
    main()
