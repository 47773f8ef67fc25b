#!/usr/bin/env python3
"""Draws the loading animations res/img/loading.gif and loading_dark.gif.

A ring of twelve dots in the accent colour whose brightness runs around the
ring. GIF has no partial transparency, so each variant blends the dots' soft
edges into the background of its theme and keeps only the empty area
transparent. Python standard library only; run from anywhere:

    python3 scripts/make-loading-gifs.py
"""

import math
import os
import struct

SIZE = 48          # px, square; the view scales it to its own square
FRAMES = 12
DELAY = 8          # 1/100 s per frame
SUPERSAMPLE = 4    # sub-pixels per pixel side, for smooth dot edges
DOTS = 12
RING = 0.36        # ring radius, fraction of SIZE
DOT = 0.075        # dot radius, fraction of SIZE
ACCENT = (0x43, 0xAE, 0x3C)
LEVELS = 63        # coverage x brightness steps; palette entry 0 is transparent

VARIANTS = {
    "loading.gif": (0xFF, 0xFF, 0xFF),       # light window background
    "loading_dark.gif": (0x12, 0x12, 0x12),  # dark window background
}


def coverage(frame):
    """Per pixel, the dot colour's weight (0..1) for one frame."""
    centre = SIZE / 2
    ring, dot = RING * SIZE, DOT * SIZE
    dots = []
    for i in range(DOTS):
        angle = 2 * math.pi * i / DOTS - math.pi / 2
        # The brightest dot moves one step clockwise per frame; the trail fades.
        age = (frame - i) % DOTS
        dots.append((centre + ring * math.cos(angle), centre + ring * math.sin(angle),
                     max(0.18, 1.0 - age / DOTS)))
    step = 1.0 / SUPERSAMPLE
    out = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            total = 0.0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    px, py = x + (sx + 0.5) * step, y + (sy + 0.5) * step
                    for dx, dy, weight in dots:
                        if (px - dx) ** 2 + (py - dy) ** 2 <= dot * dot:
                            total += weight
                            break
            row.append(total / SUPERSAMPLE ** 2)
        out.append(row)
    return out


def palette(background):
    colours = [background]  # index 0: transparent, shown as the background
    for level in range(1, LEVELS + 1):
        a = level / LEVELS
        colours.append(tuple(round(b + (f - b) * a) for f, b in zip(ACCENT, background)))
    colours += [(0, 0, 0)] * (64 - len(colours))
    return colours


def lzw(indices, min_code_size):
    """GIF's variable-length LZW, packed little-endian into bytes."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    size = min_code_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            size = min_code_size + 1
        prefix = (index,)
    if prefix:
        emit(table[prefix])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def gif(frames, background):
    out = bytearray(b"GIF89a")
    # Logical screen: 64-entry global colour table (2^(5+1)).
    out += struct.pack("<HHBBB", SIZE, SIZE, 0xF5, 0, 0)
    for colour in palette(background):
        out += bytes(colour)
    # Loop forever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        indices = [round(c * LEVELS) for row in frame for c in row]
        # Graphic control: restore to background, index 0 transparent.
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x09, DELAY, 0, 0)
        out += struct.pack("<BHHHHB", 0x2C, 0, 0, SIZE, SIZE, 0)
        out.append(6)
        out += sub_blocks(lzw(indices, 6))
    out.append(0x3B)
    return bytes(out)


def main():
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "img")
    os.makedirs(target, exist_ok=True)
    frames = [coverage(f) for f in range(FRAMES)]
    for name, background in VARIANTS.items():
        path = os.path.normpath(os.path.join(target, name))
        with open(path, "wb") as f:
            f.write(gif(frames, background))
        print(path, os.path.getsize(path), "bytes")


if __name__ == "__main__":
    main()
