#!/usr/bin/env python3
"""The bytes Zorva's settings file must hold for the choices made on the
five settings pages, built from the file's rules alone (not from the setup
program's code), for the end-to-end test to compare against.

    zorva_ini.py [NAME=VALUE ...] > zorva.ini

NAME is one of
    services  six 0/1 digits: the boxes HTTP, FTP, SOCKS, Telnet, RealMedia,
              VDOLive (default 111111)
    smtp, news, irc, dns   the server edits (default empty)
    ircport   the IRC port edit (default 6667)
    cache     the cache size edit (default 10)
The News port edit is no input: the News record always has port 119.
"""
import re
import struct
import sys

RECORD = 361
NAME_AT, NAME_FIELD = 72, 128


def number(text):
    """A decimal number the way the settings writer reads an edit: leading
    white space, an optional sign, the digits up to the first other
    character; no digits give 0."""
    m = re.match(r"[ \t\n\v\f\r]*([+-]?)([0-9]*)", text)
    if not m.group(2):
        return 0
    value = int(m.group(2))
    value = -value if m.group(1) == "-" else value
    return max(-2**31, min(2**31 - 1, value))


def put(buf, at, value):
    buf[at:at + 4] = struct.pack("<i", value)


def settings(services="111111", smtp="", news="", irc="", ircport="6667", dns="", cache="10"):
    boxes = [c == "1" for c in services]
    head = struct.pack("<7i", 50, 50, 427, 306, 1, 0, number(cache))
    head += struct.pack("<4i", 1, 7, 0, 1) + b"\0" + struct.pack("<3i", 2, 1, 2)

    # (kind, port, offset 16, second port or None, name or None, special)
    records = []
    for on, kind, port, second in zip(boxes, (1, 4, 6, 3, 8, 9), (80, 21, 1080, 23, 1090, 7000),
                                      (80, 21, None, None, None, None)):
        if on:
            records.append((kind, port, 240 if kind == 3 else 120, second, None, None))
    if smtp:
        records.append((5, 25, 120, 25, smtp, None))
        records.append((2, 110, 120, None, smtp, "pop3"))
    if news:
        records.append((5, 119, 120, 119, news, None))
    if irc:
        records.append((5, number(ircport), 120, number(ircport), irc, None))
    if dns:
        records.append((7, 53, 120, 53, dns, "dns"))

    # One buffer for every record: what a record does not set stays from
    # the one before.
    rec = bytearray(RECORD)
    for at in (4, 12, 24, 32, 36, 52, 56, 60, 205, 209, 213, 217):
        put(rec, at, 1)
    body = b""
    for kind, port, timeout, second, name, special in records:
        put(rec, 0, kind)
        put(rec, 8, port)
        put(rec, 16, timeout)
        if second is not None:
            put(rec, 68, second)
        if name is not None:
            raw = name.encode("cp1252")[:NAME_FIELD - 1]  # a longer name is cut
            rec[NAME_AT:NAME_AT + len(raw) + 1] = raw + b"\0"
        if special == "pop3":
            rec[200] = ord("#")
        if special == "dns":
            put(rec, 201, 1)
        body += bytes(rec) + struct.pack("<i", 0)
        rec[200] = 0
        put(rec, 201, 0)

    tail = struct.pack("<5i", 0, 1, 1, 1, 1) + b"\0" + struct.pack("<i", 1) + b"\0"
    data = head + struct.pack("<i", len(records)) + body + tail
    assert len(data) == 87 + 365 * len(records)
    return data


def main(args):
    choices = {}
    for arg in args:
        name, sep, value = arg.partition("=")
        if not sep or name not in ("services", "smtp", "news", "irc", "ircport", "dns", "cache"):
            sys.stderr.write("zorva_ini.py: unknown choice %r\n" % arg)
            return 2
        choices[name] = value
    if not re.fullmatch(r"[01]{6}", choices.get("services", "111111")):
        sys.stderr.write("zorva_ini.py: services takes six 0/1 digits\n")
        return 2
    sys.stdout.buffer.write(settings(**choices))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
