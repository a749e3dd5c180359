#!/usr/bin/env python3
"""Writes wait.gif, the wait pop-up's animation: eight frames of a ring of
dots with one dark dot going round. Our own picture; run again to remake."""
import math
import struct

SIZE = 32
FRAMES = 8
PALETTE = [(255, 255, 255), (200, 200, 200), (60, 110, 200), (0, 0, 0)]


def frame(n):
    px = [[0] * SIZE for _ in range(SIZE)]
    for d in range(FRAMES):
        a = 2 * math.pi * d / FRAMES
        cx, cy = SIZE / 2 + 11 * math.cos(a), SIZE / 2 + 11 * math.sin(a)
        colour = 2 if d == n else 1
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= 9:
                    px[y][x] = colour
    return [c for row in px for c in row]


def lzw(pixels):
    # Minimum code size 2: clear 4, end 5; a clear code after every second
    # pixel keeps every code 3 bits wide.
    codes = []
    for i in range(0, len(pixels), 2):
        codes.append(4)
        codes.extend(pixels[i:i + 2])
    codes.append(5)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([2])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks.extend(chunk)
    blocks.append(0)
    return bytes(blocks)


gif = bytearray(b"GIF89a")
gif += struct.pack("<HHBBB", SIZE, SIZE, 0x81, 0, 0)
for c in PALETTE:
    gif += bytes(c)
gif += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
for n in range(FRAMES):
    gif += b"\x21\xf9\x04\x04" + struct.pack("<H", 10) + b"\x00\x00"
    gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    gif += lzw(frame(n))
gif += b"\x3b"
open("wait.gif", "wb").write(gif)
