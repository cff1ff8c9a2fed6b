#!/usr/bin/env python3
# Draws the logo showcase's pictures next to this script:
#   logo_sheet.png  16 frames of 96 x 48 in two rows of 8: the word KALV in
#                   blocky letters whose colours run along the letters from
#                   frame to frame, each letter with a white band (where
#                   styles 14 and 15 let their picture through);
#   picture.png     64 x 64 of soft diagonal colour bands, the picture for
#                   styles 14 and 15;
#   font.png        an 8-pixel character set, 320 x 16: 60 cells for the
#                   characters space to '[' (5 x 7 letters, black elsewhere).
# The pictures are kept in the repository; run this only to change them.
import colorsys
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


# Letters of the logo on a 6 x 7 grid.
WORD = [
    ["XX..XX", "XX.XX.", "XXXX..", "XXX...", "XXXX..", "XX.XX.", "XX..XX"],
    [".XXXX.", "XX..XX", "XX..XX", "XXXXXX", "XX..XX", "XX..XX", "XX..XX"],
    ["XX....", "XX....", "XX....", "XX....", "XX....", "XXXXXX", "XXXXXX"],
    ["XX..XX", "XX..XX", "XX..XX", "XX..XX", ".XXXX.", ".XXXX.", "..XX.."],
]
FRAME_W, FRAME_H, FRAMES = 96, 48, 16
CELL = 3  # pixels per grid square


def rgb(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, v)
    return (max(8, int(r * 255)), max(8, int(g * 255)), max(8, int(b * 255)))


def logo(x, y):
    frame = (y // FRAME_H) * 8 + x // FRAME_W
    fx, fy = x % FRAME_W, y % FRAME_H
    gx, gy = fx - 7, fy - 13  # the word, centred: 4 letters of 6 squares and a gap of 1
    letter, lx = gx // (7 * CELL), (gx % (7 * CELL)) // CELL
    row = gy // CELL
    if gx < 0 or gy < 0 or letter > 3 or lx > 5 or row > 6 or WORD[letter][row][lx] != "X":
        return (0, 0, 0)
    if row == 3:
        return (255, 255, 255)
    return rgb(frame / FRAMES + letter * 0.08 + fy * 0.006, 0.75, 0.95 - row * 0.05)


def picture(x, y):
    return rgb((x + y) / 90.0, 0.6, 1.0)


FONT = {
    "!": ["..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."],
    "#": [".X.X.", ".X.X.", "XXXXX", ".X.X.", "XXXXX", ".X.X.", ".X.X."],
    "-": [".....", ".....", ".....", "XXXXX", ".....", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".XX..", ".XX.."],
    ":": [".....", ".XX..", ".XX..", ".....", ".XX..", ".XX..", "....."],
    "<": ["...X.", "..X..", ".X...", "X....", ".X...", "..X..", "...X."],
    ">": [".X...", "..X..", "...X.", "....X", "...X.", "..X..", ".X..."],
    "0": [".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."],
    "1": ["..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    "2": [".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"],
    "3": ["XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."],
    "4": ["...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."],
    "5": ["XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."],
    "6": [".XXX.", "X....", "X....", "XXXX.", "X...X", "X...X", ".XXX."],
    "7": ["XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."],
    "8": [".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."],
    "9": [".XXX.", "X...X", "X...X", ".XXXX", "....X", "....X", ".XXX."],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "B": ["XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."],
    "C": [".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."],
    "D": ["XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "F": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."],
    "G": [".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXXX"],
    "H": ["X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "I": [".XXX.", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    "J": ["..XXX", "...X.", "...X.", "...X.", "...X.", "X..X.", ".XX.."],
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "M": ["X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "P": ["XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."],
    "Q": [".XXX.", "X...X", "X...X", "X...X", "X.X.X", "X..X.", ".XX.X"],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "S": [".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."],
    "T": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
    "U": ["X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "V": ["X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."],
    "W": ["X...X", "X...X", "X...X", "X.X.X", "X.X.X", "X.X.X", ".X.X."],
    "X": ["X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"],
    "Y": ["X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."],
    "Z": ["XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"],
}


def font(x, y):
    code = 32 + (y // 8) * 40 + x // 8
    gx, gy = x % 8 - 1, y % 8
    glyph = FONT.get(chr(code))
    if glyph is None or gx < 0 or gx > 4 or gy > 6 or glyph[gy][gx] != "X":
        return (0, 0, 0)
    return (250, 230 - gy * 14, 120 + gy * 16)


here = os.path.dirname(os.path.abspath(__file__))
png(os.path.join(here, "logo_sheet.png"), FRAME_W * 8, FRAME_H * 2, logo)
png(os.path.join(here, "picture.png"), 64, 64, picture)
png(os.path.join(here, "font.png"), 320, 16, font)
