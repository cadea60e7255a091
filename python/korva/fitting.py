"""Fitting the model to observed spectra: stress parameters, kappa, Q and any other field
of the parameter file, shared by all records or one value per event or per station, with
standard errors, correlations and bootstrap intervals.

`korva.fit(model, data, free=[...], per_event=[...], per_station=[...])` fits the log10 of
the observed over the model amplitudes of Fourier spectra (kind "fas", computed by the
engine's spectrum) or response spectra (kind "psa", through random vibration), with
SciPy's trust-region reflective least squares. The observations are CSV spectra or
records in any format that korva.read reads; from a record the Fourier amplitude spectrum
is taken as its users take it (window, 5 % cosine taper at each end, FFT times dt,
Konno-Ohmachi smoothing, log-spaced sampling), and the expected log of such a spectrum
relative to the model's rms spectrum is taken into the misfit (docs/fit.md).
"""

from __future__ import annotations

import concurrent.futures
import csv
import math
import multiprocessing
import os
import warnings
from dataclasses import dataclass
from dataclasses import field as dataclass_field

import numpy as np

from . import _engine
from .engine import ALIASES, Model

__all__ = ["fit", "FitResult", "FitError", "ObservedSpectrum", "record_fas", "record_psa",
           "log_spaced", "expected_log10_ratio", "FAS_BAND_HZ", "PSA_BAND_S"]

#: The default fitting bands: Fourier spectra 0.3 to 20 Hz, response spectra 0.02 to 5 s.
FAS_BAND_HZ = (0.3, 20.0)
PSA_BAND_S = (0.02, 5.0)
G_CM_S2 = 981.0

#: A free per-station factor on the whole spectrum of a station (a site-amplification
#: scale), besides the fields of the parameter file; and the event's magnitude.
SITE_SCALE = "site_scale"
MAGNITUDE = "magnitude"

# Default bounds by field; a field not named here is bounded by its start value times
# 1/100 and 100 when positive, and unbounded otherwise.
_DEFAULT_BOUNDS = {
    "stressc": (0.1, 1.0e4), "akappa": (0.0, 0.3), "Qr1": (5.0, 1.0e5), "qr2": (5.0, 1.0e5),
    "s1": (-1.0, 1.5), "s2": (-1.0, 1.5), "fm": (0.1, 1.0e4), SITE_SCALE: (0.01, 100.0),
    "dkappadmag": (-0.1, 0.1), "dlsdm": (-1.0, 1.0), "a_s": (-3.0, 1.0), "b_s": (-1.0, 1.0),
}
# Fields fitted in log10 (positive by nature): their steps and intervals are relative.
_LOG_FIELDS = {"stressc", "Qr1", "qr2", "fm", "fr1", "fr2", "c_q", "beta", "rho", "r_ref",
               SITE_SCALE}
# When the file's two Q branches are one (the same reference frequency, Q and slope), a
# free Qr1 or s1 moves the other branch's value with it.
_Q_TIES = {"Qr1": "qr2", "s1": "s2"}


class FitError(Exception):
    """A fit that cannot be made or did not converge; the message says why."""


@dataclass
class ObservedSpectrum:
    """One observed spectrum: amplitudes `values` at `x` (frequencies in Hz for kind "fas",
    cm/s; periods in s for kind "psa", cm/s^2), of event `event` at station `station`, with
    the magnitude and distance (km) of the record. `bias`: the expected log10 of the
    observed over the model amplitude for a record of a random process whose rms
    spectrum is the model (0 for a spectrum given as it is)."""
    name: str
    event: str
    station: str
    magnitude: float
    distance_km: float
    x: np.ndarray
    values: np.ndarray
    kind: str = "fas"
    bias: np.ndarray = None

    def __post_init__(self):
        self.x = np.asarray(self.x, dtype=np.float64)
        self.values = np.asarray(self.values, dtype=np.float64)
        if self.bias is None:
            self.bias = np.zeros_like(self.x)
        self.bias = np.broadcast_to(np.asarray(self.bias, dtype=np.float64), self.x.shape).copy()
        self.event, self.station = str(self.event), str(self.station)


def log_spaced(low, high, per_decade=20):
    """Log-spaced values from low to high, both included, about per_decade a decade."""
    if not (0 < low < high):
        raise ValueError(f"band {low}:{high} refused: 0 < low < high is needed")
    n = max(int(round(per_decade * math.log10(high / low))), 1)
    values = np.logspace(math.log10(low), math.log10(high), n + 1)
    return np.array([float(f"{v:.10g}") for v in values])  # 0.3, not 0.29999999999999993


# ---------------------------------------------------------------------------------------
# The expected log of a record's spectrum relative to the rms spectrum.
#
# A record of the random process has at frequency bin k the amplitude A_k |N_k|, |N_k|
# Rayleigh with E|N_k|^2 = 1. A spectrum smoothed over n independent bins of equal weight
# is A Y, Y the mean of n unit-rms Rayleigh amplitudes, and E[ln Y] follows from its
# Laplace transform: ln y = int_0^inf (e^-s - e^-sy)/s ds gives
#     E[ln Y] = int_0^inf (e^-s - L(s/n)^n)/s ds,  L(s) = 1 - s (sqrt(pi)/2) erfcx(s/2),
# L the Laplace transform of the Rayleigh amplitude. n = 1: -gamma/2 (Euler's gamma);
# n -> inf: ln(sqrt(pi)/2).
def _expected_ln_mean_rayleigh(n):
    from scipy.special import erfcx

    t = np.linspace(-40.0, 12.0, 20001)
    s = np.exp(t)
    lap = 1.0 - (s / n) * (math.sqrt(math.pi) / 2.0) * erfcx(s / n / 2.0)
    integrand = np.exp(-s) - np.exp(n * np.log(np.clip(lap, 1e-300, None)))
    return float(np.trapz(integrand, t))


_BIAS_TABLE = None


def expected_log10_ratio(n_independent):
    """E[log10 Y]: Y the mean of n unit-rms Rayleigh amplitudes (n independent frequency
    samples in the smoothing window; n = 1 for one bin), the expected log10 of a record's
    spectrum over the rms spectrum. Vectorised over n (>= 1)."""
    global _BIAS_TABLE
    if _BIAS_TABLE is None:
        ns = np.logspace(0.0, 5.0, 301)
        _BIAS_TABLE = (np.log(ns), np.array([_expected_ln_mean_rayleigh(v) for v in ns]))
    n = np.clip(np.asarray(n_independent, dtype=np.float64), 1.0, None)
    ln_n, values = _BIAS_TABLE
    far = math.log(math.sqrt(math.pi) / 2.0)
    out = np.where(np.log(n) > ln_n[-1], far, np.interp(np.log(n), ln_n, values))
    return out / math.log(10.0)


