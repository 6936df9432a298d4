#!/usr/bin/env python3
"""Writes the seed inputs of the font and image fuzz targets that no shipped asset provides:
tiny PNG pictures and a tiny TrueType font with the glyphs the game needs at least ('?', a few
letters). Run from the repository root: python3 fuzz/make-seeds.py (the output is committed)."""
import os
import struct
import zlib


def png(path, width, height, pixels, color_type):
    """pixels: rows of bytes; color_type 2 (RGB), 6 (RGBA) or 0 (grey)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in pixels)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def glyph(contours):
    """A simple glyph of on-curve points: contours is a list of point lists."""
    points = [p for c in contours for p in c]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes([1] * len(points))  # on curve, coordinates as 16-bit deltas
    px = py = 0
    for x, _ in points:
        out += struct.pack(">h", x - px)
        px = x
    for _, y in points:
        out += struct.pack(">h", y - py)
        py = y
    return out + (b"\0" if len(out) % 2 else b"")


def font(path):
    square = [[(100, 0), (100, 700), (500, 700), (500, 0)]]
    triangle = [[(50, 0), (300, 700), (550, 0)]]
    glyphs = [b"", glyph(square), glyph(triangle), glyph(square + [[(200, 200), (400, 200), (400, 500), (200, 500)]])]
    chars = {0x3F: 1, 0x41: 2, 0x4C: 2, 0x65: 3, 0x31: 1}
    loca, at = b"", 0
    for g in glyphs:
        loca += struct.pack(">H", at // 2)
        at += len(g)
    loca += struct.pack(">H", at // 2)
    groups = sorted(chars.items())
    cmap12 = struct.pack(">HHIII", 12, 0, 16 + 12 * len(groups), 0, len(groups))
    for c, g in groups:
        cmap12 += struct.pack(">III", c, c, g)
    tables = {
        b"cmap": struct.pack(">HHHHI", 0, 1, 3, 10, 12) + cmap12,
        b"glyf": b"".join(glyphs),
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -200, 600, 800, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">Ihhhhhhhhhhhhhhhh", 0x10000, 800, -200, 100, 600, 0, 0, 600, 1, 0, 0,
                             0, 0, 0, 0, 0, len(glyphs)),
        b"hmtx": b"".join(struct.pack(">Hh", 600, 50) for _ in glyphs),
        b"loca": loca,
        b"maxp": struct.pack(">IH", 0x5000, len(glyphs)),
    }
    offset = 12 + 16 * len(tables)
    directory, body = b"", b""
    for tag in sorted(tables):
        data = tables[tag]
        directory += tag + struct.pack(">III", 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    with open(path, "wb") as f:
        f.write(struct.pack(">IHHHH", 0x10000, len(tables), 64, 2, 32) + directory + body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    images = os.path.join(here, "corpus", "image")
    os.makedirs(images, exist_ok=True)
    png(os.path.join(images, "rgb.png"), 4, 3, [bytes([255, 0, 0] * 4), bytes([0, 0, 255] * 4), bytes([0, 255, 0] * 4)], 2)
    png(os.path.join(images, "rgba.png"), 2, 2, [bytes([0, 128, 255, 128] * 2)] * 2, 6)
    png(os.path.join(images, "grey.png"), 8, 1, [bytes(range(0, 256, 32))], 0)
    fonts = os.path.join(here, "corpus", "font")
    os.makedirs(fonts, exist_ok=True)
    font(os.path.join(fonts, "tiny.ttf"))


if __name__ == "__main__":
    main()
