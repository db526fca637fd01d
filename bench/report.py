#!/usr/bin/env python3
"""Prints the benchmark table of scripts/bench: medians of the benchmark runs, the
Python baseline and the viewer's peak memory, one column per log size.

    bench/report.py RESULTS LOGS SIZE...

RESULTS holds what scripts/bench wrote (bench.json, bench_hugetlb.json, python_<n>.json,
memory_<n>_<run>.json, memory_read_<n>_<run>.json); LOGS the generated logs log_<n>.json.
"""
import glob, json, os, statistics, subprocess, sys

results, logs, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
median, faults, counters = {}, {}, {}
for prefix, file in (("", "bench.json"), ("huge:", "bench_hugetlb.json")):
    for b in json.load(open(os.path.join(results, file)))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            name = prefix + b["run_name"].replace("/real_time", "")
            scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
            median[name] = b["real_time"] * scale  # milliseconds
            if "page_faults" in b:
                faults[name] = b["page_faults"]
            for counter in ("read_gap_ms", "page_build_ms", "second_line_ms", "longest_gap_ms"):
                if counter in b:
                    counters[f"{name}:{counter}"] = b[counter]

def ms(name, n):
    return median.get(f"{name}/{n}")

def size_label(n):
    n = int(n)
    return f"{n // 1000000}M" if n % 1000000 == 0 else f"{n // 1000}k"

rows = []
def row(label, values, target=""):
    rows.append([label] + values + [target])

file_mb = {n: os.path.getsize(os.path.join(logs, f"log_{n}.json")) / 1e6 for n in sizes}
def fmt(v, digits=1):
    return "n/a" if v is None else f"{v:,.{digits}f}"
def throughput(name, n):
    t = ms(name, n)
    return None if t is None else file_mb[n] / (t / 1000)

python = {n: json.load(open(os.path.join(results, f"python_{n}.json")))["median"] * 1000 for n in sizes}
def memory_runs(kind):
    memory = {}
    for n in sizes:
        runs = [json.loads(open(f).read()) for f in glob.glob(os.path.join(results, f"{kind}_{n}_*.json"))
                if os.path.getsize(f)]
        memory[n] = {k: statistics.median(r[k] for r in runs) for k in ("hwm_before_kib", "hwm_after_kib")} if runs else None
    return memory
memory = memory_runs("memory")
memory_read = memory_runs("memory_read")

big = "1000000"
def check(ok):
    return "" if ok is None else ("holds" if ok else "MISSED")
def target(text, name, limit, higher=False):
    if big not in sizes:
        return text
    v = throughput(name, big) if higher else ms(name, big)
    return f"{text}: {check(None if v is None else (v >= limit if higher else v < limit))}"

row("file size (MB)", [fmt(file_mb[n]) for n in sizes])
row("read + derive, file loading included (ms)", [fmt(ms("read_and_derive", n)) for n in sizes])
row("read + derive (MB/s)", [fmt(throughput("read_and_derive", n), 0) for n in sizes],
    target(">= 300 MB/s", "read_and_derive", 300, higher=True))
row("  page faults per read", [fmt(faults.get(f"read_and_derive/{n}"), 0) for n in sizes])
row("read + derive, glibc huge pages for large allocations (MB/s)", [fmt(throughput("huge:read_and_derive", n), 0) for n in sizes])
row("  page faults per read", [fmt(faults.get(f"huge:read_and_derive/{n}"), 0) for n in sizes])
row("bare simdjson pass: load + get_double on every value (ms)", [fmt(ms("simdjson_bare", n)) for n in sizes])
row("bare simdjson pass (MB/s)", [fmt(throughput("simdjson_bare", n), 0) for n in sizes])
row("  page faults per pass", [fmt(faults.get(f"simdjson_bare/{n}"), 0) for n in sizes])
row("bare simdjson pass, parser reused (MB/s)", [fmt(throughput("simdjson_bare_reused_parser", n), 0) for n in sizes])
row("bare simdjson pass, glibc huge pages (MB/s)", [fmt(throughput("huge:simdjson_bare", n), 0) for n in sizes])
row("Python json.load + derive (ms)", [fmt(python[n]) for n in sizes])
row("Python / ours (x)", [fmt(python[n] / ms("read_and_derive", n)) if ms("read_and_derive", n) else "n/a" for n in sizes])
row("chart build, TraceChart (ms)", [fmt(ms("chart_build", n)) for n in sizes], target("< 200 ms", "chart_build", 200))
row("chart build + first paint 1280x640 (ms)", [fmt(ms("first_paint", n)) for n in sizes])
row("full repaint 1280x640, 9 curves (ms)", [fmt(ms("full_repaint", n)) for n in sizes], target("< 15 ms", "full_repaint", 15))
row("pan step: 40 px + repaint (ms)", [fmt(ms("pan_step", n)) for n in sizes], target("< 15 ms", "pan_step", 15))
row("zoom step: x0.85 + repaint (ms)", [fmt(ms("zoom_step", n)) for n in sizes], target("< 15 ms", "zoom_step", 15))
def zoom_over_repaint(n):
    zoom, repaint = ms("zoom_step", n), ms("full_repaint", n)
    return None if zoom is None or repaint is None else zoom - repaint
