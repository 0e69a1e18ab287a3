#!/usr/bin/env python3
"""Makes the synthetic lens pictures in samples/ (standard library only).

Each picture is a bright field seen through a lens: a vignetting fall-off towards the
corners, a little sensor noise, and a handful of soft dark spots of different sizes
and contrasts, the kind of blemish the inspector is for. The random generator is
seeded, so the pictures come out the same every time.

These few are kept clean on purpose. The realistic populations (sensor noise 1 to 3 % of
the level, vignetting to 30 %, JPEG quality 85 to 95, 640x480 to 3840x2160) are made by
tests/support/LensPopulation.cpp instead, where Qt encodes the JPEG files and the tests
make them in-process; `build/bench/population/population_rates --write DIR` writes them.
"""
import math
import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, rows):
    """rows: list of bytes objects, 3 bytes (R, G, B) a pixel."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def lens_picture(width, height, spots, seed, tint=(1.0, 1.0, 1.0), noise=1.0):
    rng = random.Random(seed)
    cx, cy = width / 2, height / 2
    radius = math.hypot(cx, cy)
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r = math.hypot(x - cx, y - cy) / radius
            level = 225 - 12 * r ** 2.2  # mild vignetting
            for sx, sy, size, depth in spots:
                d2 = ((x - sx) ** 2 + (y - sy) ** 2) / (size * size)
                if d2 < 9:
                    level -= depth * math.exp(-d2)  # soft dark spot
            level += rng.gauss(0, noise)
            for t in tint:
                row.append(max(0, min(255, int(round(level * t)))))
        rows.append(bytes(row))
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "samples")
    os.makedirs(out, exist_ok=True)
    pictures = {
        "lens-clean.png": (480, 360, [], 1, (1.0, 1.0, 1.0)),
        "lens-dust.png": (640, 480, [(120, 100, 2.0, 30), (330, 240, 3.0, 18), (500, 380, 1.5, 40),
                                      (210, 400, 4.0, 12), (560, 90, 2.5, 25)], 2, (1.0, 1.0, 1.0)),
        "lens-scratches.png": (640, 480, [(100 + 6 * i, 300 - 4 * i, 1.2, 22) for i in range(25)]
                               + [(450, 150, 5.0, 35)], 3, (0.95, 1.0, 0.9)),
    }
    for name, (w, h, spots, seed, tint) in pictures.items():
        write_png(os.path.join(out, name), w, h, lens_picture(w, h, spots, seed, tint))
        print("wrote", os.path.join(out, name))


if __name__ == "__main__":
    main()
