"""model.rv against the random-vibration programs: peakscan's cases, peakgrid's tables
and peakcalc's by-products, on a table of models, magnitudes, distances, periods and
dampings, with both ways of integrating the moments."""

import numpy as np
import pytest

import korva
from conftest import MODELS, assert_rounds, copy_model, csv_of_run, csv_rows, run

# peakscan cases: (perosc s: -1 pgv, 0 pga, else psa; amag; r km). Distances and
# magnitudes off any grid, periods from 0.01 s to 10 s.
SCAN_CASES = [(-1.0, 6.5, 20.0), (0.0, 5.0, 3.7), (0.2, 7.3, 150.0), (1.0, 4.5, 8.0),
              (3.0, 7.8, 250.0), (0.01, 6.0, 1.0), (10.0, 8.0, 60.0), (0.5, 5.5, 35.5)]
SCAN_RUNS = [  # (model, damping, moments)
    ("wna", 0.05, "adaptive"),
    ("wna", 0.02, "grid"),
    ("numbers", 0.05, "adaptive"),
    ("joyner", 0.1, "adaptive"),
    ("joyner", 0.05, "grid"),
]


def peakscan_control(damp):
    lines = ["!title", "API cases", "!parameter file", "model.params", "!summary",
             "scan.sum", "!column file", "scan.col", "!label", " api",
             "!damp, perosc, amag, r"]
    lines += [f" {damp} {per} {m} {r}" for per, m, r in SCAN_CASES]
    return "\n".join(lines) + "\n"


def api_case(model, damp, moments, per, m, r):
    res = model.rv(m, r, periods_s=[per] if per > 0 else [], damping=damp, moments=moments,
                   threads=1)
    if per < 0:
        value = res.pgv[0, 0]
    elif per == 0:
        value = res.pga[0, 0]
    else:
        value = res.psa[0, 0, 0]
    return value, res.arias[0, 0]


@pytest.mark.parametrize("key,damp,moments", SCAN_RUNS)
def test_peakscan_cases(key, damp, moments, workdir):
    copy_model(key, workdir)
    (workdir / "scan.ctl").write_text(peakscan_control(damp))
    run("peakscan", workdir, ["scan.ctl", "--quiet", f"--rv-moments={moments}"])
    rows = [line.split() for line in (workdir / "scan.col").read_text().splitlines()[1:]]
    model = korva.Model.read(workdir / "model.params")
    values, arias = zip(*(api_case(model, damp, moments, *c) for c in SCAN_CASES))
    assert_rounds(values, [r[5] for r in rows], "E3", "psa/pga/pgv")
    assert_rounds(arias, [r[7] for r in rows], "E3", "Arias")
    # psa(g) = psa * 0.0010193679 (1/981 as a real), pgv as it is
    g = [v if c[0] < 0 else np.float32(v) * np.float32(0.0010193679)
         for v, c in zip(values, SCAN_CASES)]
    assert_rounds(g, [r[6] for r in rows], "E3", "psa(g)")


# peakgrid: the distances 1, 10, 100, 1000 km (rlow 1, rhigh 1000, 4 log steps: exact
# powers of ten), magnitudes 5 to 8 by 0.5 (exact).
GRID_RUNS = [  # (model, i_type_rs, g_units, damping, moments)
    ("wna", 2, 1, 0.05, "adaptive"),
    ("joyner", 0, 0, 0.05, "adaptive"),
    ("numbers", 1, 0, 0.02, "grid"),
]
GRID_PERIODS = [0.05, 0.3, 1.0, 4.0]


def peakgrid_control(i_type_rs, g_units, damp):
    periods = [-1.0, 0.0] + GRID_PERIODS
    lines = ["API grid", "grid.sum", "!", "!", "!", "model.params", "!", "t", "!",
             " 0.0 0.0", "!", " 5.0 0.5 7", "!", " 1.0 1000.0 4", "!", f" {g_units}", "!",
             f" {i_type_rs}", "!", f" {damp} {len(periods)}", "!"]
    lines += [f" {p}" for p in periods]
    return "\n".join(lines) + "\n"


def table_values(path):
    lines = path.read_text().splitlines()
    start = next(i for i, line in enumerate(lines) if "logR\\M:" in line) + 1
    rows = [line.split() for line in lines[start:]]
    return [r[0] for r in rows], [v for r in rows for v in r[1:]]


