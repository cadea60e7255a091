"""model.simulate against the time-domain programs: wavesynt's means, spectra and saved
record, accwrite's SMC records and spekstat's mean Fourier spectrum, for the same seed."""

import numpy as np
import pytest

import korva
from conftest import MODELS, assert_rounds, copy_model, csv_of_run, run, smc_samples

PERIODS = [0.05, 0.2, 1.0, 3.0]
RUNS = [  # (model, magnitude, distance km, simulation saved)
    ("wna", 6.5, 20.0, 3),
    ("box", 5.0, 7.5, 1),
    ("numbers", 7.2, 85.0, 100),
]


def dialogue(m, r, damp, rs_name, extra):
    return "\n".join(["api", "model.params", "td.sum", "y", "y", f"{damp} {len(PERIODS)}",
                      *map(str, PERIODS), str(r), str(m), rs_name, *extra, "n"]) + "\n"


def following(lines, heading, count=1):
    at = next(i for i, line in enumerate(lines) if line.split()[:1] == [heading])
    return [line.split() for line in lines[at + 1:at + 1 + count]]


@pytest.mark.parametrize("key,m,r,isim", RUNS)
def test_wavesynt_means_spectra_and_saved_record(key, m, r, isim, workdir):
    copy_model(key, workdir)
    run("wavesynt", workdir, ["--quiet"], dialogue(m, r, 0.05, "td.rs", ["y", str(isim),
                                                                          "td.avd"]))
    model = korva.Model.read(workdir / "model.params")
    sim = model.simulate(m, r, periods_s=PERIODS, damping=0.05, fourier=False)
    assert sim.acc.shape == (model.nsims, sim.npw2)
    lines = (workdir / "td.sum").read_text().splitlines()
    layout = next(line for line in lines if "npw2, dt, te" in line).split()
    assert int(layout[-4]) == sim.npw2
    root_n = np.sqrt(np.float32(sim.nsims))

    def sem(name):
        mean = sim.mean[name]
        return np.float32(0) if mean == 0 else sim.std[name] / root_n / mean

    (peaks,) = following(lines, "pgd(cm)")
    assert_rounds([sim.mean["pgd"], sem("pgd"), sim.mean["pgv"], sem("pgv"), sim.mean["pga"],
                   sem("pga")], peaks, "E2", "peaks and their sem")
    (arias,) = following(lines, "Arias")
    assert_rounds([sim.mean["arias"], sem("arias")], arias, "E2", "Arias")
    rows = following(lines, "per(s)", len(PERIODS))
    psv, sd_psv = sim.mean["psv"], sim.std["psv"]
    sem_psv = sd_psv / root_n / psv
    omega = np.float32(2 * np.float32(np.pi)) / np.float32(PERIODS)
    assert_rounds(psv, [row[2] for row in rows], "E2", "psv")
    assert_rounds(sem_psv, [row[3] for row in rows], "E2", "sem/psv")
    assert_rounds(sim.mean["psa"], [row[4] for row in rows], "E2", "psa")
    assert_rounds(psv / omega, [row[5] for row in rows], "E3", "psd")
    rs = [line.split() for line in (workdir / "td.rs").read_text().splitlines()[1:]]
    assert_rounds(psv, [row[3] for row in rs], "E3", "rs psv")
    assert_rounds(sim.mean["psa"], [row[4] for row in rs], "E3", "rs psa")
    # the record saved, its velocity and displacement, sample by sample
    avd = [line.split() for line in (workdir / "td.avd").read_text().splitlines()[1:]]
    assert len(avd) == sim.npw2
    for col, (series, name) in enumerate([(sim.acc, "acc"), (sim.vel, "vel"),
                                          (sim.dis, "dis")], start=1):
        assert_rounds(series[isim - 1], [row[col] for row in avd], "E4", f"record {name}")
    assert_rounds(sim.time_s, [row[0] for row in avd], "F6", "time")


def test_accwrite_records_equal_the_simulated_ones(workdir):
    copy_model("wna", workdir)
    (workdir / "acc.ctl").write_text("\n".join([
        "!", "api records", "!", "acc.sum", "!", "model.params", "!", "rec", "!",
        " 6.5 20.0", "!", " 4 2 3"]) + "\n")
    run("accwrite", workdir, ["acc.ctl", "--quiet"])
    model = korva.Model.read(workdir / "model.params")
    sim = model.simulate(6.5, 20.0, nsims=4, periods_s=[], fourier=False)
    # records 2, 3 and 4 of the stream in rec001.smc .. rec003.smc
    for k, isim in enumerate([2, 3, 4], start=1):
        printed = smc_samples(workdir / f"rec{k:03d}.smc")
        assert_rounds(sim.acc[isim - 1], printed, "E4", f"rec{k:03d}.smc")


