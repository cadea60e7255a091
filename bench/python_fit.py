#!/usr/bin/env python3
"""korva.fit on 30 Fourier spectra of 60 frequencies with 12 free values, one thread
against all the cores, and a 200-sample bootstrap.

    PYTHONPATH=build/python python3 bench/python_fit.py [--repeat 3] [--bootstrap 200]

The data: 5 events (M 4.5 to 7.0, stress 30 to 250 bars) x 6 stations (10 to 150 km,
kappa 0.01 to 0.06 s) of the bundled model with Q 250 f^0.45, 60 log-spaced frequencies
from 0.3 to 20 Hz, seeded log-normal noise of 0.1 in log10. Free: stress per event,
kappa per station and a shared Qr1 (12 values), from the bundled model's 70 bars, 0.035 s
and 180 (--kind psa: response spectra at 60 periods, 0.02 to 5 s). Reported: the best wall time of one fit on 1 thread and on all cores (--repeat
times, alternating), and of one fit with the bootstrap on all cores.
"""
import argparse
import os
import sys
import time
import warnings
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "build" / "python"))
import korva  # noqa: E402
from korva.fitting import ObservedSpectrum  # noqa: E402


def data(model, kind):
    f = np.geomspace(0.3, 20.0, 60) if kind == "fas" else np.geomspace(0.02, 5.0, 60)
    events = [f"e{k}" for k in range(5)]
    stations = [f"s{k}" for k in range(6)]
    stress = dict(zip(events, (30.0, 60.0, 100.0, 150.0, 250.0)))
    mags = dict(zip(events, (4.5, 5.2, 5.9, 6.4, 7.0)))
    kappa = dict(zip(stations, (0.01, 0.02, 0.03, 0.04, 0.05, 0.06)))
    dists = dict(zip(stations, (10.0, 20.0, 35.0, 60.0, 100.0, 150.0)))
    rng = np.random.default_rng(1)
    obs = []
    for e in events:
        for s in stations:
            m = model.replace(stress=stress[e], kappa=kappa[s], Qr1=250.0, qr2=250.0)
            if kind == "fas":
                a = m.fas(f, mags[e], dists[s]).total[0, 0].astype(float)
            else:
                a = m.rv(mags[e], dists[s], periods_s=f).psa[0, 0].astype(float)
            obs.append(ObservedSpectrum(e + s, e, s, mags[e], dists[s], f,
                                        a * 10.0 ** rng.normal(0.0, 0.1, len(f)), kind))
    return obs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--bootstrap", type=int, default=200)
    parser.add_argument("--kind", choices=("fas", "psa"), default="fas",
                        help="psa: 60 periods 0.02 to 5 s through random vibration")
    args = parser.parse_args()
    warnings.simplefilter("ignore", RuntimeWarning)
    model = korva.Model.read(ROOT / "examples" / "wna-generic-rock.params")
    obs = data(model, args.kind)
    cores = korva._engine.thread_count(0)
    kw = dict(free=["qr1"], per_event=["stress"], per_station=["kappa"], kind=args.kind,
              band=(0.3, 20.0) if args.kind == "fas" else (0.02, 5.0))
    best = {1: np.inf, cores: np.inf}
    for _ in range(args.repeat):
        for threads in best:
            t = time.perf_counter()
            res = korva.fit(model, obs, threads=threads, **kw)
            best[threads] = min(best[threads], time.perf_counter() - t)
    print(f"30 {args.kind} spectra x 60 values, {len(res.estimates)} free values, "
          f"{res.nfev} evaluations of the residuals")
    for threads, t in best.items():
        print(f"one fit, {threads:2d} thread(s): {t:.3f} s (best of {args.repeat})")
    if args.bootstrap:
        t = time.perf_counter()
        korva.fit(model, obs, threads=cores, bootstrap=args.bootstrap, seed=1, **kw)
        print(f"one fit and a {args.bootstrap}-sample bootstrap, {cores} cores: "
              f"{time.perf_counter() - t:.3f} s")
    print(f"(load average {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
