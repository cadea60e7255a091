"""korva.fit and korva-fit: fields of a known model recovered from its own spectra.

The evidence is independent of the fit: spectra are computed by the forward model at
known stress, kappa, Q, magnitude and site factors (plus seeded log-normal noise), or
simulated in the time domain by accwrite, and the fit must give back the values they were
made with. The expected log ratio of a record's spectrum is checked against closed forms
and a Monte Carlo of Rayleigh amplitudes."""

import inspect
import math
import os
import subprocess
import sys

import numpy as np
import pytest

import korva
from conftest import MODELS, SOURCE_DIR, program
from korva.fitting import FitError, ObservedSpectrum, expected_log10_ratio, log_spaced

pytest.importorskip("scipy")  # the fit's solver (Debian: python3-scipy)

BASE = korva.Model.read(MODELS["wna"])  # stress 70 bars, kappa 0.035 s, Q 180 f^0.45
FREQ = log_spaced(0.3, 20.0, 10)
PERIODS = log_spaced(0.05, 3.0, 5)


def synthetic(truth, events, stations, kind="fas", sigma=0.0, rng=None, **rv_options):
    """Spectra of the model at truth(event, station) -> (fields, magnitude, distance,
    factor), with log10-normal noise of sigma; rv_options go to Model.rv."""
    out = []
    for e in events:
        for s in stations:
            fields, mag, r, factor = truth(e, s)
            m = BASE.replace(**fields)
            if kind == "fas":
                x, v = FREQ, m.fas(FREQ, mag, r).total[0, 0].astype(float)
            else:
                x, v = PERIODS, m.rv(mag, r, periods_s=PERIODS, **rv_options).psa[0, 0]
                v = v.astype(float)
            v = v * factor
            if sigma:
                v = v * 10.0 ** rng.normal(0.0, sigma, len(v))
            out.append(ObservedSpectrum(f"{e}-{s}", e, s, mag, r, x, v, kind))
    return out


def write_table(obs, folder):
    """The spectra as CSV files and their data table (the reading path of korva-fit)."""
    rows = ["file,event,station,magnitude,distance_km"]
    for o in obs:
        name = f"{o.name}.csv"
        head = "freq_hz,fas_cm_s" if o.kind == "fas" else "period_s,psa_cm_s2"
        lines = [head] + [f"{x!r},{v!r}" for x, v in zip(o.x, o.values)]
        (folder / name).write_text("\n".join(lines) + "\n")
        rows.append(f"{name},{o.event},{o.station},{o.magnitude},{o.distance_km}")
    (folder / "data.csv").write_text("\n".join(rows) + "\n")
    return folder / "data.csv"


EV_STRESS = {"a": 40.0, "b": 150.0, "c": 90.0}
ST_KAPPA = {"x": 0.015, "y": 0.045, "z": 0.03}
ST_SCALE = {"x": 1.0, "y": 1.6, "z": 0.7}
EV_MAG = {"a": 5.0, "b": 6.0, "c": 7.0}
ST_DIST = {"x": 15.0, "y": 40.0, "z": 90.0}

# case: (truth, free, per_event, per_station, kind, through CSV files, expected values)
RECOVERY = {
    "shared": (lambda e, s: ({"stress": 120.0, "kappa": 0.025}, EV_MAG[e], ST_DIST[s], 1.0),
               ["stress", "kappa"], [], [], "fas", False,
               {("stress", ""): 120.0, ("kappa", ""): 0.025}),
    "per event, from CSV files": (
        lambda e, s: ({"stress": EV_STRESS[e], "kappa": 0.02, "Qr1": 300.0, "qr2": 300.0},
                      EV_MAG[e], ST_DIST[s], 1.0),
        ["kappa", "qr1"], ["stress"], [], "fas", True,
        {("kappa", ""): 0.02, ("Qr1", ""): 300.0,
         **{("stress", e): v for e, v in EV_STRESS.items()}}),
    "per station with site scale": (
        lambda e, s: ({"stress": 100.0, "kappa": ST_KAPPA[s]}, EV_MAG[e], ST_DIST[s],
                      ST_SCALE[s]),
        ["stress"], [], ["kappa", "site_scale"], "fas", False,
        {("stress", ""): 100.0, **{("kappa", s): v for s, v in ST_KAPPA.items()},
         **{("site_scale", s): v for s, v in ST_SCALE.items()}}),
    "per event magnitude": (
        lambda e, s: ({"stress": 60.0}, EV_MAG[e] + 0.2, ST_DIST[s], 1.0),
        ["stress"], ["magnitude"], [], "fas", False,
        {("stress", ""): 60.0, **{("magnitude", e): v + 0.2 for e, v in EV_MAG.items()}}),
    "path: Q and the far segment's spreading": (
        lambda e, s: ({"a_s": [-1.0, -0.7], "Qr1": 300.0, "qr2": 300.0}, EV_MAG[e], ST_DIST[s],
                      1.0),
        ["qr1", "a_s[2]"], [], [], "fas", False, {("Qr1", ""): 300.0, ("a_s[2]", ""): -0.7}),
    "response spectra": (
        lambda e, s: ({"stress": 120.0, "kappa": 0.025}, EV_MAG[e], ST_DIST[s], 1.0),
        ["stress", "kappa"], [], [], "psa", True,
        {("stress", ""): 120.0, ("kappa", ""): 0.025}),
    "response spectra, another peak calculator": (
        lambda e, s: ({"stress": 45.0, "kappa": 0.04}, EV_MAG[e], ST_DIST[s], 1.0),
        ["stress", "kappa"], [], [], "psa", False,
        {("stress", ""): 45.0, ("kappa", ""): 0.04}, {"peak_calculator": "v75"}),
}


