#!/usr/bin/env python3
"""Draws the program icon res/img/brimlet.ico (tray, windows, menus).

A rounded square in the accent colour holding a 2 x 2 grid of rounded
tiles: the tool grid the program opens with. One image per common size,
each drawn at its own size (supersampled) so small sizes stay crisp, stored
as 32-bit DIBs with an alpha channel. Python standard library only; run from
anywhere:

    python3 scripts/make-app-icon.py
"""

import os
import struct

SIZES = (16, 24, 32, 48, 64, 128)
SUPERSAMPLE = 4
TOP = (0x55, 0xC2, 0x4D)     # accent, lighter at the top
BOTTOM = (0x37, 0x97, 0x31)  # accent, darker at the bottom
TILE = (0xFF, 0xFF, 0xFF)
RADIUS = 0.22                # of the side, background corners
MARGIN = 0.06                # of the side, around the background
TILE_GAP = 0.07              # of the side, between and around the tiles
TILE_RADIUS = 0.06           # of the side
TILE_ALPHA = (1.0, 0.72, 0.72, 0.45)  # top-left, top-right, bottom-left, bottom-right


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def draw(size):
    """Rows of (r, g, b, a) floats, top row first."""
    pixels = []
    m = MARGIN
    inner = 1 - 2 * m
    gap = TILE_GAP * inner
    tile = (inner - 3 * gap) / 2
    tiles = []
    for row in range(2):
        for col in range(2):
            left = m + gap + col * (tile + gap)
            top = m + gap + row * (tile + gap)
            tiles.append((left, top, left + tile, top + tile))
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if not inside_rounded(x, y, m, m, 1 - m, 1 - m, RADIUS):
                        continue
                    t = (y - m) / inner
                    colour = [TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3)]
                    for index, (l, tp, r, b) in enumerate(tiles):
                        if inside_rounded(x, y, l, tp, r, b, TILE_RADIUS * inner):
                            a = TILE_ALPHA[index]
                            colour = [colour[i] * (1 - a) + TILE[i] * a for i in range(3)]
                            break
                    for i in range(3):
                        acc[i] += colour[i]
                    acc[3] += 1
            covered = acc[3]
            if covered:
                row.append((acc[0] / covered, acc[1] / covered, acc[2] / covered,
                            covered / (n * n)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def dib(size, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = bytearray()
    for row in reversed(pixels):  # DIBs are stored bottom row first
        for r, g, b, a in row:
            body += bytes((round(b), round(g), round(r), round(a * 255)))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(body) + bytes(mask)


def main():
    images = [dib(size, draw(size)) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "img",
                        "brimlet.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
