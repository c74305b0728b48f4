#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""bench/make-crafted-jpeg.py OUT [WIDTH HEIGHT]: writes a progressive JPEG of
a few hundred bytes whose frame header claims WIDTH x HEIGHT (12000 x 12000
by default; three components, 1x1 sampling). Its DC scan stops after one byte
(a decoder fills in the rest as zeros) and each AC scan holds nothing but
runs of empty blocks, so a decoder that keeps a multi-scan picture's
coefficients holds WIDTH/8 x HEIGHT/8 x 3 blocks of 128 bytes: about 850 MB
for 12000 x 12000, from a file of under 600 bytes. For the folder
benchmark's heavy folders."""

import struct
import sys


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


class Bits:
    """Entropy-coded bytes, with a 0x00 after every 0xFF and 1-bits as padding."""

    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits.extend((value >> (count - 1 - i)) & 1 for i in range(count))

    def bytes(self):
        bits = self.bits + [1] * (-len(self.bits) % 8)
        out = bytearray()
        for at in range(0, len(bits), 8):
            byte = int("".join(map(str, bits[at:at + 8])), 2)
            out.append(byte)
            if byte == 0xFF:
                out.append(0)
        return bytes(out)


def one_code_table(table_class, symbol):
    # One symbol, coded as the single bit 0.
    counts = bytes([1] + [0] * 15)
    return segment(0xC4, bytes([table_class << 4]) + counts + bytes([symbol]))


def empty_ac_scan(component, blocks):
    # Runs of empty blocks, each between 2^14 and 2^15 - 1 long: the symbol
    # 0xE0 (the code 0) and 14 extra bits each.
    runs = -(-blocks // (2**15 - 1))
    bits = Bits()
    for index in range(runs):
        run = blocks // runs + (1 if index < blocks % runs else 0)
        bits.put(0, 1)
        bits.put(run - 2**14, 14)
    header = segment(0xDA, bytes([1, component, 0x00, 1, 63, 0]))
    return header + bits.bytes()


def crafted(width, height):
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    if blocks < 2**14:
        raise ValueError("too small a picture for runs of 16384 blocks")
    out = b"\xff\xd8"
    out += segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = struct.pack(">BHHB", 8, height, width, 3)
    for component in (1, 2, 3):
        frame += bytes([component, 0x11, 0])
    out += segment(0xC2, frame)
    out += one_code_table(0, 0x00)  # DC: every difference is 0
    out += one_code_table(1, 0xE0)  # AC: a run of empty blocks
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0]))
    out += b"\x00"  # eight blocks' worth; the decoder makes up the rest
    for component in (1, 2, 3):
        out += empty_ac_scan(component, blocks)
    return out + b"\xff\xd9"


def main(argv):
    if len(argv) not in (2, 4):
        sys.stderr.write("usage: make-crafted-jpeg.py OUT [WIDTH HEIGHT]\n")
        return 2
    width, height = (int(argv[2]), int(argv[3])) if len(argv) == 4 else (12000, 12000)
    with open(argv[1], "wb") as out:
        out.write(crafted(width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
