#!/usr/bin/env python3
"""Damaged copies of one sound self-extracting setup, for the test that the
setup program refuses every one of them. The package is walked here from
its byte layout alone (not through the system's readers): every field of
the project record, the text blocks, the compressed entries, the uninstaller
item and the start offset at the end of the program.

    damaged_copies.py SETUP OUT_DIR

writes OUT_DIR/program.img (the program the package is appended to), one
file per copy, and OUT_DIR/cases, one line per copy:

    NAME <TAB> FORM <TAB> FILE <TAB> EXPECT

FORM says how the copy is run:
    setup         program.img followed by FILE is the setup program
    beside        FILE is install.1 beside a program without a package
    beside-setup  program.img followed by FILE is install.1 beside it
    beside-sound  FILE is install.1 beside the sound setup
    none          a program without a package and no install.1
EXPECT is "damaged" or "missing" (the message the setup refuses with, as it
starts), "damaged-run" (the damage lies behind the record and text blocks,
which is checked while the pages show: the setup refuses with the damaged
message when the person starts the installation), or "shown": the setup
goes on, and FILE.script is a user who reads the readme and licence pages
and then cancels.
"""
import os
import struct
import sys

STRINGS_OF_OBJECT = {2: 3, 3: 8, 4: 3, 5: 8}


class Walk:
    """The items of a bare package, in order: (section, name, start, end).
    Record fields are items of their own; a string is one item (length,
    text and NUL)."""

    def __init__(self, data):
        self.data = data
        self.at = 0
        self.items = []
        self.texts = {}  # "readme"/"licence": (start of text, end)
        self.record()
        self.rest()

    def take(self, section, name, n):
        start = self.at
        self.at += n
        if self.at > len(self.data):
            raise ValueError("the sound package ends inside " + name)
        self.items.append((section, name, start, self.at))
        return self.data[start:self.at]

    def int(self, name):
        return struct.unpack("<i", self.take("record", name, 4))[0]

    def string(self, name):
        n = struct.unpack_from("<I", self.data, self.at)[0]
        self.take("record", name, 4 + n + 1)

    def record(self):
        self.int("format value")
        for name in ("product name", "version", "company", "copyright"):
            self.string(name)
        self.readme = self.int("readme flag")
        self.string("readme source")
        self.licence = self.int("licence flag")
        self.string("licence source")
        self.string("default main directory")
        self.files = []
        for i in range(self.int("file count")):
            kind = self.int("file %d kind" % i)
            self.string("file %d target" % i)
            if kind == 1:
                self.int("file %d replace mode" % i)
                self.files.append(i)
        for i in range(self.int("object count")):
            kind = self.int("object %d kind" % i)
            for k in range(STRINGS_OF_OBJECT.get(kind, 0)):
                self.string("object %d string %d" % (i, k))
        self.uninstaller = self.int("uninstaller flag")
        self.int("password flag")
        self.int("password checksum")
        for k in range(1, 5):
            self.string("spare text %d" % k)
        for i in range(self.int("spare count")):
            self.string("spare string %d" % i)
        for k in (5, 6):
            self.string("spare text %d" % k)
        self.string("end run command")
        self.string("start run command")
        self.int("reserved")
        self.int("record checksum")

    def rest(self):
        for flag, name in ((self.readme, "readme"), (self.licence, "licence")):
            if flag == 1:
                n = struct.unpack_from("<I", self.data, self.at)[0]
                self.take(name, name + " length", 4)
                self.texts[name] = (self.at, self.at + n)
                self.take(name, name + " text", n)
        for i in self.files:
            n = struct.unpack_from("<I", self.data, self.at)[0]
            self.take("entry", "entry %d length" % i, 4)
            self.take("entry", "entry %d date and time" % i, 4)
            self.take("entry", "entry %d zlib data" % i, n)
        n = struct.unpack_from("<I", self.data, self.at)[0]
        self.take("uninstaller", "uninstaller length", 4)
        self.take("uninstaller", "uninstaller data", n)
        if self.at != len(self.data):
            raise ValueError("the sound package has bytes after its uninstaller")