@pytest.mark.parametrize("key,i_type_rs,g_units,damp,moments", GRID_RUNS)
def test_peakgrid_tables(key, i_type_rs, g_units, damp, moments, workdir):
    copy_model(key, workdir)
    (workdir / "grid.ctl").write_text(peakgrid_control(i_type_rs, g_units, damp))
    run("peakgrid", workdir, ["grid.ctl", "--quiet", f"--rv-moments={moments}"])
    model = korva.Model.read(workdir / "model.params")
    res = model.rv(np.arange(7) * np.float32(0.5) + np.float32(5.0),
                   [1.0, 10.0, 100.0, 1000.0], GRID_PERIODS, damping=damp, moments=moments)
    assert res.shape == (7, 4, len(GRID_PERIODS))
    # table names: the stem padded with "_" to four characters, then the period code
    names = {-1.0: "_pgv", 0.0: "_pga", 0.05: "0p05", 0.3: "0p30", 1.0: "1p00", 4.0: "4p00"}
    for period, code in names.items():
        (path,) = workdir.glob(f"t*{code}.tbl")
        name = path.name
        logr, printed = table_values(path)
        table = res.table(period, i_type_rs=i_type_rs, g_units=g_units)
        assert_rounds(table.index.values, logr, "F2", f"{name} log10 r")
        assert_rounds(table.values, printed, "F3", name)


def peakcalc_answers(periods, damp, r, m, fup=None):
    override = ["n"] if fup is None else ["y", str(fup)]
    return "\n".join(["by-products", "model.params", "pc.sum", "y", "y",
                      f"{damp} {len(periods)}", *map(str, periods), *override, str(r), str(m),
                      "pc.psv", "n"]) + "\n"


PEAKCALC_RUNS = [("wna", 6.5, 20.0), ("numbers", 5.2, 7.0), ("joyner", 7.6, 180.0)]
PEAKCALC_PERIODS = [0.02, 0.1, 0.5, 2.0, 8.0]


@pytest.mark.parametrize("key,m,r", PEAKCALC_RUNS)
def test_peakcalc_peaks_and_byproducts(key, m, r, workdir):
    copy_model(key, workdir)
    run("peakcalc", workdir, ["--quiet"], peakcalc_answers(PEAKCALC_PERIODS, 0.05, r, m))
    model = korva.Model.read(workdir / "model.params")
    res = model.rv(m, r, PEAKCALC_PERIODS, damping=0.05)
    b = {k: v[0, 0] for k, v in res.byproducts.items()}
    summary = (workdir / "pc.sum").read_text().splitlines()
    # the three ground-peak lines follow their headings: value, domfreq, eps, nx, nz, pk_rms
    for k, (name, values) in enumerate([("pgd(cm)", res.pgd), ("pgv(cm/s)", res.pgv),
                                        ("pga(cm/s2)", res.pga)]):
        at = next(i for i, line in enumerate(summary) if line.split()[:1] == [name])
        printed = summary[at + 1].split()
        assert_rounds([values[0, 0]], printed[:1], "E2", name)
        for col, (field, kind) in enumerate([("domfreq", "F2"), ("eps", "F4"), ("nx", "F2"),
                                             ("nz", "F2"), ("pk_rms", "F2")], start=1):
            assert_rounds([b[field][k]], [printed[col]], kind, f"{name} {field}")
    at = next(i for i, line in enumerate(summary) if "Arias intensity" in line)
    assert_rounds([res.arias[0, 0]], summary[at + 1].split(), "E2", "Arias")
    at = next(i for i, line in enumerate(summary) if line.split()[:1] == ["per(s)"])
    rows = [line.split() for line in summary[at + 1:at + 1 + len(PEAKCALC_PERIODS)]]
    osc = slice(3, None)
    for col, (values, kind) in enumerate(
            [(res.psv[0, 0], "E2"), (res.psa[0, 0], "E2"), (b["domfreq"][osc], "F2"),
             (b["eps"][osc], "F4"), (b["nx"][osc], "F1"), (b["nz"][osc], "F1"),
             (b["pk_rms"][osc], "F2"), (b["zupusd"][osc], "F2")], start=2):
        assert_rounds(values, [row[col] for row in rows], kind, f"summary column {col}")
    rows = [line.split() for line in (workdir / "pc.psv").read_text().splitlines()[1:]]
    psa_pga = res.psa[0, 0] / res.pga[0, 0]
    for col, (values, kind) in enumerate([(res.sd[0, 0], "E3"), (res.psv[0, 0], "E3"),
                                          (res.psa[0, 0], "E3"), (psa_pga, "F3"),
                                          (b["domfreq"][osc], "F4")], start=2):
        assert_rounds(values, [row[col] for row in rows], kind, f"psv column {col}")


