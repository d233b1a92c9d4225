#!/usr/bin/env python3
"""Checks a PNG picture for the command-line and viewer tests, without an imaging library.

    png_check.py FILE EXPRESSION

Decodes FILE (8 bits a sample: RGB, RGBA or a colour table; not interlaced) and exits 0 when the Python
EXPRESSION is true, 1 otherwise (with the picture's size and ink count on stderr). The expression sees
w and h, rows (rows[y][x] is an (r, g, b) tuple), ink (the (x, y) of every pixel in the structure colour,
red 128) and sys (sys.argv[1] is FILE).
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def decode(path):
    """Width, height and rows of (r, g, b) tuples."""
    with open(path, "rb") as f:
        return decode_bytes(f.read())


def decode_bytes(data):
    """decode() of the PNG bytes in hand (the Python package's tests decode to_png() with it)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, palette, header = 8, b"", None, None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    w, h, depth, ctype, _, _, interlace = header
    if depth != 8 or ctype not in (2, 3, 6) or interlace != 0:
        raise ValueError(f"unexpected pixel format (depth {depth}, colour type {ctype}, interlace {interlace})")
    bpp = {2: 3, 3: 1, 6: 4}[ctype]
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for y in range(h):
        start = y * (stride + 1)
        f, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                line[i] = (line[i] + paeth(a, b, c)) & 255
        if ctype == 3:
            rows.append([palette[v] for v in line])
        else:
            rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows


if __name__ == "__main__":
    w, h, rows = decode(sys.argv[1])
    ink = [(x, y) for y in range(h) for x in range(w) if rows[y][x] == (128, 0, 0)]
    ok = bool(eval(sys.argv[2]))
    if not ok:
        print(f"{sys.argv[1]}: {w} x {h} pixels, {len(ink)} in the structure colour", file=sys.stderr)
    sys.exit(0 if ok else 1)