def c_text(raw):
    """A text as the scripted user writes it: quoted, with C escapes."""
    out = '"'
    for b in raw:
        c = chr(b)
        if c in '"\\':
            out += "\\" + c
        elif c == "\r":
            out += "\\r"
        elif c == "\n":
            out += "\\n"
        elif b < 32 or b >= 127:
            out += "\\x%02x" % b
        else:
            out += c
    return out + '"'


def program_end(program):
    """Where the setup program's own bytes end, as its headers say: a
    package cannot start before it. Windows programs: the headers and the
    sections' data; ELF programs: the header tables; else 2."""
    def u16(at):
        return struct.unpack_from("<H", program, at)[0]

    def u32(at):
        return struct.unpack_from("<I", program, at)[0]
    if program[:2] == b"MZ" and len(program) >= 64:
        pe = u32(0x3C)
        if pe >= 64 and pe + 24 <= len(program) and program[pe:pe + 4] == b"PE\0\0":
            optional = pe + 24
            end = u32(optional + 60)
            table = optional + u16(pe + 20)
            for i in range(u16(pe + 6)):
                size, data = struct.unpack_from("<II", program, table + 40 * i + 16)
                if size:
                    end = max(end, data + size)
            return end
    if program[:4] == b"\x7fELF" and program[4] == 2:
        ph, sh = struct.unpack_from("<QQ", program, 0x20)
        phsize, phnum, shsize, shnum = struct.unpack_from("<HHHH", program, 0x36)
        return max(ph + phsize * phnum, sh + shsize * shnum, 2)
    return 2


