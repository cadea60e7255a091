"""The KORVA engines from Python: a parameter file as a Model, its Fourier amplitude
spectrum, random-vibration peaks and time-domain simulations, computed by the programs'
own engines (the compiled module korva._engine) with the same 32-bit numbers.

Units: magnitude is moment magnitude, distances km, frequencies Hz, periods and durations
s, damping a fraction of critical; pga and psa cm/s^2, pgv and psv cm/s, pgd and sd cm,
Arias intensity cm/s, Fourier amplitudes of acceleration cm/s. Arrays are numpy float32,
the reals of the model.
"""

from __future__ import annotations

import copy
import os
import re
import tempfile
import warnings
from dataclasses import dataclass
from pathlib import Path

import numpy as np

from . import _engine

__all__ = ["Model", "Spectrum", "RvResult", "Simulation", "STANDARD_PERIODS"]

#: The standard 91 oscillator periods of the interactive programs, 0.04 s to 15 s.
STANDARD_PERIODS = np.array(_engine.standard_periods, dtype=np.float32)
# The peak calculators and oscillator corrections of Model.rv (docs/rvt.md).
PEAK_CALCULATORS = ("clh56", "d64", "v75", "dk85", "tm87")
OSC_CORRECTIONS = ("none", "bj84", "lp99")

G_CM_S2 = np.float32(981.0)  # cm/s^2 in one g, as the programs divide by it

# ---------------------------------------------------------------------------------------
# The parameter file's layout, as the programs' reader walks it (exported by the engine):
# each entry is a read of free-format values (names), a number of lines passed over
# ("skip", n), or a list ("list", count name, element names). The random-vibration and the
# time-domain steps both follow the common ones.
def _plan(family):
    return [tuple(step[1:]) for step in _engine.parameter_layout if step[0] == family]


_COMMON_READS = _plan("common")
_RV_READS = _plan("rv")
_TD_READS = _plan("td")
_INTEGER_FIELDS = set(_engine.integer_fields)
_LISTS = {step[2]: list(step[3]) for step in _engine.parameter_layout if step[1] == "list"}
_LIST_OF = {name: count for count, names in _LISTS.items() for name in names}
#: Other names of fields, in the words of a logic tree.
ALIASES = {"stress": "stressc", "kappa": "akappa"}
_TITLE_LENGTH = 70

# A free-format value: text up to a blank or a comma.
_TOKEN = re.compile(r"[^\s,]+")


@dataclass
class _Read:
    names: list
    first: int  # line index of the first value
    last: int  # line index of the last value
    end: int  # character position after the last value on line `last`


def _locate_reads(lines):
    """The reads of the parameter file: {first field name: _Read} and the list blocks."""
    reads = {}
    pos = 1  # line 0 is the title

    def read(names):
        nonlocal pos
        first = pos
        need = len(names)
        while True:
            if pos >= len(lines):
                raise EOFError
            tokens = list(_TOKEN.finditer(lines[pos]))
            if len(tokens) >= need:
                r = _Read(names, first, pos, tokens[need - 1].end())
                pos += 1
                return r
            need -= len(tokens)
            pos += 1

    def walk(plan):
        nonlocal pos
        for step in plan:
            if step[0] == "skip":
                pos += step[1]
            elif step[0] == "read":
                reads[step[1][0]] = read(step[1])
            else:
                count_name, names = step[1], step[2]
                r = read([count_name])
                reads[count_name] = r
                n = int(float(_TOKEN.findall(lines[r.last][:r.end])[-1]))
                r.elements = [read(names) for _ in range(max(n, 0))]

    try:
        walk(_COMMON_READS)
        after_common = pos
        walk(_RV_READS)
        pos = after_common
        walk(_TD_READS)
    except (EOFError, ValueError, IndexError):
        pass
    return reads


def _format_value(name, value):
    if name in _INTEGER_FIELDS:
        return str(int(value))
    return str(np.float32(value))


def _same(name, a, b):
    """True when the value a is what the reader would store for b."""
    if name in _INTEGER_FIELDS:
        return int(a) == int(b)
    return np.float32(a) == np.float32(b)


def _is_integer(value):
    if isinstance(value, (bool, np.bool_)):
        return False
    if isinstance(value, (int, np.integer)):
        return True
    return isinstance(value, (float, np.floating)) and float(value).is_integer()


