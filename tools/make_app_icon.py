#!/usr/bin/env python3
"""Draws the application icon from res/app-icon.txt and writes it as a Windows .ico file
with nine pictures: 48, 32 and 16 pixels, each at 16 colours, 256 colours and 24-bit colour;
or, with --png, as PNG files of the given sizes for the desktop's icon theme.

Each picture is drawn at its own size from the shapes (8 x 8 samples a pixel), so small
sizes stay sharp; in the .ico a pixel more than half covered is opaque, the rest
transparent. A PNG has an alpha channel, so there a pixel is as opaque as it is covered,
and pictures larger than the canvas take fewer samples a pixel (about 8 per canvas unit).

    python3 tools/make_app_icon.py res/app-icon.txt out/sortiebook.ico
    python3 tools/make_app_icon.py res/app-icon.txt --png 16 out/16.png 256 out/256.png
"""

import math
import struct
import sys
import zlib

CANVAS = 48
SIZES = (48, 32, 16)
SAMPLES = 8

# The 16 colours of the standard Windows palette, in their usual order.
VGA = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def parse_colour(text):
    if len(text) != 7 or text[0] != "#":
        raise ValueError("colour %r is not #RRGGBB" % text)
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def read_drawing(path):
    shapes = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            # Colours start with "#", so only a whole line is a comment.
            words = line.split() if line.strip() and not line.lstrip().startswith("#") else []
            if not words:
                continue
            try:
                kind, colour, args = words[0], parse_colour(words[1]), words[2:]
                if kind == "rect":
                    l, t, r, b = (float(a) for a in args)
                    shapes.append(("polygon", colour, [(l, t), (r, t), (r, b), (l, b)]))
                elif kind == "polygon":
                    points = [tuple(float(v) for v in a.split(",")) for a in args]
                    if len(points) < 3 or any(len(p) != 2 for p in points):
                        raise ValueError("a polygon needs three x,y points or more")
                    shapes.append(("polygon", colour, points))
                elif kind == "circle":
                    cx, cy, r = (float(a) for a in args)
                    shapes.append(("circle", colour, (cx, cy, r)))
                else:
                    raise ValueError("unknown shape %r" % kind)
            except ValueError as e:
                sys.exit("%s:%d: %s" % (path, number, e))
    return shapes


def bounds(shape):
    kind, _, geometry = shape
    if kind == "circle":
        cx, cy, r = geometry
        return (cx - r, cy - r, cx + r, cy + r)
    xs = [x for x, _ in geometry]
    ys = [y for _, y in geometry]
    return (min(xs), min(ys), max(xs), max(ys))


