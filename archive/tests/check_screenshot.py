#!/usr/bin/env python3
"""Counts the pixels of given colours in a PNG screenshot, to tell whether a browser drew the
images of the test site (each a solid colour of its own).

  check_screenshot.py SHOT.png NAME=RRGGBB:MIN_PIXELS...
Exits 1 when a colour has fewer pixels than asked.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB or RGBA without interlace")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def main():
    width, height, channels, rows = read_png(sys.argv[1])
    counts = {}
    for row in rows:
        for x in range(0, width * channels, channels):
            rgb = row[x:x + 3]
            counts[rgb] = counts.get(rgb, 0) + 1
    faults = 0
    for wanted in sys.argv[2:]:
        name, expectation = wanted.split("=")
        colour, minimum = expectation.split(":")
        target = bytes.fromhex(colour)
        # Colour management may move a value by a step or two.
        found = sum(n for rgb, n in counts.items() if all(abs(a - b) <= 3 for a, b in zip(rgb, target)))
        ok = found >= int(minimum)
        faults += not ok
        print("check_screenshot: %-7s %6d pixels (at least %s) %s" % (name, found, minimum, "ok" if ok else "MISSING"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
