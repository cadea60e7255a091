#!/usr/bin/env python3
"""peakgrid --oq-table end to end: the HDF5 file read back with h5py and interpolated as
OpenQuake's table GMPE interpolates it, against peakgrid's own tables.

The expected layout: Mw [n_m]; Distances [n_d, 1, n_m] with the scalar string attribute
metric; IMLs/PGA, IMLs/PGV [n_d, 1, n_m]; IMLs/SA [n_d, n_p, n_m] and IMLs/T [n_p]; Total/
the same, with Total/T. All 64-bit floats; medians linear, PGA and SA in g, PGV in cm/s.

OpenQuake's interpolation, written here from its rules: log10 of the value linear in
log10 T between the table's periods; log10 of the value linear in M, the magnitude rounded
to 0.01 and clipped to the largest Mw; then the value itself linear in distance, clamped
to the first and last distances; the sigma the same way.

The run's values come from peakgrid's tables (log10 to 3 decimals, so a value matches to
half a unit of the last decimal). Between the grid points the reference is a second run
on in-between magnitudes, distances and periods; the interpolation error there is bounded
by h^2/8 |f''| along each axis, f'' estimated from the table's second divided differences.

Run through CTest as: test_oq_table.py --bin-dir DIR --source-dir DIR. Status 77 (skip)
when h5py, numpy or pytest is missing, or peakgrid was built without HDF5.
"""
import math
import os
import shutil
import subprocess
import sys
import time

try:
    import h5py
    import numpy as np
    import pytest
except ImportError as missing:
    if __name__ == "__main__":
        print(f"skipped: {missing}")
        sys.exit(77)
    raise

BIN_DIR = os.environ.get("KORVA_BIN_DIR", "")
SOURCE_DIR = os.environ.get("KORVA_SOURCE_DIR", "")
TIMEOUT_S = 300  # a run takes a few seconds; this only stops a hung one

LOG10_PRINTED = 0.0005 + 1e-6  # half a unit of F6.3, and the float value against the double
GAL_PER_G = 981.0

# The grid: 6 magnitudes from 4.3 (a float32 4.3 lies above 4.3), 10 distances from 5 to
# 200 km, pgv, pga and 8 periods; psa in g with a site factor (V1 0.62, V2 2.0).
MAGS = (4.3, 0.5, 6)
DISTS = (5.0, 200.0, 10)
PERIODS = [0.05, 0.1, 0.2, 0.3, 0.5, 1.0, 2.0, 4.0]
# In between: magnitudes, distances inside every interval, periods between the table's.
MID_MAGS = (4.55, 0.5, 5)
MID_DISTS = (6.14, 162.9, 9)
MID_PERIODS = [0.07, 0.15, 0.25, 0.4, 0.7, 1.5, 3.0]
# Sigma file: listed at 4 of the periods; ln sigma linear in log10 T between them.
SIGMA_FILE = {-1.0: 0.62, 0.0: 0.65, 0.05: 0.70, 0.2: 0.66, 1.0: 0.74, 4.0: 0.80}


def control_file(path, stem, mags, dists, periods, damp=0.05):
    lines = ["OpenQuake export test grid", stem + ".sum", "!3", "!4", "!5",
             "wna-generic-rock.params", "!7", stem, "!9", " 0.62 2.0", "!11",
             " %g %g %d" % mags, "!13", " %g %g %d" % dists, "!15", " 1", "!17", " 2", "!19",
             " %g %d" % (damp, len(periods)), "!21"] + [" %g" % p for p in periods]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def peakgrid(work, ctl, *args):
    return subprocess.run([os.path.join(BIN_DIR, "peakgrid"), ctl, "--quiet"] + list(args),
                          cwd=work, capture_output=True, text=True, timeout=TIMEOUT_S)


def table_name(stem, period):
    code = "_pgv" if period < 0 else "_pga" if period == 0 else \
        ("%4.2f" % period).replace(".", "p")
    return (stem + "____")[:4] + code + ".tbl"


def read_table(path):
    """The log10 values of a peakgrid table, [distance][magnitude]."""
    with open(path, encoding="latin-1") as f:
        rows = f.read().split("\n")[9:]
    return np.array([[float(v) for v in r.split()[1:]] for r in rows if r.strip()])


def grid(low, step, n):
    return [low + k * step for k in range(n)]


def log_grid(low, high, n):
    return [low * (high / low) ** (k / (n - 1)) for k in range(n)]