def test_threads_give_the_same_bits():
    model = korva.Model.read(MODELS["joyner"])
    m, r, per = np.linspace(4.5, 8, 8), np.geomspace(2, 300, 5), [0.05, 0.2, 1.0, 5.0]
    one = model.rv(m, r, per, threads=1)
    many = model.rv(m, r, per, threads=7)
    assert many.threads == 7 and one.threads == 1
    for name in ("pga", "pgv", "pgd", "psv", "arias"):
        np.testing.assert_array_equal(getattr(one, name), getattr(many, name), err_msg=name)
    for name in one.byproducts:
        np.testing.assert_array_equal(one.byproducts[name], many.byproducts[name], err_msg=name)


def test_grid_moments_are_near_the_adaptive_ones():
    # docs/rv-moments.md: the grid's peaks lie within 3e-4 of the adaptive ones
    model = korva.Model.read(MODELS["wna"])
    args = (np.array([5.0, 6.5, 8.0]), np.array([5.0, 50.0, 200.0]), [0.05, 0.3, 2.0])
    a = model.rv(*args)
    g = model.rv(*args, moments="grid")
    np.testing.assert_allclose(g.psv, a.psv, rtol=3e-4)
    np.testing.assert_allclose(g.pga, a.pga, rtol=3e-4)
    assert not np.array_equal(g.psv, a.psv)


def test_frame_is_long_form_with_units():
    model = korva.Model.read(MODELS["wna"])
    res = model.rv([5.0, 6.0, 7.0], [10.0, 100.0], [0.1, 1.0])
    frame = res.to_frame()
    assert list(frame.columns) == ["magnitude", "distance_km", "measure", "period_s",
                                   "damping", "value", "unit"]
    # 3 ground peaks per cell and psv, psa, sd per period: 6 cells x (3 + 3 x 2)
    assert len(frame) == 6 * 9
    assert frame.groupby("measure").size().to_dict() == {
        "pga": 6, "pgd": 6, "pgv": 6, "psa": 12, "psv": 12, "sd": 12}
    assert frame.loc[frame.measure == "pga", "period_s"].isna().all()
    row = frame[(frame.measure == "psa") & (frame.magnitude == 6.0) & (frame.distance_km == 100.0)
                & (frame.period_s == np.float32(1.0))]
    assert row.value.item() == res.psa[1, 1, 1] and row.unit.item() == "cm/s2"
    wide = res.to_frame(byproducts=True)
    assert {"domfreq_hz", "pk_rms", "durex_s", "zupusd"} <= set(wide.columns)
    tables = res.tables()
    assert sorted(tables) == [-1.0, 0.0, pytest.approx(0.1), 1.0]
    assert tables[0.0].shape == (2, 3)


def test_fup_overridden_as_in_peakcalc(workdir):
    copy_model("wna", workdir)
    run("peakcalc", workdir, ["--quiet"], peakcalc_answers([0.05, 0.5], 0.05, 15.0, 6.0, 25.0))
    model = korva.Model.read(workdir / "model.params")
    res = model.rv(6.0, 15.0, [0.05, 0.5], fup_hz=25.0)
    assert res.fup == np.float32(25.0)
    rows = [line.split() for line in (workdir / "pc.psv").read_text().splitlines()[1:]]
    assert_rounds(res.psv[0, 0], [row[3] for row in rows], "E3", "psv with fup 25 Hz")
    # a lower fup cuts the high frequencies: the short-period response falls
    assert res.psa[0, 0, 0] < model.rv(6.0, 15.0, [0.05]).psa[0, 0, 0]


ARGUMENT_REFUSALS = [
    ({"fup_hz": 0.0}, r"fup_hz = 0.0 refused"),
    ({"magnitude": 15.0}, r"magnitude = 15.0 refused"),
    ({"distance_km": 0.0}, r"distance_km = 0.0 refused"),
    ({"distance_km": 30000.0}, r"distance_km = 30000.0 refused"),
    ({"periods_s": [0.1, -2.0]}, r"periods_s = -2.0 refused"),
    ({"damping": 1.0}, r"damping = 1.0 refused"),
    ({"moments": "fast"}, r"moments = 'fast' refused"),
    ({"threads": 0}, r"threads = 0 refused"),
]


