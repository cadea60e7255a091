"""model.rv(peak_calculator=..., osc_correction=...) against peakscan --peak-calculator
(bit for bit, through its CSV file), the Davenport peak factor written out here from the
zero crossings the engine reports, and the refusals of unknown names."""

import math

import numpy as np
import pytest

import korva
from conftest import copy_model, csv_of_run
from test_rv import SCAN_CASES, api_case, peakscan_control

CALCULATORS = ["clh56", "d64", "v75", "dk85", "tm87"]


def wna_model(workdir):
    copy_model("wna", workdir)
    return korva.Model.read(workdir / "model.params")


def api_cases(model, damp, calculator, correction=None):
    out = []
    for per, m, r in SCAN_CASES:
        res = model.rv(m, r, periods_s=[per] if per > 0 else [], damping=damp, threads=1,
                       peak_calculator=calculator, osc_correction=correction)
        out.append(res.pgv[0, 0] if per < 0 else res.pga[0, 0] if per == 0 else
                   res.psa[0, 0, 0])
    return out


@pytest.mark.parametrize("calculator", CALCULATORS)
@pytest.mark.parametrize("key,damp", [("wna", 0.05), ("joyner", 0.1)])
def test_the_programs_numbers(calculator, key, damp, workdir):
    """peakscan's CSV values (32-bit reals) with the same calculator, bit for bit."""
    copy_model(key, workdir)
    (workdir / "scan.ctl").write_text(peakscan_control(damp))
    rows = csv_of_run("peakscan", workdir,
                      ["scan.ctl", "--quiet", f"--peak-calculator={calculator}"], "scan.csv")
    model = korva.Model.read(workdir / "model.params")
    column = next(c for c in ("psa_cm_s2", "value") if c in rows[0])
    values = api_cases(model, damp, calculator)
    assert [np.float32(row[column]) for row in rows] == values
    if calculator == "clh56":
        # the default path, as model.rv without the argument
        assert values == [api_case(model, damp, "adaptive", *c)[0] for c in SCAN_CASES]


def test_davenport_factor_from_the_crossings(workdir):
    """d64's peak factor is x + 0.5772156649/x, x = sqrt(2 ln nz), nz the engine's number
    of zero crossings (held at 1.33); the other by-products are the default's."""
    model = wna_model(workdir)
    periods = [0.01, 0.1, 1.0, 10.0]
    ref = model.rv(6.0, [5.0, 50.0], periods, threads=1)
    d64 = model.rv(6.0, [5.0, 50.0], periods, threads=1, peak_calculator="d64")
    nz = d64.byproducts["nz"].astype(float)
    x = np.sqrt(2.0 * np.log(nz))
    np.testing.assert_allclose(d64.byproducts["pk_rms"], x + 0.5772156649 / x, rtol=1e-6)
    for name in ("nz", "nx", "xi", "domfreq", "durex"):
        np.testing.assert_array_equal(d64.byproducts[name], ref.byproducts[name], err_msg=name)
    assert np.all(d64.byproducts["zupusd"] == 0)
    assert d64.peak_calculator == "d64"


def test_osc_correction_overrides_the_files(workdir):
    """osc_correction='none' keeps trms = durex: for d64 the peak pseudo-velocity is then
    sqrt(m0/durex) times the factor, larger than with the file's bj84 (osc_crrctn 1),
    whose rms duration is longer; ground motion does not change."""
    model = wna_model(workdir)
    with_file = model.rv(6.5, 20.0, [0.2, 2.0], threads=1, peak_calculator="d64")
    bj84 = model.rv(6.5, 20.0, [0.2, 2.0], threads=1, peak_calculator="d64",
                    osc_correction="bj84")
    none = model.rv(6.5, 20.0, [0.2, 2.0], threads=1, peak_calculator="d64",
                    osc_correction="none")
    np.testing.assert_array_equal(bj84.psa, with_file.psa)
    assert np.all(none.psa > bj84.psa)
    np.testing.assert_array_equal(none.pga, bj84.pga)


@pytest.mark.parametrize("kwargs", [{"peak_calculator": "rvt"}, {"peak_calculator": "CLH56"},
                                    {"osc_correction": "bt15"}, {"osc_correction": 1}])
def test_unknown_names_are_refused(kwargs, workdir):
    model = wna_model(workdir)
    with pytest.raises(ValueError, match="refused"):
        model.rv(6.0, 10.0, [1.0], **kwargs)
