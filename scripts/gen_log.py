#!/usr/bin/env python3
"""Writes a deterministic, realistic drive log.

    gen_log.py RECORDS OUT.json [--seed N]     endless driving cut at RECORDS (benchmarks)
    gen_log.py --sample OUT.json [--seed N] [--lead S] [--engage RPM]
                                               one short drive of about four minutes

The sample drive's options make a second run to compare with the first: --lead idles S
seconds longer at the start (every launch starts S later), --engage sets the RPM at which
the clutch takes up drive (3000 by default), as a change of clutch weights or springs does.

The endless drive repeats: pull away, cruise, brake, idle. The sample drive models a CVT
(see CvtDrive): it idles, pulls away gently to town speed, cruises, stops, pulls away at
full throttle to highway speed, cruises, eases off, cruises again, stops, and pulls away at
full throttle twice more. Ten records a second; TIME counts tenths of a second
and now and then repeats a value. About every 50th channel value is written as a string
with blanks around it (" 12.5 "), and every record carries extra members ("GEAR",
"FLAGS", once a second "ODO") that the reader skips. About 110 bytes per record.
"""

import argparse
import itertools
import math
import random
import sys


def drive(rng):
    """Yields (vss km/h, rpm, rr, tps %, alpha, vbat V, gear) ten times a second, forever."""
    vss = 0.0
    while True:
        yield from idling(rng, rng.randint(50, 300))
        target = rng.uniform(40.0, 120.0)
        throttle = rng.uniform(25.0, 85.0)
        vss = yield from pull_away(rng, vss, target, throttle)
        vss = yield from cruise(rng, vss, target, rng.randint(300, 3000))
        vss = yield from brake(rng, vss, rng.uniform(0.15, 0.6), 0.0)


def sample_drive(rng, lead=0, engage=3000.0):
    """Yields the same tuples as drive() for one scripted drive of about five minutes,
    idling `lead` records longer at the start, the clutch engaging at `engage` RPM."""
    car = CvtDrive(rng)
    car.ENGAGE = engage
    yield from car.idle(120 + lead)
    yield from car.pull(35.0, 50.0)
    yield from car.cruise(50.0, 450)
    yield from car.slow(1.0, 0.0)
    yield from car.idle(150)
    yield from car.pull(100.0, 108.0)
    yield from car.cruise(100.0, 400)
    yield from car.slow(0.25, 70.0)
    yield from car.cruise(70.0, 250)
    yield from car.slow(1.6, 0.0)
    yield from car.idle(100)
    yield from car.pull(100.0, 95.0)
    yield from car.slow(1.4, 0.0)
    yield from car.idle(80)
    yield from car.pull(60.0, 60.0)
    yield from car.slow(1.2, 0.0)
    yield from car.idle(100)


class CvtDrive:
    """A vehicle with a centrifugal clutch and a continuously variable transmission.

    The engine idles at about 1,500 RPM; the clutch takes up drive from about 3,000 RPM and
    slips until the engine's speed is that of the belt at its low ratio. From there RPM
    rises with speed at the low ratio (RR 2.45) up to the shift speed, which it holds while
    the ratio runs down to overdrive (RR 0.55); at overdrive RPM rises with speed again.
    The shift speed rises with throttle, to 6,500 RPM at full throttle. Off the throttle
    the ratio shifts back towards low. While the clutch is engaged, RPM = RR x VSS x K,
    with K the engine's RPM per km/h at a ratio of 1 (wheel and final drive)."""

    LOW = 2.45
    OVERDRIVE = 0.55
    WHEEL_RADIUS = 0.207       # m
    FINAL_DRIVE = 9.2
    K = 1.0 / 3.6 / (2 * math.pi * WHEEL_RADIUS) * 60.0 * FINAL_DRIVE
    IDLE = 1500.0
    ENGAGE = 3000.0
    RELEASE = 2200.0           # the clutch lets go below this
    BACKSHIFT = 2600.0         # RPM the ratio holds off the throttle

    def __init__(self, rng):
        self.rng = rng
        self.vss = 0.0
        self.rpm = self.IDLE
        self.rr = self.LOW
        self.engaged = False

    @staticmethod
    def shift_speed(throttle):
        return 3300.0 + 3200.0 * (max(0.0, throttle) / 100.0) ** 0.8

    def record(self, throttle, rpm_noise=True):
        rng = self.rng
        throttle = min(100.0, max(0.0, throttle))
        rpm = self.rpm + (max(-90.0, min(90.0, rng.gauss(0.0, 30.0))) if rpm_noise else 0.0)
        rr = self.rr + rng.gauss(0.0, 0.001)
        alpha = throttle * 0.8 + rng.gauss(0.0, 0.5)
        vbat = (14.1 if self.vss == 0.0 else 13.9) + rng.gauss(0.0, 0.06)
        return (self.vss, rpm, rr, throttle, alpha, vbat, "D" if self.engaged or self.vss > 0.0 else "N")

    def idle(self, steps):
        for _ in range(steps):
            self.vss = 0.0
            self.engaged = False
            self.rr = self.LOW
            self.rpm += 0.3 * (self.IDLE - self.rpm)
            yield self.record(0.0)

    def drive_ratio(self, target_rpm):
        """The ratio that puts the engine at target_rpm, within the belt's ends, and the
        engine's speed through it."""
        if self.vss <= 0.0:
            self.rr = self.LOW
            return
        self.rr = min(self.LOW, max(self.OVERDRIVE, target_rpm / (self.K * self.vss)))
        self.rpm = self.rr * self.K * self.vss

    def pull(self, throttle, target):
        """Full or part throttle from where the vehicle is up to target km/h."""
        rng = self.rng
        shift = self.shift_speed(throttle)
        # The engine revs up against the open clutch.
        while not self.engaged:
            self.rpm = min(shift, self.rpm + 40.0 * (1.0 + throttle / 20.0))
            if self.rpm >= self.ENGAGE:
                self.engaged = True
            yield self.record(throttle + rng.gauss(0.0, 1.0))
        while self.vss < target:
            pull = (0.25 + 0.9 * throttle / 100.0) * max(0.1, 1.0 - self.vss / 140.0)
            self.vss = min(target, self.vss + pull * rng.uniform(0.85, 1.15))
            belt = self.LOW * self.K * self.vss
            if belt < self.rpm:
                # Slipping: the engine flares a little on its way to the belt's speed.
                self.rr = self.LOW
                self.rpm = min(shift, self.rpm + 60.0 * throttle / 100.0)
            else:
                self.drive_ratio(shift)
            yield self.record(throttle + rng.gauss(0.0, 1.0))

    def cruise(self, target, steps):
        rng = self.rng
        for _ in range(steps):
            self.vss = max(5.0, self.vss + rng.gauss(0.0, 0.06) + 0.02 * (target - self.vss))
            throttle = 12.0 + self.vss / 8.0 + rng.gauss(0.0, 1.0)
            self.drive_ratio(self.shift_speed(12.0 + target / 8.0) * 0.8)
            yield self.record(throttle)

    def slow(self, deceleration, until):
        """Off the throttle, slowing by about `deceleration` km/h a tenth down to `until`."""
        rng = self.rng
        while self.vss > until:
            self.vss = max(until, self.vss - deceleration * rng.uniform(0.8, 1.2))
            if self.engaged:
                self.drive_ratio(self.BACKSHIFT)
                if self.rpm < self.RELEASE:
                    self.engaged = False
            if not self.engaged:
                self.rr = self.LOW
                self.rpm += 0.3 * (self.IDLE - self.rpm)
            yield self.record(0.0)


