"""Readers of the files that the KORVA programs write.

`read(path)` looks at a file's layout, recognises which kind of output it is and returns
a small result object holding numpy arrays. Every result has `.kind` (a short name of the
file kind), `.path`, `.units` (column name -> unit) and `.to_frame()` (a pandas
DataFrame, when pandas is installed).

Fixed-column fields are read by their column positions (the record layouts of
docs/output-files.md), so fields that touch (SMC samples) and rows that continue on
following lines (tables of more than 20 magnitudes) read correctly. A field printed as
asterisks (a value too wide for its field) is read as NaN, with one warning per file.
"""

from __future__ import annotations

import csv
import io
import math
import os
import re
import warnings
from dataclasses import dataclass, field

import numpy as np

from . import records as _records
from .records import Record, _RecordFields, _RecordMethods

__all__ = [
    "Record",
    "CsvRecord",
    "read_records",
    "KorvaFileError",
    "MissingValueWarning",
    "read",
    "recognise",
    "ResponseSpectrum",
    "PeakMotions",
    "TimeSeries",
    "FourierSpectrum",
    "GridTable",
    "RatioTable",
    "CaseList",
    "SmcRecord",
    "RunSummary",
    "PeakgridSummary",
    "GridquotSummary",
    "CsvTable",
]


class KorvaFileError(ValueError):
    """A file that is no KORVA output file, or one that is cut short or damaged."""


_records._Error = KorvaFileError  # the record readers' refusals are of the same kind


class MissingValueWarning(UserWarning):
    """Fields of a file were printed as asterisks (too wide for their field)."""


# ---------------------------------------------------------------------------------------
# Fields


class _Fields:
    """Number fields of one file; counts the asterisk fields for one warning at the end."""

    def __init__(self, path):
        self.path = path
        self.stars = 0
        self.first_star = None

    def num(self, text, line_no, what):
        s = text.strip()
        if s and set(s) == {"*"}:
            self.stars += 1
            if self.first_star is None:
                self.first_star = (line_no, what)
            return math.nan
        try:
            return float(s)
        except ValueError:
            raise KorvaFileError(
                f"{self.path}: line {line_no}: {what}: {s!r} is not a number") from None

    def col(self, line, first, width, line_no, what):
        """The field in columns first .. first+width-1 (counted from 1)."""
        return self.num(line[first - 1:first - 1 + width], line_no, what)

    def words(self, line, line_no, what, count=None):
        vals = [self.num(w, line_no, what) for w in line.split()]
        if count is not None and len(vals) < count:
            raise KorvaFileError(
                f"{self.path}: line {line_no}: {what}: {count} values expected, "
                f"{len(vals)} found")
        return vals

    def finish(self):
        if self.stars:
            line_no, what = self.first_star
            warnings.warn(
                f"{self.path}: {self.stars} field(s) printed as asterisks (too wide for "
                f"the field, first on line {line_no}, {what}) read as missing values (NaN)",
                MissingValueWarning, stacklevel=3)


def _frame(columns):
    try:
        import pandas as pd
    except ImportError:  # pragma: no cover - depends on the installation
        raise ImportError("to_frame() needs pandas (Debian: python3-pandas)") from None
    return pd.DataFrame(columns)


def _label_after(word, prefix):
    return word[len(prefix):] if word.startswith(prefix) else ""


# ---------------------------------------------------------------------------------------
# Result kinds


@dataclass
class ResponseSpectrum:
    """Response spectrum column file: peakcalc's (random vibration) or the mean spectrum
    over simulated records of wavesynt and spekstat."""
    path: str
    program: str  # "peakcalc" or "wavesynt/spekstat"
    label: str  # the file's label after "sd:" (its name up to the first ".")
    period: np.ndarray
    frequency: np.ndarray
    sd: np.ndarray
    psv: np.ndarray
    psa: np.ndarray
    psa_over_pga: np.ndarray | None = None  # peakcalc
    domfreq: np.ndarray | None = None  # peakcalc
    sem_psv: np.ndarray | None = None  # wavesynt, spekstat
    kind: str = "response_spectrum"
    units = {"period": "s", "frequency": "Hz", "sd": "cm", "psv": "cm/s", "psa": "cm/s2",
             "psa_over_pga": "1", "domfreq": "Hz", "sem_psv": "1"}

    def to_frame(self):
        cols = {"period": self.period, "frequency": self.frequency, "sd": self.sd,
                "psv": self.psv, "psa": self.psa}
        for name in ("psa_over_pga", "domfreq", "sem_psv"):
            if getattr(self, name) is not None:
                cols[name] = getattr(self, name)
        return _frame(cols)


