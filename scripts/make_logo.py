#!/usr/bin/env python3
"""Draws the app's logo, assets/logo.png: a rounded tile in the brand colour (#0681AE) holding a
white till (a display on a stand, the keyed body and the cash drawer).

The shapes are those the set-up screen draws when the file is missing (drawLogo in
app/frame/logo.cpp), on the same 24 x 24 grid. Plain Python 3, no packages: each
pixel is sampled 4 x 4 times for smooth edges.

Usage: python3 scripts/make_logo.py [size]   (256 when not given)
"""

import os
import struct
import sys
import zlib

BRAND = (0x06, 0x81, 0xAE)
WHITE = (0xFF, 0xFF, 0xFF)


def in_rounded_rect(x, y, left, top, width, height, radius):
    if x < left or y < top or x > left + width or y > top + height:
        return False
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


# The till on the 24 x 24 grid: white parts, then the keys cut out of the body in the brand colour.
WHITE_PARTS = [
    (7, 4.5, 10, 5, 1),       # display
    (11, 9.5, 2, 2, 0),       # stand
    (5, 11.5, 14, 6, 1.2),    # body
    (4, 18.5, 16, 2, 0.8),    # drawer
]
KEYS = [(x, y, 1.6, 1.4, 0) for x in (7.0, 9.7, 12.4) for y in (12.9, 15.1)]
KEYS.append((15.1, 12.9, 2.2, 3.6, 0))


def sample(u, v, size):
    """Colour and coverage of one sample point, in pixels of the tile."""
    if not in_rounded_rect(u, v, 0, 0, size, size, size * 0.22):
        return None
    gx, gy = u * 24.0 / size, v * 24.0 / size
    if any(in_rounded_rect(gx, gy, *k) for k in KEYS):
        return BRAND
    if any(in_rounded_rect(gx, gy, *part) for part in WHITE_PARTS):
        return WHITE
    return BRAND


def render(size):
    rows = []
    n = 4
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            r = g = b = covered = 0
            for sy in range(n):
                for sx in range(n):
                    c = sample(x + (sx + 0.5) / n, y + (sy + 0.5) / n, size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        covered += 1
            if covered:
                row += bytes([round(r / covered), round(g / covered), round(b / covered),
                              round(255 * covered / (n * n))])
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 256
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(render(size), 9))
    png += chunk(b"IEND", b"")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "assets", "logo.png")
    with open(path, "wb") as f:
        f.write(png)
    print(path)


if __name__ == "__main__":
    main()
