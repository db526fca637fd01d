#!/usr/bin/env python3
"""Writes a log of as many launches as it can hold: a drive of stops and goes.

    launch_logs.py RECORDS OUT.json

Ten records a second; VSS alternates between 0 and 2 km/h at full throttle, so that every
second record starts a launch (RECORDS / 2 of them), with RR falling and RPM rising
through each pair as in a pull-away. About 70 bytes a record.
"""

import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    records = int(sys.argv[1])
    with open(sys.argv[2], "w") as out:
        out.write("[")
        for i in range(records):
            going = i % 2 == 1
            out.write("%s\n{\"TIME\":%d,\"VSS\":%s,\"RPM\":%d,\"RR\":%s,\"TPS\":100,\"ALPHA\":%d,\"VBAT\":12.6}"
                      % ("," if i else "", i, "2" if going else "0", 3200 if going else 1500,
                         "2.4" if going else "2.45", 40 if going else 0))
        out.write("]\n")


if __name__ == "__main__":
    main()
