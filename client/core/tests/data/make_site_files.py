#!/usr/bin/env python3
"""Writes the edition data files the core tests read.

PLMT.dat             a whole file with an edition block at offset 465
PLMT_short.dat       the same file cut inside the block
PLMT_unterminated.dat a program title that fills its 64 bytes without a zero
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OFFSET, SIZE, TOTAL = 465, 1700, 3000


def text(value, width):
    raw = value.encode()
    return raw + b"\0" * (width - len(raw))


def block(title=b"Palomet Test"):
    # Reserved bytes carry a pattern so that a writer that loses them shows it.
    def reserved(n, seed):
        return bytes((seed + i * 13) & 0xFF for i in range(n))

    b = b""
    b += title + b"\0" * (64 - len(title)) if len(title) < 64 else title[:64]
    b += reserved(4, 1)
    b += text("PalometTest", 128)
    b += struct.pack("<ii", 60, 8)          # SiteCode, DefaultRoomSize
    b += reserved(8, 2)
    b += struct.pack("<i", 1)               # LoginMode
    b += reserved(8, 3)
    b += struct.pack("<i", 0)               # CompanyEdition
    b += reserved(32, 4)
    b += text("conf.example.test", 128)
    b += reserved(996, 5)
    b += struct.pack("<iii", 1, 1024, 768)  # DocRedrawFlag, DocPageWidth, DocPageHeight
    b += reserved(272, 6)
    b += text("px_", 20)
    b += struct.pack("<iii", 1, 0, -5)      # UseUserIdPrefix, ServerPort, RelayServerPort
    assert len(b) == SIZE
    return b


def whole(b):
    head = bytes((i * 7) & 0xFF for i in range(OFFSET))
    tail = bytes((i * 11 + 3) & 0xFF for i in range(TOTAL - OFFSET - SIZE))
    return head + b + tail


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


write("PLMT.dat", whole(block()))
write("PLMT_short.dat", whole(block())[: OFFSET + SIZE - 1])
write("PLMT_unterminated.dat", whole(block(title=b"T" * 64)))