def inside(shape, x, y):
    kind, _, geometry = shape
    if kind == "circle":
        cx, cy, r = geometry
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    # Even-odd rule.
    hit = False
    n = len(geometry)
    for i in range(n):
        x1, y1 = geometry[i]
        x2, y2 = geometry[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def sample(shapes, size, samples):
    """Rows of pixels, top row first: (summed colour of the covered samples, how many)."""
    scale = CANVAS / size
    # Topmost first, each with its bounding box, which rules most shapes out quickly.
    boxed = [(shape, bounds(shape)) for shape in reversed(shapes)]
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    for shape, (l, t, r, b) in boxed:
                        if l <= x <= r and t <= y <= b and inside(shape, x, y):
                            for c in range(3):
                                total[c] += shape[1][c]
                            covered += 1
                            break
            row.append((total, covered))
        rows.append(row)
    return rows


def render(shapes, size):
    """Rows of pixels, top row first: (r, g, b) or None for transparent."""
    return [[tuple(round(t / covered) for t in total) if covered * 2 > SAMPLES * SAMPLES
             else None for total, covered in row]
            for row in sample(shapes, size, SAMPLES)]


def render_rgba(shapes, size):
    """Rows of (r, g, b, a) pixels, top row first, a pixel as opaque as it is covered."""
    samples = max(2, min(SAMPLES, math.ceil(SAMPLES * CANVAS / size)))
    full = samples * samples
    return [[(0, 0, 0, 0) if covered == 0 else
             tuple(round(t / covered) for t in total) + (round(255 * covered / full),)
             for total, covered in row]
            for row in sample(shapes, size, samples)]


def encode_png(rows):
    """An 8-bit RGBA PNG file of the given rows."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][c] - colour[c]) ** 2 for c in range(3)))


def median_cut(colours, count):
    """A palette of at most `count` colours for the given {colour: pixels} counts."""
    boxes = [list(colours.items())]
    while len(boxes) < count:
        # Split the box with the widest spread of any channel.
        best = None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for c in range(3):
                spread = max(k[c] for k, _ in box) - min(k[c] for k, _ in box)
                if best is None or spread > best[0]:
                    best = (spread, i, c)
        if best is None or best[0] == 0:
            break
        _, i, c = best
        box = sorted(boxes.pop(i), key=lambda kv: kv[0][c])
        half = sum(n for _, n in box) / 2
        seen = 0
        cut = 1
        for j, (_, n) in enumerate(box[:-1]):
            seen += n
            cut = j + 1
            if seen >= half:
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        weight = sum(n for _, n in box)
        palette.append(tuple(round(sum(k[c] * n for k, n in box) / weight) for c in range(3)))
    return palette


def pad(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def pack_bits(values, bits):
    out = bytearray()
    per_byte = 8 // bits
    for i in range(0, len(values), per_byte):
        byte = 0
        for j, v in enumerate(values[i:i + per_byte]):
            byte |= v << (8 - bits * (j + 1))
        out.append(byte)
    return bytes(out)


def encode(rows, bits):
    """One picture as an icon resource: the header, the palette, the colours, the mask."""
    size = len(rows)
    palette = []
    if bits == 4:
        palette = VGA
    elif bits == 8:
        counts = {}
        for row in rows:
            for p in row:
                if p is not None:
                    counts[p] = counts.get(p, 0) + 1
        # Index 0 stays black: transparent pixels use it, so the screen shows through.
        palette = [(0, 0, 0)] + median_cut(counts, 255)
        palette += [(0, 0, 0)] * (256 - len(palette))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette) if bits == 8 else 0, 0)
    body = bytearray(header)
    for r, g, b in palette:
        body += bytes((b, g, r, 0))
    cache = {}
    # Rows are stored bottom up.
    for row in reversed(rows):
        if bits == 24:
            line = b"".join(bytes((p[2], p[1], p[0])) if p else b"\0\0\0" for p in row)
        else:
            indices = []
            for p in row:
                if p is None:
                    indices.append(0)
                else:
                    if p not in cache:
                        cache[p] = nearest(palette, p)
                    indices.append(cache[p])
            line = pack_bits(indices, bits)
        body += pad(line)
    for row in reversed(rows):
        body += pad(pack_bits([1 if p is None else 0 for p in row], 1))
    return bytes(body)


def write_pngs(shapes, pairs):
    if not pairs or len(pairs) % 2:
        sys.exit("usage: make_app_icon.py DRAWING --png SIZE OUT.png [SIZE OUT.png]...")
    for size, path in zip(pairs[::2], pairs[1::2]):
        if not size.isdigit() or not 1 <= int(size) <= 1024:
            sys.exit("make_app_icon.py: %r is not a size from 1 to 1024" % size)
        with open(path, "wb") as f:
            f.write(encode_png(render_rgba(shapes, int(size))))


def main():
    if len(sys.argv) >= 3 and sys.argv[2] == "--png":
        write_pngs(read_drawing(sys.argv[1]), sys.argv[3:])
        return
    if len(sys.argv) != 3:
        sys.exit("usage: make_app_icon.py DRAWING OUT.ico\n"
                 "       make_app_icon.py DRAWING --png SIZE OUT.png [SIZE OUT.png]...")
    shapes = read_drawing(sys.argv[1])
    pictures = []
    for size in SIZES:
        rows = render(shapes, size)
        for bits in (4, 8, 24):
            pictures.append((size, bits, encode(rows, bits)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(pictures)))
    offset = 6 + 16 * len(pictures)
    for size, bits, data in pictures:
        out += struct.pack("<BBBBHHII", size, size, 16 if bits == 4 else 0, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    for _, _, data in pictures:
        out += data
    with open(sys.argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