def oq_interpolate(f, group, imt, mag, dist, period=None):
    """One value of the table as OpenQuake's table GMPE computes it."""
    mw = f["Mw"][:]
    table = f[group][imt][:]
    if imt == "SA":
        t = np.log10(f[group]["T"][:])
        x = math.log10(period)
        assert t[0] <= x <= t[-1], "period outside the table"
        k = min(max(np.searchsorted(t, x) - 1, 0), len(t) - 2)
        w = (x - t[k]) / (t[k + 1] - t[k])
        table = 10 ** ((1 - w) * np.log10(table[:, k, :]) + w * np.log10(table[:, k + 1, :]))
    else:
        table = table[:, 0, :]
    m = min(round(mag, 2), mw[-1])
    assert m >= mw[0], "magnitude below the table"
    i = min(max(np.searchsorted(mw, m) - 1, 0), len(mw) - 2)
    w = (m - mw[i]) / (mw[i + 1] - mw[i])
    by_distance = 10 ** ((1 - w) * np.log10(table[:, i]) + w * np.log10(table[:, i + 1]))
    distances = f["Distances"][:, 0, i]
    return float(np.interp(dist, distances, by_distance))


def second_difference_bound(x, y, k, at):
    """The error bound of linear interpolation at `at` in [x[k], x[k+1]]:
    (at - x[k]) (x[k+1] - at) / 2 max|f''|, f'' = 2 f[x0, x1, x2] from the divided
    differences of the two triples of nodes that hold the interval (the larger of them),
    times 2 for the change of f'' across a triple (an end interval has only one)."""
    curvature = 0.0
    for a in (k - 1, k):
        if a >= 0 and a + 2 < len(x):
            d1 = (y[a + 1] - y[a]) / (x[a + 1] - x[a])
            d2 = (y[a + 2] - y[a + 1]) / (x[a + 2] - x[a + 1])
            curvature = max(curvature, abs(2 * (d2 - d1) / (x[a + 2] - x[a])))
    return 2 * (at - x[k]) * (x[k + 1] - at) / 2 * curvature


def interval(axis, v):
    k = int(np.searchsorted(axis, v)) - 1
    assert 0 <= k < len(axis) - 1 and axis[k] < v < axis[k + 1], f"{v} not inside {axis}"
    return k


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    work = str(tmp_path_factory.mktemp("oq_table"))
    shutil.copy(os.path.join(SOURCE_DIR, "examples", "wna-generic-rock.params"), work)
    with open(os.path.join(work, "sigma.txt"), "w") as f:
        f.write("# T(s) sigma of ln Y\n" + "".join(f"{t} {s}\n" for t, s in SIGMA_FILE.items()))
    control_file(os.path.join(work, "grid.ctl"), "gr", MAGS, DISTS, [-1.0, 0.0] + PERIODS)
    control_file(os.path.join(work, "mid.ctl"), "md", MID_MAGS, MID_DISTS,
                 [-1.0, 0.0] + MID_PERIODS)
    r = peakgrid(work, "grid.ctl", "--oq-table", "gr.hdf5", "--sigma", "sigma.txt")
    assert r.returncode == 0, r.stderr
    r = peakgrid(work, "mid.ctl")
    assert r.returncode == 0, r.stderr
    f = h5py.File(os.path.join(work, "gr.hdf5"), "r")
    yield work, f
    f.close()


def tables(work, stem, periods):
    return {p: read_table(os.path.join(work, table_name(stem, p))) for p in periods}


def test_layout_shapes_dtypes_and_attribute(runs):
    _, f = runs
    n_m, n_d, n_p = MAGS[2], DISTS[2], len(PERIODS)
    shapes = {"Mw": (n_m,), "Distances": (n_d, 1, n_m),
              "IMLs/PGA": (n_d, 1, n_m), "IMLs/PGV": (n_d, 1, n_m), "IMLs/SA": (n_d, n_p, n_m),
              "IMLs/T": (n_p,), "Total/PGA": (n_d, 1, n_m), "Total/PGV": (n_d, 1, n_m),
              "Total/SA": (n_d, n_p, n_m), "Total/T": (n_p,)}
    found = []
    f.visit(lambda name: found.append(name) if isinstance(f[name], h5py.Dataset) else None)
    assert sorted(found) == sorted(shapes)
    for name, shape in shapes.items():
        assert f[name].shape == shape, name
        assert f[name].dtype == np.dtype("<f8"), name
    metric = f["Distances"].attrs["metric"]
    assert (metric.decode() if isinstance(metric, bytes) else metric) == "rhypo"
    assert f["Distances"].attrs.get_id("metric").shape == ()
    # the decimal grid values as doubles
    assert list(f["Mw"][:]) == [4.3, 4.8, 5.3, 5.8, 6.3, 6.8]
    assert list(f["IMLs/T"][:]) == PERIODS and list(f["Total/T"][:]) == PERIODS
    d = f["Distances"][:]
    assert d[0, 0, 0] == 5.0 and d[-1, 0, 0] == 200.0
    assert np.allclose(d[:, 0, 0], log_grid(*DISTS), rtol=1e-14, atol=0)
    assert all((d[:, 0, i] == d[:, 0, 0]).all() for i in range(n_m))