# ---------------------------------------------------------------------------------------
# Spectra of records.
def _window(samples, dt, t_start_s=None, t_end_s=None, taper=0.05):
    a = np.asarray(samples, dtype=np.float64)
    i0 = 0 if t_start_s is None else max(int(round(t_start_s / dt)), 0)
    i1 = len(a) if t_end_s is None else min(int(round(t_end_s / dt)) + 1, len(a))
    if i1 - i0 < 16:
        raise ValueError(f"window {t_start_s}:{t_end_s} s holds {max(i1 - i0, 0)} samples, "
                         "too few for a spectrum")
    x = a[i0:i1]
    n = len(x)
    w = np.ones(n)
    m = int(math.floor(taper * n))
    if m > 0:
        ramp = 0.5 * (1.0 - np.cos(np.pi * (np.arange(m) + 0.5) / m))
        w[:m] = ramp
        w[n - m:] = ramp[::-1]
    return x, w


def _ko_weights(f_bins, fc, b):
    """Konno-Ohmachi weights [sin(b log10(f/fc)) / (b log10(f/fc))]^4 around fc over the
    bins within three lobes (beyond them every weight is below 1e-4): (first, weights)."""
    lo, hi = fc * 10.0 ** (-3.0 * math.pi / b), fc * 10.0 ** (3.0 * math.pi / b)
    k0 = max(int(np.searchsorted(f_bins, lo)), 1)
    k1 = int(np.searchsorted(f_bins, hi, side="right"))
    if k1 <= k0:
        return k0, np.zeros(0)
    x = b * np.log10(f_bins[k0:k1] / fc)
    with np.errstate(invalid="ignore", divide="ignore"):
        w = np.where(np.abs(x) < 1e-8, 1.0, (np.sin(x) / x)) ** 4
    return k0, w


def _spectrum_at(amp, f_bins, freq_hz, smoothing):
    """The amplitude at each frequency (KO-smoothed or the nearest bin) and the weights
    used: [(first bin, weights)]."""
    out = np.full(len(freq_hz), np.nan)
    used = []
    for i, fc in enumerate(freq_hz):
        if smoothing:
            k0, w = _ko_weights(f_bins, fc, smoothing)
            if w.size == 0 or w.sum() <= 0:
                used.append((k0, w))
                continue
            w = w / w.sum()
            out[i] = float(np.dot(w, amp[k0:k0 + len(w)]))
        else:
            k0 = int(np.argmin(np.abs(f_bins - fc)))
            w = np.ones(1)
            out[i] = amp[k0]
        used.append((k0, w))
    return out, used