class Model:
    """A parameter file: the seismological model and the settings of both families of
    programs. Fields are read and set by their parameter-file names (model.stressc,
    model["akappa"]; lists such as model.famp as float32 arrays); model.replace(...) returns a
    changed copy. Invalid values raise ValueError naming the field, by the rules of the
    programs' reader."""

    def __init__(self, text: str, name: str = "model.params"):
        object.__setattr__(self, "_name", str(name))
        self._load(text)

    # -- reading and writing ------------------------------------------------------------
    @classmethod
    def read(cls, path) -> "Model":
        """Reads the parameter file at `path` (text kept byte for byte)."""
        with open(path, "rb") as f:
            data = f.read()
        return cls(data.decode("latin-1"), name=os.fspath(path))

    def write(self, path) -> None:
        """Writes the parameter file: the text read, with the lines of changed fields
        rewritten (their remarks kept)."""
        with open(path, "wb") as f:
            f.write(self._text.encode("latin-1"))

    @property
    def text(self) -> str:
        """The parameter file's text."""
        return self._text

    @property
    def name(self) -> str:
        return self._name

    def _load(self, text):
        self._commit(text, *self._parse(text))

    def _commit(self, text, params, fields, rv_error, td_error):
        object.__setattr__(self, "_text", text)
        object.__setattr__(self, "_params", params)
        object.__setattr__(self, "_fields", fields)
        object.__setattr__(self, "_rv_error", rv_error)
        object.__setattr__(self, "_td_error", td_error)

    def _parse(self, text):
        with tempfile.TemporaryDirectory(prefix="korva-") as tmp:
            path = Path(tmp) / (Path(self._name).name or "model.params")
            path.write_bytes(text.encode("latin-1"))
            try:
                params = _engine.read(str(path))
            except ValueError as e:
                raise ValueError(str(e).replace(str(path), self._name)) from None
            rv_error = params.rv_error.replace(str(path), self._name)
            td_error = params.td_error.replace(str(path), self._name)
        fields = params.fields()
        for key, value in fields.items():
            if isinstance(value, list):
                fields[key] = np.array(value, dtype=np.float32)
            elif isinstance(value, float):
                fields[key] = np.float32(value)
        return params, fields, rv_error, td_error

    # -- fields -------------------------------------------------------------------------
    def fields(self) -> dict:
        """Every field by name (reals as numpy float32, lists as float32 arrays); fup is the derived upper frequency of
        the spectral integrals (Hz). The random-vibration or time-domain settings are
        missing when the file does not hold them."""
        return {k: (v.copy() if isinstance(v, np.ndarray) else v)
                for k, v in self._fields.items()}

    def __getitem__(self, name):
        name = ALIASES.get(name, name)
        try:
            value = self._fields[name]
            return value.copy() if isinstance(value, np.ndarray) else value
        except KeyError:
            raise KeyError(f"{name}: no such field of the parameter file") from None

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        try:
            return self[name]
        except KeyError as e:
            raise AttributeError(str(e)) from None

    def __setattr__(self, name, value):
        if name.startswith("_"):
            raise AttributeError(f"{name}: not a field of the parameter file")
        self._apply({name: value})

    def __setitem__(self, name, value):
        self._apply({name: value})

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self._fields) | set(ALIASES))

    def __repr__(self):
        return f"Model({self._name!r}: {self._fields['title'].strip()!r})"

    def __eq__(self, other):
        return isinstance(other, Model) and self._text == other._text

    def __copy__(self):
        clone = Model.__new__(Model)
        for key in ("_name", "_text", "_params", "_fields", "_rv_error", "_td_error"):
            object.__setattr__(clone, key, getattr(self, key))
        object.__setattr__(clone, "_fields", dict(self._fields))
        return clone

    def replace(self, **changes) -> "Model":
        """A copy with the given fields changed, e.g. model.replace(stress=100, kappa=0.02)
        (stress and kappa name stressc and akappa)."""
        clone = copy.copy(self)
        clone._apply(changes)
        return clone

    def _apply(self, changes):
        lines = self._text.splitlines(keepends=True)
        newline = "\r\n" if lines and lines[0].endswith("\r\n") else "\n"
        changes = {ALIASES.get(k, k): v for k, v in changes.items()}
        derived = [k for k in changes if k == "fup"]
        if derived:
            raise ValueError("fup is derived from fm, akappa and amp_cutoff; it cannot be set")
        for name in changes:
            if name not in self._fields and name not in _LIST_OF and name not in _LISTS:
                raise ValueError(f"{name}: no such field of the parameter file")
        if "title" in changes:
            title = str(changes.pop("title"))
            if len(title) > _TITLE_LENGTH or "\n" in title or "\r" in title:
                raise ValueError(f"title = {title!r} refused: a title is one line of at most "
                                 f"{_TITLE_LENGTH} characters")
            ending = lines[0][len(lines[0].rstrip("\r\n")):] if lines else newline
            if title != self._fields["title"]:
                lines[0] = title + (ending or newline)
        lists = {}
        for name in list(changes):
            if name in _LISTS:
                raise ValueError(f"{name} is the length of its lists "
                                 f"({', '.join(_LISTS[name])}): set the lists instead")
            if name in _LIST_OF:
                lists.setdefault(_LIST_OF[name], {})[name] = changes.pop(name)
        for name, value in changes.items():
            self._check_scalar(name, value)
        for count_name, given in lists.items():
            lines = self._rewrite_list(lines, count_name, given, newline)
        for name in changes:
            lines = self._rewrite_value(lines, name, changes, newline)
        text = "".join(lines)
        if text == self._text:
            return
        parsed = self._parse(text)
        # a change that the other family's read refuses is refused too
        for old, new in zip((self._rv_error, self._td_error), parsed[2:]):
            if not old and new:
                raise ValueError(new)
        self._commit(text, *parsed)

    def _check_scalar(self, name, value):
        if np.ndim(value) != 0:
            raise ValueError(f"{name} = {value!r} refused: {name} holds one value")
        if name in _INTEGER_FIELDS and not _is_integer(value):
            raise ValueError(f"{name} = {value!r} refused: {name} is an integer")
        try:
            v = float(value)
        except (TypeError, ValueError):
            raise ValueError(f"{name} = {value!r} refused: {name} is a number") from None
        if not np.isfinite(np.float32(v)):
            raise ValueError(f"{name} = {value!r} refused: not a finite 32-bit real")

    def _rewrite_value(self, lines, name, changes, newline):
        reads = _locate_reads(lines)
        where = next((r for r in reads.values() if name in r.names), None)
        if where is None:
            raise ValueError(f"{name}: the parameter file holds no line for it")
        current = self._params.fields()
        values = []
        for n in where.names:
            values.append(changes[n] if n in changes else current[n])
        old = [current[n] for n in where.names]
        return self._replace_read(lines, where, where.names, values, newline, old)

    @staticmethod
    def _replace_read(lines, where, names, values, newline, old=None):
        if old is not None and all(_same(n, a, b) for n, a, b in zip(names, values, old)):
            return lines
        text = " " + " ".join(_format_value(n, v) for n, v in zip(names, values))
        last = lines[where.last]
        remark = last[where.end:]
        if not remark.endswith(("\n", "\r")):
            remark += newline if where.last + 1 < len(lines) else ""
        return lines[:where.first] + [text + remark] + lines[where.last + 1:]

    def _rewrite_list(self, lines, count_name, given, newline):
        names = _LISTS[count_name]
        current = self._params.fields()
        columns = {}
        for n in names:
            v = given.get(n, current[n])
            arr = np.atleast_1d(np.asarray(v, dtype=np.float64))
            if arr.ndim != 1:
                raise ValueError(f"{n} = {v!r} refused: {n} is a list of values")
            if not np.all(np.isfinite(arr.astype(np.float32))):
                raise ValueError(f"{n} = {v!r} refused: not finite 32-bit reals")
            columns[n] = arr
        lengths = {len(a) for a in columns.values()}
        if len(lengths) != 1:
            raise ValueError(
                f"{', '.join(names)} refused: the lists of {count_name} must have one length "
                f"(given {', '.join(f'{n}: {len(columns[n])}' for n in names)})")
        n_new = lengths.pop()
        reads = _locate_reads(lines)
        count = reads.get(count_name)
        if count is None:
            raise ValueError(f"{count_name}: the parameter file holds no line for it")
        elements = getattr(count, "elements", [])
        new_lines = []
        # the count line keeps its remark
        new_lines += Model._replace_read(lines[count.first:count.last + 1],
                                         _Read([count_name], 0, count.last - count.first,
                                               count.end), [count_name], [n_new], newline,
                                         [current[count_name]])
        for i in range(n_new):
            row = [columns[n][i] for n in names]
            if i < len(elements):
                e = elements[i]
                new_lines += Model._replace_read(
                    lines[e.first:e.last + 1], _Read(names, 0, e.last - e.first, e.end),
                    names, row, newline, [current[n][i] for n in names])
            else:
                new_lines.append(" " + " ".join(_format_value(n, v)
                                                for n, v in zip(names, row)) + newline)
        end = elements[-1].last + 1 if elements else count.last + 1
        return lines[:count.first] + new_lines + lines[end:]

    def _evaluator(self, changes: dict, name: str = "fitted model") -> "Model":
        """A copy whose engine computes with the fields `changes` (by parameter-file name)
        set and checked by the reader's rules, without rewriting the text: the inner loop
        of a fit. Its text, fields() and write() stay those of this model."""
        clone = copy.copy(self)
        params = self._params.with_fields({ALIASES.get(k, k): v for k, v in changes.items()},
                                          name)
        object.__setattr__(clone, "_params", params)
        return clone

    # -- computations -------------------------------------------------------------------
    def fas(self, freq_hz, magnitude, distance_km, motion: str = "acc") -> "Spectrum":
        """The Fourier amplitude spectrum at frequencies freq_hz (Hz) for every magnitude
        and distance (km), and its factors: arrays of shape (n_m, n_r, n_f).
        motion: "acc" (cm/s), "vel" (cm) or "dis" (cm s)."""
        kinds = {"dis": 0, "vel": 1, "acc": 2}
        if motion not in kinds:
            raise ValueError(f"motion = {motion!r} refused: one of 'dis', 'vel', 'acc'")
        f = _vector("freq_hz", freq_hz)
        if np.any(f < 0):
            raise ValueError(f"freq_hz = {f[f < 0][0]} refused: a frequency must not be "
                             "negative (Hz)")
        m = _magnitudes(magnitude)
        r = _distances(distance_km)
        d = _engine.fas(self._params, f, m, r, kinds[motion])
        d["motion_factor"] = d.pop("motion")
        return Spectrum(f, m, r, motion, **d)

    def rv(self, magnitude, distance_km, periods_s=None, damping=0.05, moments="adaptive",
           threads=None, fup_hz=None, peak_calculator="clh56",
           osc_correction=None) -> "RvResult":
        """Random-vibration pgd, pgv, pga and the oscillator response at periods_s (s;
        None: the standard 91 periods) with fractional damping `damping`, for every
        magnitude and distance (km). moments: "adaptive" (the programs' default) or
        "grid" (one frequency grid per pair). threads: None takes KORVA_THREADS, else
        the cores. fup_hz: the upper frequency of the spectral integrals in place of the
        one derived from the filters (model.fup), as peakcalc lets it be overridden.
        peak_calculator: "clh56" (the engine's own, the default), "d64", "v75", "dk85" or
        "tm87", as the programs' --peak-calculator (docs/rvt.md). osc_correction: None
        (the parameter file's osc_crrctn), "none", "bj84" or "lp99"."""
        m = _magnitudes(magnitude)
        r = _distances(distance_km)
        per = _periods(periods_s)
        damp = _damping(damping, len(per))
        if moments not in ("adaptive", "grid"):
            raise ValueError(f"moments = {moments!r} refused: 'adaptive' or 'grid'")
        fup = 0.0
        if fup_hz is not None:
            fup = float(np.float32(fup_hz)) if np.ndim(fup_hz) == 0 else -1.0
            if not (fup > 0 and np.isfinite(fup)):
                raise ValueError(f"fup_hz = {fup_hz!r} refused: the upper frequency of the "
                                 "spectral integrals must be positive (Hz)")
        if peak_calculator not in PEAK_CALCULATORS:
            raise ValueError(f"peak_calculator = {peak_calculator!r} refused: one of "
                             + ", ".join(PEAK_CALCULATORS))
        if osc_correction is not None and osc_correction not in OSC_CORRECTIONS:
            raise ValueError(f"osc_correction = {osc_correction!r} refused: None or one of "
                             + ", ".join(OSC_CORRECTIONS))
        if self._rv_error:
            raise ValueError(self._rv_error)
        d = _engine.rv(self._params, m, r, per, damp, moments, _threads(threads), fup,
                       peak_calculator, osc_correction or "")
        res = RvResult(self, m, r, per, np.float32(damp), moments, d)
        res.peak_calculator, res.osc_correction = peak_calculator, osc_correction
        return res

    def simulate(self, magnitude, distance_km, nsims=None, seed=None, periods_s=None,
                 damping=0.05, threads=None, fourier=True) -> "Simulation":
        """nsims simulated acceleration records (None: the file's nsims) for one
        magnitude and distance (km), the random stream started from `seed` (None: the
        file's seed), as wavesynt, spekstat and accwrite simulate them; response spectra
        at periods_s (None: the standard 91 periods; [] for none) with `damping`; the
        Fourier spectra of the records when fourier is true."""
        if self._td_error:
            raise ValueError(self._td_error)
        m = _magnitudes(magnitude)
        r = _distances(distance_km)
        if m.size != 1 or r.size != 1:
            raise ValueError("simulate takes one magnitude and one distance")
        per = _periods(periods_s)
        damp = _damping(damping, len(per))
        n = self._fields["nsims"] if nsims is None else nsims
        if not _is_integer(n) or int(n) < 1:
            raise ValueError(f"nsims = {n!r} refused: at least 1 simulation is needed")
        s = np.float32(self._fields["seed"] if seed is None else seed)
        if not np.isfinite(s):
            raise ValueError(f"seed = {seed!r} refused: not a finite 32-bit real")
        d = _engine.simulate(self._params, float(m[0]), float(r[0]), int(n), float(s), per,
                             damp, _threads(threads), bool(fourier))
        return Simulation(float(m[0]), float(r[0]), int(n), float(s), per, np.float32(damp), d)


