#!/usr/bin/env python3
"""Draws the small skin pictures used by the skinned-control tests and the
skin dialog demo, as 24-bit BMP files (standard library only).

    scripts/make_skin_pictures.py [output folder]

The default output folder is client/controls/tests/data/skin. Magenta
(255, 0, 255) marks the transparent areas.
"""
import os
import struct
import sys

MAGENTA = (255, 0, 255)


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); y = 0 is the top row."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def background(x, y):
    # A soft blue tile with a lighter diagonal stripe.
    stripe = (x + y) % 32 < 4
    return (70, 110, 170) if stripe else (40, 80, 140)


# Frame picture, 100 x 100: corners and edges in distinct colours so that a
# test can tell every piece apart. Pieces (left, top, right, bottom):
#   top edge (30, 0, 70, 30)     bottom edge (30, 95, 70, 100)
#   left edge (0, 30, 10, 70)    right edge (90, 30, 100, 70)
#   top-left (0, 0, 30, 30)      top-right (70, 0, 100, 30)
#   bottom-left (0, 95, 30, 100) bottom-right (70, 95, 100, 100)
FRAME_PIECES = [
    ((30, 0, 70, 30), (20, 60, 120)),     # top edge
    ((30, 95, 70, 100), (20, 100, 60)),   # bottom edge
    ((0, 30, 10, 70), (120, 60, 20)),     # left edge
    ((90, 30, 100, 70), (100, 20, 100)),  # right edge
    ((0, 0, 30, 30), (200, 40, 40)),      # top-left
    ((70, 0, 100, 30), (40, 200, 40)),    # top-right
    ((0, 95, 30, 100), (40, 40, 200)),    # bottom-left
    ((70, 95, 100, 100), (200, 200, 40)), # bottom-right
]


def frame(x, y):
    for (l, t, r, b), colour in FRAME_PIECES:
        if l <= x < r and t <= y < b:
            return colour
    return (128, 128, 128)


# Button strip, 200 x 40: four 50 x 40 frames (normal, hover, pressed,
# disabled) with rounded magenta corners.
STRIP_COLOURS = [(60, 160, 60), (240, 200, 40), (200, 40, 40), (128, 128, 128)]


def strip(x, y):
    frame_index, fx = divmod(x, 50)
    radius = 8
    cx = min(max(fx, radius), 49 - radius)
    cy = min(max(y, radius), 39 - radius)
    if (fx - cx) ** 2 + (y - cy) ** 2 > radius * radius:
        return MAGENTA
    r, g, b = STRIP_COLOURS[frame_index]
    if 4 <= y < 12:  # a lighter band near the top
        return (min(r + 50, 255), min(g + 50, 255), min(b + 50, 255))
    return (r, g, b)


def overlay(x, y):
    # A round badge on magenta.
    if (x - 24) ** 2 + (y - 24) ** 2 <= 22 * 22:
        return (250, 250, 250) if (x - 24) ** 2 + (y - 24) ** 2 > 18 * 18 else (230, 120, 30)
    return MAGENTA


def channel(x, y):
    # A slider channel, 200 x 20: a dark groove in a light bar.
    if 8 <= y < 12:
        return (30, 40, 60)
    return (180, 190, 210)


def thumb(x, y):
    # A slider thumb, 12 x 20, rounded by magenta corners.
    corner = (x < 2 or x >= 10) and (y < 2 or y >= 18)
    return MAGENTA if corner else (230, 120, 30)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "client", "controls", "tests", "data", "skin")
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "background.bmp"), 64, 64, background)
    write_bmp(os.path.join(out, "frame.bmp"), 100, 100, frame)
    write_bmp(os.path.join(out, "strip4.bmp"), 200, 40, strip)
    write_bmp(os.path.join(out, "overlay.bmp"), 48, 48, overlay)
    write_bmp(os.path.join(out, "channel.bmp"), 200, 20, channel)
    write_bmp(os.path.join(out, "thumb.bmp"), 12, 20, thumb)


if __name__ == "__main__":
    main()
