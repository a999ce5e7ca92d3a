#!/usr/bin/env python3
"""Writes the inputs of some picture tests (see SOURCES.txt): a PAM with
low alpha values for ImageMagick to turn into a PNG, a PAM with junk in its
alpha for a 32-bit BMP, and quad-rle4.bmp itself (ImageMagick writes RLE8
only, so the RLE4 file is encoded here)."""
import struct


def quad(x, y):
    if y < 8:
        return (255, 0, 0) if x < 8 else (0, 255, 0)
    return (0, 0, 255) if x < 8 else (255, 255, 255)


def pam(name, rgba):
    head = b"P7\nWIDTH 16\nHEIGHT 16\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
    with open(name, "wb") as f:
        f.write(head + bytes(c for p in rgba for c in p))


# Low alpha: colour channels spread over 0..255, alpha from 1 to 16 on the
# upper half and 0, 1, 127, 128, 254, 255 repeating on the lower half.
low = []
for y in range(16):
    for x in range(16):
        a = x + 1 if y < 8 else (0, 1, 127, 128, 254, 255)[(x + y) % 6]
        low.append(((x * 17) & 255, (y * 16 + x) & 255, (255 - x * 13) & 255, a))
pam("alpha-low.pam", low)

# The four quadrants with junk (neither 0 nor 255 throughout) as alpha.
pam("quad-junk.pam", [quad(x, y) + ((x * 7 + y * 3) % 251 + 1,) for y in range(16) for x in range(16)])

# RLE4: the four quadrants, the top row holding the sixteen palette colours
# (absolute mode) and the others runs; each row ends with an end of line,
# the bitmap with an end of bitmap.
pal = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)] + [(i * 20, i * 10, 255 - i * 20) for i in range(11)]
idx = {quad(0, 0): 1, quad(8, 0): 2, quad(0, 8): 3, quad(8, 8): 4}
rows = []
for y in range(16):  # top-down here; the file stores bottom-up
    rows.append(list(range(16)) if y == 0 else [idx[quad(x, y)] for x in range(16)])
data = bytearray()
for row in reversed(rows):
    if len(set(row)) > 4:  # absolute mode: 16 nibbles in 8 bytes (even)
        data += bytes([0, 16]) + bytes((row[i] << 4) | row[i + 1] for i in range(0, 16, 2))
    else:
        i = 0
        while i < 16:
            j = i
            while j < 16 and row[j] == row[i]:
                j += 1
            data += bytes([j - i, (row[i] << 4) | row[i]])
            i = j
    data += bytes([0, 0])
data += bytes([0, 1])
palette = b"".join(bytes([b, g, r, 0]) for r, g, b in pal)
off = 14 + 40 + len(palette)
info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 4, 2, len(data), 2835, 2835, 16, 0)
with open("quad-rle4.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + info + palette + data)

# 16-bit PNGs with no gAMA, sRGB or iCCP chunk, as many programs write them:
# RGB mid grey 0x8080 and grey 0x4040, 4x4, read by others as 0x80 and 0x40.
import zlib


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png16(name, colour_type, sample):
    channels = 3 if colour_type == 2 else 1
    raw = b"".join(b"\0" + sample * channels * 4 for _ in range(4))
    head = struct.pack(">IIBBBBB", 4, 4, 16, colour_type, 0, 0, 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


png16("rgb16-untagged.png", 2, b"\x80\x80")
png16("grey16-untagged.png", 0, b"\x40\x40")