@dataclass
class PeakMotions:
    """Peak-motion column file (.pk): the segments that draw pgd, pgv and pga on a
    response-spectrum plot. `segments[m]` = (periods, sd, psv, psa), two points each."""
    path: str
    pgd: float
    pgv: float
    pga: float
    segments: dict
    kind: str = "peak_motions"
    units = {"pgd": "cm", "pgv": "cm/s", "pga": "cm/s2", "period": "s", "sd": "cm",
             "psv": "cm/s", "psa": "cm/s2"}

    def to_frame(self):
        rows = {"motion": [], "period": [], "sd": [], "psv": [], "psa": []}
        for m, (t, sd, psv, psa) in self.segments.items():
            for k in range(len(t)):
                rows["motion"].append(m)
                rows["period"].append(t[k])
                rows["sd"].append(sd[k])
                rows["psv"].append(psv[k])
                rows["psa"].append(psa[k])
        return _frame(rows)


@dataclass
class TimeSeries:
    """wavesynt's saved record: time, acceleration, velocity, displacement."""
    path: str
    time: np.ndarray
    acc: np.ndarray
    vel: np.ndarray
    dis: np.ndarray
    kind: str = "time_series"
    units = {"time": "s", "acc": "cm/s2", "vel": "cm/s", "dis": "cm"}

    @property
    def dt(self):
        return float(self.time[1] - self.time[0]) if len(self.time) > 1 else math.nan

    def to_frame(self):
        return _frame({"time": self.time, "acc": self.acc, "vel": self.vel, "dis": self.dis})


@dataclass
class FourierSpectrum:
    """spekstat's fstd file: the model Fourier spectrum of acceleration beside the
    statistics of the simulated records' spectra (cm/s)."""
    path: str
    label: str
    frequency: np.ndarray
    model: np.ndarray  # fas: the model spectrum
    last: np.ndarray  # the spectrum of the last simulated record
    rms: np.ndarray  # E(fa^2)^1/2
    mean: np.ndarray  # E(fa)
    ratio: np.ndarray  # E(fa^2)^1/2 / E(fa), -1 where E(fa) is 0
    kind: str = "fourier_spectrum"
    units = {"frequency": "Hz", "model": "cm/s", "last": "cm/s", "rms": "cm/s",
             "mean": "cm/s", "ratio": "1"}

    @property
    def std(self):
        """Standard deviation over the records: sqrt(E(fa^2) - E(fa)^2)."""
        return np.sqrt(np.maximum(self.rms.astype(float) ** 2 - self.mean.astype(float) ** 2,
                                  0.0))

    def to_frame(self):
        return _frame({"frequency": self.frequency, "model": self.model, "last": self.last,
                       "rms": self.rms, "mean": self.mean, "ratio": self.ratio})


_KIND_LINE = re.compile(r"^ log (?P<measure>pgv|pga|Sd|psv|psa)\((?P<unit>[^)]*)\)"
                        r"(?:, T, damp =\s*(?P<period>\S+)\s+(?P<damp>\S+))?")


@dataclass
class GridTable:
    """peakgrid table: log10 of a motion over distances (rows) and magnitudes (columns)."""
    path: str
    measure: str  # "pgv", "pga", "Sd", "psv" or "psa"
    unit: str  # "cm/s", "cm/s/s", "g", "cm"
    period: float  # NaN for pgv and pga
    damping: float  # NaN for pgv and pga
    parameter_file: str
    maglow: float
    maghigh: float
    dmag: float
    rlow: float
    rhigh: float
    dlogr: float
    magnitudes: np.ndarray  # [nmag], as in the heading
    log_distance: np.ndarray  # [ndist], log10 of the distance (km) of each row
    values: np.ndarray  # [ndist, nmag]
    kind: str = "grid_table"
    is_log: bool = True

    @property
    def distances(self):
        return 10.0 ** self.log_distance

    @property
    def units(self):
        return {"magnitude": "", "distance": "km", "value": self.value_unit}

    @property
    def value_unit(self):
        return ("log10 " if self.is_log else "") + self.unit

    @property
    def linear(self):
        """The motions themselves, 10**values."""
        return 10.0 ** self.values

    def to_frame(self):
        nd, nm = self.values.shape
        return _frame({
            "magnitude": np.tile(self.magnitudes, nd),
            "distance": np.repeat(self.distances, nm),
            "log_distance": np.repeat(self.log_distance, nm),
            "value": self.values.reshape(-1)})


@dataclass
class RatioTable(GridTable):
    """gridquot table: the ratios of two peakgrid tables, cell by cell."""
    numerator: str = ""
    denominator: str = ""
    kind: str = "ratio_table"
    is_log: bool = False

    @property
    def value_unit(self):
        return "ratio"


