#!/usr/bin/env python3
"""Draws the gesture hint's two images into assets/game/ui/: finger.png (a pointing finger, its
tip at the top centre, which is where it touches) and ring.png (the ring under a pressed finger).
Plain Python (zlib only): shapes are signed distances, smoothed over a pixel. Run it again after a
change and commit the PNGs; the build does not need it:  python3 tools/art/hint-images.py"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "game", "ui")


def png(path, w, h, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def capsule(x, y, ax, ay, bx, by, r):
    """Distance to a capsule from (ax, ay) to (bx, by) of radius r (negative inside)."""
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - vx * t, py - vy * t) - r


def cover(d):
    return max(0.0, min(1.0, 0.5 - d))


def over(dst, src):
    """src over dst, both (r, g, b, a) floats 0..1."""
    a = src[3] + dst[3] * (1 - src[3])
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple((src[i] * src[3] + dst[i] * dst[3] * (1 - src[3])) / a for i in range(3)) + (a,)


def finger():
    w, h = 160, 240
    skin, edge, nail = (0.98, 0.87, 0.78), (0.25, 0.2, 0.22), (1.0, 0.95, 0.93)
    px = []
    for y in range(h):
        for x in range(w):
            fx, fy = x + 0.5, y + 0.5
            c = (0, 0, 0, 0)
            # a soft shadow below and to the right
            ds = min(capsule(fx - 7, fy - 9, 80, 38, 80, 250, 32), capsule(fx - 7, fy - 9, 80, 200, 80, 300, 60))
            c = over(c, (0, 0, 0, 0.3 * max(0.0, min(1.0, -ds / 10 + 0.5))))
            # the finger: a capsule from the tip down, widening into the hand at the bottom
            d = min(capsule(fx, fy, 80, 36, 80, 250, 32), capsule(fx, fy, 80, 200, 80, 300, 60))
            c = over(c, edge + (cover(d),))
            c = over(c, skin + (cover(d + 4),))
            # the nail near the tip
            dn = capsule(fx, fy, 80, 30, 80, 56, 17)
            c = over(c, edge + (0.5 * cover(dn - 1.5),))
            c = over(c, nail + (cover(dn),))
            # a knuckle crease
            dk = abs(math.hypot((fx - 80) / 1.6, fy - 150) - 14) - 1.4
            if fy < 150:
                c = over(c, edge + (0.55 * cover(dk),))
            # the hand fades out towards the bottom edge, which leaves a clear row at every edge
            c = c[:3] + (c[3] * max(0.0, min(1.0, (h - 2 - fy) / 40)),)
            px += [round(v * 255) for v in c]
    png(os.path.join(OUT, "finger.png"), w, h, px)


def ring():
    s = 128
    px = []
    for y in range(s):
        for x in range(s):
            r = math.hypot(x + 0.5 - s / 2, y + 0.5 - s / 2)
            a = cover(abs(r - 52) - 7) * 0.95 + cover(r - 45) * 0.25
            px += [255, 255, 255, round(min(1.0, a) * 255)]
    png(os.path.join(OUT, "ring.png"), s, s, px)


finger()
ring()
