#!/usr/bin/env python3
"""Writes a deterministic, realistic drive log for the benchmarks.

    gen_log.py RECORDS OUT.json [--seed N]

The drive repeats: pull away, cruise, brake, idle. Ten records a second; TIME counts
tenths of a second and now and then repeats a value. About every 50th channel value is
written as a string with blanks around it (" 12.5 "), and every record carries extra
members ("GEAR", "FLAGS", once a second "ODO") that the reader skips. About 110 bytes
per record.
"""

import argparse
import math
import random
import sys


def drive(rng):
    """Yields (vss km/h, rpm, rr, tps %, alpha, vbat V, gear) ten times a second, forever."""
    vss = 0.0
    while True:
        # Idle at a stop.
        for _ in range(rng.randint(50, 300)):
            yield idle(rng)
        # Pull away to a cruising speed.
        target = rng.uniform(40.0, 120.0)
        throttle = rng.uniform(25.0, 85.0)
        while vss < target:
            vss = min(target, vss + 0.2 * (0.6 + throttle / 60.0) * rng.uniform(0.7, 1.3))
            yield moving(rng, vss, throttle + rng.gauss(0.0, 2.0), accelerating=True)
        # Cruise with small throttle corrections.
        for _ in range(rng.randint(300, 3000)):
            vss = max(5.0, vss + rng.gauss(0.0, 0.08) + 0.01 * (target - vss))
            yield moving(rng, vss, 12.0 + vss / 8.0 + rng.gauss(0.0, 1.5), accelerating=False)
        # Brake to a stop.
        deceleration = rng.uniform(0.15, 0.6)
        while vss > 0.0:
            vss = max(0.0, vss - deceleration * rng.uniform(0.8, 1.2))
            yield moving(rng, vss, 0.0, accelerating=False)


def idle(rng):
    return (0.0, 780.0 + rng.gauss(0.0, 15.0), 2.45, 0.0, 0.0, 14.1 + rng.gauss(0.0, 0.05), "N")


def moving(rng, vss, throttle, accelerating):
    throttle = min(100.0, max(0.0, throttle))
    # The ratio falls from low (2.45) towards overdrive (0.55) as the speed rises.
    rr = max(0.55, 2.45 - vss / 55.0) + rng.gauss(0.0, 0.01)
    wheel_rpm = vss / 3.6 / (2 * math.pi * 0.3) * 60.0 * 4.1
    rpm = max(800.0, wheel_rpm * rr + (600.0 if accelerating else 0.0)) + rng.gauss(0.0, 20.0)
    alpha = throttle * 0.8 + rng.gauss(0.0, 0.5)
    vbat = 13.9 + rng.gauss(0.0, 0.08)
    return (vss, rpm, rr, throttle, alpha, vbat, "D")


def write_log(records, out, seed):
    rng = random.Random(seed)
    source = drive(rng)
    time = 0
    odo = 12345.6
    value_count = 0
    formats = ("{:.1f}", "{:.0f}", "{:.3f}", "{:.1f}", "{:.1f}", "{:.2f}")
    out.write("[\n")
    chunk = []
    for k in range(records):
        vss, rpm, rr, tps, alpha, vbat, gear = next(source)
        odo += vss / 36000.0
        fields = []
        for name, value, fmt in zip(("VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT"),
                                    (vss, rpm, rr, tps, alpha, vbat), formats):
            value_count += 1
            text = fmt.format(value)
            if value_count % 50 == 0:
                text = '" ' + text + ' "'
            fields.append('"' + name + '":' + text)
        # The odometer is logged once a second.
        odo_member = ',"ODO":%.1f' % odo if k % 10 == 0 else ""
        record = ('{"TIME":%d,%s,"GEAR":"%s"%s,"FLAGS":[%d,0]}'
                  % (time, ",".join(fields), gear, odo_member, 1 if gear == "D" else 0))
        chunk.append(record)
        if len(chunk) == 10000:
            out.write(",\n".join(chunk))
            chunk = []
            if k + 1 < records:
                out.write(",\n")
        # TIME counts tenths of a second; about one step in 400 repeats the last value.
        if rng.random() >= 0.0025:
            time += 1
    if chunk:
        out.write(",\n".join(chunk))
    out.write("\n]\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("records", type=int)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=20240229)
    args = parser.parse_args()
    if args.records < 1:
        sys.exit("gen_log.py: RECORDS must be at least 1")
    with open(args.out, "w", encoding="ascii", newline="\n") as out:
        write_log(args.records, out, args.seed)


if __name__ == "__main__":
    main()