# ---------------------------------------------------------------------------------------
# Arguments, checked by the rules of the programs' readers.
def _vector(name, values):
    try:
        a = np.atleast_1d(np.asarray(values, dtype=np.float64))
    except (TypeError, ValueError):
        raise ValueError(f"{name} = {values!r} refused: numbers are needed") from None
    if a.ndim != 1:
        raise ValueError(f"{name} refused: one value or a one-dimensional array is needed")
    a32 = a.astype(np.float32)
    bad = ~np.isfinite(a32)
    if np.any(bad):
        raise ValueError(f"{name} = {a[bad][0]} refused: not a finite 32-bit real")
    return a32


def _magnitudes(values):
    m = _vector("magnitude", values)
    lo, hi = np.float32(_engine.min_magnitude), np.float32(_engine.max_magnitude)
    bad = (m < lo) | (m > hi)
    if np.any(bad):
        raise ValueError(f"magnitude = {m[bad][0]} refused: a moment magnitude must lie in "
                         f"{lo} to {hi} (its moment a finite 32-bit real)")
    return m


def _distances(values):
    r = _vector("distance_km", values)
    hi = np.float32(_engine.max_distance_km)
    bad = ~((r > 0) & (r <= hi))
    if np.any(bad):
        raise ValueError(f"distance_km = {r[bad][0]} refused: a distance must be positive "
                         f"and at most {hi} km")
    return r


