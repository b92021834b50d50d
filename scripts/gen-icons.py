#!/usr/bin/env python3
"""Draws the game's icon: a police light bar over a night-blue badge.

usage: gen-icons.py [--maskable] OUT_DIR NAME SIZE...
Writes OUT_DIR/SIZExSIZE/NAME.png for each size. With --maskable the sky
fills the whole square and the picture keeps to the middle 80%, the part a
phone's launcher may crop to any shape (NAME-maskable.png). Pure Python (no numpy),
so the build needs nothing beyond python3.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, size, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def rounded_box(x, y, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle; negative inside."""
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def over(dst, src, a):
    return tuple(d + (s - d) * a for d, s in zip(dst, src))


def shade(x, y):
    """Colour and alpha at (x, y) in [0, 1]^2."""
    badge = rounded_box(x, y, 0.5, 0.5, 0.46, 0.46, 0.14)
    if badge > 0:
        return (0.0, 0.0, 0.0), 0.0
    # Night sky: lighter at the top.
    c = over((0.05, 0.08, 0.20), (0.12, 0.20, 0.42), 1 - y)
    # Glow of the lights over the sky.
    for lx, colour in ((0.33, (1.0, 0.15, 0.15)), (0.67, (0.20, 0.45, 1.0))):
        d = math.hypot(x - lx, (y - 0.36) * 1.4)
        c = over(c, colour, max(0.0, 0.55 - d * 1.6))
    # Car body and cabin in white.
    body = rounded_box(x, y, 0.5, 0.70, 0.36, 0.10, 0.06)
    cabin = rounded_box(x, y, 0.5, 0.55, 0.22, 0.08, 0.05)
    if min(body, cabin) < 0:
        c = (0.92, 0.94, 0.97)
        window = rounded_box(x, y, 0.5, 0.56, 0.17, 0.045, 0.02)
        if window < 0:
            c = (0.16, 0.22, 0.36)
    # Wheels.
    for wx in (0.30, 0.70):
        if math.hypot(x - wx, y - 0.80) < 0.065:
            c = (0.06, 0.06, 0.08)
    # The light bar: red and blue halves on the roof.
    if rounded_box(x, y, 0.5, 0.43, 0.17, 0.04, 0.03) < 0:
        c = (0.95, 0.15, 0.15) if x < 0.5 else (0.20, 0.45, 1.0)
    return c, 1.0


def shade_maskable(x, y):
    """The badge scaled into the safe middle, the sky out to the edges."""
    u, v = 0.5 + (x - 0.5) / 0.8, 0.5 + (y - 0.5) / 0.8
    c, a = shade(u, v)
    if a == 0:
        c = over((0.05, 0.08, 0.20), (0.12, 0.20, 0.42), 1 - y)
    return c, 1.0


def draw(size, shade=shade):
    samples = 4 if size <= 64 else 2  # small icons need the smoother edges
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    (cr, cg, cb), ca = shade(x, y)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            n = samples * samples
            if a > 0:
                row += [round(255 * r / a), round(255 * g / a), round(255 * b / a), round(255 * a / n)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def main():
    args = sys.argv[1:]
    maskable = bool(args) and args[0] == "--maskable"
    if maskable:
        args = args[1:]
    if len(args) < 3:
        sys.exit(__doc__)
    out, name, sizes = args[0], args[1], [int(s) for s in args[2:]]
    for size in sizes:
        folder = os.path.join(out, f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        if maskable:
            write_png(os.path.join(folder, name + "-maskable.png"), size, draw(size, shade_maskable))
        else:
            write_png(os.path.join(folder, name + ".png"), size, draw(size))


if __name__ == "__main__":
    main()