def record_fas(samples, dt, freq_hz=None, t_start_s=None, t_end_s=None, smoothing=40.0,
               taper=0.05, band=FAS_BAND_HZ, per_decade=20):
    """The Fourier amplitude spectrum (cm/s from cm/s^2) of a record, as it is fitted: the
    window t_start_s to t_end_s (s from the first sample; default the whole record), a
    cosine taper over `taper` of its length at each end, the FFT times dt, Konno-Ohmachi
    smoothing of bandwidth `smoothing` (None or 0: the nearest bin), at freq_hz (default
    log-spaced over `band`, per_decade a decade; frequencies beyond 0.8 times Nyquist or
    below two bins are left out). Returns (freq_hz, fas, bias): bias is the expected log10
    of such a spectrum over the rms spectrum of the random process (docs/fit.md)."""
    dt = float(dt)
    x, w = _window(samples, dt, t_start_s, t_end_s, taper)
    n = len(x)
    spectrum = np.fft.rfft(x * w) * dt
    amp = np.abs(spectrum)
    f_bins = np.fft.rfftfreq(n, dt)
    f = log_spaced(*band, per_decade) if freq_hz is None else np.asarray(freq_hz, float)
    f = f[(f >= 2.0 * f_bins[1]) & (f <= 0.8 * 0.5 / dt)]
    fas, used = _spectrum_at(amp, f_bins, f, smoothing)
    # The envelope of the power over the window (the tapered record squared, averaged
    # over 1 s): the correlation of the bins is |DFT(envelope)|^2, normalised.
    m = max(min(int(round(1.0 / dt)), n // 8), 1)
    env = np.convolve((x * w) ** 2, np.ones(m) / m, mode="same")
    g = np.fft.rfft(env)
    corr = np.abs(g) ** 2 / max(abs(g[0]) ** 2, 1e-300)
    n_ind = np.ones(len(f))
    for i, (k0, wt) in enumerate(used):
        if wt.size > 1 and wt.sum() > 0:
            wt = wt / wt.sum()
            auto = np.correlate(wt, wt, mode="full")
            lags = np.abs(np.arange(-(len(wt) - 1), len(wt)))
            c = float(np.dot(auto, corr[np.minimum(lags, len(corr) - 1)]))
            n_ind[i] = 1.0 / max(c, 1e-12)
    # the energy the taper takes from the window's motion
    kept = float(np.sum((x * w) ** 2) / max(np.sum(x ** 2), 1e-300))
    bias = expected_log10_ratio(n_ind) + 0.5 * math.log10(max(kept, 1e-300))
    good = np.isfinite(fas) & (fas > 0)
    return f[good], fas[good], bias[good]


def snr_mask(samples, dt, freq_hz, fas, window, noise_window, smoothing=40.0, snr_min=3.0):
    """True where the record's spectrum `fas` (at freq_hz, of the window (t0, t1)) is at
    least snr_min times the spectrum of the noise window (n0, n1), taken in the same way
    and scaled by the root of the ratio of the durations (a stationary noise's amplitude
    grows as the root of the duration)."""
    t0, t1 = window
    n0, n1 = noise_window
    if not (n1 > n0):
        raise ValueError(f"noise window {n0}:{n1} s refused: the end must follow the start")
    fn, vn, _ = record_fas(samples, dt, freq_hz, n0, n1, smoothing)
    t_sig = (t1 if t1 is not None else len(samples) * float(dt)) - (t0 or 0.0)
    scale = math.sqrt(max(t_sig, dt) / max(n1 - n0, dt))
    noise = np.interp(freq_hz, fn, vn * scale, left=np.inf, right=np.inf) if len(fn) else \
        np.full(len(freq_hz), np.inf)
    return np.asarray(fas) >= snr_min * noise


def record_psa(samples, dt, periods_s=None, t_start_s=None, t_end_s=None, damping=0.05,
               band=PSA_BAND_S, per_decade=20):
    """The pseudo-acceleration response spectrum (cm/s^2 from cm/s^2) of a record at
    periods_s (default log-spaced over `band`): the peak relative displacement of each
    damped oscillator times (2 pi/T)^2, the oscillator integrated exactly for input that is
    linear between samples. Returns (periods_s, psa)."""
    from scipy import signal

    dt = float(dt)
    a = np.asarray(samples, dtype=np.float64)
    i0 = 0 if t_start_s is None else max(int(round(t_start_s / dt)), 0)
    i1 = len(a) if t_end_s is None else min(int(round(t_end_s / dt)) + 1, len(a))
    a = a[i0:i1]
    per = log_spaced(*band, per_decade) if periods_s is None else np.asarray(periods_s, float)
    per = per[per >= 2.0 * dt]
    out = np.empty(len(per))
    # trailing zeros let the longest oscillators ring out
    a = np.concatenate([a, np.zeros(int(min(max(per, default=0.0), 60.0) / dt))])
    for i, t in enumerate(per):
        w = 2.0 * math.pi / t
        sys = signal.cont2discrete(([-1.0], [1.0, 2.0 * damping * w, w * w]), dt, method="foh")
        u = signal.lfilter(np.ravel(sys[0]), sys[1], a)
        out[i] = w * w * float(np.max(np.abs(u)))
    return per, out


# ---------------------------------------------------------------------------------------
# The data table.
def _read_spectrum_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    if not rows:
        return None
    head = [h.strip() for h in rows[0]]
    body = [r for r in rows[1:] if r and any(c.strip() for c in r)]

    def column(name):
        k = head.index(name)
        try:
            return np.array([float(r[k]) for r in body])
        except (ValueError, IndexError):
            raise ValueError(f"{path}: column {name} holds a value that is not a number") \
                from None

    if "freq_hz" in head and "fas_cm_s" in head:
        return "fas", column("freq_hz"), column("fas_cm_s")
    if "period_s" in head and "psa_cm_s2" in head:
        return "psa", column("period_s"), column("psa_cm_s2")
    if "period_s" in head and "psa_g" in head:
        return "psa", column("period_s"), column("psa_g") * G_CM_S2
    return None


_UNIT_TO_CM_S2 = {"cm/s2": 1.0, "cm/s^2": 1.0, "cm/s/s": 1.0, "gal": 1.0, "g": G_CM_S2,
                  "m/s2": 100.0, "m/s^2": 100.0, "m/s/s": 100.0, "mm/s2": 0.1}


def _record_samples(path, component):
    """The acceleration samples (cm/s^2) and dt (s) of a record that korva reads; of the
    channel `component` when the file holds several."""
    from . import files

    reader = getattr(files, "read_records", None)  # every channel of a file, where offered
    recs = reader(path) if reader is not None else [files.read(path)]
    if component:
        picked = [r for r in recs if str(getattr(r, "component", "") or "").strip() == component]
        if not picked and len(recs) == 1 and not getattr(recs[0], "component", ""):
            picked = recs  # a one-record file that does not name its component
        if not picked:
            held = ", ".join(str(getattr(r, "component", "") or "?") for r in recs)
            raise ValueError(f"{path}: no component {component!r} (the file holds {held})")
    elif len(recs) > 1:
        raise ValueError(f"{path}: holds {len(recs)} channels: name one in the table's "
                         "component column")
    else:
        picked = recs
    rec = picked[0]
    samples = getattr(rec, "acc", None)
    if samples is None:
        samples = getattr(rec, "samples", None)
    dt = getattr(rec, "dt", None)
    if samples is None or dt is None:
        raise ValueError(f"{path}: a {getattr(rec, 'kind', 'result')} file, not a record "
                         "or a spectrum")
    units = getattr(rec, "units", None)
    unit = units.get("samples", units.get("acc")) if isinstance(units, dict) else units
    factor = _UNIT_TO_CM_S2.get(str(unit).strip().lower(), None) if unit else 1.0
    if factor is None:
        raise ValueError(f"{path}: samples in {unit}, not an acceleration this fit reads")
    return np.asarray(samples, dtype=np.float64) * factor, float(dt)


def _number(row, name, where, required=True):
    text = str(row.get(name, "") or "").strip()
    if not text or text.lower() == "nan":
        if required:
            raise ValueError(f"{where}: no {name}")
        return None
    try:
        return float(text)
    except ValueError:
        raise ValueError(f"{where}: {name} = {text!r} is not a number") from None


def load_data(data, kind="fas", band=None, smoothing=40.0, per_decade=20, snr_min=3.0,
              record_bias=True):
    """The observed spectra of a data table (a CSV file name, a DataFrame or a list of
    dicts with the columns file, event, station, magnitude, distance_km and optionally
    t_start_s, t_end_s, component, noise_start_s, noise_end_s), or a list of
    ObservedSpectrum as they are. Relative file names are relative to the table.
    record_bias false leaves out the expected log ratio of a record's spectrum."""
    if kind not in ("fas", "psa"):
        raise ValueError(f"kind = {kind!r} refused: 'fas' or 'psa'")
    band = band or (FAS_BAND_HZ if kind == "fas" else PSA_BAND_S)
    lo, hi = float(band[0]), float(band[1])
    if isinstance(data, (list, tuple)) and data and isinstance(data[0], ObservedSpectrum):
        out = []
        for o in data:
            if o.kind != kind:
                raise ValueError(f"{o.name}: a {o.kind} spectrum in a fit of {kind}")
            keep = (o.x >= lo * (1 - 1e-9)) & (o.x <= hi * (1 + 1e-9))
            out.append(ObservedSpectrum(o.name, o.event, o.station, o.magnitude,
                                        o.distance_km, o.x[keep], o.values[keep], o.kind,
                                        o.bias[keep]))
        return out
    base = "."
    if isinstance(data, (str, os.PathLike)):
        base = os.path.dirname(os.fspath(data)) or "."
        with open(data, newline="") as f:
            rows = list(csv.DictReader(f))
        table = os.fspath(data)
    elif hasattr(data, "to_dict"):
        rows, table = data.to_dict("records"), "data"
    else:
        rows, table = list(data), "data"
    out = []
    for i, row in enumerate(rows):
        row = {str(k).strip(): v for k, v in row.items() if k is not None}
        where = f"{table}: row {i + 1}"
        name = str(row.get("file", "") or "").strip()
        if not name:
            raise ValueError(f"{where}: no file")
        path = name if os.path.isabs(name) else os.path.join(base, name)
        event = str(row.get("event", "")).strip()
        station = str(row.get("station", "")).strip()
        if not event or not station:
            raise ValueError(f"{where}: an event and a station are needed")
        m = _number(row, "magnitude", where)
        r = _number(row, "distance_km", where)
        t0 = _number(row, "t_start_s", where, False)
        t1 = _number(row, "t_end_s", where, False)
        n0 = _number(row, "noise_start_s", where, False)
        n1 = _number(row, "noise_end_s", where, False)
        comp = str(row.get("component", "") or "").strip() or None
        spectrum = _read_spectrum_csv(path) if path.lower().endswith(".csv") else None
        if spectrum is not None:
            skind, x, v = spectrum
            if skind != kind:
                raise ValueError(f"{path}: a {skind} spectrum in a fit of {kind}")
            keep = (x >= lo * (1 - 1e-9)) & (x <= hi * (1 + 1e-9)) & (v > 0)
            out.append(ObservedSpectrum(name, event, station, m, r, x[keep], v[keep], kind))
            continue
        try:
            acc, dt = _record_samples(path, comp)
        except OSError as e:
            raise ValueError(f"{path}: cannot be read: {e.strerror}") from None
        if kind == "fas":
            f, v, bias = record_fas(acc, dt, None, t0, t1, smoothing, band=(lo, hi),
                                    per_decade=per_decade)
            if n0 is not None and n1 is not None:
                keep = snr_mask(acc, dt, f, v, (t0, t1), (n0, n1), smoothing, snr_min)
                f, v, bias = f[keep], v[keep], bias[keep]
            if not record_bias:
                bias = np.zeros_like(bias)
            out.append(ObservedSpectrum(name, event, station, m, r, f, v, kind, bias))
        else:
            per, v = record_psa(acc, dt, None, t0, t1, band=(lo, hi), per_decade=per_decade)
            out.append(ObservedSpectrum(name, event, station, m, r, per, v, kind))
    return out


# ---------------------------------------------------------------------------------------
# The free values.
@dataclass
class _Free:
    field: str  # parameter-file name, or "magnitude" / "site_scale"
    group: str  # "shared", "event" or "station"
    key: str  # the event or station ("" when shared)
    start: float
    low: float
    high: float
    log: bool
    records: list = dataclass_field(default_factory=list)

    @property
    def label(self):
        name = _public_name(self.field)
        return name if self.group == "shared" else f"{name}[{self.key}]"

    def to_x(self, v):
        return math.log10(v) if self.log else v

    def from_x(self, x):
        return 10.0 ** x if self.log else x


def _field_name(model, name):
    """The parameter-file name of a free field (stress, kappa, qr1 in any case ...), or
    of a list element "a_s[2]" (counted from 1, as the list's lines)."""
    name = ALIASES.get(name, name)
    if name in (MAGNITUDE, SITE_SCALE):
        return name
    fields = model.fields()
    by_lower = {k.lower(): k for k in fields}
    base, _, rest = name.partition("[")
    if rest:
        field = base if base in fields else by_lower.get(base.lower())
        values = fields.get(field) if field else None
        if not isinstance(values, np.ndarray) or not rest.endswith("]") or \
                not rest[:-1].isdigit() or not 1 <= int(rest[:-1]) <= len(values):
            raise ValueError(f"{name}: no such element of a list of the parameter file "
                             "(NAME[K], K from 1 to the list's length)")
        return f"{field}[{int(rest[:-1])}]"
    if name in fields:
        return name
    if name.lower() in by_lower:
        return by_lower[name.lower()]
    raise ValueError(f"{name}: no such field of the parameter file, nor magnitude or "
                     "site_scale")


def _split_element(fname):
    """("a_s", 2) for "a_s[2]" (from 1); (name, None) for a single field."""
    base, _, rest = fname.partition("[")
    return (base, int(rest[:-1])) if rest else (fname, None)


def _engine_changes(fields, changes):
    """Changes by name as the engine and Model.replace take them: list elements set in
    copies of their whole lists."""
    out = {}
    for name, v in changes.items():
        base, k = _split_element(name)
        if k is None:
            out[name] = v
        else:
            values = out.get(base)
            if values is None:
                values = [float(x) for x in fields[base]]
            values[k - 1] = float(v)
            out[base] = values
    return out


class _Problem:
    """Observations, the base model and the free values: residuals and their Jacobian."""

    def __init__(self, model, obs, free, kind, damping, peak_calculator, threads):
        self.model, self.obs, self.free, self.kind = model, obs, free, kind
        self.damping, self.peak_calculator = damping, peak_calculator
        self.threads = threads
        base = model.fields()
        self.base_fields = base
        self.ties = {}
        if base.get("fr1") == base.get("fr2") and base.get("Qr1") == base.get("qr2") \
                and base.get("s1") == base.get("s2"):
            self.ties = dict(_Q_TIES)
        self.sizes = [len(o.x) for o in obs]
        self.offsets = np.concatenate([[0], np.cumsum(self.sizes)]).astype(int)
        self.log_obs = np.concatenate([np.log10(o.values) for o in obs]) if obs else \
            np.zeros(0)
        self.bias = np.concatenate([o.bias for o in obs]) if obs else np.zeros(0)
        for j, fv in enumerate(free):
            fv.records = [i for i, o in enumerate(obs)
                          if fv.group == "shared" or (fv.group == "event" and o.event == fv.key)
                          or (fv.group == "station" and o.station == fv.key)]

    def __getstate__(self):
        state = dict(self.__dict__)
        state["model"] = (self.model.text, self.model.name)
        state["_pool"] = None
        return state

    def __setstate__(self, state):
        text, name = state["model"]
        state["model"] = Model(text, name)
        self.__dict__.update(state)

    def values(self, x):
        return [fv.from_x(xi) for fv, xi in zip(self.free, x)]

    def record_setting(self, i, vals):
        """The fields, magnitude and site factor of record i at the free values `vals`."""
        o = self.obs[i]
        changes, mag, scale = {}, o.magnitude, 1.0
        for fv, v in zip(self.free, vals):
            if i not in fv.records:
                continue
            if fv.field == MAGNITUDE:
                mag = v
            elif fv.field == SITE_SCALE:
                scale *= v
            else:
                changes[fv.field] = v
                if fv.field in self.ties and self.ties[fv.field] not in changes:
                    changes[self.ties[fv.field]] = v
        return changes, mag, scale

    def model_log10(self, i, vals):
        """log10 of the model amplitude of record i (at its x) for the free values."""
        o = self.obs[i]
        changes, mag, scale = self.record_setting(i, vals)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)
            m = self.model._evaluator(_engine_changes(self.base_fields, changes)) \
                if changes else self.model
            if self.kind == "fas":
                amp = m.fas(o.x, mag, o.distance_km).total[0, 0]
            else:
                kw = {}
                if self.peak_calculator is not None:
                    kw["peak_calculator"] = self.peak_calculator
                amp = m.rv(mag, o.distance_km, periods_s=o.x, damping=self.damping,
                           threads=1, **kw).psa[0, 0]
        amp = np.asarray(amp, dtype=np.float64) * scale
        with np.errstate(divide="ignore"):
            return np.log10(amp)

    def _run(self, tasks):
        """Evaluates (record, values) tasks on the engines, on every core: Fourier spectra
        in one call of the engine for all the tasks, response spectra one task a thread
        (a random-vibration spectrum takes milliseconds)."""
        if self.kind == "fas":
            return self._run_fas(tasks)
        if len(tasks) <= 1 or self.threads <= 1:
            return [self.model_log10(i, v) for i, v in tasks]
        if getattr(self, "_pool", None) is None:
            self._pool = concurrent.futures.ThreadPoolExecutor(self.threads)
        chunks = [tasks[k::self.threads] for k in range(self.threads)]
        parts = list(self._pool.map(lambda c: [self.model_log10(i, v) for i, v in c], chunks))
        out = [None] * len(tasks)
        for k, part in enumerate(parts):
            out[k::self.threads] = part
        return out

    def _run_fas(self, tasks):
        settings = [self.record_setting(i, v) for i, v in tasks]
        names = sorted({n for changes, _, _ in settings for n in changes})
        values = np.full((len(tasks), len(names)), np.nan, dtype=np.float32)
        for k, (changes, _, _) in enumerate(settings):
            for j, n in enumerate(names):
                if n in changes:
                    values[k, j] = changes[n]
        xs = [self.obs[i].x for i, _ in tasks]
        offsets = np.concatenate([[0], np.cumsum([len(x) for x in xs])]).astype(np.int64)
        freq = np.concatenate(xs).astype(np.float32) if xs else np.zeros(0, np.float32)
        amag = np.array([m for _, m, _ in settings], dtype=np.float32)
        dist = np.array([self.obs[i].distance_km for i, _ in tasks], dtype=np.float32)
        # a spectral value takes the engine some 0.2 microseconds: a thread is started for
        # every _FAS_VALUES_PER_THREAD of them, up to the threads of the fit
        threads = int(min(self.threads, max(len(freq) // _FAS_VALUES_PER_THREAD, 1)))
        engine_names = [n if k is None else f"{b}[{k - 1}]"
                        for n, (b, k) in ((n, _split_element(n)) for n in names)]
        total = _engine.fas_records(self.model._params, engine_names, values, freq, offsets,
                                    amag, dist, 2, threads, "fitted model")
        out = []
        with np.errstate(divide="ignore"):
            for k, (_, _, scale) in enumerate(settings):
                amp = total[offsets[k]:offsets[k + 1]].astype(np.float64) * scale
                out.append(np.log10(amp))
        return out

    def close(self):
        """Ends the threads of the evaluations (made again when needed)."""
        if getattr(self, "_pool", None) is not None:
            self._pool.shutdown()
            self._pool = None

    def predicted(self, x):
        vals = self.values(x)
        logs = self._run([(i, vals) for i in range(len(self.obs))])
        return np.concatenate(logs) if logs else np.zeros(0)

    def residuals(self, x):
        r = self.log_obs - self.predicted(x) - self.bias
        return np.where(np.isfinite(r), r, 1e3)

    def steps(self, x):
        h = np.empty(len(x))
        for j, (fv, xj) in enumerate(zip(self.free, x)):
            if fv.log:
                h[j] = 1e-3
            else:
                h[j] = 1e-3 * max(abs(xj), abs(fv.start),
                                  _TYPICAL.get(_split_element(fv.field)[0], 1e-2))
            if xj + h[j] > (fv.to_x(fv.high) if np.isfinite(fv.high) else np.inf):
                h[j] = -h[j]
        return h

    def jacobian(self, x, base_pred=None):
        """Forward differences of the residuals, column j over the records that free value
        j reaches only."""
        if base_pred is None:
            base_pred = self.predicted(x)
        h = self.steps(x)
        tasks, where = [], []
        for j, fv in enumerate(self.free):
            xp = np.array(x, dtype=float)
            xp[j] += h[j]
            vals = self.values(xp)
            for i in fv.records:
                tasks.append((i, vals))
                where.append((j, i))
        logs = self._run(tasks)
        J = np.zeros((len(self.log_obs), len(self.free)))
        for (j, i), lg in zip(where, logs):
            a, b = self.offsets[i], self.offsets[i + 1]
            J[a:b, j] = -(lg - base_pred[a:b]) / h[j]
        return np.where(np.isfinite(J), J, 0.0)


_FAS_VALUES_PER_THREAD = 10000
_TYPICAL = {"akappa": 0.01, MAGNITUDE: 0.1, "s1": 0.1, "s2": 0.1, "dkappadmag": 1e-3,
            "a_s": 0.01, "b_s": 0.01}


def _make_free(model, obs, free, per_event, per_station, bounds):
    names = []
    for group in (free or [], per_event or [], per_station or []):
        for n in group:
            fn = _field_name(model, n)
            if fn not in names:
                names.append(fn)
    ev = {_field_name(model, n) for n in per_event or []}
    st = {_field_name(model, n) for n in per_station or []}
    both = ev & st
    if both:
        raise ValueError(f"{', '.join(sorted(both))}: a field is free per event or per "
                         "station, not both")
    if not names:
        raise ValueError("no free field: name at least one")
    fields = model.fields()
    bounds = {(_field_name(model, k)): v for k, v in (bounds or {}).items()}
    events = sorted({o.event for o in obs}, key=_natural)
    stations = sorted({o.station for o in obs}, key=_natural)
    out = []
    for fn in names:
        if fn in (MAGNITUDE,) and fn not in ev:
            raise ValueError("magnitude is free per event only (--per-event magnitude)")
        if fn == SITE_SCALE and fn not in st:
            raise ValueError("site_scale is free per station only (--per-station site_scale)")
        base, k = _split_element(fn)
        if fn not in (MAGNITUDE, SITE_SCALE) and k is None:
            v = fields[fn]
            if isinstance(v, np.ndarray):
                raise ValueError(f"{fn}: a whole list cannot be free; name its elements, "
                                 f"{fn}[1] to {fn}[{len(v)}]")
            if isinstance(v, str):
                raise ValueError(f"{fn}: a text field cannot be free")
            if fn in _engine.integer_fields:
                raise ValueError(f"{fn}: an integer field cannot be free")
        group = "event" if fn in ev else ("station" if fn in st else "shared")
        keys = events if group == "event" else (stations if group == "station" else [""])
        for key in keys:
            if fn == MAGNITUDE:
                start = float(np.mean([o.magnitude for o in obs if o.event == key]))
            elif fn == SITE_SCALE:
                start = 1.0
            elif k is not None:
                start = float(fields[base][k - 1])
            else:
                start = float(fields[fn])
            if fn in bounds:
                lo, hi = (float(b) for b in bounds[fn])
            elif fn == MAGNITUDE:
                lo, hi = start - 1.0, start + 1.0
            elif base in _DEFAULT_BOUNDS:
                lo, hi = _DEFAULT_BOUNDS[base]
            elif start > 0:
                lo, hi = start / 100.0, start * 100.0
            else:
                lo, hi = -np.inf, np.inf
            if not lo < hi:
                raise ValueError(f"{fn}: bounds {lo}:{hi} refused: the lower bound must lie "
                                 "below the upper one")
            log = base in _LOG_FIELDS and lo > 0
            start = min(max(start, lo), hi)
            out.append(_Free(fn, group, key, start, lo, hi, log))
    return out


def _natural(text):
    return (0, float(text), text) if _is_float(text) else (1, 0.0, text)


def _is_float(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def _solve(problem, x0, loss, max_nfev):
    from scipy.optimize import least_squares

    lo = np.array([fv.to_x(fv.low) if np.isfinite(fv.low) and (fv.low > 0 or not fv.log)
                   else -np.inf for fv in problem.free])
    hi = np.array([fv.to_x(fv.high) if np.isfinite(fv.high) else np.inf
                   for fv in problem.free])
    cache = {}

    def fun(x):
        pred = problem.predicted(x)
        cache["x"], cache["pred"] = np.array(x), pred
        r = problem.log_obs - pred - problem.bias
        return np.where(np.isfinite(r), r, 1e3)

    def jac(x):
        base = cache["pred"] if "x" in cache and np.array_equal(cache["x"], x) else None
        return problem.jacobian(x, base)

    return least_squares(fun, x0, jac=jac, bounds=(lo, hi), method="trf", loss=loss,
                         x_scale="jac", xtol=1e-10, ftol=1e-10, gtol=1e-10,
                         max_nfev=max_nfev)


def _check_constrained(problem, J):
    """Refuses free values the data cannot constrain: a Jacobian column of zeros (the
    model does not depend on the value over the band) or columns that are together
    degenerate."""
    norms = np.sqrt(np.sum(J * J, axis=0))
    scale = max(float(norms.max()), 1e-300) if norms.size else 1.0
    dead = [fv.label for fv, n in zip(problem.free, norms) if n <= 1e-9 * scale or n == 0]
    if dead:
        raise FitError(f"the data cannot constrain {', '.join(dead)}: the model does not "
                       "depend on it over the band of its records")
    Jn = J / norms
    _, s, vt = np.linalg.svd(Jn, full_matrices=False)
    if s[-1] <= 1e-7 * s[0]:
        v = vt[-1]
        names = [problem.free[k].label for k in np.argsort(-np.abs(v))[:3]
                 if abs(v[k]) > 0.2]
        raise FitError(f"the data cannot constrain {', '.join(names)} apart: they change the "
                       "model in the same way (condition number "
                       f"{s[0] / max(s[-1], 1e-300):.3g})")


def fit(model, data, free=(), per_event=(), per_station=(), band=None, kind="fas",
        bootstrap=0, seed=None, loss="linear", bounds=None, smoothing=40.0, per_decade=20,
        snr_min=3.0, damping=0.05, peak_calculator=None, threads=None, max_nfev=None,
        record_bias=True):
    """Fits free fields of `model` (a Model or a parameter file's name) to the spectra of
    `data` (see load_data): `free` fields shared by all records, `per_event` and
    `per_station` fields one value per event or station (an element of a list by
    "NAME[K]", K from 1, e.g. "a_s[2]" the spreading slope of the second segment;
    `magnitude` may be per event,
    `site_scale`, a factor on a station's whole spectrum, per station; `stress`, `kappa`
    and field names in any case name the parameter file's fields). The misfit is
    log10(observed / model) less the expected log ratio of a record's spectrum (0 for CSV
    spectra), over `band` (Hz for kind "fas", s for kind "psa"). `bounds`: {field: (low,
    high)}. `loss`: least_squares' loss ("linear", "soft_l1", "huber", "cauchy",
    "arctan"). `bootstrap`: the number of resamples of the records (with replacement,
    from `seed`) for percentile intervals. Raises FitError when the data cannot constrain
    a free value or the solver does not converge, ValueError for bad input.
    smoothing: the Konno-Ohmachi bandwidth of record spectra (None: none); per_decade: the
    frequencies or periods a decade sampled from records; snr_min: the least
    signal-to-noise ratio kept where a noise window is given; damping and
    peak_calculator: of the random-vibration psa; threads: the engines' threads (None:
    KORVA_THREADS, else the cores); record_bias false fits record spectra without their
    expected log ratio (to see the bias it removes)."""
    if not isinstance(model, Model):
        model = Model.read(model)
    if kind not in ("fas", "psa"):
        raise ValueError(f"kind = {kind!r} refused: 'fas' or 'psa'")
    if loss not in ("linear", "soft_l1", "huber", "cauchy", "arctan"):
        raise ValueError(f"loss = {loss!r} refused: linear, soft_l1, huber, cauchy or arctan")
    if not (isinstance(bootstrap, (int, np.integer)) and bootstrap >= 0):
        raise ValueError(f"bootstrap = {bootstrap!r} refused: a whole number, 0 or more")
    if peak_calculator is not None:
        import inspect

        if "peak_calculator" not in inspect.signature(Model.rv).parameters:
            raise ValueError(f"peak_calculator = {peak_calculator!r} refused: this engine's "
                             "random vibration has one peak calculator")
    band = tuple(band) if band is not None else (FAS_BAND_HZ if kind == "fas" else PSA_BAND_S)
    obs = load_data(data, kind, band, smoothing, per_decade, snr_min, record_bias)
    obs = [o for o in obs if len(o.x)]
    if not obs:
        raise FitError("no observation holds a value in the band "
                       f"{band[0]}:{band[1]} {'Hz' if kind == 'fas' else 's'}")
    nthreads = _engine.thread_count(0 if threads is None else int(threads))
    free_values = _make_free(model, obs, free, per_event, per_station, bounds)
    problem = _Problem(model, obs, free_values, kind, damping, peak_calculator, nthreads)
    x0 = np.array([fv.to_x(fv.start) for fv in free_values])
    n, p = len(problem.log_obs), len(free_values)
    if n <= p:
        raise FitError(f"{n} spectral values cannot constrain {p} free values")
    try:
        _check_constrained(problem, problem.jacobian(x0))
        res = _solve(problem, x0, loss, max_nfev or 100 * (p + 1))
        if res.status <= 0:
            raise FitError(f"the solver did not converge: {res.message} "
                           f"({res.nfev} evaluations)")
        J = problem.jacobian(res.x)
        _check_constrained(problem, J)
        r = problem.residuals(res.x)
        result = FitResult._build(problem, res, J, r, band)
        if bootstrap:
            result._bootstrap(problem, res.x, int(bootstrap), seed, loss)
    finally:
        problem.close()
    return result


# ---------------------------------------------------------------------------------------
_BOOT = {}  # a bootstrap worker process's problem, set once as the process starts


def _boot_start(problem, x_hat, loss):
    _BOOT.update(problem=problem, x_hat=x_hat, loss=loss)


def _boot_worker(indices):
    return _boot_one(_BOOT["problem"], _BOOT["x_hat"], indices, _BOOT["loss"])


def _boot_one(problem, x_hat, indices, loss):
    """One resample's fit: the records `indices` (with repeats); a free value that no
    record of the sample reaches (an event or station left out) comes back as NaN."""
    import copy

    sub = copy.copy(problem)
    sub.obs = [problem.obs[i] for i in indices]
    sub.threads = 1
    free = []
    keep = []
    for j, fv in enumerate(problem.free):
        g = copy.copy(fv)
        g.records = [k for k, o in enumerate(sub.obs)
                     if fv.group == "shared" or (fv.group == "event" and o.event == fv.key)
                     or (fv.group == "station" and o.station == fv.key)]
        if g.records:
            keep.append(j)
            free.append(g)
    sub.free = free
    sub.sizes = [len(o.x) for o in sub.obs]
    sub.offsets = np.concatenate([[0], np.cumsum(sub.sizes)]).astype(int)
    sub.log_obs = np.concatenate([np.log10(o.values) for o in sub.obs])
    sub.bias = np.concatenate([o.bias for o in sub.obs])
    out = np.full(len(problem.free), np.nan)
    try:
        res = _solve(sub, x_hat[keep], loss, 100 * (len(keep) + 1))
    except Exception:  # a resample the solver cannot take counts as failed
        return out, False
    if res.status <= 0:
        return out, False
    out[keep] = [fv.from_x(v) for fv, v in zip(free, res.x)]
    return out, True


class FitResult:
    """The outcome of korva.fit.

    estimates: DataFrame, one row per free value: parameter, event, station, value,
    unit, std_error, ci95_low, ci95_high (and boot95_low, boot95_high with a bootstrap).
    residuals: DataFrame, one row per record and frequency (or period): record, event,
    station, magnitude, distance_km, frequency_hz (or period_s), observed, model (the
    rms amplitude), bias (the expected log10 ratio of a record), residual
    (log10(observed/model) - bias).
    correlation: DataFrame of the correlations of the free values.
    models: the fitted Models, by event when a field is free per event, else under "all";
    model(event, station): the Model of one record's event and station.
    warnings: the correlations beyond 0.95, and the bootstrap's failed resamples."""

    @classmethod
    def _build(cls, problem, res, J, r, band):
        import pandas as pd
        from scipy import stats

        self = cls.__new__(cls)
        self._problem, self.kind, self.band = problem, problem.kind, band
        self.x = res.x
        self.nfev, self.status, self.message = res.nfev, res.status, res.message
        n, p = J.shape
        self.dof = n - p
        self.rms = float(np.sqrt(np.mean(r * r)))
        s2 = float(np.sum(r * r) / self.dof)
        self.sigma = math.sqrt(s2)
        cov = s2 * np.linalg.pinv(J.T @ J)
        se_x = np.sqrt(np.clip(np.diag(cov), 0.0, None))
        d = np.sqrt(np.clip(np.diag(cov), 1e-300, None))
        corr = cov / np.outer(d, d)
        labels = [fv.label for fv in problem.free]
        self.correlation = pd.DataFrame(corr, index=labels, columns=labels)
        self.warnings = []
        for a in range(p):
            for b in range(a + 1, p):
                if abs(corr[a, b]) > 0.95:
                    msg = (f"{labels[a]} and {labels[b]} are correlated "
                           f"(r = {corr[a, b]:.3f}): the data trade one off against the "
                           "other")
                    self.warnings.append(msg)
                    warnings.warn(msg, RuntimeWarning, stacklevel=3)
        t = float(stats.t.ppf(0.975, self.dof))
        rows = []
        for fv, xj, sj in zip(problem.free, res.x, se_x):
            v = fv.from_x(xj)
            lo, hi = fv.from_x(xj - t * sj), fv.from_x(xj + t * sj)
            se = v * math.log(10.0) * sj if fv.log else sj
            rows.append({"parameter": _public_name(fv.field),
                         "event": fv.key if fv.group == "event" else "",
                         "station": fv.key if fv.group == "station" else "",
                         "value": v, "unit": _UNITS.get(fv.field, ""), "std_error": se,
                         "ci95_low": lo, "ci95_high": hi})
        self.estimates = pd.DataFrame(rows)
        pred = problem.predicted(res.x)
        xname = "frequency_hz" if problem.kind == "fas" else "period_s"
        recs = []
        for i, o in enumerate(problem.obs):
            a, b = problem.offsets[i], problem.offsets[i + 1]
            recs.append(pd.DataFrame({
                "record": o.name, "event": o.event, "station": o.station,
                "magnitude": o.magnitude, "distance_km": o.distance_km, xname: o.x,
                "observed": o.values, "model": 10.0 ** pred[a:b], "bias": o.bias,
                "residual": r[a:b]}))
        self.residuals = pd.concat(recs, ignore_index=True)
        self.models = self._fitted_models()
        return self

    def _values(self):
        return {(fv.field, fv.group, fv.key): fv.from_x(x)
                for fv, x in zip(self._problem.free, self.x)}

    def _changes(self, event=None, station=None):
        changes, mag, scale = {}, None, 1.0
        ties = self._problem.ties
        for (fname, group, key), v in self._values().items():
            if group == "shared" or (group == "event" and key == event) or \
                    (group == "station" and key == station):
                if fname == MAGNITUDE:
                    mag = v
                elif fname == SITE_SCALE:
                    scale = v
                else:
                    changes[fname] = float(v)
                    if fname in ties:
                        changes[ties[fname]] = float(v)
        return changes, mag, scale

    def _fitted_models(self):
        base = self._problem.model
        per_event = any(fv.group == "event" and fv.field not in (MAGNITUDE,)
                        for fv in self._problem.free)
        events = sorted({fv.key for fv in self._problem.free if fv.group == "event"},
                        key=_natural)
        out = {}
        if per_event:
            for e in events:
                m = base.replace(**_engine_changes(self._problem.base_fields,
                                                   self._changes(event=e)[0]))
                out[e] = m.replace(title=_title(base, f"fitted, event {e}"))
        else:
            m = base.replace(**_engine_changes(self._problem.base_fields, self._changes()[0]))
            out["all"] = m.replace(title=_title(base, "fitted"))
        return out

    def model(self, event=None, station=None):
        """The fitted Model of a record of `event` at `station` (fields free per event or
        per station at their values there; a site_scale is not a field and stays out)."""
        return self._problem.model.replace(
            **_engine_changes(self._problem.base_fields, self._changes(event, station)[0]))

    def _bootstrap(self, problem, x_hat, nboot, seed, loss):
        rng = np.random.default_rng(seed)
        nrec = len(problem.obs)
        samples = [rng.integers(0, nrec, nrec) for _ in range(nboot)]
        workers = min(problem.threads, nboot)
        problem.close()
        if workers > 1 and "fork" in multiprocessing.get_all_start_methods():
            # forked workers inherit the problem (the models and the observations)
            ctx = multiprocessing.get_context("fork")
            with concurrent.futures.ProcessPoolExecutor(
                    workers, mp_context=ctx, initializer=_boot_start,
                    initargs=(problem, x_hat, loss)) as pool:
                outcomes = list(pool.map(_boot_worker, samples,
                                         chunksize=max(nboot // (4 * workers), 1)))
        else:
            outcomes = [_boot_one(problem, x_hat, s, loss) for s in samples]
        values = np.array([o[0] for o in outcomes])
        failed = sum(1 for o in outcomes if not o[1])
        self.bootstrap_values = values
        self.bootstrap_failed = failed
        if failed:
            self.warnings.append(f"{failed} of {nboot} bootstrap resamples did not converge "
                                 "and are left out")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)
            lo = np.nanpercentile(values, 2.5, axis=0)
            hi = np.nanpercentile(values, 97.5, axis=0)
        self.estimates["boot95_low"] = lo
        self.estimates["boot95_high"] = hi

    def write(self, folder):
        """Writes estimates.csv, residuals.csv and the fitted parameter files into
        `folder` (made when missing); returns the parameter files' names."""
        os.makedirs(folder, exist_ok=True)
        _write_csv(self.estimates, os.path.join(folder, "estimates.csv"))
        _write_csv(self.residuals, os.path.join(folder, "residuals.csv"))
        names = []
        for key, m in self.models.items():
            name = "fitted.params" if key == "all" else f"fitted-event-{_safe(key)}.params"
            m.write(os.path.join(folder, name))
            names.append(name)
        return names

    def plot(self, fit_path=None, residuals_path=None):
        """The figures: observed and fitted spectra per record, and the residuals against
        frequency (or period), distance and magnitude. Saved when paths are given;
        returns (fit figure, residuals figure)."""
        import matplotlib.pyplot as plt

        res = self.residuals
        xname = "frequency_hz" if self.kind == "fas" else "period_s"
        records = list(dict.fromkeys(res["record"]))
        shown = records[:36]
        ncol = min(6, len(shown))
        nrow = int(math.ceil(len(shown) / ncol))
        fig1, axes = plt.subplots(nrow, ncol, figsize=(2.6 * ncol, 2.2 * nrow), squeeze=False,
                                  sharex=True)
        for ax in axes.ravel()[len(shown):]:
            ax.set_visible(False)
        for ax, name in zip(axes.ravel(), shown):
            d = res[res["record"] == name]
            ax.loglog(d[xname], d["observed"], ".", ms=3, color="0.3", label="observed")
            ax.loglog(d[xname], d["model"] * 10.0 ** d["bias"], "-", color="C3",
                      label="fitted")
            ax.set_title(f"{d['event'].iloc[0]} at {d['station'].iloc[0]}", fontsize=8)
            ax.tick_params(labelsize=7)
        axes[0, 0].legend(fontsize=7)
        unit = "Fourier amplitude (cm/s)" if self.kind == "fas" else "psa (cm/s$^2$)"
        fig1.supxlabel("frequency (Hz)" if self.kind == "fas" else "period (s)")
        fig1.supylabel(unit)
        more = f" (first 36 of {len(records)})" if len(records) > 36 else ""
        fig1.suptitle(f"observed and fitted spectra{more}")
        fig1.tight_layout()
        fig2, ax = plt.subplots(1, 3, figsize=(12, 3.6), sharey=True)
        ax[0].semilogx(res[xname], res["residual"], ".", ms=2, color="0.3")
        ax[0].set_xlabel("frequency (Hz)" if self.kind == "fas" else "period (s)")
        per = res.groupby("record").agg(distance_km=("distance_km", "first"),
                                        magnitude=("magnitude", "first"),
                                        residual=("residual", "mean"))
        ax[1].semilogx(per["distance_km"], per["residual"], "o", ms=4, color="C0")
        ax[1].set_xlabel("distance (km)")
        ax[2].plot(per["magnitude"], per["residual"], "o", ms=4, color="C0")
        ax[2].set_xlabel("magnitude")
        ax[0].set_ylabel("residual, log10")
        for a in ax:
            a.axhline(0.0, color="C3", lw=0.8)
        ax[1].set_title("mean residual of each record", fontsize=9)
        fig2.tight_layout()
        if fit_path:
            fig1.savefig(fit_path, dpi=110)
        if residuals_path:
            fig2.savefig(residuals_path, dpi=110)
        return fig1, fig2

    def report(self):
        """A short report: the data, the misfit and the estimates."""
        nrec = len(self._problem.obs)
        lines = [f"{nrec} records, {len(self.residuals)} spectral values, "
                 f"{len(self._problem.free)} free values; kind {self.kind}, band "
                 f"{self.band[0]:g} to {self.band[1]:g} {'Hz' if self.kind == 'fas' else 's'}",
                 f"converged after {self.nfev} evaluations: rms residual {self.rms:.4f} "
                 f"log10 units ({self.dof} degrees of freedom)"]
        boot = "boot95_low" in self.estimates
        for _, row in self.estimates.iterrows():
            where = f"[{row['event'] or row['station']}]" if (row["event"] or row["station"]) \
                else ""
            text = (f"  {row['parameter'] + where:<22} {row['value']:12.5g} +- "
                    f"{row['std_error']:.3g}  95%: {row['ci95_low']:.5g} to "
                    f"{row['ci95_high']:.5g}")
            if boot:
                text += f"  bootstrap: {row['boot95_low']:.5g} to {row['boot95_high']:.5g}"
            lines.append(text)
        lines += [f"warning: {w}" for w in self.warnings]
        return "\n".join(lines)


_UNITS = {"stressc": "bars", "akappa": "s", "Qr1": "", "qr2": "", "fm": "Hz", "fcut": "Hz",
          MAGNITUDE: "", SITE_SCALE: "", "dkappadmag": "s", "c_q": "km/s", "beta": "km/s",
          "rho": "g/cm^3", "r_ref": "km", "fr1": "Hz", "fr2": "Hz", "ft1": "Hz", "ft2": "Hz"}
_PUBLIC = {v: k for k, v in ALIASES.items()}


def _public_name(fname):
    return _PUBLIC.get(fname, fname)


def _title(model, text):
    return (text + ": " + model.title)[:70]


def _safe(key):
    return "".join(c if c.isalnum() or c in "-_." else "_" for c in str(key))


def _write_csv(frame, path):
    with open(path, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(list(frame.columns))
        for row in frame.itertuples(index=False):
            w.writerow([_csv_value(v) for v in row])


def _csv_value(v):
    if isinstance(v, (float, np.floating)):
        return "" if not np.isfinite(v) else repr(float(v))
    if isinstance(v, (np.integer,)):
        return str(int(v))
    return str(v)