@dataclass
class CaseList:
    """peakscan or gridsynt column file: one line per case."""
    path: str
    label: str
    index: np.ndarray
    damping: np.ndarray
    period: np.ndarray  # -1 for pgv, 0 for pga
    magnitude: np.ndarray
    distance: np.ndarray
    value_cgs: np.ndarray  # psa (cm/s2), pga (cm/s2) or pgv (cm/s)
    value_g: np.ndarray  # psa or pga in g; pgv again
    arias: np.ndarray  # cm/s
    kind: str = "case_list"
    units = {"period": "s", "distance": "km", "value_cgs": "cm/s2 (pgv: cm/s)",
             "value_g": "g (pgv: cm/s)", "arias": "cm/s"}

    def to_frame(self):
        return _frame({"index": self.index, "damping": self.damping, "period": self.period,
                       "magnitude": self.magnitude, "distance": self.distance,
                       "value_cgs": self.value_cgs, "value_g": self.value_g,
                       "arias": self.arias})


@dataclass
class SmcRecord(_RecordMethods):
    """SMC time-series file: text header, integer and real header slots (index 0 is slot
    1), comments and samples; and the attributes of every record (records.py): `acc` (the
    samples), `dt`, `units` (by the data type of line 1: cm/s2, cm/s, cm, or "" for 0),
    `station`, `component`, `network`, `location`, `start_time` (empty: the SMC slots that
    this reader knows do not carry them), `header` (the 11 text lines).
    `ivalues` and `rvalues` are the slots with the file's undefined values (iheader(1),
    rheader(1)) as None and NaN."""
    path: str
    text: list
    iheader: np.ndarray  # 48 slots
    rheader: np.ndarray  # 50 slots
    comments: list
    samples: np.ndarray
    kind: str = "smc"
    format = "smc"
    station = component = network = location = start_time = encoding = ""

    @property
    def acc(self):
        return self.samples

    @property
    def header(self):
        return self.text

    @property
    def units(self):
        return {"1": "cm/s2", "2": "cm/s2", "3": "cm/s", "4": "cm"}.get(self.text[0][:1], "")

    @property
    def ivalues(self):
        undefined = self.iheader[0]
        return [None if v == undefined else int(v) for v in self.iheader]

    @property
    def rvalues(self):
        return np.where(self.rheader == self.rheader[0], np.nan, self.rheader)

    @property
    def data_type(self):
        return self.text[0].rstrip()

    @property
    def dt(self):
        return 1.0 / float(self.rheader[1])

    @property
    def time(self):
        return np.arange(len(self.samples)) * self.dt

    def to_frame(self):
        return _frame({"time": self.time, "samples": self.samples})


@dataclass
class RunSummary:
    """Summary file of a program. For peakcalc, wavesynt and spekstat `pairs` lists, for
    each distance and magnitude, a dict of r, amag, kappa, the peak motions (pga, pgv,
    pgd, arias; wavesynt and spekstat also sem_*) and `spectrum`, the table of periods
    (arrays by column name)."""
    path: str
    program: str
    title: str
    pairs: list = field(default_factory=list)
    kind: str = "summary"
    units = {"r": "km", "pga": "cm/s2", "pgv": "cm/s", "pgd": "cm", "arias": "cm/s",
             "period": "s", "frequency": "Hz", "psv": "cm/s", "psa": "cm/s2", "psd": "cm"}

    def to_frame(self):
        rows = []
        for p in self.pairs:
            rows.append({k: v for k, v in p.items() if k != "spectrum"})
        return _frame(rows)


@dataclass
class PeakgridSummary:
    """peakgrid's summary file: the tables written, each with its period and site
    factor."""
    path: str
    title: str
    tables: list  # names
    perosc: np.ndarray
    v1: np.ndarray
    v2: np.ndarray
    ampzel: np.ndarray
    kind: str = "peakgrid_summary"
    program: str = "peakgrid"
    units = {"perosc": "s", "v1": "m/s", "v2": "m/s", "ampzel": "1"}

    def to_frame(self):
        return _frame({"table": self.tables, "perosc": self.perosc, "v1": self.v1,
                       "v2": self.v2, "ampzel": self.ampzel})


@dataclass
class GridquotSummary:
    """gridquot's summary file: numerator, denominator and output table of each
    division."""
    path: str
    divisions: list  # (numerator, denominator, output)
    kind: str = "gridquot_summary"
    units = {}

    def to_frame(self):
        return _frame({"numerator": [d[0] for d in self.divisions],
                       "denominator": [d[1] for d in self.divisions],
                       "output": [d[2] for d in self.divisions]})


@dataclass
class CsvTable:
    """A CSV file written with --csv: one header row, then one row per case, period or
    cell. `columns` maps each header name to an array (float where every field is a
    number or empty, text otherwise)."""
    path: str
    columns: dict
    kind: str = "csv"

    @property
    def units(self):
        out = {}
        for name in self.columns:
            for suffix, unit in _CSV_UNITS:
                if name.endswith(suffix):
                    out[name] = unit
                    break
        return out

    def __getitem__(self, name):
        return self.columns[name]

    def to_frame(self):
        return _frame(self.columns)