# correlation warnings (stress and magnitude, kappa and Q trade off) are let through
@pytest.mark.filterwarnings("ignore::RuntimeWarning")
@pytest.mark.parametrize("case", list(RECOVERY))
def test_noise_free_spectra_give_back_every_free_field(case, tmp_path):
    truth, free, per_event, per_station, kind, via_csv, expected, *options = RECOVERY[case]
    options = options[0] if options else {}
    if options and "peak_calculator" not in inspect.signature(korva.Model.rv).parameters:
        pytest.skip("this engine's random vibration has one peak calculator")
    events, stations = ("a", "b", "c"), ("x", "y", "z")
    if kind == "psa":
        events, stations = ("a", "c"), ("x", "z")
    obs = synthetic(truth, events, stations, kind, **options)
    data = write_table(obs, tmp_path) if via_csv else obs
    band = (0.3, 20.0) if kind == "fas" else (0.05, 3.0)
    res = korva.fit(BASE, data, free=free, per_event=per_event, per_station=per_station,
                    kind=kind, band=band, **options)
    got = {(r.parameter, r.event or r.station): r.value for r in res.estimates.itertuples()}
    assert set(got) == set(expected)
    for key, value in expected.items():
        assert got[key] == pytest.approx(value, rel=1e-3), key
    # the fitted parameter files hold the shared and per-event values
    if per_event and "stress" in per_event:
        assert set(res.models) == set(events)
        assert res.models["b"].stress == pytest.approx(EV_STRESS["b"], rel=1e-3)
    else:
        assert list(res.models) == ["all"]


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
def test_95_percent_intervals_hold_the_true_values_in_90_percent_of_trials():
    events = [f"e{k}" for k in range(5)]
    stations = [f"s{k}" for k in range(6)]
    stress = dict(zip(events, (30.0, 60.0, 100.0, 150.0, 250.0)))
    kappa = dict(zip(stations, (0.01, 0.02, 0.03, 0.04, 0.05, 0.06)))
    mags = dict(zip(events, (4.5, 5.2, 5.9, 6.4, 7.0)))
    dists = dict(zip(stations, (10.0, 20.0, 35.0, 60.0, 100.0, 150.0)))

    def truth(e, s):
        return ({"stress": stress[e], "kappa": kappa[s], "Qr1": 250.0, "qr2": 250.0}, mags[e],
                dists[s], 1.0)

    clean = synthetic(truth, events, stations)
    rng = np.random.default_rng(20240)
    inside = total = 0
    for trial in range(50):
        obs = [ObservedSpectrum(o.name, o.event, o.station, o.magnitude, o.distance_km, o.x,
                                o.values * 10.0 ** rng.normal(0.0, 0.1, len(o.x)))
               for o in clean]
        res = korva.fit(BASE, obs, free=["qr1"], per_event=["stress"], per_station=["kappa"])
        for r in res.estimates.itertuples():
            true = {"stress": lambda: stress[r.event], "kappa": lambda: kappa[r.station],
                    "Qr1": lambda: 250.0}[r.parameter]()
            inside += r.ci95_low <= true <= r.ci95_high
            total += 1
    assert total == 50 * 12
    assert inside / total >= 0.90, f"{inside} of {total} intervals hold the true value"


