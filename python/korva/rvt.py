"""Random vibration on any Fourier spectrum, both ways (the engine of korva-rvt).

fa2psa: the pga and the pseudo-acceleration response spectrum of a tabulated Fourier
spectrum of ground acceleration. psa2fa: a Fourier spectrum whose response spectrum is a
target. The numbers are those of `korva-rvt fa2psa` and `korva-rvt psa2fa` (docs/rvt.md);
amplitudes in any unit of acceleration times s give psa in that unit of acceleration
(cm/s -> cm/s^2, g s -> g)."""

from dataclasses import dataclass

import numpy as np

from . import _engine
from .engine import OSC_CORRECTIONS, PEAK_CALCULATORS, _threads


@dataclass
class Peaks:
    """Peaks with their by-products, one per ordinate: peak, peak_factor, arms (the rms
    motion), trms (the rms duration, s) and crossings (the number of zero crossings, or
    of extrema for clh56, after the hold at its lower bound)."""
    peak: np.ndarray
    peak_factor: np.ndarray
    arms: np.ndarray
    trms: np.ndarray
    crossings: np.ndarray


@dataclass
class ResponseSpectrum:
    """fa2psa's result: psa at periods_s and the pga (each a Peaks)."""
    periods_s: np.ndarray
    damping: float
    duration_s: float
    psa: np.ndarray
    pga: float
    psa_peaks: Peaks
    pga_peaks: Peaks


@dataclass
class CompatibleSpectrum:
    """psa2fa's result: the spectrum (freq_hz, fas), its response at the target periods
    (psa, psa_peaks; pga, pga_peaks) and the convergence record: for every iteration
    (0 the initial estimate) the largest |psa/target - 1| and its period."""
    freq_hz: np.ndarray
    fas: np.ndarray
    periods_s: np.ndarray
    target: np.ndarray
    psa: np.ndarray
    pga: float
    psa_peaks: Peaks
    pga_peaks: Peaks
    iteration: np.ndarray
    max_misfit: np.ndarray
    misfit_period_s: np.ndarray

    @property
    def misfit(self):
        """psa/target - 1 at each target period."""
        return self.psa / self.target - 1.0


def _array(name, values):
    try:
        a = np.atleast_1d(np.asarray(values, dtype=np.float64))
    except (TypeError, ValueError):
        raise ValueError(f"{name} = {values!r} refused: numbers are needed") from None
    if a.ndim != 1:
        raise ValueError(f"{name} refused: a one-dimensional array is needed")
    return np.ascontiguousarray(a)


def _peaks(d):
    return Peaks(d["peak"], d["peak_factor"], d["arms"], d["trms"], d["crossings"])


def fa2psa(freq_hz, fas, duration_s, periods_s, damping=0.05, peak_calculator="clh56",
           osc_correction="bj84", threads=None) -> ResponseSpectrum:
    """The pga and psa at periods_s (s) of the Fourier spectrum fas at freq_hz (Hz,
    strictly increasing, positive; fas positive), for the excitation duration duration_s
    (s), oscillator damping `damping`, the peak calculator and the oscillator-duration
    correction named. ValueError for inputs out of range."""
    f = _array("freq_hz", freq_hz)
    a = _array("fas", fas)
    t = _array("periods_s", periods_s)
    if f.size != a.size:
        raise ValueError(f"fas has {a.size} values for {f.size} frequencies")
    d = _engine.rvt_fa2psa(f, a, float(duration_s), t, float(damping), peak_calculator,
                           osc_correction, _threads(threads))
    psa, pga = _peaks(d["psa"]), _peaks(d["pga"])
    return ResponseSpectrum(t, float(damping), float(duration_s), psa.peak, float(pga.peak[0]),
                            psa, pga)


def psa2fa(periods_s, psa, duration_s, damping=0.05, peak_calculator="clh56",
           osc_correction="bj84", threads=None, tolerance=None) -> CompatibleSpectrum:
    """A Fourier spectrum whose response spectrum is psa at periods_s (s; at least 2
    distinct periods), for the excitation duration duration_s (s) and damping `damping`.
    Raises ValueError when no spectrum within 1 % of the target at every period is found
    in 50 iterations, naming the largest misfit and its period (as korva-rvt refuses it);
    tolerance=x accepts a largest misfit up to x instead (math.inf: whatever was found)."""
    t = _array("periods_s", periods_s)
    target = _array("psa", psa)
    if t.size != target.size:
        raise ValueError(f"psa has {target.size} values for {t.size} periods")
    d = _engine.rvt_psa2fa(t, target, float(duration_s), float(damping), peak_calculator,
                           osc_correction, _threads(threads))
    limit = 0.01 if tolerance is None else float(tolerance)
    if not d["result_misfit"] <= limit:
        raise ValueError(
            f"no spectrum within {100 * limit:g} % of the target after "
            f"{int(d['iteration'][-1])} iterations: largest misfit "
            f"{100 * d['result_misfit']:.3f} % at {d['result_period_s']:g} s")
    psa_p, pga_p = _peaks(d["psa"]), _peaks(d["pga"])
    return CompatibleSpectrum(d["freq_hz"], d["fas"], t, target, psa_p.peak,
                              float(pga_p.peak[0]), psa_p, pga_p,
                              d["iteration"].astype(np.int32), d["max_misfit"],
                              d["misfit_period_s"])