@dataclass
class CsvRecord(CsvTable, _RecordFields):
    """The CSV time series of a record (accwrite's --csv and --format csv, wavesynt's time
    series): a CsvTable whose `acc`, `dt` and `units` ("cm/s2", or "g" for acc_g) are those
    of every record; `station`, `component` and `start_time` are empty."""
    acc: np.ndarray = None
    dt: float = 0.0
    units: str = "cm/s2"
    format: str = "csv"


_CSV_UNITS = [("_cm_s2", "cm/s2"), ("_cm_s", "cm/s"), ("_cm", "cm"), ("_g", "g"),
              ("_hz", "Hz"), ("_km", "km"), ("_s", "s")]


# ---------------------------------------------------------------------------------------
# Readers, one per kind


def _columns(rows, names):
    arr = np.array(rows, dtype=np.float64).reshape(len(rows), len(names))
    return {n: arr[:, k] for k, n in enumerate(names)}


def _read_response_spectrum(path, lines, f):
    head = lines[0].split()
    rows = []
    # peakcalc: 1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,T47,E10.3,0P,T67,F7.3,T75,F9.4
    if head[-1] == "domfrqpsv":
        spots = [(2, 8), (11, 8), (21, 10), (34, 10), (47, 10), (67, 7), (75, 9)]
        names = ["period", "frequency", "sd", "psv", "psa", "psa_over_pga", "domfreq"]
        program = "peakcalc"
    else:  # wavesynt, spekstat: 1X,F6.3,1X,F8.3,1P,T19,E10.3,T32,E10.3,T45,E10.3,T62,E10.3
        spots = [(2, 6), (9, 8), (19, 10), (32, 10), (45, 10), (62, 10)]
        names = ["period", "frequency", "sd", "psv", "psa", "sem_psv"]
        program = "wavesynt/spekstat"
    for k, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        rows.append([f.col(line, c, w, k, n) for (c, w), n in zip(spots, names)])
    if not rows:
        raise KorvaFileError(f"{path}: response spectrum without any period line")
    cols = _columns(rows, names)
    return ResponseSpectrum(path=path, program=program, label=_label_after(head[2], "sd:"),
                            **cols)


def _read_peak_motions(path, lines, f):
    # 3(0P,1X,F7.3,1P,3(1X,E10.3)): each group 41 columns
    body = [(k, l) for k, l in enumerate(lines[1:], start=2) if l.strip()]
    if len(body) != 2:
        raise KorvaFileError(f"{path}: peak-motion file needs 2 lines after its heading, "
                             f"has {len(body)}")
    segments = {}
    for g, m in enumerate(("pgd", "pgv", "pga")):
        base = 1 + 41 * g
        t, sd, psv, psa = [], [], [], []
        for k, line in body:
            t.append(f.col(line, base + 1, 7, k, "t_" + m))
            sd.append(f.col(line, base + 9, 10, k, m))
            psv.append(f.col(line, base + 20, 10, k, m))
            psa.append(f.col(line, base + 31, 10, k, m))
        segments[m] = tuple(np.array(v) for v in (t, sd, psv, psa))
    return PeakMotions(path=path, pgd=float(segments["pgd"][1][0]),
                       pgv=float(segments["pgv"][2][0]), pga=float(segments["pga"][3][0]),
                       segments=segments)


def _read_time_series(path, lines, f):
    # 1X,F11.6,1P,3(1X,E11.4)
    rows = []
    for k, line in enumerate(lines[1:], start=2):
        if line.strip():
            rows.append([f.col(line, 2, 11, k, "T"), f.col(line, 14, 11, k, "A"),
                         f.col(line, 26, 11, k, "V"), f.col(line, 38, 11, k, "D")])
    if not rows:
        raise KorvaFileError(f"{path}: time series without any sample line")
    c = _columns(rows, ["time", "acc", "vel", "dis"])
    return TimeSeries(path=path, **c)


def _read_fourier(path, lines, f):
    # 1P,2(2X,E11.4),4(1X,E11.4)
    spots = [3, 16, 28, 40, 52, 64]
    names = ["frequency", "model", "last", "rms", "mean", "ratio"]
    rows = []
    for k, line in enumerate(lines[1:], start=2):
        if line.strip():
            rows.append([f.col(line, c, 11, k, n) for c, n in zip(spots, names)])
    if not rows:
        raise KorvaFileError(f"{path}: Fourier spectrum without any frequency line")
    return FourierSpectrum(path=path, label=_label_after(lines[0].split()[0], "frq:"),
                           **_columns(rows, names))


