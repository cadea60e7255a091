"""Accelerograms in the formats their users' tools read: SMC, PEER AT2, miniSEED 2 and the
CSV time series (docs/records.md).

`korva.read(path)` gives a record of any of them, and `korva.read_records(path)` every
channel of a miniSEED file. Every record has the same attributes:

    acc         numpy float64 array, the samples in `units`
    dt          sample interval (s); `time` = i*dt
    units       "cm/s2", "g", "cm/s", "cm" or "counts" (miniSEED integers)
    station, component, network, location, start_time (ISO UTC), header (lines), encoding
    format      "smc", "at2", "mseed" or "csv"

`record.acc_in("cm/s2")` converts g (981 cm/s^2 to 1 g); `record.write(path, format=...)`
writes it in another format through the compiled engine (the programs' writers).

The readers are plain Python (numpy): miniSEED's integer, float and Steim-1/2 encodings
are decoded here from the SEED 2.4 record layout, so reading needs no compiled extension.
A file that cannot be read is refused with KorvaFileError (a ValueError) naming the file
and the reason; so is a header that contradicts the samples."""

from __future__ import annotations

import math
import os
import re
import struct
from dataclasses import dataclass, field

import numpy as np

CM_S2_PER_G = 981.0
FORMATS = ("smc", "at2", "mseed", "csv")


class RecordFileError(ValueError):
    """Raised through files.KorvaFileError (set below by files.py)."""


_Error = RecordFileError


def _refuse(path, reason):
    raise _Error(f"{path}: {reason}")


class _RecordMethods:
    """What every record offers, whatever its format."""

    @property
    def time(self):
        return np.arange(len(self.acc)) * self.dt

    @property
    def npts(self):
        return len(self.acc)

    def acc_in(self, units="cm/s2"):
        """The samples in cm/s2 or g (981 cm/s^2 to 1 g)."""
        if units == self.units:
            return np.array(self.acc, dtype=np.float64)
        if units == "cm/s2" and self.units == "g":
            return np.asarray(self.acc, dtype=np.float64) * CM_S2_PER_G
        if units == "g" and self.units == "cm/s2":
            return np.asarray(self.acc, dtype=np.float64) / CM_S2_PER_G
        raise ValueError(f"{self.path}: samples in {self.units or 'unknown units'} cannot be "
                         f"given in {units}")

    def write(self, path, format=None, **options):
        """Writes the record in `format` (by default from the name's extension: .smc, .at2,
        .mseed, .csv); options: network, station, location, channel, start_time, description.
        Needs the compiled engine (korva._engine)."""
        write_record(path, self.acc, self.dt, self.units, format=format, **options)

    def to_frame(self):
        from .files import _frame
        return _frame({"time_s": self.time, "acc": self.acc})


@dataclass(kw_only=True)
class _RecordFields(_RecordMethods):
    """The attributes that a record file may leave empty (given by keyword)."""
    station: str = ""
    component: str = ""
    network: str = ""
    location: str = ""
    start_time: str = ""
    header: list = field(default_factory=list)
    encoding: str = ""


@dataclass
class Record(_RecordFields):
    """One record of an AT2, miniSEED or CSV file (SMC files give files.SmcRecord, which has
    the same attributes and the SMC headers besides)."""
    path: str
    format: str
    acc: np.ndarray
    dt: float
    units: str
    kind: str = "record"

    @property
    def samples(self):
        return self.acc


# ---------------------------------------------------------------------------------------
# PEER AT2

def looks_at2(lines):
    return len(lines) >= 4 and "NPTS" in lines[3].upper()


def _keyed(line, key):
    m = re.search(key + r"\s*=\s*([^\s,]+)", line)
    if not m:
        return None
    v = m.group(1)
    return v[:v.find("SEC")] if "SEC" in v else v


def _number(text):
    t = text.replace("D", "E").replace("d", "e")
    v = float(t)
    if not math.isfinite(v):
        raise ValueError(text)
    return v