def test_medians_at_grid_points_in_g_and_cm_s(runs):
    work, f = runs
    printed = tables(work, "gr", [-1.0, 0.0] + PERIODS)  # pgv in cm/s, pga and psa in g
    assert np.abs(np.log10(f["IMLs/PGV"][:, 0, :]) - printed[-1.0]).max() <= LOG10_PRINTED
    assert np.abs(np.log10(f["IMLs/PGA"][:, 0, :]) - printed[0.0]).max() <= LOG10_PRINTED
    for k, p in enumerate(PERIODS):
        assert np.abs(np.log10(f["IMLs/SA"][:, k, :]) - printed[p]).max() <= LOG10_PRINTED, p
    # the interpolation returns the grid values at the grid points
    mags, dists = grid(*MAGS), log_grid(*DISTS)
    for j in (0, 4, 9):
        for i in (0, 3, 5):
            got = oq_interpolate(f, "IMLs", "SA", mags[i], dists[j], 0.3)
            assert abs(math.log10(got) - printed[0.3][j, i]) <= LOG10_PRINTED
            got = oq_interpolate(f, "IMLs", "PGA", mags[i], dists[j])
            assert abs(math.log10(got) - printed[0.0][j, i]) <= LOG10_PRINTED
    # magnitudes rounded to 0.01 and clipped above the largest
    for m, i in ((4.3, 0), (4.304, 0), (6.8, -1), (6.803, -1), (7.2, -1)):
        assert math.isclose(oq_interpolate(f, "IMLs", "PGV", m, 5.0), f["IMLs/PGV"][0, 0, i],
                            rel_tol=1e-14), m


def test_sigma_from_the_file(runs):
    _, f = runs

    def sigma(t):  # ln sigma linear in log10 T between the file's periods
        ts = sorted(p for p in SIGMA_FILE if p > 0)
        k = max(i for i in range(len(ts) - 1) if ts[i] <= t)
        w = (math.log10(t) - math.log10(ts[k])) / (math.log10(ts[k + 1]) - math.log10(ts[k]))
        return math.exp((1 - w) * math.log(SIGMA_FILE[ts[k]]) + w * math.log(SIGMA_FILE[ts[k + 1]]))

    assert (f["Total/PGV"][:] == 0.62).all() and (f["Total/PGA"][:] == 0.65).all()
    for k, p in enumerate(PERIODS):
        assert np.allclose(f["Total/SA"][:, k, :], sigma(p), rtol=1e-14, atol=0), p
    for p in MID_PERIODS:
        assert math.isclose(oq_interpolate(f, "Total", "SA", 5.55, 30.0, p), sigma(p),
                            rel_tol=1e-12), p


# Sigma by magnitude (columns M T sigma): linear in M and in log10 T between the points,
# held at the end values; written here from that rule, at every magnitude of the table.
SIGMA_BY_M = {4.0: {-1.0: 0.70, 0.0: 0.72, 0.1: 0.75, 1.0: 0.65},
              7.0: {-1.0: 0.60, 0.0: 0.62, 0.1: 0.65, 1.0: 0.55}}
# The total from tau and phi (columns T tau phi): sqrt(tau^2 + phi^2) at each line, then ln
# sigma linear in log10 T.
TAU_PHI = {-1.0: (0.3, 0.4), 0.0: (0.36, 0.48), 0.05: (0.5, 1.2), 4.0: (0.6, 0.8)}


