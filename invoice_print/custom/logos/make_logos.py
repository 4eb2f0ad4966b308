#!/usr/bin/env python3
"""Draws the placeholder logos of the customer invoice layouts as small PNG files.

The layouts name their pictures with the customers' own file names (".bmp"); the report
reads a picture by its bytes, not its name, so PNG data under those names prints the same.
Run from this folder: python3 make_logos.py
"""
import struct
import zlib

# Block letters, 5 x 7 cells each.
GLYPHS = {
    "R": ["1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"],
    "G": [".111.", "1...1", "1....", "1.111", "1...1", "1...1", ".111."],
    "T": ["11111", "..1..", "..1..", "..1..", "..1..", "..1..", "..1.."],
    "M": ["1...1", "11.11", "1.1.1", "1.1.1", "1...1", "1...1", "1...1"],
}


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def logo(width, height, letter, ink, paper, accent, shape):
    cell = max(2, min(width // 14, height // 12))
    gx = (width - 5 * cell) // 2
    gy = (height - 7 * cell) // 2
    glyph = GLYPHS[letter]

    def pixel(x, y):
        lx, ly = (x - gx) // cell, (y - gy) // cell
        if 0 <= lx < 5 and 0 <= ly < 7 and x >= gx and y >= gy and glyph[ly][lx] == "1":
            return paper
        if shape(x / width, y / height):
            return ink
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return accent
        return paper

    return png(width, height, pixel)


def disc(u, v):
    return (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.16


def diamond(u, v):
    return abs(u - 0.5) + abs(v - 0.5) < 0.42


def band(u, v):
    return 0.2 < v < 0.8


def shield(u, v):
    return 0.15 < u < 0.85 and v > 0.1 and (v < 0.6 or abs(u - 0.5) < (1.0 - v) * 0.9)


LOGOS = {
    # name: (width, height) in pixels at 96 to the inch, letter, ink, paper, accent, shape
    "RavlinLogo.bmp": (150, 72, "R", (20, 70, 140), (255, 255, 255), (20, 70, 140), band),
    "grindell.bmp": (120, 122, "G", (226, 226, 226), (255, 255, 255), (200, 200, 200), disc),
    "TelkLogo.bmp": (144, 98, "T", (30, 110, 60), (255, 255, 255), (30, 110, 60), diamond),
    "Morbeck.bmp": (190, 60, "M", (120, 30, 30), (255, 255, 255), (120, 30, 30), shield),
}

if __name__ == "__main__":
    for name, (w, h, letter, ink, paper, accent, shape) in LOGOS.items():
        with open(name, "wb") as f:
            f.write(logo(w, h, letter, ink, paper, accent, shape))