def read_at2(path, lines, fields=None):
    if len(lines) < 4:
        _refuse(path, f"AT2 file ends after {len(lines)} lines, before its four header lines "
                      "end")
    header = [l.rstrip("\r") for l in lines[:4]]
    u = header[2].upper()
    if "ACCELERATION" not in u:
        _refuse(path, f"AT2 line 3 \"{header[2].strip()}\" names no acceleration time series")
    if "UNITS OF G" in u:
        units = "g"
    elif any(k in u for k in ("CM/S/S", "CM/SEC/SEC", "CM/S2", "CM/S^2")):
        units = "cm/s2"
    else:
        _refuse(path, f"AT2 line 3 \"{header[2].strip()}\": units neither G nor CM/S/S")
    about = [f.strip() for f in header[1].split(",")]
    station, component = (about[-2], about[-1]) if len(about) >= 3 else ("", "")

    c = header[3].upper()
    npts_text, dt_text = _keyed(c, "NPTS"), _keyed(c, "DT")
    if npts_text is not None or dt_text is not None:
        if npts_text is None or dt_text is None:
            _refuse(path, f"AT2 line 4 \"{header[3].strip()}\" lacks NPTS= or DT=")
    else:
        words = c.replace(",", " ").split()
        if len(words) < 3 or words[2] != "NPTS":
            _refuse(path, f"AT2 line 4 \"{header[3].strip()}\" is neither \"NPTS= n, DT= dt\" "
                          "nor \"n dt NPTS, DT\"")
        npts_text, dt_text = words[0], words[1]
    if not re.fullmatch(r"\d+", npts_text):
        _refuse(path, f"AT2 line 4: NPTS \"{npts_text}\" is not a whole number of samples")
    npts = int(npts_text)
    try:
        dt = _number(dt_text)
    except ValueError:
        dt = -1.0
    if not dt > 0.0:
        _refuse(path, f"AT2 line 4: DT \"{dt_text}\" is not a sample interval (s, > 0)")

    values = []
    for k, line in enumerate(lines[4:], start=5):
        for w in line.split():
            try:
                values.append(_number(w))
            except ValueError:
                _refuse(path, f"AT2 line {k}: \"{w}\" is not a sample value")
            if len(values) > npts:
                _refuse(path, f"AT2 line 4 gives NPTS = {npts}, but line {k} holds more "
                              "samples than that")
    if len(values) != npts:
        _refuse(path, f"AT2 line 4 gives NPTS = {npts}, but the file holds {len(values)} "
                      "samples (cut short, or a wrong sample count)")
    return Record(path=path, format="at2", acc=np.array(values, dtype=np.float64), dt=dt,
                  units=units, station=station, component=component, header=header)


# ---------------------------------------------------------------------------------------
# CSV time series

def is_record_csv(names):
    return "time_s" in names and ("acc_cm_s2" in names or "acc_g" in names)


def csv_record_values(path, columns):
    """(acc, dt, units) of a CSV time series' columns, with the checks of the C++ reader:
    the times on the step of the first two, within 1e-3 of it or 32-bit rounding."""
    name = "acc_cm_s2" if "acc_cm_s2" in columns else "acc_g"
    t = np.asarray(columns["time_s"], dtype=np.float64)
    a = np.asarray(columns[name], dtype=np.float64)
    if len(a) < 2:
        _refuse(path, "a CSV time series needs two samples at least for its sample interval")
    if not (np.all(np.isfinite(t)) and np.all(np.isfinite(a))):
        k = int(np.argmin(np.isfinite(t) & np.isfinite(a)))
        _refuse(path, f"CSV line {k + 2}: an empty or non-numeric time_s or {name}")
    dt = float(t[1] - t[0])
    if not dt > 0.0:
        _refuse(path, "CSV line 3: time_s does not follow the first time: no sample interval")
    expected = t[0] + np.arange(len(t)) * dt
    tol = np.maximum(1e-3 * dt, 4.0 * np.finfo(np.float32).eps * np.abs(expected))
    off = np.abs(t - expected) > tol
    if off.any():
        k = int(np.argmax(off))
        _refuse(path, f"CSV line {k + 2}: time_s {t[k]!r} is off the step of the first two "
                      f"times ({expected[k]!r} expected): another rate, or a gap, within the "
                      "file")
    # a field that is the shortest decimal of a 32-bit value is that value (the suite's CSV
    # files write 32-bit samples so), as the C++ reader takes it
    single = a.astype(np.float32)
    shortest = np.array([float(str(v)) for v in single])
    a = np.where(shortest == a, single.astype(np.float64), a)
    return a, dt, ("g" if name == "acc_g" else "cm/s2")