def test_sigma_by_magnitude_and_from_tau_and_phi(runs):
    work, _ = runs
    with open(os.path.join(work, "sigma-m.txt"), "w") as f:
        f.write("columns M T sigma\n" + "".join(
            f"{m} {t} {s}\n" for m, row in SIGMA_BY_M.items() for t, s in row.items()))
    with open(os.path.join(work, "sigma-tp.txt"), "w") as f:
        f.write("columns T tau phi\n" + "".join(f"{t} {a} {b}\n" for t, (a, b) in TAU_PHI.items()))
    for name in ("m", "tp"):
        r = peakgrid(work, "grid.ctl", "--oq-table", f"gr-{name}.hdf5", "--sigma", f"sigma-{name}.txt")
        assert r.returncode == 0, r.stderr

    def by_m(t, m):
        def row_at(row):
            if t <= 0:
                return row[-1.0 if t < 0 else 0.0]
            t_c = min(max(t, 0.1), 1.0)
            w = (math.log10(t_c) - math.log10(0.1)) / (math.log10(1.0) - math.log10(0.1))
            return (1 - w) * row[0.1] + w * row[1.0]
        w = (min(max(m, 4.0), 7.0) - 4.0) / 3.0
        return (1 - w) * row_at(SIGMA_BY_M[4.0]) + w * row_at(SIGMA_BY_M[7.0])

    def tau_phi(t):
        total = {p: math.hypot(a, b) for p, (a, b) in TAU_PHI.items()}
        if t <= 0:
            return total[-1.0 if t < 0 else 0.0]
        w = (math.log10(t) - math.log10(0.05)) / (math.log10(4.0) - math.log10(0.05))
        return math.exp((1 - w) * math.log(total[0.05]) + w * math.log(total[4.0]))

    mags = grid(*MAGS)
    with h5py.File(os.path.join(work, "gr-m.hdf5"), "r") as f:
        for i, m in enumerate(mags):
            assert np.allclose(f["Total/PGV"][:, 0, i], by_m(-1.0, m), rtol=1e-14, atol=0), m
            assert np.allclose(f["Total/PGA"][:, 0, i], by_m(0.0, m), rtol=1e-14, atol=0), m
            for k, p in enumerate(PERIODS):
                assert np.allclose(f["Total/SA"][:, k, i], by_m(p, m), rtol=1e-14, atol=0), (p, m)
    with h5py.File(os.path.join(work, "gr-tp.hdf5"), "r") as f:
        assert np.allclose(f["Total/PGV"][:], 0.5, rtol=1e-14, atol=0)
        assert np.allclose(f["Total/PGA"][:], 0.6, rtol=1e-14, atol=0)
        for k, p in enumerate(PERIODS):
            assert np.allclose(f["Total/SA"][:, k, :], tau_phi(p), rtol=1e-14, atol=0), p


def test_between_grid_points_matches_a_run_there(runs):
    work, f = runs
    mid = tables(work, "md", [-1.0, 0.0] + MID_PERIODS)
    mw, dists = f["Mw"][:], f["Distances"][:, 0, 0]
    logt = np.log10(f["IMLs/T"][:])
    for p, printed in mid.items():
        imt = "PGV" if p < 0 else "PGA" if p == 0 else "SA"
        for j, r in enumerate(log_grid(*MID_DISTS)):
            for i, m in enumerate(grid(*MID_MAGS)):
                got = math.log10(oq_interpolate(f, "IMLs", imt, m, r, p if p > 0 else None))
                jd, im = interval(dists, r), interval(mw, m)
                corners = [(jj, ii) for jj in (jd, jd + 1) for ii in (im, im + 1)]
                if imt == "SA":
                    kp = interval(logt, math.log10(p))
                    cube = np.log10(f["IMLs/SA"][:])
                    tol_t = max(second_difference_bound(logt, cube[jj, :, ii], kp, math.log10(p))
                                for jj, ii in corners)
                    slices = [f["IMLs/SA"][:, kp, :], f["IMLs/SA"][:, kp + 1, :]]
                else:
                    tol_t = 0.0
                    slices = [f["IMLs/" + imt][:, 0, :]]
                tol_m = max(second_difference_bound(mw, np.log10(v[jj, :]), im, m)
                            for v in slices for jj in (jd, jd + 1))
                # the value is linear in distance: its error, relative, in log10
                tol_r = max(second_difference_bound(dists, v[:, ii], jd, r) /
                            min(v[jd, ii], v[jd + 1, ii]) / math.log(10)
                            for v in slices for ii in (im, im + 1))
                tol = tol_t + tol_m + tol_r + LOG10_PRINTED
                err = abs(got - printed[j, i])
                assert err <= tol, f"{imt} {p} s, M {m}, {r:.2f} km: {got} against " \
                    f"{printed[j, i]} (tolerance {tol})"