def _periods(values):
    if values is None:
        return STANDARD_PERIODS.copy()
    per = _vector("periods_s", values) if np.size(values) else np.zeros(0, np.float32)
    bad = ~(per > 0)
    if np.any(bad):
        raise ValueError(f"periods_s = {per[bad][0]} refused: an oscillator period must be "
                         "positive (s)")
    return per


def _damping(value, nper):
    if np.ndim(value) != 0:
        raise ValueError(f"damping = {value!r} refused: one damping for all periods")
    d = np.float32(value)
    if not (d > 0 and d < 1):
        raise ValueError(f"damping = {value!r} refused: the fractional damping of an "
                         "underdamped oscillator lies between 0 and 1")
    return float(d)


def _threads(threads):
    if threads is None:
        return 0
    if not _is_integer(threads) or int(threads) < 1:
        raise ValueError(f"threads = {threads!r} refused: a whole number of at least 1")
    return int(threads)


def _omega(twopi, periods):
    return np.float32(twopi) / periods.astype(np.float32)


# ---------------------------------------------------------------------------------------
class Spectrum:
    """The Fourier amplitude spectrum and its factors, shape (n_m, n_r, n_f) unless noted:
    total = motion * level * lowcut * shape * site * dimin (multiplied in extended
    precision, then rounded); level = const * am0 * gsprd(r); gsprd and durex (s) per
    (magnitude, distance); q per frequency; am0 (dyne cm), stress (bars), fa, fb (Hz)
    and kappa (s) per magnitude."""

    def __init__(self, freq_hz, magnitude, distance_km, motion, **arrays):
        self.freq_hz, self.magnitude, self.distance_km, self.motion = (
            freq_hz, magnitude, distance_km, motion)
        for k, v in arrays.items():
            setattr(self, k, v)

    @property
    def unit(self):
        return {"acc": "cm/s", "vel": "cm", "dis": "cm s"}[self.motion]

    def to_frame(self):
        """Long form: magnitude, distance_km, frequency_hz, fas (in `unit`) and the
        factors."""
        import pandas as pd

        nm, nr, nf = self.total.shape
        mi, ri, fi = np.meshgrid(np.arange(nm), np.arange(nr), np.arange(nf), indexing="ij")
        unit = {"acc": "fas_cm_s", "vel": "fas_cm", "dis": "fas_cm_s_s"}[self.motion]
        return pd.DataFrame({
            "magnitude": self.magnitude[mi.ravel()],
            "distance_km": self.distance_km[ri.ravel()],
            "frequency_hz": self.freq_hz[fi.ravel()],
            unit: self.total.ravel(),
            "level": self.level.ravel(),
            "shape": self.shape.ravel(),
            "lowcut": self.lowcut.ravel(),
            "site": self.site.ravel(),
            "dimin": self.dimin.ravel(),
        })


