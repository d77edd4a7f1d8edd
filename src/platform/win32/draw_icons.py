#!/usr/bin/env python3
"""Draws the program's icons: a teal tile with a white "Y" and an amber arrow
pointing right (a script shifted to the next version).

Writes yarshift.ico (32 and 48 pixels, icon 107) and yarshift_small.ico
(16 pixels, icon 108) beside this file. The .ico files are kept in the
repository; run this again only to change the drawing.
"""
import math
import os
import struct

TEAL_TOP = (0x1F, 0x7A, 0x8C)
TEAL_BOTTOM = (0x0E, 0x4D, 0x5C)
WHITE = (0xFF, 0xFF, 0xFF)
AMBER = (0xF5, 0xA6, 0x23)


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def inside_triangle(px, py, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])

    d1 = side((px, py), a, b)
    d2 = side((px, py), b, c)
    d3 = side((px, py), c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def pixel(size, x, y):
    """Colour and opacity of one pixel, drawn on a unit square."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    corner = 0.16
    # Rounded tile.
    cx = min(max(u, corner), 1 - corner)
    cy = min(max(v, corner), 1 - corner)
    if math.hypot(u - cx, v - cy) > corner:
        return (0, 0, 0), 0
    colour = tuple(int(t + (b - t) * v) for t, b in zip(TEAL_TOP, TEAL_BOTTOM))
    stroke = 0.075 if size > 16 else 0.09
    # The "Y": two arms meeting at the centre, then the stem.
    if (distance_to_segment(u, v, 0.22, 0.18, 0.42, 0.46) < stroke or
            distance_to_segment(u, v, 0.62, 0.18, 0.42, 0.46) < stroke or
            distance_to_segment(u, v, 0.42, 0.46, 0.42, 0.82) < stroke):
        colour = WHITE
    # The arrow: a shaft and a head on the right.
    if (distance_to_segment(u, v, 0.56, 0.66, 0.74, 0.66) < stroke * 0.8 or
            inside_triangle(u, v, (0.70, 0.50), (0.70, 0.82), (0.90, 0.66))):
        colour = AMBER
    return colour, 255


def image(size):
    """One icon image: a 32-bit bottom-up bitmap and its AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(size):
            (r, g, b), a = pixel(size, x, y)
            row += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + b"".join(rows) + b"".join(mask_rows)


def icon_file(sizes):
    images = [image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "yarshift.ico"), "wb") as f:
        f.write(icon_file([32, 48]))
    with open(os.path.join(here, "yarshift_small.ico"), "wb") as f:
        f.write(icon_file([16]))


if __name__ == "__main__":
    main()