@pytest.mark.parametrize("periods, args, message", [
    ([-1.0, 0.0, 0.3, 1.0], ["--sigma", "0.6"], "the periods 0.3 to 1 s do not span 0.2 s"),
    ([-1.0, 0.0, 0.05, 0.1], ["--sigma", "0.6"], "the periods 0.05 to 0.1 s do not span 0.2 s"),
    ([-1.0, 0.0], ["--sigma", "0.6"], "no response-spectral period"),
    # OpenQuake interpolates between two periods and two magnitudes: from one, NaN
    ([-1.0, 0.0, 0.2], ["--sigma", "0.6"], "one response-spectral period (0.2 s)"),
    ([-1.0, 0.0, 0.2, 0.2], ["--sigma", "0.6"], "one response-spectral period (0.2 s)"),
    ([-1.0, 0.0, 0.1, 1.0], ["--sigma", "0.6"], "nmag = 1: OpenQuake's table GMPE"),
    ([-1.0, 0.0, 0.1, 1.0], ["--sigma", "0.6", "--shard", "1/2"],
     "a shard computes part of the grid"),
    ([-1.0, 0.1, 1.0], ["--sigma", "0.6"], "no pga entry (period 0)"),
    ([0.0, 0.1, 1.0], ["--sigma", "0.6"], "no pgv entry (negative period)"),
    ([-1.0, 0.0, 0.1, 1.0], [], "no --sigma"),
    ([-1.0, 0.0, 0.1, 8.0], ["--sigma", "sigma.txt"], "gives no sigma for SA at 8 s"),
    ([-1.0, 0.0, 0.1, 1.0], ["--sigma", "0.6"], "the magnitudes do not increase (dmag = -1)"),
    ([-1.0, 0.0, 0.1, 1.0], ["--sigma", "0.6", "--oq-table", "no-such-folder/t.hdf5"],
     "the folder no-such-folder of no-such-folder/t.hdf5 does not exist"),
    ([-1.0, 0.0, 0.1, 1.0], ["--sigma", "0.6", "--oq-table", "bad.ctl"], "bad.ctl"),
])
def test_refused_before_the_run(tmp_path, periods, args, message):
    work = str(tmp_path)
    shutil.copy(os.path.join(SOURCE_DIR, "examples", "wna-generic-rock.params"), work)
    with open(os.path.join(work, "sigma.txt"), "w") as f:
        f.write("".join(f"{t} {s}\n" for t, s in SIGMA_FILE.items()))
    mags = (6.0, -1.0, 2) if "magnitudes" in message else \
        (5.0, 1.0, 1) if "nmag = 1" in message else (5.0, 1.0, 2)
    control_file(os.path.join(work, "bad.ctl"), "bd", mags, (10.0, 100.0, 2), periods)
    control = open(os.path.join(work, "bad.ctl")).read()
    if "--oq-table" not in args:
        args = ["--oq-table", "bad.hdf5"] + args
    r = peakgrid(work, "bad.ctl", *args)
    assert r.returncode != 0
    lines = r.stderr.strip().split("\n")
    assert len(lines) == 1 and message in lines[0], r.stderr
    # no file at all: no summary, table, HDF5 file or shard folder
    assert sorted(os.listdir(work)) == ["bad.ctl", "sigma.txt", "wna-generic-rock.params"], \
        os.listdir(work)
    assert open(os.path.join(work, "bad.ctl")).read() == control


def small_run(work, numsource=1, periods=(-1.0, 0.0, 0.2, 1.0)):
    with open(os.path.join(SOURCE_DIR, "examples", "wna-generic-rock.params")) as f:
        params = f.read().split("\n")
    params[7] = f" {numsource} 2.0 1.0"  # the source model's line
    with open(os.path.join(work, "wna-generic-rock.params"), "w") as f:
        f.write("\n".join(params))
    control_file(os.path.join(work, "small.ctl"), "sm", (5.0, 1.0, 2), (10.0, 100.0, 2),
                 list(periods))


