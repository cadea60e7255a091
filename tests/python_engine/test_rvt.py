"""korva.fa2psa and korva.psa2fa against korva-rvt: the same numbers, bit for bit, as
the program's CSV files (which hold the computed doubles at full precision); the round
trip of the design-code shape; the refusals."""

import numpy as np
import pytest

import korva
from conftest import SOURCE_DIR, csv_rows, run

FAS = SOURCE_DIR / "examples" / "wna-m6.5-r20-fas.csv"
TARGET = SOURCE_DIR / "examples" / "wna-m6.5-r20-target.csv"
DURATION = "6.6256375"


def _columns(rows, *names):
    return [np.array([float(r[n]) for r in rows]) for n in names]


@pytest.mark.parametrize("calc,corr,damping", [
    ("clh56", "bj84", "0.05"), ("d64", "none", "0.02"), ("v75", "lp99", "0.1"),
    ("dk85", "bj84", "0.05"), ("tm87", "bj84", "0.05")])
def test_fa2psa_is_the_program(workdir, calc, corr, damping):
    run("korva-rvt", workdir, ["fa2psa", str(FAS), "--duration", DURATION, "--periods",
                               str(TARGET), "--damping", damping, "--peak-calculator", calc,
                               "--osc-correction", corr, "-o", "psa.csv"])
    rows = csv_rows(workdir / "psa.csv")
    f, a = _columns(csv_rows(FAS), "freq_hz", "fas_cm_s")
    (periods,) = _columns(csv_rows(TARGET), "period_s")
    r = korva.fa2psa(f, a, float(DURATION), periods, damping=float(damping),
                     peak_calculator=calc, osc_correction=corr)
    psa, pf, nz, trms = _columns(rows[1:], "psa_cm_s2", "peak_factor", "crossings",
                                 "rms_duration_s")
    assert np.array_equal(r.psa, psa)
    assert np.array_equal(r.psa_peaks.peak_factor, pf)
    assert np.array_equal(r.psa_peaks.crossings, nz)
    assert np.array_equal(r.psa_peaks.trms, trms)
    assert r.pga == float(rows[0]["psa_cm_s2"])


def test_psa2fa_is_the_program_and_its_record_converges(workdir):
    run("korva-rvt", workdir, ["psa2fa", str(TARGET), "--duration", DURATION, "-o", "fas.csv"])
    f, a = _columns(csv_rows(workdir / "fas.csv"), "freq_hz", "fas_g_s")
    periods, target = _columns(csv_rows(TARGET), "period_s", "psa_g")
    c = korva.psa2fa(periods, target, float(DURATION))
    assert np.array_equal(c.freq_hz, f) and np.array_equal(c.fas, a)
    assert c.iteration[0] == 0 and c.iteration[-1] <= 49
    assert c.max_misfit[-1] <= 0.01 and np.all(np.abs(c.misfit) <= 0.01)
    back = korva.fa2psa(c.freq_hz, c.fas, float(DURATION), periods)
    np.testing.assert_allclose(back.psa, target, rtol=0.01)


def test_design_code_round_trip():
    # 0.15 g at 0.02 s, linear in log period to the 0.25 g plateau 0.1-0.5 s, then 1/T
    t = np.geomspace(0.02, 5.0, 40)
    g = np.where(t <= 0.1, 0.15 + 0.10 * np.log(t / 0.02) / np.log(5.0),
                 np.where(t <= 0.5, 0.25, 0.125 / t))
    for calc in korva.rvt.PEAK_CALCULATORS:
        c = korva.psa2fa(t, g, 10.0, peak_calculator=calc)
        back = korva.fa2psa(c.freq_hz, c.fas, 10.0, t, peak_calculator=calc)
        np.testing.assert_allclose(back.psa, g, rtol=0.01, err_msg=calc)


def test_refusals():
    with pytest.raises(ValueError, match="peak_calculator = 'rp15' refused"):
        korva.fa2psa([1, 2, 3], [1, 1, 1], 5.0, [0.1], peak_calculator="rp15")
    with pytest.raises(ValueError, match="osc_correction = 'x' refused"):
        korva.fa2psa([1, 2, 3], [1, 1, 1], 5.0, [0.1], osc_correction="x")
    with pytest.raises(ValueError, match="increase strictly"):
        korva.fa2psa([1, 2, 2], [1, 1, 1], 5.0, [0.1])
    with pytest.raises(ValueError, match="3 values for 2 frequencies"):
        korva.fa2psa([1, 2], [1, 1, 1], 5.0, [0.1])
    t = np.geomspace(0.05, 1.0, 10)
    spike = np.full(10, 0.2)
    spike[5] = 2.0
    with pytest.raises(ValueError, match=r"no spectrum within 1 % .* largest misfit"):
        korva.psa2fa(t, spike, 8.0)
    assert korva.psa2fa(t, spike, 8.0, tolerance=np.inf).max_misfit[-1] > 0.01