def _table_rows(path, lines, start, nmag, ndist, f):
    """Rows T3,F4.2,T9,20(1X,F6.3), each continued by lines of 20(1X,F6.3)."""
    logr = []
    values = []
    k = start
    for _ in range(ndist):
        while k < len(lines) and not lines[k].strip():
            k += 1
        if k >= len(lines):
            raise KorvaFileError(f"{path}: table cut short: {ndist} distance rows expected, "
                                 f"{len(logr)} found")
        line = lines[k]
        logr.append(f.col(line, 3, 4, k + 1, "log10 distance"))
        row = []
        first = 9
        while True:
            n_here = min(20, nmag - len(row))
            for j in range(n_here):
                row.append(f.col(line, first + 7 * j + 1, 6, k + 1, "value"))
            if len(row) == nmag:
                break
            k += 1
            if k >= len(lines):
                raise KorvaFileError(f"{path}: table row cut short: {nmag} values expected, "
                                     f"{len(row)} found")
            line, first = lines[k], 1
        values.append(row)
        k += 1
    for extra in lines[k:]:
        if extra.strip():
            raise KorvaFileError(f"{path}: line {k + 1}: more rows than ndist = {ndist}")
    return np.array(logr), np.array(values, dtype=np.float64).reshape(ndist, nmag)


def _kind_of(path, line, line_no):
    m = _KIND_LINE.match(line)
    if not m:
        raise KorvaFileError(f"{path}: line {line_no}: not a table kind line: {line.strip()!r}")
    period = float(m.group("period")) if m.group("period") else math.nan
    damp = float(m.group("damp")) if m.group("damp") else math.nan
    return m.group("measure"), m.group("unit"), period, damp