def test_refusals_name_the_reason(tmp_path):
    # magnitudes all at amagkref: kappa's magnitude slope changes nothing
    obs = synthetic(lambda e, s: ({}, 6.0, ST_DIST[s], 1.0), ("a", "b"), ("x", "y"))
    with pytest.raises(FitError, match="cannot constrain dkappadmag"):
        korva.fit(BASE, obs, free=["stress", "dkappadmag"])
    with pytest.raises(FitError, match="did not converge"):
        korva.fit(BASE.replace(stress=10.0), obs, free=["stress", "kappa"], max_nfev=1)
    with pytest.raises(ValueError, match="no such field"):
        korva.fit(BASE, obs, free=["stres"])
    # the command ends with status 1 and says why
    data = write_table(obs, tmp_path)
    cmd = [sys.executable, str(SOURCE_DIR / "python" / "bin" / "korva-fit"), str(data),
           "--params", str(MODELS["wna"]), "--free", "stress,dkappadmag", "-o",
           str(tmp_path / "out")]
    proc = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    assert proc.returncode == 1
    assert "cannot constrain dkappadmag" in proc.stderr
    cmd[cmd.index("stress,dkappadmag")] = "stres"
    proc = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    assert proc.returncode == 1 and "Traceback" not in proc.stderr
    assert proc.stderr.startswith("korva-fit: stres: no such field")


def test_command_writes_its_files(tmp_path):
    obs = synthetic(lambda e, s: ({"stress": EV_STRESS[e], "kappa": 0.02}, EV_MAG[e],
                                  ST_DIST[s], 1.0), ("a", "b", "c"), ("x", "y", "z"))
    data = write_table(obs, tmp_path)
    out = tmp_path / "out"
    cmd = [sys.executable, str(SOURCE_DIR / "python" / "bin" / "korva-fit"), str(data),
           "--params", str(MODELS["wna"]), "--free", "kappa", "--per-event", "stress",
           "--bootstrap", "8", "--seed", "3", "-o", str(out)]
    proc = subprocess.run(cmd, capture_output=True, text=True, timeout=300,
                          env={**os.environ, "MPLBACKEND": "Agg"})
    assert proc.returncode == 0, proc.stderr
    for name in ("estimates.csv", "residuals.csv", "fit.png", "residuals.png",
                 "fitted-event-a.params", "fitted-event-b.params", "fitted-event-c.params"):
        assert (out / name).exists(), name
    est = (out / "estimates.csv").read_text().splitlines()
    assert est[0] == ("parameter,event,station,value,unit,std_error,ci95_low,ci95_high,"
                      "boot95_low,boot95_high")
    assert len(est) == 1 + 4
    fitted = korva.Model.read(out / "fitted-event-b.params")
    assert fitted.stress == pytest.approx(150.0, rel=1e-3)
    assert fitted.kappa == pytest.approx(0.02, rel=1e-3)
    assert "stress[b]" in proc.stdout


def test_expected_log_ratio_of_a_record_spectrum():
    # one bin: E[log10 |N|] = -gamma / (2 ln 10); many bins: log10 E|N| = log10(sqrt(pi)/2)
    gamma = 0.5772156649015329
    assert expected_log10_ratio(1.0) == pytest.approx(-gamma / (2 * math.log(10)), abs=1e-5)
    assert expected_log10_ratio(1e6) == pytest.approx(math.log10(math.sqrt(math.pi) / 2),
                                                      abs=1e-5)
    # a mean of 4 unit-rms Rayleigh amplitudes, by Monte Carlo
    rng = np.random.default_rng(7)
    y = np.sqrt(rng.exponential(1.0, (400000, 4))).mean(axis=1)
    assert expected_log10_ratio(4.0) == pytest.approx(np.mean(np.log10(y)), abs=1e-3)


