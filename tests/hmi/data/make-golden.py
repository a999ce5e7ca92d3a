#!/usr/bin/env python3
# Writes the default mapping files of the three digit classes from the
# tables as published (character, hex mask), byte by byte: header of 48 bytes
# (12-byte ID, 256-bit character set, 32-bit flags), then the entries.
import struct

T7 = ('U+0022 22, U+0027 20, - 40, . 100, 0 3F, 1 6, 2 5B, 3 4F, 4 66, 5 6D, 6 7D, 7 7, 8 7F, 9 6F, : 300, '
      'A 77, B 7C, C 39, D 5E, E 79, F 71, H 76, L 38, O 5C, P 73, R 50, U 3E, Y 6A, a 77, b 7C, c 58, d 5E, '
      'e 79, f 71, h 74, l 38, o 5C, p 73, u 1C, y 6A, U+00B0 63, U+00F8 63')
T14 = ('& 255D, * 3FC0, + 12C0, - C0, / C00, 0 C3F, 1 6, 2 DB, 3 CF, 4 E6, 5 ED, 6 FD, 7 7, 8 FF, 9 EF, < 2400, '
       '= C8, > 900, ? 1401, U+0040 2BB, A F7, B 128F, C 39, D 120F, E 79, F 71, G BD, H F6, I 1209, J 1F, K 2470, '
       'L 38, M 536, N 2136, O 3F, P F3, Q 203F, R 20F3, S 2109, T 1201, U 3E, V C30, W 2836, X 2D00, Y 1500, '
       'Z C09, \\ 2100, _ 8, a F7, b FC, c D8, d DE, e FB, f 71, g BD, h F4, i 1209, j 1E, k 2470, l 38, m 1237, '
       'n 2136, o DC, p F3, q 203F, r 50, s 2109, t 2101, u 3E, v C30, w 103E, x 2D00, y 1500, z C09, | 1200')
T16 = ('$ 4BBB, % 7BA9, & 957B, * FF00, + 4B00, - 300, / 3000, 0 30FF, 1 C, 2 377, 3 33F, 4 38C, 5 3BB, 6 3FB, '
       '7 F, 8 3FF, 9 3BF, < 9000, = 330, > 2400, ? 5003, U+0040 AF7, A 3CF, B 4A3F, C F3, D 483F, E 1F3, F 1C3, '
       'G 2FB, H 3CC, I 4833, J 7C, K 91C0, L F0, M 14CC, N 384CC, O FF, P 3C7, Q 80FF, R 83C7, S 8433, T 4803, '
       'U FC, V 30C0, W A0CC, X B400, Y 5400, Z 3033, [ 4822, \\ 8400, ] 2E, _ 30, a 3CF, b 4A28, c 4220, '
       'd 422C, e 4A26, f 4A02, g A2E, h 4A08, i 4800, j 402C, k D800, l 4820, m 4348, n 4208, o 4228, p 4A06, '
       'q 80FF, r 4200, s 8433, t 4B20, u 4028, v 2040, w 4078, x B400, y A2C, z 2110, { 4922, | 4800, } 4A11')


def parse(table):
    out = {}
    for item in table.split(', '):
        ch, mask = item.rsplit(' ', 1)
        code = int(ch[2:], 16) if ch.startswith('U+') else ord(ch)
        out[code] = int(mask, 16)
    return out


def build(ident, flags, table, count):
    entries = parse(table)
    assert len(entries) == count, (ident, len(entries))
    charset = bytearray(32)
    body = b''
    width = flags & 7
    for code in sorted(entries):
        charset[code // 8] |= 1 << (code % 8)
        body += entries[code].to_bytes(8, 'little')[:width]
    head = ident.encode().ljust(12, b'\0') + bytes(charset) + struct.pack('<I', flags)
    return head + body


for name, ident, flags, table, count in (('default-7seg.sdm', 'SLDCM_7SEG', 0x12, T7, 42),
                                         ('default-14seg.sdm', 'SLDCM_14SEG', 0x12, T14, 75),
                                         ('default-16seg.sdm', 'SLDCM_16SEG', 0x13, T16, 81)):
    with open(name, 'wb') as f:
        f.write(build(ident, flags, table, count))