def _heading_magnitudes(lines, k, nmag, f):
    """The magnitudes of the heading T3,A,2X,F4.2,19(3X,F4.2) on line k (from 0): 20 on
    its first line, then 19 on each continuation line; returns them and the next line."""
    n_lines = 1 if nmag <= 20 else 1 + -(-(nmag - 20) // 19)
    if k + n_lines > len(lines):
        raise KorvaFileError(f"{f.path}: table cut short in its heading")
    mags = [f.num(w, k + 1, "magnitude") for w in lines[k].split()[1:]]
    for j in range(1, n_lines):
        mags += [f.num(w, k + j + 1, "magnitude") for w in lines[k + j].split()]
    return mags, k + n_lines


def _fill_magnitudes(mags, maglow, dmag, nmag):
    """The heading's magnitudes, those missing (a heading cut to one line) or printed as
    asterisks (10 or more in F4.2) taken from the grid: maglow + k*dmag to 2 decimals."""
    mags = list(mags[:nmag]) + [math.nan] * (nmag - len(mags))
    return [round(maglow + k * dmag, 2) if math.isnan(m) else m for k, m in enumerate(mags)]


def _read_grid_table(path, lines, f):
    if len(lines) < 10:
        raise KorvaFileError(f"{path}: table cut short ({len(lines)} lines)")
    measure, unit, period, damp = _kind_of(path, lines[0], 1)
    pfile = lines[3].split(":", 1)[1].strip() if ":" in lines[3] else ""
    # 2X,3(1X,F5.2),1X,I3 and 2X,3(1X,F6.1),1X,I3
    maglow, maghigh, dmag = (f.col(lines[5], 4 + 6 * j, 5, 6, "magnitude grid")
                             for j in range(3))
    rlow, rhigh, dlogr = (f.col(lines[7], 4 + 7 * j, 6, 8, "distance grid") for j in range(3))
    try:
        nmag = int(lines[5][20:24])
        ndist = int(lines[7][23:27])
    except ValueError:
        raise KorvaFileError(f"{path}: lines 6 and 8: nmag and ndist are no integers") from None
    mags, k = _heading_magnitudes(lines, 8, nmag, f)
    if len(mags) != nmag:
        raise KorvaFileError(f"{path}: heading holds {len(mags)} magnitudes, nmag = {nmag}")
    mags = _fill_magnitudes(mags, maglow, dmag, nmag)
    logr, values = _table_rows(path, lines, k, nmag, ndist, f)
    return GridTable(path=path, measure=measure, unit=unit, period=period, damping=damp,
                     parameter_file=pfile, maglow=maglow, maghigh=maghigh, dmag=dmag,
                     rlow=rlow, rhigh=rhigh, dlogr=dlogr, magnitudes=np.array(mags),
                     log_distance=logr, values=values)


def _read_ratio_table(path, lines, f):
    if len(lines) < 10:
        raise KorvaFileError(f"{path}: ratio table cut short ({len(lines)} lines)")
    measure, unit, period, damp = _kind_of(path, lines[1][:40], 2)
    names = lines[1][43:]
    m = re.match(r"\s*(\S+) divided by (\S+)", names)
    num, den = (m.group(1), m.group(2)) if m else ("", "")
    pfile = lines[2].split(":", 1)[1].strip() if ":" in lines[2] else ""
    maglow, maghigh, dmag, nmag_f = f.words(lines[5], 6, "magnitude grid", 4)[:4]
    rlow, rhigh, dlogr, ndist_f = f.words(lines[7], 8, "distance grid", 4)[:4]
    nmag, ndist = int(nmag_f), int(ndist_f)
    mags = [f.num(w, 9, "magnitude") for w in lines[8].split()[1:]]
    k = 9
    # heading continuation lines (19(3X,F4.2)): column 3 blank, unlike any row's F4.2
    while k < len(lines) and lines[k].strip() and lines[k][2:3] == " ":
        mags += [f.num(w, k + 1, "magnitude") for w in lines[k].split()]
        k += 1
    mags = _fill_magnitudes(mags, maglow, dmag, nmag)
    logr, values = _table_rows(path, lines, k, nmag, ndist, f)
    return RatioTable(path=path, measure=measure, unit=unit, period=period, damping=damp,
                      parameter_file=pfile, maglow=maglow, maghigh=maghigh, dmag=dmag,
                      rlow=rlow, rhigh=rhigh, dlogr=dlogr, magnitudes=np.array(mags),
                      log_distance=logr, values=values, numerator=num, denominator=den)


def _read_case_list(path, lines, f):
    # 1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3
    spots = [(2, 4), (7, 5), (13, 6), (21, 5), (27, 10), (41, 10), (52, 10), (69, 10)]
    names = ["index", "damping", "period", "magnitude", "distance", "value_cgs", "value_g",
             "arias"]
    rows = []
    for k, line in enumerate(lines[1:], start=2):
        if line.strip():
            rows.append([f.col(line, c, w, k, n) for (c, w), n in zip(spots, names)])
    c = _columns(rows, names)
    head = lines[0].split()
    return CaseList(path=path, label=_label_after(head[2], "T:") if len(head) > 2 else "",
                    **c)


def _read_smc(path, lines, f):
    if len(lines) < 27:
        raise KorvaFileError(f"{path}: SMC file cut short ({len(lines)} lines)")
    text = [l.ljust(80)[:80] for l in lines[:11]]
    ih = []
    for k in range(11, 17):
        ih += [int(f.col(lines[k], 1 + 10 * j, 10, k + 1, "integer header")) for j in range(8)]
    rh = []
    for k in range(17, 27):
        rh += [f.col(lines[k], 1 + 15 * j, 15, k + 1, "real header") for j in range(5)]
    ncom, npts = ih[15], ih[16]
    if ncom < 0 or npts < 0 or 27 + ncom > len(lines):
        raise KorvaFileError(f"{path}: SMC header slots 16 and 17 ({ncom}, {npts}) do not fit "
                             "the file")
    comments = [l.ljust(80)[:80] for l in lines[27:27 + ncom]]
    if rh[1] == rh[0]:
        raise KorvaFileError(f"{path}: SMC sampling rate rheader(2) is undefined (it holds "
                             f"the undefined value {rh[0]:.7E} of rheader(1))")
    if not (rh[1] > 0.0 and math.isfinite(rh[1])):
        raise KorvaFileError(f"{path}: SMC sampling rate rheader(2) = {rh[1]:.7E} is not a "
                             "rate (samples per second, > 0)")
    samples = []
    k = 27 + ncom
    while len(samples) < npts:
        if k >= len(lines):
            raise KorvaFileError(f"{path}: SMC file cut short: {npts} samples expected, "
                                 f"{len(samples)} found")
        n_here = min(8, npts - len(samples))
        samples += [f.col(lines[k], 1 + 10 * j, 10, k + 1, "sample") for j in range(n_here)]
        if lines[k][10 * n_here:].strip():
            raise KorvaFileError(f"{path}: SMC line {k + 1} holds samples beyond the {npts} "
                                 "that iheader(17) gives")
        k += 1
    for j in range(k, len(lines)):
        if lines[j].strip():
            raise KorvaFileError(f"{path}: SMC line {j + 1} holds samples beyond the {npts} "
                                 "that iheader(17) gives")
    return SmcRecord(path=path, text=text, iheader=np.array(ih, dtype=np.int64),
                     rheader=np.array(rh, dtype=np.float64), comments=comments,
                     samples=np.array(samples, dtype=np.float64))


_PROGRAM_LINE = re.compile(r"\*\*\* Results computed using (\w+) \*\*\*")


def _read_summary(path, lines, f):
    program = ""
    for l in lines[:30]:
        m = _PROGRAM_LINE.search(l)
        if m:
            program = m.group(1).lower()
            break
    title = ""
    banner = [k for k, l in enumerate(lines[:10]) if "KORVA, Version" in l]
    if banner and banner[0] + 2 < len(lines):
        title = lines[banner[0] + 2].strip()
    if program == "peakgrid":
        return _read_peakgrid_summary(path, lines, f, title)
    if program == "accwrite":
        title = lines[6].strip() if len(lines) > 6 else ""
    pairs = []
    if program in ("peakcalc", "wavesynt", "spekstat"):
        pairs = _summary_pairs(path, lines, f)
    return RunSummary(path=path, program=program, title=title, pairs=pairs)


def _summary_pairs(path, lines, f):
    pairs = []
    k = 0
    while k < len(lines):
        if not lines[k].startswith(" r, amag, kappa ="):
            k += 1
            continue
        r, amag, kappa = f.words(lines[k].split("=", 1)[1], k + 1, "r, amag, kappa", 3)[:3]
        pair = {"r": r, "amag": amag, "kappa": kappa}
        k += 1
        spectrum = None
        while k < len(lines) and not lines[k].startswith("   Time Stop:"):
            line = lines[k]
            words = line.split()
            nxt = lines[k + 1] if k + 1 < len(lines) else ""
            if words[:2] == ["pgd(cm)", "sem/pgd"]:
                v = f.words(nxt, k + 2, "peak motions", 6)
                pair.update(pgd=v[0], sem_pgd=v[1], pgv=v[2], sem_pgv=v[3], pga=v[4],
                            sem_pga=v[5])
                k += 2
                continue
            if len(words) == 6 and words[0] in ("pga(cm/s2)", "pgv(cm/s)", "pgd(cm)"):
                pair[words[0].split("(")[0]] = f.words(nxt, k + 2, words[0], 1)[0]
                k += 2
                continue
            if line.strip().startswith("Arias intensity"):
                v = f.words(nxt, k + 2, "Arias intensity")
                pair["arias"] = v[0]
                if len(v) > 1:
                    pair["sem_arias"] = v[1]
                k += 2
                continue
            if line.strip().startswith("Fractional oscillator damping ="):
                pair["damping"] = f.words(line.split("=", 1)[1], k + 1, "damping", 1)[0]
            if words and words[0] == "per(s)":
                names = {"per(s)": "period", "freq": "frequency", "psv(cm/s)": "psv",
                         "psa(cm/s2)": "psa", "psd(cm)": "psd", "sem/psv": "sem_psv"}
                names = [names.get(w, w) for w in words]
                rows = []
                k += 1
                while k < len(lines) and lines[k].strip() and \
                        not lines[k].startswith("   Time Stop:"):
                    rows.append(f.words(lines[k], k + 1, "spectrum line", len(names))
                                [:len(names)])
                    k += 1
                spectrum = _columns(rows, names) if rows else None
                continue
            k += 1
        pair["spectrum"] = spectrum
        pairs.append(pair)
    return pairs


def _read_peakgrid_summary(path, lines, f, title):
    tables, rest = [], []
    for k, line in enumerate(lines):
        if line.startswith(" Writing results into table"):
            tables.append(line.split("table", 1)[1].strip())
        elif line.startswith(" Perosc, V1, V2, AmpZEL:"):
            rest.append(f.words(line.split(":", 1)[1], k + 1, "Perosc, V1, V2, AmpZEL", 4))
    if len(rest) != len(tables):
        raise KorvaFileError(f"{path}: {len(tables)} tables but {len(rest)} Perosc lines")
    a = np.array(rest, dtype=np.float64).reshape(len(rest), 4)
    return PeakgridSummary(path=path, title=title, tables=tables, perosc=a[:, 0], v1=a[:, 1],
                           v2=a[:, 2], ampzel=a[:, 3])


def _read_gridquot_summary(path, lines, f):
    divisions = []
    for k, line in enumerate(lines):
        if line.strip():
            words = line.split()
            if words[0] != "Processed:" or len(words) != 4:
                raise KorvaFileError(f"{path}: line {k + 1}: not a ' Processed: ' line")
            divisions.append(tuple(words[1:]))
    return GridquotSummary(path=path, divisions=divisions)


_CSV_HEADER = re.compile(r"^[a-z][a-z0-9_]*(,[a-z][a-z0-9_]*)*$")


def _read_csv(path, text, f):
    rows = list(csv.reader(io.StringIO(text)))
    names = rows[0]
    cols = {}
    for j, name in enumerate(names):
        raw = []
        for k, row in enumerate(rows[1:], start=2):
            if len(row) != len(names):
                raise KorvaFileError(f"{path}: line {k}: {len(row)} fields, the header has "
                                     f"{len(names)}")
            raw.append(row[j])
        try:
            cols[name] = np.array([float(v) if v != "" else math.nan for v in raw])
        except ValueError:
            cols[name] = np.array(raw, dtype=object)
    if _records.is_record_csv(names):
        acc, dt, units = _records.csv_record_values(path, cols)
        return CsvRecord(path=path, columns=cols, acc=acc, dt=dt, units=units,
                         header=[",".join(names)])
    return CsvTable(path=path, columns=cols)


# ---------------------------------------------------------------------------------------
# Recognition


def _heading_kind(first):
    w = first.split()
    if not w:
        return None
    if len(w) == 7 and w[:2] == ["per", "freq"] and w[2].startswith("sd:") \
            and w[6] == "domfrqpsv":
        return "psv"
    if len(w) == 6 and w[:2] == ["per", "freq"] and w[2].startswith("sd:") \
            and w[5].startswith("sem/psv:"):
        return "rs"
    if w[0] == "t_pgd" and len(w) == 12:
        return "pk"
    if w == ["T", "A", "V", "D"]:
        return "avd"
    if len(w) == 6 and w[0].startswith("frq:") and w[1].startswith("fas:"):
        return "fs"
    if len(w) == 8 and w[:2] == ["indx", "damp"]:
        return "col"
    return None


def _looks_smc(lines):
    if len(lines) < 27:
        return False
    for k in range(11, 17):
        if not re.fullmatch(r"( {0,9}-?\d+| {10}){8}", lines[k].rstrip("\n").ljust(80)[:80]):
            return False
    return bool(re.fullmatch(r"(\s*-?\d\.\d+E[+-]\d\d){5}\s*", lines[17]))


def recognise(path):
    """The kind of the file `path` as read() would read it, or None."""
    try:
        with open(path, "rb") as fh:
            if _records.looks_mseed(fh.read(48)):
                return "mseed"
        return _recognise(_load(path)[1])
    except (OSError, KorvaFileError):
        return None


def _recognise(lines):
    if not lines:
        return None
    first = lines[0]
    if _CSV_HEADER.match(first.strip()) and "," in first:
        return "csv"
    if first.startswith(" Arithmetic ratio of ground motions"):
        return "ratio_table"
    if first.startswith(" log ") and len(lines) > 4 and lines[4].startswith(" maglow, maghigh"):
        return "grid_table"
    if any(l.strip() for l in lines) and \
            all(l.startswith("  Processed: ") for l in lines if l.strip()):
        return "gridquot_summary"
    h = _heading_kind(first)
    if h:
        return {"psv": "response_spectrum", "rs": "response_spectrum", "pk": "peak_motions",
                "avd": "time_series", "fs": "fourier_spectrum", "col": "case_list"}[h]
    if _looks_smc(lines):
        return "smc"
    if any(_PROGRAM_LINE.search(l) for l in lines[:30]):
        return "summary"
    if _records.looks_at2(lines):
        return "at2"
    return None


def _load(path):
    with open(path, "rb") as fh:
        data = fh.read()
    if b"\0" in data:
        raise KorvaFileError(f"{path}: a binary file, not a KORVA text file")
    text = data.decode("latin-1")
    return text, text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")


_READERS = {
    "response_spectrum": _read_response_spectrum,
    "peak_motions": _read_peak_motions,
    "time_series": _read_time_series,
    "fourier_spectrum": _read_fourier,
    "grid_table": _read_grid_table,
    "ratio_table": _read_ratio_table,
    "case_list": _read_case_list,
    "smc": _read_smc,
    "at2": _records.read_at2,
    "summary": _read_summary,
    "gridquot_summary": _read_gridquot_summary,
}


def read_records(path):
    """Every record of a record file (SMC, AT2, miniSEED, CSV time series): a list of one,
    or of every channel of a miniSEED file."""
    path = os.fspath(path)
    with open(path, "rb") as fh:
        data = fh.read()
    if _records.looks_mseed(data):
        return _records.read_mseed(path, data)
    result = read(path)
    if not hasattr(result, "acc") or isinstance(result, TimeSeries):
        raise KorvaFileError(f"{path}: not a record file ({result.kind.replace('_', ' ')})")
    return [result]


def read(path):
    """Reads one file that a KORVA program wrote, or a record file (SMC, PEER AT2,
    miniSEED, CSV time series); the result's type tells the kind.

    Raises KorvaFileError (a ValueError) naming the file when it is of no known kind or
    cannot be read in its layout, and OSError when it cannot be opened."""
    path = os.fspath(path)
    with open(path, "rb") as fh:
        head = fh.read(48)
    if _records.looks_mseed(head):
        with open(path, "rb") as fh:
            channels = _records.read_mseed(path, fh.read())
        if len(channels) > 1:
            names = ", ".join(".".join((r.network, r.station, r.location, r.component))
                              for r in channels)
            raise KorvaFileError(f"{path}: holds {len(channels)} channels ({names}); "
                                 "korva.read_records gives each of them")
        return channels[0]
    text, lines = _load(path)
    kind = _recognise(lines)
    if kind is None and not text.strip():
        raise KorvaFileError(f"{path}: an empty file, not a file that a KORVA program writes "
                             "(no known layout)")
    if kind is None:
        raise KorvaFileError(f"{path}: not a file that a KORVA program writes "
                             "(no known layout)")
    f = _Fields(path)
    try:
        if kind == "csv":
            result = _read_csv(path, text, f)
        else:
            result = _READERS[kind](path, lines, f)
    except (IndexError, ValueError, csv.Error) as e:
        if isinstance(e, KorvaFileError):
            raise
        raise KorvaFileError(f"{path}: damaged {kind.replace('_', ' ')} file ({e})") from None
    f.finish()
    return result
