"""The pixels of each row of a rendered PNG picture that differ from its background.

picture_rows.py PICTURE

Prints one count per line, the top row first: the pixels of that row that differ from the
background colour (the colour most pixels of the border have) by more than 6 in a channel.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture_coverage import read_png  # noqa: E402


def main():
    width, height, rows = read_png(sys.argv[1])
    border = [p for p in rows[0] + rows[-1]] + [row[0] for row in rows] + [row[-1] for row in rows]
    background = max(set(border), key=border.count)
    for row in rows:
        print(sum(1 for pixel in row if max(abs(a - b) for a, b in zip(pixel, background)) > 6))


if __name__ == "__main__":
    main()
