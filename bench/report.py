#!/usr/bin/env python3
"""Runs the benchmarks of a bench build and prints the table of bench/cases.tsv.

Every Google Benchmark binary of the build runs whole ("suite": all its cases in
one process, in random interleaving); then every case of the table runs alone
(a process of its own running only that case's benchmarks, ours and the
references interleaved). Medians of 5 repetitions. For each case the table shows
ours, the best reference and their ratio, alone and in the suite, whether the
two ratios agree within noise, and whether the goal is met; then, by row, how
the reference is called and how the pair is timed, and for every goal not met
the reason the table records for it. Binaries that are
not Google Benchmark programs run once and their output is shown as it is.

Usage: report.py BUILD_DIR [--repetitions N] [--only REGEX] [--out DIR] [--reuse]
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Thread CPU time counts only the calling thread: OpenBLAS helper threads would
# hide part of a solve's cost, so every benchmark runs with one BLAS thread.
os.environ["OPENBLAS_NUM_THREADS"] = "1"


def parse_cases(path):
    cases = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) not in (6, 7):
                sys.exit(f"cases.tsv: {len(fields)} columns instead of 6 or 7 in {line!r}")
            label, goal, metric, ours, refs, path = fields[:6]
            shortfall = fields[6].strip() if len(fields) == 7 else ""
            m = re.fullmatch(r"<=\s*([0-9.eE+-]+)", goal.strip())
            if not m and goal.strip() != "-":
                sys.exit(f"cases.tsv: bad goal {goal!r} in {label!r}")
            cases.append({
                "label": label,
                "goal": float(m.group(1)) if m else None,
                "metric": metric,
                "ours": [split_ref(ours)],
                "refs": [] if refs.strip() == "-" else [split_ref(r) for r in refs.split(",")],
                "path": path.strip(),
                "shortfall": shortfall,
            })
    return cases


def split_ref(text):
    """binary:regex[@counter] -> (binary, regex, metric override or None)."""
    binary, _, rest = text.strip().partition(":")
    pattern, _, counter = rest.partition("@")
    return binary, pattern, f"counter:{counter}" if counter else None


def is_google_benchmark(path):
    try:
        out = subprocess.run(["ldd", path], capture_output=True, text=True, check=False).stdout
    except OSError:
        return False
    return "libbenchmark" in out


REUSE = False
# What the benchmarks said they loaded, "name: LAPACK from X, BLAS from Y" lines.
LOADED = []

# The reference LAPACK and BLAS of the distribution, as testsupport/lapack_refs.h
# loads them for the netlib column.
REFERENCE_LAPACK = "/usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3"
REFERENCE_BLAS = "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3"


def ldd(path, env=None):
    """The shared libraries `path` loads, by name, as real files."""
    try:
        out = subprocess.run(["ldd", path], capture_output=True, text=True, check=False,
                             env=dict(os.environ, **(env or {}))).stdout
    except OSError:
        return {}
    found = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\S+) => (\S+) \(", line)
        if m:
            found[m.group(1)] = os.path.realpath(m.group(2))
    return found


def package_of(path):
    try:
        out = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True, check=False).stdout
    except OSError:
        return "?"
    return out.split(":")[0] if out else "?"


def load():
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def check_libraries(bindir, binaries):
    """Shows with ldd which LAPACK the code under test and each reference column
    use, and whether the netlib column is the reference LAPACK."""
    print("== LAPACK libraries (ldd)")
    by_libraries = {}
    for b in binaries:
        libs = ldd(os.path.join(bindir, b))
        if "liblapack.so.3" not in libs:
            continue
        shown = ", ".join(f"{n} -> {libs[n]}" for n in ("liblapack.so.3", "libblas.so.3", "libopenblas.so.0")
                          if n in libs)
        by_libraries.setdefault(shown, []).append(b)
    for shown, users in by_libraries.items():
        print(f"  code under test ({', '.join(users)}): {shown}")
    # The netlib column loads the reference BLAS first and the reference LAPACK
    # beside it: ldd with the reference BLAS's directory first shows the same.
    libs = ldd(REFERENCE_LAPACK, {"LD_LIBRARY_PATH": os.path.dirname(REFERENCE_BLAS)})
    lapack, blas = os.path.realpath(REFERENCE_LAPACK), libs.get("libblas.so.3", "?")
    reference = blas == os.path.realpath(REFERENCE_BLAS) and not any("openblas" in f for f in (lapack, blas)) \
        and not any("openblas" in n for n in libs)
    said = [line for line in LOADED if line.startswith("netlib:")]
    agrees = all(lapack in line and blas in line for line in said)
    verdict = "the reference LAPACK and BLAS" if reference and agrees else "NOT the reference LAPACK"
    print(f"  netlib column: {lapack} ({package_of(lapack)}) with {blas} ({package_of(blas)}): {verdict}"
          + ("" if agrees else f"; the benchmarks loaded: {'; '.join(said)}"))
    openblas = os.path.realpath("/usr/lib/x86_64-linux-gnu/libopenblas.so.0")
    if os.path.exists(openblas):
        print(f"  openblas columns (1 thread, all {os.cpu_count()} cores): {openblas}")


def run_benchmark(path, out_file, repetitions, pattern=None):
    """Runs a Google Benchmark binary into a JSON file (or, with --reuse, reads
    the file of an earlier run); the runs by name."""
    if REUSE:
        return read_results(path, out_file, pattern)
    args = [path, f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
            "--benchmark_format=console", f"--benchmark_out={out_file}", "--benchmark_out_format=json"]
    if pattern:
        args.append(f"--benchmark_filter={pattern}")
    proc = subprocess.run(args, capture_output=True, text=True, check=False)
    if proc.returncode != 0 or not os.path.exists(out_file):
        print(f"  {os.path.basename(path)} failed ({proc.returncode}): {proc.stderr.strip()[-400:]}")
        return {}
    if not pattern:
        # the libraries a benchmark says it measured (printed before its runs)
        for line in proc.stdout.splitlines():
            if re.search(r"(LAPACK|BLAS) from|not measured", line):
                print(f"   {line.strip()}")
                LOADED.append(line.strip())
    return read_results(path, out_file, pattern)


def read_results(path, out_file, pattern):
    try:
        with open(out_file) as f:
            data = json.load(f)
    except (OSError, ValueError):
        print(f"  {os.path.basename(path)}: no results (no benchmark matched {pattern!r})")
        return {}
    # Repetitions of each run, by run name (the name without the aggregate); a
    # benchmark that reports its aggregates only gives its median instead.
    runs, medians = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[b["run_name"]] = b
            continue
        runs.setdefault(b["run_name"], []).append(b)
    for name, b in medians.items():
        runs.setdefault(name, [b])
    return runs


def value(metric, run):
    """The measured value of one repetition (time in ns, or a counter)."""
    if metric in ("time", "cpu"):
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
        return run["real_time" if metric == "time" else "cpu_time"] * scale
    if metric.startswith("counter:"):
        total = 0.0
        for name in metric[len("counter:"):].split("+"):
            if name not in run:
                return None
            total += run[name]
        return total
    sys.exit(f"cases.tsv: unknown metric {metric!r}")


def measure(runs, metric, pattern):
    """Median and relative spread of the run whose name matches `pattern`."""
    for name, reps in runs.items():
        if re.fullmatch(pattern, name):
            values = [v for v in (value(metric, r) for r in reps) if v is not None]
            if not values:
                return None
            median = statistics.median(values)
            spread = (max(values) - min(values)) / median if median else 0.0
            return median, spread, name
    return None


def best(runs_by_binary, metric, refs):
    found = [measure(runs_by_binary.get(b, {}), own or metric, p) for b, p, own in refs]
    found = [f for f in found if f]
    return min(found, key=lambda f: f[0]) if found else None


def fmt(v, metric):
    if v is None:
        return "-"
    if metric in ("time", "cpu"):
        for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
            if v >= scale:
                return f"{v / scale:.3g} {unit}"
        return f"{v:.3g} ns"
    return f"{v:.4g}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--only", help="run only the cases whose label matches this regex")
    ap.add_argument("--out", default=None, help="directory of the JSON results")
    ap.add_argument("--reuse", action="store_true", help="print the table of the results of an earlier run")
    opts = ap.parse_args()
    global REUSE
    REUSE = opts.reuse
    bindir = os.path.join(opts.build, "bin")
    out = opts.out or os.path.join(opts.build, "bench-results")
    os.makedirs(out, exist_ok=True)
    cases = parse_cases(os.path.join(HERE, "cases.tsv"))
    if opts.only:
        cases = [c for c in cases if re.search(opts.only, c["label"])]
    binaries = sorted(f for f in os.listdir(bindir) if f.endswith("_bench"))
    needed = {b for c in cases for b, _, _ in c["ours"] + c["refs"]}

    print(f"== Suites ({', '.join(binaries)}); load average {load()} on {os.cpu_count()} cores")
    suite = {}
    for b in binaries:
        path = os.path.join(bindir, b)
        if opts.only and b not in needed:
            continue
        if is_google_benchmark(path):
            print(f"-- {b}", flush=True)
            suite[b] = run_benchmark(path, os.path.join(out, f"{b}.suite.json"), opts.repetitions)
        elif not opts.only and not REUSE:
            print(f"-- {b} (own output)", flush=True)
            proc = subprocess.run([path], capture_output=True, text=True, check=False)
            print(proc.stdout.rstrip())

    check_libraries(bindir, binaries)
    print("== Cases alone", flush=True)
    alone = []
    for i, c in enumerate(cases):
        runs = {}
        for b in {b for b, _, _ in c["ours"] + c["refs"]}:
            path = os.path.join(bindir, b)
            if not os.path.exists(path):
                continue
            pattern = "|".join(sorted({f"^{p}$" for bb, p, _ in c["ours"] + c["refs"] if bb == b}))
            runs[b] = run_benchmark(path, os.path.join(out, f"case{i}.{b}.json"), opts.repetitions, pattern)
        alone.append(runs)

    print(f"\nload average now {load()}; ratio = ours / reference, medians of {opts.repetitions}")
    header = ("#", "case", "goal", "ours alone", "ref alone", "ratio alone", "ours suite", "ref suite", "ratio suite",
              "agree", "met")
    rows = []
    for number, (c, runs) in enumerate(zip(cases, alone), 1):
        row = [str(number), c["label"], "-" if c["goal"] is None else f"<= {c['goal']:g}"]
        ratios = []
        for source in (runs, suite):
            o = best(source, c["metric"], c["ours"])
            r = best(source, c["metric"], c["refs"]) if c["refs"] else None
            ratio = None
            if o and c["refs"] and r:
                ratio = o[0] / r[0]
            elif o and not c["refs"]:
                ratio = o[0]
            row += [fmt(o[0] if o else None, c["metric"]), fmt(r[0] if r else None, c["metric"]),
                    f"{ratio:.3g}" if ratio is not None and c["refs"] else "-"]
            ratios.append((ratio, (o[1] if o else 0) + (r[1] if r else 0)))
        (ra, na), (rs, ns) = ratios
        if ra is None or rs is None:
            agree = "missing"
        else:
            # Within noise: the two ratios differ by less than the repetitions'
            # spread of both runs, and never by more than 15 %.
            diff = abs(ra - rs) / max(ra, rs) if max(ra, rs) > 0 else 0.0
            agree = "yes" if diff <= max(0.05, min(0.15, na + ns)) else f"no ({diff:.0%})"
        worst = max(r for r in (ra, rs) if r is not None) if ra is not None or rs is not None else None
        met = "-" if worst is None or c["goal"] is None else ("yes" if worst <= c["goal"] else "NO")
        row += [agree, met]
        rows.append(row)
    widths = [max(len(str(x)) for x in col) for col in zip(header, *rows)]
    for r in [header] + rows:
        print("  ".join(str(x).ljust(w) for x, w in zip(r, widths)))
    print("\nHow each reference is called and timed, by row:")
    for number, c in enumerate(cases, 1):
        if c["path"] != "-":
            print(f"  {number:>3}  {c['path']}")
    print_shortfalls(cases, [row[-1] for row in rows])


def print_shortfalls(cases, met):
    """Lists every goal not met with the reason cases.tsv records for it; a goal
    missed without a recorded reason is named as such, and so is a row met in
    this run that keeps a reason (a load-bound row, or a reason gone stale)."""
    lines = []
    for number, (c, m) in enumerate(zip(cases, met), 1):
        if m == "NO":
            lines.append(f"  {number:>3}  {c['shortfall'] or 'NO REASON RECORDED'}")
        elif m == "yes" and c["shortfall"]:
            lines.append(f"  {number:>3}  met in this run; a reason for missing it is recorded (load-bound, or stale)")
    if lines:
        print("\nGoals not met, and why, by row:")
        print("\n".join(lines))


if __name__ == "__main__":
    main()