@pytest.mark.parametrize("changes,message", ARGUMENT_REFUSALS)
def test_arguments_are_refused_by_name(changes, message):
    model = korva.Model.read(MODELS["wna"])
    args = {"magnitude": 6.0, "distance_km": 10.0, "periods_s": [0.1], **changes}
    with pytest.raises(ValueError, match=message):
        model.rv(**args)


def test_korva_threads_sets_the_default(monkeypatch):
    model = korva.Model.read(MODELS["wna"])
    monkeypatch.setenv("KORVA_THREADS", "3")
    assert model.rv(6.0, [10.0, 20.0, 30.0, 40.0], [0.1]).threads == 3
    monkeypatch.setenv("KORVA_THREADS", "many")
    with pytest.raises(ValueError, match="KORVA_THREADS"):
        model.rv(6.0, 10.0, [0.1])


@pytest.mark.parametrize("key,damp,moments", SCAN_RUNS[:2])
def test_peakscan_csv_values(key, damp, moments, workdir):
    """Where peakscan writes a CSV file (--csv), the API's values equal its values bit for
    bit as 32-bit reals."""
    copy_model(key, workdir)
    (workdir / "scan.ctl").write_text(peakscan_control(damp))
    rows = csv_of_run("peakscan", workdir, ["scan.ctl", "--quiet", f"--rv-moments={moments}"],
                       "scan.csv")
    model = korva.Model.read(workdir / "model.params")
    value_column = next(c for c in ("psa_cm_s2", "value") if c in rows[0])
    assert len(rows) == len(SCAN_CASES)
    for row, case in zip(rows, SCAN_CASES):
        value, arias = api_case(model, damp, moments, *case)
        assert np.float32(row[value_column]) == value, row
        if "arias_cm_s" in row:
            assert np.float32(row["arias_cm_s"]) == arias, row


def test_peakgrid_csv_values(workdir):
    """peakgrid's CSV files (--csv) beside its tables, long form: the API's motions equal
    their values bit for bit (or, where a file holds the tables' log10 values, the log10
    of the API's motion within the one unit in the last place that separates numpy's
    log10 from the C library's)."""
    copy_model("wna", workdir)
    (workdir / "grid.ctl").write_text(peakgrid_control(2, 0, 0.05))
    csv_of_run("peakgrid", workdir, ["grid.ctl", "--quiet"], "t____pga.csv")
    model = korva.Model.read(workdir / "model.params")
    res = model.rv(np.arange(7) * np.float32(0.5) + np.float32(5.0),
                   [1.0, 10.0, 100.0, 1000.0], GRID_PERIODS, damping=0.05)
    frame = res.to_frame().set_index(["measure", "magnitude", "distance_km", "period_s"])
    checked = 0
    for path in sorted(workdir.glob("*.csv")):
        rows = csv_rows(path)
        if not rows or "magnitude" not in rows[0]:
            continue  # the summary's CSV file: one row per table
        for row in rows:
            measure = row["measure"]
            period = np.float32(row["period_s"]) if row["period_s"] else np.float32(np.nan)
            key = (measure, np.float32(row["magnitude"]), np.float32(row["distance_km"]), period)
            api = frame.loc[key, "value"] if measure not in ("pga", "pgv") else frame.loc[
                (measure, key[1], key[2]), "value"].item()
            value = np.float32(row["value"])
            if value != np.float32(api):
                logv = np.log10(np.float32(api))
                assert abs(value - logv) <= np.spacing(np.float32(logv)), (path.name, row)
            checked += 1
    assert checked == 7 * 4 * (2 + len(GRID_PERIODS))


def test_calls_from_python_threads_run_at_once_with_the_same_bits():
    import threading

    model = korva.Model.read(MODELS["wna"])
    args = (np.linspace(5, 8, 4), np.geomspace(5, 200, 3), [0.1, 1.0])
    serial = model.rv(*args, threads=1).psv
    results = [None] * 4

    def work(k):
        results[k] = model.rv(*args, threads=1).psv

    workers = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    for r in results:
        np.testing.assert_array_equal(r, serial)