def test_accwrite_records_give_back_stress_and_kappa(tmp_path):
    """Records simulated in the time domain by accwrite for stress 100 bars and kappa
    0.03 s (SMC, AT2 and CSV files); the fit from stress 50, kappa 0.05 gives them back within 30 % and 15 %, and
    without the expected log ratio of a record's spectrum the stress comes out low."""
    accwrite = program("accwrite")
    # the records in turn as SMC, AT2 (in g) and CSV files, where accwrite writes them
    help_text = subprocess.run([str(accwrite), "--help"], capture_output=True, text=True).stdout
    formats = ("smc", "at2", "csv") if "--format" in help_text else ("smc",)
    true = BASE.replace(stress=100.0, kappa=0.03)
    rows = ["file,event,station,magnitude,distance_km"]
    for e, mag in enumerate((5.5, 6.0, 6.5, 7.0)):
        for s, r in enumerate((10.0, 20.0, 40.0, 60.0, 90.0, 130.0)):
            stem = f"r{e}{s}"
            true.replace(seed=float(101 + 10 * e + s)).write(tmp_path / f"{stem}.params")
            (tmp_path / f"{stem}.ctl").write_text(
                f"!title\n{stem}\n!summary\n{stem}.sum\n!params\n{stem}.params\n!stem\n{stem}\n"
                f"!amag, r\n {mag} {r}\n!nsims_total nsims_start nsims\n 1 1 1\n")
            fmt = formats[(6 * e + s) % len(formats)]
            subprocess.run([str(accwrite), *(["--format", fmt] if fmt != "smc" else []),
                            f"{stem}.ctl"], cwd=tmp_path, check=True, capture_output=True,
                           timeout=300)
            rows.append(f"{stem}001.{fmt},e{e},s{s},{mag},{r}")
    (tmp_path / "data.csv").write_text("\n".join(rows) + "\n")
    start = BASE.replace(stress=50.0, kappa=0.05)
    for smoothing in (40.0, None):
        res = korva.fit(start, tmp_path / "data.csv", free=["stress", "kappa"],
                        smoothing=smoothing)
        est = res.estimates.set_index("parameter")["value"]
        assert est["kappa"] == pytest.approx(0.03, rel=0.15), smoothing
        assert est["stress"] == pytest.approx(100.0, rel=0.30), smoothing
    biased = korva.fit(start, tmp_path / "data.csv", free=["stress", "kappa"],
                       smoothing=None, record_bias=False)
    low = biased.estimates.set_index("parameter")["value"]["stress"]
    assert low < 0.75 * 100.0
    assert est["stress"] > low * 1.3


def test_record_spectra_by_hand():
    from korva.fitting import record_fas, record_psa, snr_mask

    dt, n, f0, a0 = 0.01, 8000, 2.0, 50.0  # 80 s, f0 on a bin (df = 1/80 Hz)
    t = np.arange(n) * dt
    x = a0 * np.sin(2 * np.pi * f0 * t)
    # FFT times dt of the tapered sinusoid at its own frequency: a0 dt sum(taper) / 2
    f, fas, _ = record_fas(x, dt, [f0], smoothing=None)
    m = int(0.05 * n)
    ramp = 0.5 * (1 - np.cos(np.pi * (np.arange(m) + 0.5) / m))
    taper_sum = n - 2 * m + 2 * ramp.sum()
    assert fas[0] == pytest.approx(a0 * dt * taper_sum / 2, rel=2e-3)
    # 5 % damped oscillators: at resonance the steady response is a0 / (2 damping); a very
    # short period follows the ground, psa = pga
    per, psa = record_psa(x, dt, [1 / f0, 0.02])
    assert psa[0] == pytest.approx(a0 / (2 * 0.05), rel=5e-3)
    assert psa[1] == pytest.approx(a0, rel=5e-3)
    # a signal of 1 to 3 Hz after 20 s of white noise: only its band passes 3 x the noise
    rng = np.random.default_rng(5)
    noise = rng.normal(0.0, 1.0, n)
    burst = sum(20.0 * np.sin(2 * np.pi * fk * t + k)
                for k, fk in enumerate((1.0, 1.5, 2.2, 3.0)))
    rec = noise + np.where(t >= 20.0, burst, 0.0)
    f, v, _ = record_fas(rec, dt, None, 20.0, None, band=(0.3, 20.0))
    keep = snr_mask(rec, dt, f, v, (20.0, None), (0.0, 19.0))
    assert keep.any() and np.all((f[keep] > 0.7) & (f[keep] < 4.0)), f[keep]
    assert np.any(np.abs(f[keep] - 1.5) < 0.1)


def test_fields_set_by_name_compute_as_the_rewritten_file():
    changes = {"stress": 130.0, "kappa": 0.012, "Qr1": 400.0, "s1": 0.3, "fm": 30.0}
    by_file, by_name = BASE.replace(**changes), BASE._evaluator(changes)
    np.testing.assert_array_equal(by_name.fas(FREQ, 6.0, 30.0).total,
                                  by_file.fas(FREQ, 6.0, 30.0).total)
    np.testing.assert_array_equal(by_name.rv(6.0, 30.0, [0.1, 1.0]).psa,
                                  by_file.rv(6.0, 30.0, [0.1, 1.0]).psa)  # fup follows kappa
    with pytest.raises(ValueError, match="stressc = -1 refused"):
        BASE._evaluator({"stress": -1.0})
