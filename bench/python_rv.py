#!/usr/bin/env python3
"""model.rv from Python against the peakgrid program on the same grid, in one run.

    build/korva-python bench/python_rv.py [--bin-dir build/bin] [--repeat 3]
                                          [--moments adaptive|grid]

The grid: 30 magnitudes (5.0 to 7.9 by 0.1) x 20 distances (10 to 200 km, log-spaced) x
100 periods (0.01 s to 10 s, log-spaced), 5% damping, on the bundled model. peakgrid
computes pgv, pga and the 100 periods of every cell (102 ordinates) and writes its tables;
model.rv computes pgd, pgv, pga and the 100 periods (103 ordinates) and returns them.
Each runs on one thread and on all the cores of this process, --repeat times in rotating
order; reported: the best wall time, the cost per ordinate, and the Python call's cost
against the program's.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "build" / "python"))
import korva  # noqa: E402

NMAG, NDIST, NPER = 30, 20, 100
MAGLOW, DMAG, RLOW, RHIGH, DAMP = 5.0, 0.1, 10.0, 200.0, 0.05


def grid():
    amag = np.float32(MAGLOW) + np.arange(NMAG, dtype=np.float32) * np.float32(DMAG)
    dlogr = np.float32(np.log10(np.float32(RHIGH) / np.float32(RLOW))) / np.float32(NDIST - 1)
    r = np.float32(RLOW) * np.power(np.float32(10.0), np.arange(NDIST, dtype=np.float32) * dlogr)
    periods = np.geomspace(0.01, 10.0, NPER).astype(np.float32)
    return amag, r, periods


def control_file(periods):
    entries = [-1.0, 0.0] + [str(p) for p in periods]
    lines = ["python_rv benchmark grid", "bench.sum", "!", "!", "!", "model.params", "!",
             "bn", "!", " 0.0 0.0", "!", f" {MAGLOW} {DMAG} {NMAG}", "!",
             f" {RLOW} {RHIGH} {NDIST}", "!", " 0", "!", " 2", "!",
             f" {DAMP} {len(entries)}", "!"] + [f" {e}" for e in entries]
    return "\n".join(lines) + "\n"


def time_peakgrid(bin_dir, work, threads, moments):
    start = time.perf_counter()
    subprocess.run([str(bin_dir / "peakgrid"), "bench.ctl", "--quiet", "--table-names=long",
                    f"--threads={threads}", f"--rv-moments={moments}"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def time_rv(model, amag, r, periods, threads, moments):
    start = time.perf_counter()
    model.rv(amag, r, periods, damping=DAMP, moments=moments, threads=threads)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin-dir", type=Path, default=ROOT / "build" / "bin")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--moments", default="adaptive", choices=["adaptive", "grid"])
    args = ap.parse_args()
    cores = len(os.sched_getaffinity(0))
    amag, r, periods = grid()
    with tempfile.TemporaryDirectory(prefix="korva-bench-") as tmp:
        work = Path(tmp)
        (work / "model.params").write_bytes(
            (ROOT / "examples" / "wna-generic-rock.params").read_bytes())
        (work / "bench.ctl").write_text(control_file(periods))
        model = korva.Model.read(work / "model.params")
        runs = {}
        for rep in range(args.repeat):
            order = [("peakgrid", 1), ("model.rv", 1), ("peakgrid", cores), ("model.rv", cores)]
            order = order[rep % len(order):] + order[:rep % len(order)]
            for what, threads in order:
                if what == "peakgrid":
                    t = time_peakgrid(args.bin_dir, work, threads, args.moments)
                else:
                    t = time_rv(model, amag, r, periods, threads, args.moments)
                runs.setdefault((what, threads), []).append(t)
    cells = NMAG * NDIST
    ordinates = {"peakgrid": cells * (NPER + 2), "model.rv": cells * (NPER + 3)}
    print(f"grid {NMAG} x {NDIST} x {NPER}, {args.moments} moments, best of {args.repeat}")
    print(f"{'run':<10} {'threads':>7} {'best s':>9} {'us/ordinate':>12}")
    best = {}
    for (what, threads), times in runs.items():
        best[(what, threads)] = min(times)
        per = min(times) / ordinates[what] * 1e6
        print(f"{what:<10} {threads:>7} {min(times):>9.3f} {per:>12.2f}")
    for threads in sorted({1, cores}):
        py = best[("model.rv", threads)] / ordinates["model.rv"]
        pg = best[("peakgrid", threads)] / ordinates["peakgrid"]
        print(f"{threads} thread(s): model.rv costs {100 * (py / pg - 1):+.1f} % per ordinate "
              "against peakgrid")


if __name__ == "__main__":
    main()