def idling(rng, steps):
    for _ in range(steps):
        yield idle(rng)


def pull_away(rng, vss, target, throttle):
    while vss < target:
        vss = min(target, vss + 0.2 * (0.6 + throttle / 60.0) * rng.uniform(0.7, 1.3))
        yield moving(rng, vss, throttle + rng.gauss(0.0, 2.0), accelerating=True)
    return vss


def cruise(rng, vss, target, steps):
    """Small throttle corrections around the target speed."""
    for _ in range(steps):
        vss = max(5.0, vss + rng.gauss(0.0, 0.08) + 0.01 * (target - vss))
        yield moving(rng, vss, 12.0 + vss / 8.0 + rng.gauss(0.0, 1.5), accelerating=False)
    return vss


def brake(rng, vss, deceleration, until):
    """Off the throttle, slowing by about `deceleration` km/h a tenth down to `until`."""
    while vss > until:
        vss = max(until, vss - deceleration * rng.uniform(0.8, 1.2))
        yield moving(rng, vss, 0.0, accelerating=False)
    return vss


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


def write_log(samples, out, rng):
    """Writes the samples as a log; `rng` is the one the samples draw from, so that a
    given seed always gives the same file."""
    time = 0
    odo = 12345.6
    value_count = 0
    formats = ("{:.1f}", "{:.0f}", "{:.3f}", "{:.1f}", "{:.1f}", "{:.2f}")
    out.write("[\n")
    chunk = []
    separator = ""
    for k, (vss, rpm, rr, tps, alpha, vbat, gear) in enumerate(samples):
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
            out.write(separator + ",\n".join(chunk))
            chunk = []
            separator = ",\n"
        # TIME counts tenths of a second; about one step in 400 repeats the last value.
        if rng.random() >= 0.0025:
            time += 1
    if chunk:
        out.write(separator + ",\n".join(chunk))
    out.write("\n]\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                     usage="%(prog)s (RECORDS | --sample) OUT.json [--seed N] [--lead S] [--engage RPM]")
    parser.add_argument("records", nargs="?", type=int)
    parser.add_argument("out")
    parser.add_argument("--sample", action="store_true",
                        help="write the short scripted drive instead of RECORDS records")
    parser.add_argument("--seed", type=int, default=20240229)
    parser.add_argument("--lead", type=float, default=0.0,
                        help="sample drive: seconds of idling added at the start")
    parser.add_argument("--engage", type=float, default=3000.0,
                        help="sample drive: the RPM at which the clutch takes up drive")
    args = parser.parse_args()
    if args.sample == (args.records is not None):
        parser.error("give either RECORDS or --sample")
    if not args.sample and args.records < 1:
        sys.exit("gen_log.py: RECORDS must be at least 1")
    rng = random.Random(args.seed)
    if args.sample:
        samples = sample_drive(rng, round(args.lead * 10), args.engage)
    else:
        samples = itertools.islice(drive(rng), args.records)
    with open(args.out, "w", encoding="ascii", newline="\n") as out:
        write_log(samples, out, rng)


if __name__ == "__main__":
    main()