row("zoom step - full repaint (ms)", [fmt(zoom_over_repaint(n), 2) for n in sizes],
    "<= 1 ms" + ("" if big not in sizes else f": {check(None if zoom_over_repaint(big) is None else zoom_over_repaint(big) <= 1)}"))
# The zoom step alternates between the whole log and 85 % of it; full_repaint draws only
# the first. The repaint of the second shows how much of the difference is the picture.
row("  full repaint of the zoomed-in picture (ms)", [fmt(ms("full_repaint_zoomed", n)) for n in sizes])
row("shift curve: pan step, 500 px wide, binned + painted (ms)", [fmt(ms("xy_update", n)) for n in sizes],
    target("<= 8 ms", "xy_update", 8))
row("cursor drag step: move + readout (ms)", [fmt(ms("cursor_drag_step", n), 3) for n in sizes])
row("cursor drag step with the measurement table (ms)", [fmt(ms("cursor_drag_step_measured", n), 3) for n in sizes],
    target("< 1 ms", "cursor_drag_step_measured", 1))
row("measurement index build, 9 traces (ms)", [fmt(ms("measure_index_build", n)) for n in sizes])
row("  / read + derive (%)",
    [fmt(100 * ms("measure_index_build", n) / ms("read_and_derive", n)) if ms("measure_index_build", n) and ms("read_and_derive", n) else "n/a"
     for n in sizes])
row("measurement of 9 traces over a span (ms)", [fmt(ms("measure_span", n), 4) for n in sizes])
row("finding every launch (ms)", [fmt(ms("find_launches", n), 2) for n in sizes],
    "<= 30 ms at 10M" + ("" if "10000000" not in sizes or ms("find_launches", "10000000") is None
                         else f": {check(ms('find_launches', '10000000') <= 30)}"))
def counter(name, n):
    benchmark, field = name.split(":")
    return counters.get(f"{benchmark}/{n}:{field}")
row("longest event-loop gap while the viewer reads a log (ms)",
    [fmt(counter("event_loop_gap:read_gap_ms", n)) for n in sizes],
    "<= 100 ms" + ("" if big not in sizes or counter("event_loop_gap:read_gap_ms", big) is None
                   else f": {check(counter('event_loop_gap:read_gap_ms', big) <= 100)}"))
row("  then building its page, GUI thread (ms)", [fmt(counter("event_loop_gap:page_build_ms", n)) for n in sizes],
    "< 30 ms" + ("" if big not in sizes or counter("event_loop_gap:page_build_ms", big) is None
                 else f": {check(counter('event_loop_gap:page_build_ms', big) < 30)}"))
row("  then placing a second cursor line and dragging it a step (ms)",
    [fmt(counter("event_loop_gap:second_line_ms", n)) for n in sizes])
row("longest event-loop gap from opening a log to dragging its second line (ms)",
    [fmt(counter("event_loop_gap:longest_gap_ms", n)) for n in sizes],
    "< 100 ms" + ("" if big not in sizes or counter("event_loop_gap:longest_gap_ms", big) is None
                  else f": {check(counter('event_loop_gap:longest_gap_ms', big) < 100)}"))
series_mb = {n: 11 * (int(n) + 1) * 8 / 1e6 for n in sizes}
row("viewer peak memory VmHWM after open (MB)", [fmt(memory[n]["hwm_after_kib"] * 1024 / 1e6) if memory[n] else "n/a" for n in sizes])
row("  of which before the open (MB)", [fmt(memory[n]["hwm_before_kib"] * 1024 / 1e6) if memory[n] else "n/a" for n in sizes])
row("series themselves, 11 x (N+1) x 8 B (MB)", [fmt(series_mb[n]) for n in sizes])
def share(memory, n):
    m = memory[n]
    return None if not m else (m["hwm_after_kib"] - m["hwm_before_kib"]) * 1024 / 1e6 / series_mb[n]
def share_target(memory):
    v = share(memory, big) if big in sizes else None
    return "<= 1.15" + ("" if v is None else f": {check(v <= 1.15)}")
row("peak growth by the open / series (x)", [fmt(share(memory, n), 2) for n in sizes], share_target(memory))
row("peak growth by reading alone / series (x)", [fmt(share(memory_read, n), 2) for n in sizes],
    share_target(memory_read))

header = ["records"] + [size_label(n) for n in sizes] + ["target at 1M"]
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
def line(cells):
    return "| " + " | ".join(str(c).ljust(w) if i == 0 or i == len(cells) - 1 else str(c).rjust(w)
                             for i, (c, w) in enumerate(zip(cells, widths))) + " |"
print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
cpu = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
model = next((l.split(":", 1)[1].strip() for l in cpu.splitlines() if l.startswith("Model name")), "?")
mem_gib = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
print(f"\nmedians of repeated runs; {model}, {os.cpu_count()} cores, {mem_gib:.0f} GiB; "
      f"load average at the end {os.getloadavg()[0]:.1f}")
