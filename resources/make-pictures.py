#!/usr/bin/env python3
"""Draws Quillon's picture and icon and writes them as PNG files.

The picture is a loading frame: a portal frame standing on a base beam, a
hydraulic jack hanging from the cross beam and pushing down on a specimen
(the red arrow is the load), and a dial gauge reading the deflection.

Both images use only the sixteen colours of the classic VGA palette and are
written as indexed PNGs. The shapes are given in the coordinates of the
32 x 32 picture and rasterised at each size, so the icon (128 x 128) is the
same drawing at four times the scale, with rounder circles and finer lines.

Plain Python (zlib and struct); run it from anywhere:
    python3 resources/make-pictures.py           picture.png and icon.png here
    python3 resources/make-pictures.py --icons   also the desktop icons of the
                                                 packages, in the hicolor sizes,
                                                 under packaging/icons/
"""

import math
import os
import struct
import sys
import zlib

# The classic sixteen colours, in their usual order.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 gray
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)


class Rect:
    def __init__(self, x0, y0, x1, y1, colour):
        self.x0, self.y0, self.x1, self.y1, self.colour = x0, y0, x1, y1, colour

    def covers(self, x, y):
        return self.x0 <= x < self.x1 and self.y0 <= y < self.y1


class RoundRect:
    def __init__(self, x0, y0, x1, y1, radius, colour):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.radius, self.colour = radius, colour

    def covers(self, x, y):
        if not (self.x0 <= x < self.x1 and self.y0 <= y < self.y1):
            return False
        cx = min(max(x, self.x0 + self.radius), self.x1 - self.radius)
        cy = min(max(y, self.y0 + self.radius), self.y1 - self.radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= self.radius ** 2


class Disc:
    def __init__(self, cx, cy, radius, colour):
        self.cx, self.cy, self.radius, self.colour = cx, cy, radius, colour

    def covers(self, x, y):
        return (x - self.cx) ** 2 + (y - self.cy) ** 2 <= self.radius ** 2


class Polygon:
    def __init__(self, points, colour):
        self.points, self.colour = points, colour

    def covers(self, x, y):
        inside = False
        n = len(self.points)
        for i in range(n):
            xa, ya = self.points[i]
            xb, yb = self.points[(i + 1) % n]
            if (ya > y) != (yb > y):
                xc = xa + (y - ya) * (xb - xa) / (yb - ya)
                if x < xc:
                    inside = not inside
        return inside


class Line:
    """A straight stroke of the given width with square-cut ends."""

    def __init__(self, xa, ya, xb, yb, width, colour):
        self.xa, self.ya, self.xb, self.yb = xa, ya, xb, yb
        self.width, self.colour = width, colour

    def covers(self, x, y):
        dx, dy = self.xb - self.xa, self.yb - self.ya
        length2 = dx * dx + dy * dy
        t = ((x - self.xa) * dx + (y - self.ya) * dy) / length2
        if t < 0 or t > 1:
            return False
        px, py = self.xa + t * dx, self.ya + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (self.width / 2) ** 2


def drawing(fine):
    """The shapes from back to front. `fine` adds the details that only show
    at the icon's scale (dial ticks, bolts)."""
    shapes = []
    # Ground: the pale cyan field with a teal rim, as on the program's windows.
    shapes.append(RoundRect(0, 0, 32, 32, 3 if fine else 0, TEAL))
    shapes.append(RoundRect(1, 1, 31, 31, 2 if fine else 0, AQUA))
    shapes.append(Rect(1, 25, 31, 31, WHITE))

    # The portal frame: two columns and a cross beam, navy steel with a
    # blue face, on a gray strong floor.
    shapes.append(Rect(1, 27, 31, 31, GRAY))
    shapes.append(Rect(1, 27, 31, 28, SILVER))
    shapes.append(Rect(3, 5, 7, 27, NAVY))
    shapes.append(Rect(25, 5, 29, 27, NAVY))
    shapes.append(Rect(4, 5, 5, 27, BLUE))
    shapes.append(Rect(26, 5, 27, 27, BLUE))
    shapes.append(Rect(2, 3, 30, 7, NAVY))
    shapes.append(Rect(2, 4, 30, 5, BLUE))

    # The jack: a silver cylinder under the beam, a black ram and the red
    # load arrow pointing down at the specimen.
    shapes.append(Rect(9, 7, 15, 11, GRAY))
    shapes.append(Rect(10, 7, 14, 11, SILVER))
    shapes.append(Rect(11, 11, 13, 13, BLACK))
    shapes.append(Rect(11, 13, 13, 17, RED))
    shapes.append(Polygon([(8, 16), (16, 16), (12, 21)], RED))

    # The specimen: an olive block with a yellow top on the floor.
    shapes.append(Rect(8, 21, 24, 27, OLIVE))
    shapes.append(Rect(8, 21, 24, 22, YELLOW))

    # The dial gauge: a white face in a black bezel, its stem touching the
    # specimen, and a red needle.
    shapes.append(Rect(19, 17, 21, 21, BLACK))
    shapes.append(Disc(20, 12.5, 4.6, BLACK))
    shapes.append(Disc(20, 12.5, 3.6, WHITE))
    if fine:
        for k in range(12):
            a = 2 * math.pi * k / 12
            shapes.append(Line(20 + 2.8 * math.cos(a), 12.5 + 2.8 * math.sin(a),
                               20 + 3.5 * math.cos(a), 12.5 + 3.5 * math.sin(a),
                               0.25, BLACK))
        for x, y in ((4, 25.5), (28, 25.5), (8.5, 5), (23.5, 5)):
            shapes.append(Disc(x, y, 0.45, SILVER))
    shapes.append(Line(20, 12.5, 22.3, 10.2, 0.9 if fine else 1.2, RED))
    shapes.append(Disc(20, 12.5, 0.7 if fine else 0.5, BLACK))
    return shapes


def render(size, fine, transparent_outside=False):
    """Rows of palette indices. With `transparent_outside`, pixels covered by
    no shape get index 16, which the writer makes transparent."""
    shapes = drawing(fine)
    scale = size / 32.0
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) / scale, (py + 0.5) / scale
            colour = 16 if transparent_outside else WHITE
            for shape in shapes:
                if shape.covers(x, y):
                    colour = shape.colour
            row.append(colour)
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    transparent = any(16 in row for row in rows)
    palette = PALETTE + ([(0, 0, 0)] if transparent else [])
    raw = b"".join(b"\x00" + bytes(row) for row in rows)  # filter type 0 per row
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if transparent:
        png += chunk(b"tRNS", b"\xff" * 16 + b"\x00")
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


# The sizes desktops look for in the hicolor icon theme.
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "picture.png"), render(32, fine=False))
    write_png(os.path.join(here, "icon.png"), render(128, fine=True, transparent_outside=True))
    if "--icons" in sys.argv[1:]:
        themes = os.path.join(os.path.dirname(here), "packaging", "icons", "hicolor")
        for size in ICON_SIZES:
            folder = os.path.join(themes, f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            # The small sizes take the plain drawing: fine lines vanish there.
            rows = render(size, fine=size >= 64, transparent_outside=True)
            write_png(os.path.join(folder, "quillon.png"), rows)


if __name__ == "__main__":
    main()