# The distance metric: given, or that of the run's distances: from the point source
# (rhypo), or, for source model 9 with its magnitude-dependent depth term, to the rupture.
@pytest.mark.parametrize("numsource, args, metric", [
    (1, [], "rhypo"), (1, ["--distance-metric", "rjb"], "rjb"), (9, [], "rrup"),
    (9, ["--distance-metric=repi"], "repi"),
])
def test_distance_metric(tmp_path, numsource, args, metric):
    small_run(str(tmp_path), numsource)
    r = peakgrid(str(tmp_path), "small.ctl", "--oq-table", "sm.hdf5", "--sigma", "0.6", *args)
    assert r.returncode == 0, r.stderr
    with h5py.File(os.path.join(str(tmp_path), "sm.hdf5"), "r") as f:
        got = f["Distances"].attrs["metric"]
        assert (got.decode() if isinstance(got, bytes) else got) == metric
        assert (f["Total/SA"][:] == 0.6).all()


def test_same_bytes_for_any_thread_count(tmp_path):
    small_run(str(tmp_path), periods=(-1.0, 0.0, 0.1, 0.2, 0.5, 1.0))
    files = []
    for threads in ("1", "7", "7"):
        if files:
            time.sleep(1.1)  # a modification time, if one were stored, would differ
        name = f"t{len(files)}.hdf5"
        r = peakgrid(str(tmp_path), "small.ctl", "--oq-table", name, "--sigma", "0.6",
                     "--threads", threads)
        assert r.returncode == 0, r.stderr
        files.append((tmp_path / name).read_bytes())
    assert files[0] == files[1] == files[2]


@pytest.mark.parametrize("args, message", [
    (["--oq-table", "sm.hdf5", "--sigma", "0.6", "--distance-metric", "rx"],
     "peakgrid: --distance-metric takes rhypo, rrup, rjb or repi, not \"rx\""),
    (["--sigma", "0.6"], "peakgrid: --sigma goes with --oq-table"),
])
def test_usage_errors(tmp_path, args, message):
    small_run(str(tmp_path))
    r = peakgrid(str(tmp_path), "small.ctl", *args)
    assert r.returncode == 2 and r.stderr.split("\n")[0] == message, r.stderr
    assert sorted(os.listdir(str(tmp_path))) == ["small.ctl", "wna-generic-rock.params"]


def test_readme_command(tmp_path):
    """The README's export command, as typed, on a copy of the examples."""
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        section = f.read().split("## OpenQuake tables\n", 1)[1].split("\n## ", 1)[0]
    commands = [l.strip() for l in section.split("\n") if l.startswith("    ../build/bin/")]
    assert len(commands) == 1 and "--oq-table wna.hdf5" in commands[0], commands
    shutil.copytree(os.path.join(SOURCE_DIR, "examples"), str(tmp_path / "examples"))
    (tmp_path / "build").mkdir()
    os.symlink(os.path.abspath(BIN_DIR), str(tmp_path / "build" / "bin"))
    out = tmp_path / "out"
    out.mkdir()
    words = commands[0].split()
    r = subprocess.run([str(out / words[0])] + words[1:] + ["--quiet"], cwd=str(out),
                       capture_output=True, text=True, timeout=TIMEOUT_S)
    assert r.returncode == 0, r.stderr
    with h5py.File(str(out / "wna.hdf5"), "r") as f:
        assert list(f["Mw"][:]) == [5.0, 6.0, 7.0] and list(f["IMLs/T"][:]) == [0.2, 1.0]
        assert all((f["Total/" + m][:] == 0.65).all() for m in ("PGA", "PGV", "SA"))
        printed = read_table(str(out / "wna__pga.tbl"))  # in g
        assert np.abs(np.log10(f["IMLs/PGA"][:, 0, :]) - printed).max() <= LOG10_PRINTED


if __name__ == "__main__":
    args = sys.argv[1:]
    for flag, var in (("--bin-dir", "KORVA_BIN_DIR"), ("--source-dir", "KORVA_SOURCE_DIR")):
        if flag in args:
            k = args.index(flag)
            os.environ[var] = os.path.abspath(args[k + 1])
            del args[k:k + 2]
    probe = subprocess.run([os.path.join(os.environ.get("KORVA_BIN_DIR", ""), "peakgrid"),
                            "--oq-table", "probe.hdf5", "--sigma", "1", "no-such-control-file"],
                           capture_output=True, text=True, timeout=TIMEOUT_S)
    if "built without HDF5" in probe.stderr:
        print("skipped: peakgrid was built without HDF5")
        sys.exit(77)
    sys.exit(pytest.main([os.path.abspath(__file__), "-q", "-p", "no:cacheprovider"] + args))