# ---------------------------------------------------------------------------------------
# miniSEED 2 (SEED 2.4 data records)

_ENCODINGS = {1: "INT16", 3: "INT32", 4: "FLOAT32", 5: "FLOAT64", 10: "STEIM1", 11: "STEIM2"}


def looks_mseed(data):
    if len(data) < 48:
        return False
    head = data[:6]
    return all(c in b"0123456789 \0" for c in head) and data[6:7] in (b"D", b"R", b"Q", b"M") \
        and data[7:8] in (b" ", b"\0")


def _rate(factor, mult):
    if factor == 0 or mult == 0:
        return 0.0
    if factor > 0 and mult > 0:
        return float(factor * mult)
    if factor > 0 > mult:
        return -float(factor) / mult
    if factor < 0 < mult:
        return -float(mult) / factor
    return 1.0 / (factor * mult)


def _steim(words, version, nframes_words, where, path):
    """The differences of Steim frames (uint32 words, 16 a frame) and X0, Xn."""
    frames = words.reshape(-1, 16).astype(np.uint32)
    nib = (frames[:, :1] >> (30 - 2 * np.arange(16, dtype=np.uint32))) & np.uint32(3)
    x0 = int(frames[0:1, 1].view(np.int32)[0])
    xn = int(frames[0:1, 2].view(np.int32)[0])
    nib[0, 1] = 0
    nib[0, 2] = 0
    w = frames.reshape(-1)
    c = nib.reshape(-1)

    def signed(values, bits):
        v = values.astype(np.int64)
        return np.where(v >= (1 << (bits - 1)), v - (1 << bits), v)

    # per word: (count, bits) of its differences
    count = np.zeros(w.size, dtype=np.int64)
    bits = np.zeros(w.size, dtype=np.int64)
    if version == 1:
        for code, (n, b) in {1: (4, 8), 2: (2, 16), 3: (1, 32)}.items():
            count[c == code], bits[c == code] = n, b
    else:
        dnib = (w >> np.uint32(30)) & np.uint32(3)
        count[c == 1], bits[c == 1] = 4, 8
        for code, table in {2: {1: (1, 30), 2: (2, 15), 3: (3, 10)},
                            3: {0: (5, 6), 1: (6, 5), 2: (7, 4)}}.items():
            for d, (n, b) in table.items():
                sel = (c == code) & (dnib == d)
                count[sel], bits[sel] = n, b
            bad = (c == code) & ~np.isin(dnib, list(table))
            if bad.any():
                _refuse(path, f"{where}: a Steim-2 word with the undefined sub-code "
                              f"{int(dnib[bad][0])}")
    offsets = np.concatenate([[0], np.cumsum(count)])
    diffs = np.zeros(int(offsets[-1]), dtype=np.int64)
    for n, b in set(zip(count[count > 0].tolist(), bits[count > 0].tolist())):
        sel = np.nonzero((count == n) & (bits == b))[0]
        ww = w[sel].astype(np.int64)
        for j in range(n):
            shift = b * (n - 1 - j)
            diffs[offsets[sel] + j] = signed((ww >> shift) & ((1 << b) - 1), b)
    return diffs, x0, xn