_BYPRODUCTS = ("domfreq", "eps", "nx", "nz", "xi", "pk_rms", "zupusd", "durex")


class RvResult:
    """Random-vibration peaks over magnitude x distance x period.

    pgd (cm), pgv (cm/s), pga (cm/s^2), arias (cm/s): shape (n_m, n_r).
    psv (cm/s), psa (cm/s^2), sd (cm): shape (n_m, n_r, n_p); psa = (2 pi/T) psv and
    sd = psv/(2 pi/T) in 32-bit reals, as the programs form them.
    byproducts[name]: shape (n_m, n_r, 3 + n_p), the ordinates pgd, pgv, pga and then
    each period, for domfreq (Hz), eps, nx, nz, xi, pk_rms, zupusd and durex (s).
    fup (Hz) is the upper frequency of the spectral integrals."""

    def __init__(self, model, m, r, per, damping, moments, d):
        self.model = model
        self.magnitude, self.distance_km, self.periods_s = m, r, per
        self.damping, self.moments = damping, moments
        self.fup = np.float32(d["fup"])
        self.threads = d["threads"]
        self.warnings = d["console"]
        if self.warnings.strip():
            # the engine's console lines (negative bandwidth arguments replaced by 0, ...)
            warnings.warn(self.warnings.strip(), RuntimeWarning, stacklevel=3)
        peak = d["peak"]
        self.pgd, self.pgv, self.pga = peak[:, :, 0], peak[:, :, 1], peak[:, :, 2]
        self.psv = peak[:, :, 3:]
        omega = _omega(d["twopi"], per)
        self.psa = (omega * self.psv).astype(np.float32)
        self.sd = (self.psv / omega).astype(np.float32)
        self.arias = d["arias"][:, :, 2]
        self.byproducts = {k: d[k] for k in _BYPRODUCTS}

    @property
    def shape(self):
        return self.psv.shape

    def to_frame(self, byproducts=False):
        """Long form, one row per magnitude, distance and measure (pgd, pgv, pga, and
        psv, psa, sd per period): magnitude, distance_km, measure, period_s (empty for
        the ground peaks), damping, value, unit; with byproducts the columns domfreq_hz,
        eps, nx, nz, xi, pk_rms, zupusd and durex_s too."""
        import pandas as pd

        nm, nr, npr = self.psv.shape
        frames = []
        mm, rr = np.meshgrid(self.magnitude, self.distance_km, indexing="ij")
        for k, (name, unit, values) in enumerate(
                [("pgd", "cm", self.pgd), ("pgv", "cm/s", self.pgv),
                 ("pga", "cm/s2", self.pga)]):
            f = pd.DataFrame({"magnitude": mm.ravel(), "distance_km": rr.ravel(),
                              "measure": name, "period_s": np.float32(np.nan),
                              "damping": np.float32(np.nan), "value": values.ravel(),
                              "unit": unit})
            if byproducts:
                for b in _BYPRODUCTS:
                    f[_BYPRODUCT_COLUMNS[b]] = self.byproducts[b][:, :, k].ravel()
            frames.append(f)
        m3, r3, p3 = np.meshgrid(self.magnitude, self.distance_km, self.periods_s,
                                 indexing="ij")
        for name, unit, values in [("psv", "cm/s", self.psv), ("psa", "cm/s2", self.psa),
                                   ("sd", "cm", self.sd)]:
            f = pd.DataFrame({"magnitude": m3.ravel(), "distance_km": r3.ravel(),
                              "measure": name, "period_s": p3.ravel(),
                              "damping": np.float32(self.damping), "value": values.ravel(),
                              "unit": unit})
            if byproducts:
                for b in _BYPRODUCTS:
                    f[_BYPRODUCT_COLUMNS[b]] = self.byproducts[b][:, :, 3:].ravel()
            frames.append(f)
        return pd.concat(frames, ignore_index=True)

    def table(self, period_s, i_type_rs=2, g_units=0):
        """One peakgrid table as a DataFrame of log10 values: rows log10 distance, columns
        magnitude. period_s < 0: pgv; 0: pga; > 0: the oscillator at that period (one of
        periods_s), Sd (i_type_rs 0), psv (1) or psa (2). g_units != 0: pga and psa in g."""
        # in g: times the 32-bit 1/981, as peakgrid scales its cells
        if period_s < 0:
            values = self.pgv
        elif period_s == 0:
            values = (np.float32(1.0) / G_CM_S2) * self.pga if g_units else self.pga
        else:
            k = np.nonzero(self.periods_s == np.float32(period_s))[0]
            if k.size == 0:
                raise ValueError(f"period_s = {period_s} is not one of the periods computed")
            values = {0: self.sd, 1: self.psv, 2: self.psa}[i_type_rs][:, :, k[0]]
            if i_type_rs == 2 and g_units:
                values = (np.float32(1.0) / G_CM_S2) * values
        import pandas as pd

        logv = np.log10(values.astype(np.float32)).T
        return pd.DataFrame(logv, index=pd.Index(np.log10(self.distance_km), name="log10_r"),
                            columns=pd.Index(self.magnitude, name="magnitude"))

    def tables(self, i_type_rs=2, g_units=0):
        """The peakgrid tables of pgv, pga and every period: {period_s: DataFrame}, pgv
        under -1 and pga under 0."""
        out = {-1.0: self.table(-1.0), 0.0: self.table(0.0, g_units=g_units)}
        for p in self.periods_s:
            out[float(p)] = self.table(float(p), i_type_rs, g_units)
        return out


