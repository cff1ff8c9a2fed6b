#!/usr/bin/env python3
# Draws the desktop showcase's overlay picture next to this script:
# frame.png, 192 x 144, a bevelled bronze frame with rounded outer corners
# around a 160 x 120 hole. Magenta (the see-through colour) fills the hole
# and the corners, so the intro and the desktop show through. The player
# stretches it four times to 768 x 576 around a 640 x 480 window (margin
# 20 %). The picture is kept in the repository; run this only to change it.
import os
import struct
import zlib

W, H = 192, 144
HOLE = (16, 12, 176, 132)
MAGENTA = (255, 0, 255)


def png(path, w, h, pixel):
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBB", *pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def frame(x, y):
    if HOLE[0] <= x < HOLE[2] and HOLE[1] <= y < HOLE[3]:
        return MAGENTA
    # Rounded outer corners of radius 10.
    r = 10
    cx = min(max(x, r), W - 1 - r)
    cy = min(max(y, r), H - 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return MAGENTA
    # Distance to the nearer edge, outer or inner, gives the bevel.
    outer = min(x, y, W - 1 - x, H - 1 - y)
    inner = min(abs(x - HOLE[0]), abs(x - (HOLE[2] - 1)), abs(y - HOLE[1]), abs(y - (HOLE[3] - 1)))
    edge = min(outer, inner)
    light = 1.0 if edge >= 3 else 0.55 + 0.15 * edge
    if (x + y) % 12 < 2 and edge >= 4:
        light *= 0.8  # fine diagonal engraving
    return tuple(int(c * light) for c in (200, 128, 60))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    png(os.path.join(here, "frame.png"), W, H, frame)