def _decode(path, where, encoding, data, order, nsamples):
    name = _ENCODINGS.get(encoding)
    if name is None:
        _refuse(path, f"{where} has encoding {encoding}, not one KORVA reads (INT16, INT32, "
                      "FLOAT32, FLOAT64, STEIM1, STEIM2)")
    if name.startswith("STEIM"):
        n_words = len(data) // 64 * 16
        words = np.frombuffer(data[:n_words * 4], dtype=order + "u4")
        if n_words == 0:
            _refuse(path, f"{where}: no Steim frame")
        diffs, x0, xn = _steim(words, 1 if name == "STEIM1" else 2, n_words, where, path)
        if len(diffs) < nsamples:
            _refuse(path, f"{where}: its header gives {nsamples} samples, its data hold "
                          f"{len(diffs)}")
        x = np.empty(nsamples, dtype=np.int64)
        if nsamples:
            x[0] = x0
            x[1:] = x0 + np.cumsum(diffs[1:nsamples])
            if int(x[-1]) != xn:
                _refuse(path, f"{where}: its last sample differs from the Steim frames' last "
                              "value Xn (the record is damaged)")
        return x.astype(np.float64), name
    size = {"INT16": 2, "INT32": 4, "FLOAT32": 4, "FLOAT64": 8}[name]
    kind = {"INT16": "i2", "INT32": "i4", "FLOAT32": "f4", "FLOAT64": "f8"}[name]
    if nsamples * size > len(data):
        _refuse(path, f"{where}: its header gives {nsamples} samples, its data hold "
                      f"{len(data) // size}")
    with np.errstate(invalid="ignore"):
        acc = np.frombuffer(data[:nsamples * size], dtype=order + kind).astype(np.float64)
    if not np.all(np.isfinite(acc)):
        _refuse(path, f"{where}: sample {int(np.argmin(np.isfinite(acc))) + 1} is not a finite "
                      "number")
    return acc, name


def read_mseed(path, data):
    try:
        return _read_mseed(path, data)
    except _Error:
        raise
    except (struct.error, ValueError, OverflowError, IndexError) as e:
        _refuse(path, f"a damaged miniSEED record ({e})")


def _read_mseed(path, data):
    channels = {}
    pos = 0
    k = 0
    while pos < len(data):
        k += 1
        where = f"miniSEED record {k} (at byte {pos})"
        if len(data) - pos < 48 or not looks_mseed(data[pos:pos + 48]):
            if len(data) - pos < 48 or k > 1:
                _refuse(path, f"miniSEED file cut short: {len(data) - pos} bytes after its "
                              "last whole record" + (" (no whole record)" if k == 1 else ""))
            _refuse(path, f"{where}: not a SEED data record")
        h = data[pos:pos + 48]
        year_be = struct.unpack(">H", h[20:22])[0]
        hb = ">" if 1900 <= year_be <= 2500 else "<"
        (year, day, hour, minute, sec, _, frac, nsamples, factor, mult, act, _io, _q, nblk,
         corr, data_off, blk_off) = struct.unpack(hb + "HHBBBBHHhhBBBBiHH", h[20:48])
        encoding = None
        order = ">"
        reclen = None
        rate_100 = None
        usec = 0
        off = blk_off
        seen = 0
        while off and seen < max(nblk, 1) and off + 4 <= len(data) - pos:
            btype, nxt = struct.unpack(hb + "HH", data[pos + off:pos + off + 4])
            if btype == 1000:
                encoding, wo, rl = struct.unpack("BBB", data[pos + off + 4:pos + off + 7])
                order = ">" if wo == 1 else "<"
                reclen = 1 << rl
            elif btype == 100:
                rate_100 = struct.unpack(hb + "f", data[pos + off + 4:pos + off + 8])[0]
            elif btype == 1001:
                usec = struct.unpack("b", data[pos + off + 5:pos + off + 6])[0]
            off = nxt
            seen += 1
        if reclen is None:
            _refuse(path, f"{where}: no blockette 1000 (record length and encoding)")
        if pos + reclen > len(data):
            _refuse(path, f"miniSEED file cut short: {len(data) - pos} bytes after its last "
                          "whole record" + (" (no whole record)" if k == 1 else ""))
        rate = float(rate_100) if rate_100 else _rate(factor, mult)
        if not (rate > 0.0 and math.isfinite(rate)):
            _refuse(path, f"{where}: sample rate {rate} is not a rate")
        acc, name = _decode(path, where, encoding, data[pos + data_off:pos + reclen], order,
                            nsamples)
        # the start in microseconds: BTime, its 1/10000 s, blockette 1001's microseconds,
        # and the time correction when it is not applied yet (activity flag bit 1)
        start = ((_days_from_epoch(year, day) * 24 + hour) * 60 + minute) * 60 + sec
        start_us = start * 1_000_000 + frac * 100 + usec
        if not act & 0x02:
            start_us += corr * 100
        codes = tuple(h[a:b].decode("latin-1").strip()
                      for a, b in ((18, 20), (8, 13), (13, 15), (15, 18)))
        c = channels.get(codes)
        if c is None:
            c = channels[codes] = {"rate": rate, "start": start_us, "parts": [], "n": 0,
                                   "encoding": name}
        if abs(rate - c["rate"]) > 1e-9 * c["rate"]:
            _refuse(path, f"{where}: channel {'_'.join(codes)} changes its sample rate from "
                          f"{c['rate']} to {rate} Hz")
        expected = c["start"] + c["n"] * 1e6 / rate
        if abs(start_us - expected) > 0.5e6 / rate:
            _refuse(path, f"{where}: channel {'_'.join(codes)} does not go on where its "
                          "previous record ended (a gap, an overlap or records out of order)")
        c["parts"].append(acc)
        c["n"] += len(acc)
        pos += reclen
    if not channels:
        _refuse(path, "a miniSEED file without records")
    out = []
    for (net, sta, loc, cha), c in channels.items():
        float_data = c["encoding"].startswith("FLOAT")
        out.append(Record(path=path, format="mseed", acc=np.concatenate(c["parts"]),
                          dt=1.0 / c["rate"], units="cm/s2" if float_data else "counts",
                          network=net, station=sta, location=loc, component=cha,
                          start_time=_iso(c["start"]), encoding=c["encoding"]))
    return out


