"""model.fas: the Fourier amplitude spectrum and its factors."""

import numpy as np
import pytest

import korva
from conftest import MODELS, assert_rounds, copy_model, run


def test_total_is_spekstats_model_spectrum(workdir):
    # spekstat's model column is spect_amp of ground acceleration at the record frequencies
    copy_model("wna", workdir)
    answers = "\n".join(["api", "model.params", "sp.sum", "n", "15.0", "6.0", "n", "sp.fs",
                         "n"]) + "\n"
    run("spekstat", workdir, ["--quiet"], answers)
    model = korva.Model.read(workdir / "model.params")
    rows = [line.split() for line in (workdir / "sp.fs").read_text().splitlines()[1:]]
    # the record frequencies k/(npw2 dt), as the simulation forms them
    sim = model.simulate(6.0, 15.0, nsims=1, periods_s=[])
    spectrum = model.fas(sim.freq_hz, 6.0, 15.0)
    assert spectrum.total.shape == (1, 1, len(rows))
    assert_rounds(spectrum.total[0, 0], [row[1] for row in rows], "E4", "model spectrum")
    np.testing.assert_array_equal(spectrum.total[0, 0], sim.fas_model)


@pytest.mark.parametrize("key", ["wna", "numbers", "joyner"])
def test_factors_multiply_to_the_spectrum(key):
    model = korva.Model.read(MODELS[key])
    s = model.fas(np.geomspace(0.05, 50, 40), [5.0, 7.0], [10.0, 100.0, 300.0])
    product = s.motion_factor * s.level * s.lowcut * s.shape * s.site * s.dimin
    # the engine multiplies the factors in extended precision and rounds once
    np.testing.assert_allclose(product, s.total, rtol=4 * np.finfo(np.float32).eps * 6)


def test_factors_of_the_single_corner_model():
    # examples/wna-generic-rock.params: model 1 with pf = 2, pd = 1, no low-cut filter,
    # kappa 0.035 s, Q = 180 f^0.45, c_q = 3.5 km/s, fm = 100 Hz
    model = korva.Model.read(MODELS["wna"])
    f = np.float32([0.1, 1.0, 5.0, 20.0])
    s = model.fas(f, 6.0, 50.0, motion="acc")
    m0 = 10 ** (1.5 * 6.0 + 16.05)
    np.testing.assert_allclose(s.am0, [m0], rtol=1e-5)  # 32-bit pow
    # fa = 4.906e6 beta (stress/M0)^(1/3) (Brune)
    np.testing.assert_allclose(s.fa, [4.906e6 * 3.5 * (70.0 / m0) ** (1 / 3)], rtol=1e-3)
    np.testing.assert_allclose(s.shape[0, 0], 1 / (1 + (f / s.fa[0]) ** 2), rtol=1e-6)
    np.testing.assert_array_equal(s.lowcut, 1.0)
    np.testing.assert_allclose(s.motion_factor[0, 0], (2 * np.pi * f) ** 2, rtol=1e-6)
    np.testing.assert_allclose(s.q, 180.0 * f ** 0.45, rtol=1e-5)
    dimin = np.exp(-np.pi * f * (0.035 + 50.0 / (3.5 * s.q))) / np.sqrt(1 + (f / 100.0) ** 8)
    np.testing.assert_allclose(s.dimin[0, 0], dimin, rtol=1e-5)
    # spreading 1/r to 40 km, then r^-0.5: (1/40) (40/50)^0.5
    np.testing.assert_allclose(s.gsprd, [[(1 / 40) * (40 / 50) ** 0.5]], rtol=1e-6)
    assert s.kappa == np.float32(0.035)
    frame = s.to_frame()
    assert list(frame.columns) == ["magnitude", "distance_km", "frequency_hz", "fas_cm_s",
                                   "level", "shape", "lowcut", "site", "dimin"]
    assert len(frame) == 4
    v = model.fas(f, 6.0, 50.0, motion="vel").total
    np.testing.assert_allclose(v * 2 * np.pi * f, s.total, rtol=1e-5)
    with pytest.raises(ValueError, match=r"motion = 'jerk' refused"):
        model.fas(f, 6.0, 50.0, motion="jerk")
    with pytest.raises(ValueError, match=r"freq_hz = -1.0 refused"):
        model.fas([-1.0], 6.0, 50.0)
