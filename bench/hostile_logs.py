#!/usr/bin/env python3
"""Writes files shaped to cost a log reader more than a good log of their size.

    hostile_logs.py MEGABYTES DIR [NAME...]

Each file is about MEGABYTES * 10^6 bytes (the nested ones a little over); DIR/NAME.json.
Without names, all of them. scripts/bench --hostile measures the reader on them against
a good log of the same size (scripts/gen_log.py).

    brackets        [[[[... : a first element that never ends (and is no object)
    deep_member     one good record whose extra member nests a list as deep as the size allows
    deep_objects    one record of objects nested in each other, never closed
    huge_string     a good log of one record with a string member that takes the whole size
    fake_cuts       the same string made of "a, {" repeats: a cut between records seen everywhere
    vss_string      one record whose VSS is a string of the whole size, no number
    vss_digits      one record whose VSS is a string of digits of the whole size (reads as inf)
    skipped_list    one record with a member holding a list of empty objects: "[{},{},...]"
    repeated        one record of TIME repeated over and over: "TIME":1,"TIME":1,...
"""

import sys

RECORD_HEAD = '{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6'
CHUNK = 1 << 20


def write_repeated(out, piece, total):
    """Writes piece over and over, total bytes in all."""
    block = piece * max(1, CHUNK // len(piece))
    while total >= len(block):
        out.write(block)
        total -= len(block)
    whole, rest = divmod(total, len(piece))
    out.write(piece * whole + piece[:rest])


def brackets(out, size):
    write_repeated(out, "[", size)


def deep_member(out, size):
    depth = (size - 100) // 2
    out.write("[" + RECORD_HEAD + ',"X":')
    write_repeated(out, "[", depth)
    write_repeated(out, "]", depth)
    out.write("}]")


def deep_objects(out, size):
    out.write("[")
    write_repeated(out, '{"a":', size - 2)
    out.write("1")


def string_record(out, size, piece, member="NOTE"):
    out.write("[" + RECORD_HEAD + ',"' + member + '":"')
    write_repeated(out, piece, size - 100)
    out.write('"}]\n')


def huge_string(out, size):
    string_record(out, size, "abcdefghij")


def fake_cuts(out, size):
    string_record(out, size, "a, {")


def vss_string(out, size):
    out.write('[{"TIME":0,"VSS":"')
    write_repeated(out, "abcdefghij", size - 100)
    out.write('","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}]\n')


def vss_digits(out, size):
    out.write('[{"TIME":0,"VSS":"')
    write_repeated(out, "1234567890", size - 100)
    out.write('","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}]\n')


def skipped_list(out, size):
    out.write("[" + RECORD_HEAD + ',"X":[{}')
    write_repeated(out, ",{}", size - 100)
    out.write("]}]\n")


def repeated(out, size):
    out.write("[{")
    write_repeated(out, '"TIME":1,', size - 100)
    out.write('"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}]\n')


SHAPES = {f.__name__: f for f in (brackets, deep_member, deep_objects, huge_string, fake_cuts, vss_string,
                                  vss_digits, skipped_list, repeated)}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    size = int(float(sys.argv[1]) * 1_000_000)
    folder = sys.argv[2]
    names = sys.argv[3:] or list(SHAPES)
    for name in names:
        with open(f"{folder}/{name}.json", "w", encoding="ascii", newline="") as out:
            SHAPES[name](out, size)


if __name__ == "__main__":
    main()