@pytest.mark.parametrize("key,m,r", [("wna", 6.5, 20.0), ("box", 5.5, 12.0)])
def test_spekstat_mean_fourier_spectrum(key, m, r, workdir):
    copy_model(key, workdir)
    run("spekstat", workdir, ["--quiet"], dialogue(m, r, 0.05, "sp.rs", ["n", "sp.fs"]))
    model = korva.Model.read(workdir / "model.params")
    sim = model.simulate(m, r, periods_s=PERIODS)
    rows = [line.split() for line in (workdir / "sp.fs").read_text().splitlines()[1:]]
    assert len(rows) == sim.npw2 // 2 + 1
    for col, (values, name) in enumerate([(sim.freq_hz, "frequency"), (sim.fas_model, "model"),
                                          (sim.fas_last, "last"), (sim.fas_rms, "E(fa^2)^1/2"),
                                          (sim.fas_mean, "E(fa)")]):
        assert_rounds(values, [row[col] for row in rows], "E4", name)
    # spekstat's records are wavesynt's: the same means
    rs = [line.split() for line in (workdir / "sp.rs").read_text().splitlines()[1:]]
    assert_rounds(sim.mean["psv"], [row[3] for row in rs], "E3", "rs psv")


def test_threads_and_seed():
    model = korva.Model.read(MODELS["wna"])
    one = model.simulate(6.0, 30.0, nsims=6, periods_s=[0.1, 1.0], threads=1)
    many = model.simulate(6.0, 30.0, nsims=6, periods_s=[0.1, 1.0], threads=4)
    for name in ("acc", "vel", "dis", "pga", "psv", "arias", "fas_mean", "fas_rms"):
        np.testing.assert_array_equal(getattr(one, name), getattr(many, name), err_msg=name)
    for name in one.mean:
        np.testing.assert_array_equal(one.mean[name], many.mean[name], err_msg=name)
        np.testing.assert_array_equal(one.std.get(name), many.std.get(name), err_msg=name)
    # the first records of a longer run are the records of a shorter one (the stream is
    # restarted from the seed and drawn in record order), another seed gives others
    longer = model.simulate(6.0, 30.0, nsims=9, periods_s=[], threads=3, fourier=False)
    np.testing.assert_array_equal(longer.acc[:6], one.acc)
    other = model.simulate(6.0, 30.0, nsims=2, seed=7.0, periods_s=[], fourier=False)
    assert not np.array_equal(other.acc, one.acc[:2])


def test_measures_of_each_record_are_its_own():
    model = korva.Model.read(MODELS["box"])
    sim = model.simulate(6.0, 10.0, nsims=3, periods_s=[0.2], fourier=False)
    # peaks are the largest magnitudes of the series; the Arias build-up ends at the
    # record's Arias intensity and never decreases
    np.testing.assert_array_equal(sim.pga, np.abs(sim.acc).max(axis=1))
    np.testing.assert_array_equal(sim.pgd, np.abs(sim.dis).max(axis=1))
    np.testing.assert_array_equal(sim.arias_buildup[:, -1], sim.arias)
    assert np.all(np.diff(sim.arias_buildup, axis=1) >= 0)
    # means over the records, as 32-bit reals of extended-precision sums
    assert sim.mean["pga"] == pytest.approx(sim.pga.mean(), rel=1e-6)
    assert sim.std["pgv"] == pytest.approx(sim.pgv.std(ddof=1), rel=1e-4)
    frame = sim.to_frame()
    assert list(frame.columns) == ["record", "pga_cm_s2", "pgv_cm_s", "pgd_cm", "arias_cm_s"]
    assert len(frame) == 3
    assert list(sim.spectrum_frame().columns) == ["period_s", "psv_cm_s", "psv_sd_cm_s",
                                                  "psa_cm_s2"]


@pytest.mark.parametrize("args,message", [
    ({"nsims": 0}, r"nsims = 0 refused"),
    ({"magnitude": [5.0, 6.0]}, r"one magnitude and one distance"),
    ({"seed": float("inf")}, r"seed = inf refused"),
    ({"damping": 0.0}, r"damping = 0.0 refused"),
])
def test_simulate_refusals(args, message):
    model = korva.Model.read(MODELS["wna"])
    call = {"magnitude": 6.0, "distance_km": 10.0, **args}
    with pytest.raises(ValueError, match=message):
        model.simulate(**call)


def test_wavesynt_csv_values(workdir):
    """wavesynt's CSV file beside its response-spectrum file (--csv; td.csv is the summary's,
    so the spectrum's takes its whole name): the API's mean psv equals its values bit for
    bit."""
    copy_model("wna", workdir)
    rows = csv_of_run("wavesynt", workdir, ["--quiet"], "td.rs.csv",
                       dialogue(6.5, 20.0, 0.05, "td.rs", ["n"]))
    model = korva.Model.read(workdir / "model.params")
    sim = model.simulate(6.5, 20.0, periods_s=PERIODS, damping=0.05, fourier=False)
    column = next(c for c in ("psv_cm_s", "value") if c in rows[0])
    psv = [np.float32(row[column]) for row in rows if row.get("period_s")]
    np.testing.assert_array_equal(np.float32(psv[:len(PERIODS)]), sim.mean["psv"])
