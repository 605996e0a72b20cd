#!/usr/bin/env python3
"""Writes the smallest program images a package can store as its
uninstaller: a 32-bit Windows program (one section, its checksum filled in
the documented way, or left 0 with --no-checksum) or a 64-bit ELF program
(one loadable segment), SIZE bytes long.
    make_program.py pe|elf SIZE OUT [--no-checksum]"""
import struct
import sys


def pe_checksum(image, at):
    """16-bit sum of the words with the carries folded in, the checksum
    field counted as zero, plus the length."""
    data = bytearray(image)
    data[at:at + 4] = b'\0\0\0\0'
    if len(data) % 2:
        data += b'\0'
    total = 0
    for (word,) in struct.iter_unpack('<H', data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def pe(size, checksum=True):
    if size < 512:
        sys.exit('a Windows program here is at least 512 bytes')
    dos = bytearray(64)
    dos[0:2] = b'MZ'
    struct.pack_into('<I', dos, 0x3C, 64)
    coff = b'PE\0\0' + struct.pack('<HHIIIHH', 0x14C, 1, 0, 0, 0, 224, 0x102)
    opt = bytearray(224)
    struct.pack_into('<H', opt, 0, 0x10B)
    struct.pack_into('<I', opt, 32, 0x1000)   # SectionAlignment
    struct.pack_into('<I', opt, 36, 0x200)    # FileAlignment
    struct.pack_into('<I', opt, 56, 0x2000)   # SizeOfImage
    struct.pack_into('<I', opt, 60, 512)      # SizeOfHeaders
    struct.pack_into('<H', opt, 68, 2)        # a GUI program
    struct.pack_into('<I', opt, 92, 16)       # NumberOfRvaAndSizes
    section = b'.text\0\0\0' + struct.pack('<IIIIIIHHI', 0x1000, 0x1000, size - 512, 512, 0, 0, 0, 0, 0x60000020)
    head = bytes(dos) + coff + bytes(opt) + section
    text = (b'stand-in uninstaller ' * (size // 21 + 1))[:size - 512]
    image = bytearray(head + b'\0' * (512 - len(head)) + text)
    if checksum:
        at = 64 + 24 + 64
        struct.pack_into('<I', image, at, pe_checksum(image, at))
    return bytes(image)


def elf(size):
    if size < 120:
        sys.exit('an ELF program here is at least 120 bytes')
    header = b'\x7fELF' + bytes([2, 1, 1, 0]) + b'\0' * 8
    header += struct.pack('<HHIQQQIHHHHHH', 2, 62, 1, 0x400078, 64, 0, 0, 64, 56, 1, 64, 0, 0)
    segment = struct.pack('<IIQQQQQQ', 1, 5, 0, 0x400000, 0x400000, size, size, 0x1000)
    return header + segment + b'\xC3' * (size - 120)


if __name__ == '__main__':
    kind, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    image = pe(size, '--no-checksum' not in sys.argv) if kind == 'pe' else elf(size)
    with open(out, 'wb') as f:
        f.write(image)
