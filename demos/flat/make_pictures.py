#!/usr/bin/env python3
# Draws the flat-effects showcase's two pictures next to this script:
# stars.png, a strip of six 8 x 8 star frames growing and brightening from
# frame 0 to 5 (black is transparent), and border.png, a 64 x 12 strip of
# diagonal amber stripes between dark edges. The pictures are kept in the
# repository; run this only to change them.
import os
import struct
import zlib


def png(path, w, h, pixel):
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBB", *pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def star(x, y):
    frame = x // 8
    dx, dy = x % 8 - 3.5, y - 3.5
    radius = 0.8 + frame * 0.55
    d = (dx * dx + dy * dy) ** 0.5
    if d > radius:
        return (0, 0, 0)
    v = min(255, int((90 + frame * 30) * (0.55 + 0.45 * (1 - d / (radius + 0.01)))))
    return (v, v, min(255, v + 30))


def border(x, y):
    if y in (0, 11):
        return (40, 10, 10)
    if y in (1, 10):
        return (120, 40, 20)
    return (255, 190, 60) if ((x + y) // 4) % 2 == 0 else (180, 60, 20)


here = os.path.dirname(os.path.abspath(__file__))
png(os.path.join(here, "stars.png"), 48, 8, star)
png(os.path.join(here, "border.png"), 64, 12, border)