def main():
    setup_path, out = sys.argv[1], sys.argv[2]
    setup = open(setup_path, "rb").read()
    start = struct.unpack("<I", setup[-4:])[0]
    program, package = setup[:start], setup[start:-4]
    walk = Walk(package)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "program.img"), "wb") as f:
        f.write(program)
    cases = []

    def add(name, form, data, expect, script=None):
        file = "%03d.bin" % len(cases)
        with open(os.path.join(out, file), "wb") as f:
            f.write(data)
        if script is not None:
            with open(os.path.join(out, file + ".script"), "w") as f:
                f.write(script)
        cases.append((name, form, file, expect))

    def packaged(name, data, expect="damaged", script=None):
        """A changed package, as a setup and as install.1."""
        add(name, "setup", data + struct.pack("<I", start), expect, script)
        add(name, "beside", data, expect, script)

    def tail(name, tail):
        """The sound package with another end of the program after it."""
        data = package + tail
        whole = len(program) + len(data)
        offset = struct.unpack("<I", data[-4:])[0] if whole >= len(program) + 4 else None
        found = offset is not None and max(2, program_end(program)) <= offset <= whole - 4
        add(name, "setup", data, "damaged" if found else "missing")
        add(name, "beside-setup", data, "damaged")

    def changed(at):
        data = bytearray(package)
        data[at] ^= 0x01
        return bytes(data)

    def shown(readme, licence):
        return ("click 102\nexpect 238 %s\nclick 102\nexpect 238 %s\nclick 2\n"
                'answer YES "Do you want to abort this installation ?"\n' % (c_text(readme), c_text(licence)))

    def text(data, name):
        a, b = walk.texts[name]
        return data[a:b]

    # The sound package itself goes on to its pages.
    packaged("sound package", package, "shown", shown(text(package, "readme"), text(package, "licence")))

    # Cut at every boundary of the record and of the sections after it, and
    # inside every section.
    # What lies behind the record and text blocks is checked while the
    # pages show.
    def at_run(section):
        return "damaged-run" if section in ("entry", "uninstaller") else "damaged"
    for section, name, a, b in walk.items:
        packaged("cut before %s" % name, package[:a], at_run(section))
        if section == "record":
            continue
        if name.endswith("zlib data") and b - a > 1:
            packaged("cut inside %s" % name, package[:(a + b) // 2], at_run(section))
            packaged("cut before the last byte of %s" % name, package[:b - 1], at_run(section))
        elif b - a > 1:
            packaged("cut inside %s" % name, package[:a + (b - a) // 2], at_run(section))
    # Inside the record: an integer, a string's length, its text, its NUL,
    # the record checksum.
    record = {name: (a, b) for section, name, a, b in walk.items if section == "record"}
    a, b = record["format value"]
    packaged("cut inside format value", package[:a + 2])
    a, b = record["product name"]
    packaged("cut inside the length of product name", package[:a + 2])
    packaged("cut inside the text of product name", package[:(a + 4 + b) // 2])
    packaged("cut before the NUL of product name", package[:b - 1])
    a, b = record["record checksum"]
    packaged("cut inside record checksum", package[:a + 3])
    # The start offset at the program's end: missing, or cut short.
    for keep in range(4):
        tail("start offset cut to %d bytes" % keep, struct.pack("<I", start)[:keep])

    # One byte changed in every field of the record and in every section.
    for section, name, a, b in walk.items:
        if section == "record":
            # An integer's low byte; a string's text where it has one, else
            # its length.
            n = b - a - 5
            at = a + 4 + n // 2 if n > 0 else a
            packaged("byte changed in %s" % name, changed(at))
        elif name.endswith(" text"):
            # Text blocks carry no checksum: the changed text is shown.
            data = changed(a + (b - a) // 2)
            if data[a + (b - a) // 2] in b"\r\n\0":
                raise ValueError("pick another byte of " + name)
            packaged("byte changed in %s" % name, data, "shown",
                     shown(text(data, "readme"), text(data, "licence")))
        elif name.endswith(" length"):
            # The last text block one byte longer or shorter still lies
            # within the package: the entries behind it are found out of
            # place. The readme's puts the licence's length out of place.
            last = name == ("licence length" if walk.licence == 1 else "readme length")
            packaged("byte changed in %s" % name, changed(a),
                     "damaged-run" if last or section in ("entry", "uninstaller") else "damaged")
        elif name.endswith("zlib data"):
            packaged("byte changed inside %s" % name, changed((a + b) // 2), "damaged-run")
            packaged("byte changed in the Adler-32 of %s" % name, changed(b - 1), "damaged-run")
        elif name == "uninstaller data" and walk.uninstaller == 1:
            # The installed uninstaller: a Windows program carries its
            # checksum, an ELF program its tables.
            packaged("byte changed in the checksummed uninstaller", changed(a + (b - a) * 3 // 4), "damaged-run")
        # The dates of entries carry no check.
    for k in range(4):
        offset = bytearray(struct.pack("<I", start))
        offset[k] ^= 0x01
        tail("byte %d of the start offset changed" % k, bytes(offset))

    # A damaged record of many objects is refused as quickly as a small one:
    # the setup reads nothing into its wizard before the check. (Each
    # folder's parent is looked for among all folders before it.)
    def folder(i):
        return (struct.pack("<i", 4) + struct.pack("<I", 0) + b"\0" + struct.pack("<I", 0) + b"\0" +
                struct.pack("<I", 6) + b"F%05d\0" % i)
    a, b = record["object count"]
    packaged("record of 100000 more objects",
             package[:a] + struct.pack("<i", 100003) + b"".join(folder(i) for i in range(100000)) + package[b:])

    # An install.1 beside a sound setup is never read: the setup goes on
    # with its own package, whatever lies beside it.
    own = shown(text(package, "readme"), text(package, "licence"))
    a, b = record["product name"]
    add("install.1 with a changed record beside a sound setup", "beside-sound", changed(a + 4), "shown", own)
    a, b = [(a, b) for s, n, a, b in walk.items if n.endswith("zlib data")][0]
    add("install.1 with a changed entry beside a sound setup", "beside-sound", changed((a + b) // 2), "shown", own)
    add("install.1 without its uninstaller beside a sound setup", "beside-sound",
        package[:walk.items[-1][2]], "shown", own)
    add("install.1 a program without a package beside a sound setup", "beside-sound", program, "shown", own)
    # No package anywhere.
    add("program without a package, no install.1", "none", b"", "missing")

    with open(os.path.join(out, "cases"), "w") as f:
        for case in cases:
            f.write("\t".join(case) + "\n")


if __name__ == "__main__":
    main()