_BYPRODUCT_COLUMNS = {"domfreq": "domfreq_hz", "eps": "eps", "nx": "nx", "nz": "nz",
                      "xi": "xi", "pk_rms": "pk_rms", "zupusd": "zupusd",
                      "durex": "durex_s"}


class Simulation:
    """Simulated records of one magnitude and distance.

    acc (cm/s^2), vel (cm/s), dis (cm): shape (nsims, npw2), sample i at time i*dt (s);
    arias_buildup (cm/s): the Arias intensity accumulated up to each sample.
    pga, pgv, pgd, arias: per record; psv, psa, sd: shape (nsims, n_p).
    mean and sd: dicts of the means and standard deviations over the records (pga, pgv,
    pgd, arias, psv), as wavesynt prints them.
    freq_hz, fas_model, fas_mean (E(fa)), fas_rms (E(fa^2)^1/2), fas_last (cm/s): the
    Fourier amplitude spectra as spekstat prints them (with fourier=True)."""

    def __init__(self, m, r, nsims, seed, per, damping, d):
        self.magnitude, self.distance_km, self.nsims, self.seed = m, r, nsims, seed
        self.periods_s, self.damping = per, damping
        self.threads = d["threads"]
        self.dt = np.float32(d["dt"])
        self.npw2 = d["npw2"]
        self.te = np.float32(d["te"])
        self.nstart, self.nstop = d["nstart"], d["nstop"]
        self.acc, self.vel, self.dis = d["acc"], d["vel"], d["dis"]
        pi = np.float32(d["twopi"]) / np.float32(2.0)
        # the Arias factor pi/(2 g) of the engines: 1/(2*981) times the 32-bit pi
        self.arias_buildup = (np.float32(0.00050968397) * pi) * d["a_sq_int"]
        self.pga, self.pgv, self.pgd, self.arias = d["pga"], d["pgv"], d["pgd"], d["arias"]
        omega = _omega(d["twopi"], per)
        self.psv = d["psv"]
        self.psa = (omega * self.psv).astype(np.float32)
        self.sd = (self.psv / omega).astype(np.float32)
        self.mean = {k: np.float32(d["mean_" + k]) for k in ("pga", "pgv", "pgd", "arias")}
        self.std = {k: np.float32(d["sd_" + k]) for k in ("pga", "pgv", "pgd", "arias")}
        self.mean["psv"] = d["mean_psv"]
        self.std["psv"] = d["sd_psv"]
        self.mean["psa"] = (omega * d["mean_psv"]).astype(np.float32)
        if "freq" in d:
            self.freq_hz = d["freq"]
            self.fas_model = d["model_fas"]
            self.fas_mean = d["mean_fas"]
            self.fas_rms = d["rms_fas"]
            self.fas_last = d["last_fas"]

    def write(self, path, format=None, record=None, **options):
        """Writes the simulated records as record files (docs/records.md): format "smc",
        "at2", "mseed" or "csv" (None: from the name's extension). With several records
        and `record` None, record k (from 1) goes to the name with k in three digits before
        its extension ("sim.at2" gives sim001.at2, sim002.at2, ...); `record=k` writes record
        k alone under `path`. Options: network, station, location, channel, start_time
        (miniSEED), description (AT2 line 2; default: magnitude, distance, record, seed).
        Returns the names written."""
        from .records import _format_of, write_record
        fmt = _format_of(path, format)
        path = os.fspath(path)
        if record is not None:
            if not _is_integer(record) or not 1 <= int(record) <= self.nsims:
                raise ValueError(f"record = {record!r} refused: 1 to {self.nsims}")
            ks, names = [int(record)], [path]
        elif self.nsims == 1:
            ks, names = [1], [path]
        else:
            stem, ext = os.path.splitext(path)
            ks = list(range(1, self.nsims + 1))
            names = [f"{stem}{k:03d}{ext}" for k in ks]
        for k, name in zip(ks, names):
            opts = dict(options)
            opts.setdefault("description",
                            f"korva.Model.simulate, M {self.magnitude:.2f}, R "
                            f"{self.distance_km:.2f} km, simulation {k}, seed "
                            f"{self.seed:g}")
            if fmt == "smc":
                opts.setdefault("smc_comments", [
                    "|", "| File made using korva.Model.simulate",
                    f"|   simulation {k:3d} of {self.nsims:3d}",
                    f"|   for M = {self.magnitude:4.2f} and R = {self.distance_km:7.2f}",
                    "|"])
            # dt as the shortest decimal of its 32-bit value (0.005), as the programs print it
            write_record(name, self.acc[k - 1], float(str(self.dt)), "cm/s2", format=fmt, **opts)
        return names

    @property
    def time_s(self):
        """Sample times (s), i*dt in 32-bit reals as the time-series files write them."""
        return np.arange(self.npw2, dtype=np.float32) * self.dt

    def to_frame(self):
        """One row per record: record, pga_cm_s2, pgv_cm_s, pgd_cm, arias_cm_s."""
        import pandas as pd

        return pd.DataFrame({"record": np.arange(1, self.nsims + 1), "pga_cm_s2": self.pga,
                             "pgv_cm_s": self.pgv, "pgd_cm": self.pgd,
                             "arias_cm_s": self.arias})

    def spectrum_frame(self):
        """The mean response spectrum: period_s, psv_cm_s, psv_sd_cm_s, psa_cm_s2."""
        import pandas as pd

        return pd.DataFrame({"period_s": self.periods_s, "psv_cm_s": self.mean["psv"],
                             "psv_sd_cm_s": self.std["psv"], "psa_cm_s2": self.mean["psa"]})
