#!/usr/bin/env python3
"""The comparison point for reading: Python's json module loads a log and plain Python
derives the same eleven series as the viewer's reader (values given as strings read as
numbers, the first record repeated, rates from the differences over TIME).

    python_baseline.py LOG RUNS

Prints one JSON line: {"seconds": [...], "median": s, "points": N + 1}.
"""

import json
import statistics
import sys
import time


def number(value):
    return float(value.strip()) if isinstance(value, str) else float(value)


def derive(records):
    vss, rpm, rr, tps, alpha, vbat = [], [], [], [], [], []
    ms2, revs2, irr, white = [], [], [], []
    previous = None
    for k, record in enumerate(records):
        t = number(record["TIME"])
        v = number(record["VSS"])
        r = number(record["RPM"])
        ratio = number(record["RR"])
        current = (t, v, r, ratio, number(record["TPS"]), number(record["ALPHA"]),
                   number(record["VBAT"]))
        if k == 0:
            for series, value in zip((vss, rpm, rr, tps, alpha, vbat), current[1:]):
                series.append(value)
            white.append(0.0)
            ms2 += [0.0, 0.0]
            revs2 += [0.0, 0.0]
            irr += [0.0, 0.0]
        else:
            seconds = (t - previous[0]) / 10
            if seconds == 0.0:
                irr.append(0.0)
                revs2.append(0.0)
                ms2.append(0.0)
            else:
                irr.append((ratio - previous[3]) / seconds)
                revs2.append(((r - previous[2]) / 60) / seconds)
                ms2.append(((v - previous[1]) / 3.6) / seconds)
        previous = current
        for series, value in zip((vss, rpm, rr, tps, alpha, vbat), current[1:]):
            series.append(value)
        white.append(0.0)
    x = [k * 0.1 for k in range(len(records) + 1)]
    return x, vss, rpm, rr, tps, alpha, vbat, ms2, revs2, irr, white


def main():
    path, runs = sys.argv[1], int(sys.argv[2])
    seconds = []
    points = 0
    for _ in range(runs):
        start = time.perf_counter()
        with open(path, "rb") as file:
            records = json.load(file)
        series = derive(records)
        seconds.append(time.perf_counter() - start)
        points = len(series[0])
        del records, series
    print(json.dumps({"seconds": seconds, "median": statistics.median(seconds), "points": points}))


if __name__ == "__main__":
    main()