def _days_from_epoch(year, doy):
    import datetime
    return (datetime.date(year, 1, 1) - datetime.date(1970, 1, 1)).days + doy - 1


def _iso(us):
    import datetime
    t = datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=int(us))
    return t.strftime("%Y-%m-%dT%H:%M:%S.%f") + "Z"


# ---------------------------------------------------------------------------------------
# Writing, through the programs' writers in the compiled engine

def _format_of(path, fmt):
    if fmt is None:
        ext = os.path.splitext(os.fspath(path))[1].lower().lstrip(".")
        fmt = {"smc": "smc", "at2": "at2", "mseed": "mseed", "msd": "mseed",
               "csv": "csv"}.get(ext)
        if fmt is None:
            raise ValueError(f"{path}: no format given and none in the name's extension "
                             "(.smc, .at2, .mseed, .csv)")
    if fmt not in FORMATS:
        raise ValueError(f"format = {fmt!r} refused: smc, at2, mseed or csv")
    return fmt


def write_record(path, acc, dt, units="cm/s2", format=None, network="XX", station="KORVA",
                 location="00", channel="HNZ", start_time="2000-01-01T00:00:00Z",
                 description="", smc_itype=1, smc_comments=None):
    """Writes samples `acc` (in `units`, cm/s2 or g) every `dt` s as a record file: SMC and
    CSV in cm/s2, AT2 in g, miniSEED as 32-bit floats in cm/s2 (docs/records.md)."""
    try:
        from . import _engine
    except ImportError:
        raise ImportError("writing records needs the compiled engine korva._engine "
                          "(build KORVA with Python's headers and pybind11)") from None
    fmt = _format_of(path, format)
    a = np.ascontiguousarray(np.asarray(acc, dtype=np.float64).reshape(-1))
    _engine.write_record(os.fspath(path), fmt, a, float(dt), units,
                         {"network": network, "station": station, "location": location,
                          "channel": channel, "start_time": start_time,
                          "description": description},
                         int(smc_itype), list(smc_comments or []))
