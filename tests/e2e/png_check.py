#!/usr/bin/env python3
"""Reads 8-bit RGBA or RGB PNG files (standard library only) for the end-to-end checks.

  png_check.py size FILE                 prints "WIDTH HEIGHT"
  png_check.py pixel FILE X Y            prints "R G B A" of one pixel
  png_check.py count FILE X0 Y0 X1 Y1 COND
                                         prints how many pixels of the rectangle (X1, Y1
                                         exclusive) meet COND, a Python expression over r, g, b, a
  png_check.py same FILE1 FILE2 [TOL]    exits 1 unless both hold the same pixels, each
                                         channel within TOL (default 0)
  png_check.py box FILE X0 Y0 X1 Y1 COND prints "X0 Y0 X1 Y1", the smallest rectangle (X1, Y1
                                         exclusive) holding every pixel of the rectangle that
                                         meets COND, or "none"
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlacing is read here")
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                line[x] = (line[x] + paeth(a, b, c)) & 255
        rows.append(line)
        prev = line

    def pixel(x, y):
        p = rows[y][x * bpp:(x + 1) * bpp]
        return tuple(p) if bpp == 4 else tuple(p) + (255,)

    return width, height, pixel


def main(argv):
    cmd = argv[1]
    if cmd == "size":
        w, h, _ = read_png(argv[2])
        print(w, h)
    elif cmd == "pixel":
        _, _, px = read_png(argv[2])
        print(*px(int(argv[3]), int(argv[4])))
    elif cmd in ("count", "box"):
        w, h, px = read_png(argv[2])
        x0, y0, x1, y1 = (int(v) for v in argv[3:7])
        cond = compile(argv[7], "COND", "eval")
        found = []
        for y in range(max(y0, 0), min(y1, h)):
            for x in range(max(x0, 0), min(x1, w)):
                r, g, b, a = px(x, y)
                if eval(cond, {}, {"r": r, "g": g, "b": b, "a": a}):
                    found.append((x, y))
        if cmd == "count":
            print(len(found))
        elif found:
            xs, ys = [p[0] for p in found], [p[1] for p in found]
            print(min(xs), min(ys), max(xs) + 1, max(ys) + 1)
        else:
            print("none")
    elif cmd == "same":
        w1, h1, p1 = read_png(argv[2])
        w2, h2, p2 = read_png(argv[3])
        if (w1, h1) != (w2, h2):
            return 1
        tol = int(argv[4]) if len(argv) > 4 else 0
        return 0 if all(
            max(abs(u - v) for u, v in zip(p1(x, y), p2(x, y))) <= tol
            for y in range(h1) for x in range(w1)) else 1
    else:
        raise SystemExit(f"unknown command {cmd}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
