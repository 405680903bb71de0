#!/usr/bin/env python3
"""Writes the program icon (icon group 2001 of Blobs.scr): three shaded blobs, as in
res/qoravex-blobs.svg, at 48x48, 32x32, 24x24 and 16x16, each a 32-bit image with alpha.

    make_icon.py OUTPUT.ico
"""

import struct
import sys

SIZES = (48, 32, 24, 16)
SAMPLES = 4  # per pixel and direction, for smooth edges

# Circles on the 48-unit canvas: centre, radius, and the gradient's three stops (centre,
# middle at 0.45, rim), lit from the upper left like the SVG's radial gradients.
BLOBS = (
    ((16, 27), 13, ((0xFF, 0xB3, 0xA6), (0xE0, 0x30, 0x1E), (0x6E, 0x0B, 0x05))),
    ((32, 15), 12, ((0xB5, 0xD3, 0xFF), (0x2D, 0x6F, 0xE0), (0x0B, 0x2A, 0x6E))),
    ((31, 36), 10, ((0xFF, 0xF6, 0xB0), (0xF2, 0xC4, 0x14), (0x7A, 0x5A, 0x00))),
)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def blob_colour(blob, x, y):
    """The colour of `blob` at (x, y) in canvas units, or None outside it."""
    (cx, cy), r, stops = blob
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    # The gradient's centre at (0.35, 0.3) of the bounding box, radius 0.75 of its size.
    gx, gy, gr = cx - r + 0.7 * r, cy - r + 0.6 * r, 1.5 * r
    t = min(1.0, ((x - gx) ** 2 + (y - gy) ** 2) ** 0.5 / gr)
    return mix(stops[0], stops[1], t / 0.45) if t < 0.45 else mix(stops[1], stops[2], (t - 0.45) / 0.55)


def render(size):
    """BGRA rows, bottom row first (the icon's own order)."""
    rows = []
    scale = 48.0 / size
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    colour = None
                    for blob in BLOBS:  # later circles lie on top
                        colour = blob_colour(blob, x, y) or colour
                    if colour is not None:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = SAMPLES * SAMPLES
            if a == 0:
                row += bytes(4)
            else:
                row += bytes((round(b / a), round(g / a), round(r / a), round(255 * a / n)))
        rows.append(bytes(row))
    return b"".join(reversed(rows))


def image_entry(size):
    """One icon image: BITMAPINFOHEADER (double height: colour plus mask), pixels, AND mask."""
    pixels = render(size)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + pixels + bytes(mask_row * size)


def main():
    images = [image_entry(size) for size in SIZES]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
