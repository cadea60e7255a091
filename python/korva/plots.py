"""Plots of KORVA result files (matplotlib).

`figure(results)` draws a list of results read by `korva.read` into one matplotlib Figure
and returns it; `save(results, name)` writes it as PNG, SVG or PDF by the name's extension.
The figures are drawn on matplotlib's Agg canvas, outside pyplot: importing this module
leaves the session's backend and pyplot's figures alone.
The panels, top to bottom:

- response spectra: psa (cm/s²) against period (s), log-log, every response-spectrum file,
  case list and summary spectrum overlaid and labelled, with the pgd, pgv and pga segments
  of peak-motion files;
- Fourier spectra (spekstat): the simulated mean Fourier amplitude ± one standard deviation
  and the model spectrum against frequency, log-log;
- time series (wavesynt's saved record, SMC files): acceleration, velocity, displacement
  and the normalised Arias-intensity build-up against time;
- peakgrid tables: the motion against distance, one curve per magnitude, log-log;
- gridquot tables: the ratio against distance, one curve per magnitude.
"""

from __future__ import annotations

import math
import os

import numpy as np

import matplotlib
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

from . import files as kf

__all__ = ["figure", "save", "panels_of", "drawable", "NothingToDraw", "FORMATS",
           "integrate", "arias_buildup"]

FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}
G_CM_S2 = 981.0

_UNIT_TEXT = {"cm/s/s": "cm/s²", "cm/s2": "cm/s²", "g": "g", "cm/s": "cm/s", "cm": "cm"}


class NothingToDraw(ValueError):
    """A result that holds nothing korva-plot draws (a summary of tables, for example)."""


def _name(result):
    return os.path.basename(result.path)


def integrate(y, dt):
    """Cumulative trapezoid integral from 0, same length as y."""
    y = np.asarray(y, dtype=np.float64)
    out = np.zeros_like(y)
    if len(y) > 1:
        out[1:] = np.cumsum(0.5 * (y[1:] + y[:-1]) * dt)
    return out


def arias_buildup(acc, dt):
    """The Arias intensity built up to each sample (pi/(2g) ∫ a² dt, trapezoid rule),
    divided by its final value: rises from 0 to 1."""
    total = integrate(np.asarray(acc, dtype=np.float64) ** 2, dt)
    return total / total[-1] if len(total) and total[-1] > 0 else total


# ---------------------------------------------------------------------------------------
# Panels: each is (number of axes rows, draw function taking the list of axes)


def _spectrum_curves(result):
    """(label, period, psa cm/s²) curves of a result, for the response-spectrum panel."""
    n = _name(result)
    if isinstance(result, kf.ResponseSpectrum):
        return [(n, result.period, result.psa)]
    if isinstance(result, kf.CaseList):
        curves = []
        keep = result.period > 0
        keys = sorted({(m, r, d) for m, r, d in zip(result.magnitude[keep],
                                                    result.distance[keep],
                                                    result.damping[keep])})
        for m, r, d in keys:
            sel = keep & (result.magnitude == m) & (result.distance == r) & \
                (result.damping == d)
            order = np.argsort(result.period[sel])
            curves.append((f"{n} M {m:g}, R {r:g} km", result.period[sel][order],
                           result.value_cgs[sel][order]))
        return curves
    if isinstance(result, kf.RunSummary):
        curves = []
        for p in result.pairs:
            s = p.get("spectrum")
            if s is not None and "psa" in s:
                curves.append((f"{n} M {p['amag']:g}, R {p['r']:g} km", s["period"], s["psa"]))
        return curves
    if isinstance(result, kf.CsvTable):
        c = result.columns
        if "period_s" in c and "psa_cm_s2" in c and "measure" not in c:
            t = np.asarray(c["period_s"], dtype=float)
            psa = np.asarray(c["psa_cm_s2"], dtype=float)
            keep = t > 0
            return [(n, t[keep], psa[keep])]
    return []


def _csv_kind(result):
    c = result.columns
    if {"magnitude", "distance_km", "measure", "value"} <= set(c):
        return "table"
    if "time_s" in c and ("acc_cm_s2" in c or "acc_g" in c):
        return "series"
    return None


def _draw_csv_table(axes, result):
    """A table in long form: value against distance, one curve per magnitude, log-log,
    one panel per measure, period and damping (the first of them when there are many)."""
    ax = axes[0]
    c = result.columns
    period = c.get("period_s", np.full(len(c["value"]), np.nan))
    damping = c.get("damping", np.full(len(c["value"]), np.nan))
    units = c.get("unit", np.array([""] * len(c["value"]), dtype=object))
    key = (c["measure"][0], period[0], damping[0])

    def same(a, b):
        return a == b or (isinstance(a, float) and isinstance(b, float) and
                          math.isnan(a) and math.isnan(b))

    sel = np.array([same(m, key[0]) and same(float(p), float(key[1])) and
                    same(float(d), float(key[2]))
                    for m, p, d in zip(c["measure"], period, damping)])
    mags = np.asarray(c["magnitude"], dtype=float)[sel]
    dist = np.asarray(c["distance_km"], dtype=float)[sel]
    vals = np.asarray(c["value"], dtype=float)[sel]
    colours = matplotlib.colormaps["viridis"]
    levels = sorted(set(mags))
    for j, m in enumerate(levels):
        pick = mags == m
        order = np.argsort(dist[pick])
        ax.loglog(dist[pick][order], vals[pick][order], marker="o", label=f"M {m:g}",
                  color=colours(j / max(1, len(levels) - 1)))
    unit = _UNIT_TEXT.get(str(units[sel][0]), str(units[sel][0])) if sel.any() else ""
    what = str(key[0]) + ("" if math.isnan(float(key[1])) else f" at T = {float(key[1]):g} s")
    ax.set_xlabel("Distance (km)")
    ax.set_ylabel(f"{key[0]} ({unit})")
    ax.set_title(f"{_name(result)}: {what}")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small")


def _draw_spectra(axes, spectra, peaks):
    ax = axes[0]
    for result in spectra:
        for label, t, psa in _spectrum_curves(result):
            ax.loglog(t, psa, marker="." if len(t) < 12 else None, label=label)
    for pk in peaks:
        for m in ("pgd", "pgv", "pga"):
            t, _, _, psa = pk.segments[m]
            ax.loglog(t, psa, linestyle="--", linewidth=2, label=f"{m} {_name(pk)}")
    ax.set_xlabel("Period (s)")
    ax.set_ylabel("psa (cm/s²)")
    ax.set_title("Response spectra")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small")


def _draw_fourier(axes, fs):
    ax = axes[0]
    keep = fs.frequency > 0
    f = fs.frequency[keep]
    mean = fs.mean[keep]
    std = fs.std[keep]
    ax.loglog(f, fs.model[keep], color="black", label="model")
    ax.loglog(f, mean, color="tab:blue", label="simulated mean")
    lo = np.where(mean - std > 0, mean - std, np.nan)
    ax.loglog(f, mean + std, color="tab:blue", linestyle=":", label="mean ± 1 std")
    ax.loglog(f, lo, color="tab:blue", linestyle=":")
    ax.fill_between(f, np.where(np.isnan(lo), mean * 1e-3, lo), mean + std, color="tab:blue",
                    alpha=0.2, linewidth=0)
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel("Fourier amplitude of acceleration (cm/s)")
    ax.set_title(f"Fourier spectrum: {_name(fs)}")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small")


def _series_of(result):
    if isinstance(result, kf.Record):  # AT2 and miniSEED records
        acc = result.acc_in("cm/s2")
        vel = integrate(acc, result.dt)
        return result.time, acc, vel, integrate(vel, result.dt), result.dt
    if isinstance(result, kf.CsvTable):
        t = np.asarray(result["time_s"], dtype=float)
        acc = result.acc_in("cm/s2") if isinstance(result, kf.CsvRecord) else \
            np.asarray(result["acc_cm_s2"], dtype=float)
        dt = float(t[1] - t[0]) if len(t) > 1 else 1.0
        vel = result["vel_cm_s"] if "vel_cm_s" in result.columns else integrate(acc, dt)
        dis = result["dis_cm"] if "dis_cm" in result.columns else integrate(vel, dt)
        return t, acc, vel, dis, dt
    if isinstance(result, kf.TimeSeries):
        return result.time, result.acc, result.vel, result.dis, result.dt
    dt = result.dt
    acc = result.samples
    vel = integrate(acc, dt)
    return result.time, acc, vel, integrate(vel, dt), dt


def _draw_time_series(axes, result):
    t, acc, vel, dis, dt = _series_of(result)
    rows = [(acc, "Acceleration (cm/s²)"), (vel, "Velocity (cm/s)"),
            (dis, "Displacement (cm)"), (arias_buildup(acc, dt), "Normalised Arias intensity (1)")]
    for ax, (y, label) in zip(axes, rows):
        ax.plot(t, y, linewidth=0.7)
        ax.set_ylabel(label)
        ax.grid(True, alpha=0.3)
    axes[-1].set_xlabel("Time (s)")
    axes[-1].set_ylim(-0.02, 1.02)
    what = "SMC record" if isinstance(result, kf.SmcRecord) else "simulated record"
    if isinstance(result, kf.Record):
        what = {"at2": "AT2 record", "mseed": "miniSEED record"}.get(result.format, "record")
    note = " (velocity and displacement integrated from the samples)" \
        if isinstance(result, (kf.SmcRecord, kf.Record)) else ""
    axes[0].set_title(f"{what}: {_name(result)}{note}")


def _measure_text(table):
    if table.measure in ("pga", "pgv"):
        return table.measure
    return f"{table.measure} at T = {table.period:g} s, damping {table.damping:g}"


def _draw_table(axes, table):
    ax = axes[0]
    ratio = isinstance(table, kf.RatioTable)
    colours = matplotlib.colormaps["viridis"]
    n = len(table.magnitudes)
    for j, m in enumerate(table.magnitudes):
        y = table.values[:, j] if ratio else table.linear[:, j]
        draw = ax.semilogx if ratio else ax.loglog
        draw(table.distances, y, marker="o", label=f"M {m:.2f}",
             color=colours(j / max(1, n - 1)))
    ax.set_xlabel("Distance (km)")
    if ratio:
        ax.set_ylabel("Ratio (dimensionless)")
        ax.set_title(f"{_name(table)}: {table.numerator} / {table.denominator} "
                     f"({_measure_text(table)})")
    else:
        unit = _UNIT_TEXT.get(table.unit, table.unit)
        ax.set_ylabel(f"{table.measure} ({unit})")
        ax.set_title(f"{_name(table)}: {_measure_text(table)}")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small", ncol=max(1, math.ceil(len(table.magnitudes) / 12)))


def drawable(result):
    """Whether korva-plot draws anything of `result`."""
    if isinstance(result, (kf.PeakMotions, kf.FourierSpectrum, kf.TimeSeries, kf.SmcRecord,
                           kf.GridTable)):
        return True
    if isinstance(result, kf.Record):
        return result.units in ("cm/s2", "g")  # accelerations; not miniSEED counts
    if isinstance(result, kf.CsvTable) and _csv_kind(result):
        return True
    return bool(_spectrum_curves(result))


def panels_of(results):
    """The panels for `results`, in drawing order: a list of (rows, draw(axes)), or
    (rows, draw(axes), n) for a panel of n axes sharing their x axis."""
    spectra, peaks, others = [], [], []
    for r in results:
        if not drawable(r):
            raise NothingToDraw(f"{r.path}: a {r.kind.replace('_', ' ')} file holds nothing "
                                "to draw")
        if _spectrum_curves(r):
            spectra.append(r)
        elif isinstance(r, kf.PeakMotions):
            peaks.append(r)
        else:
            others.append(r)
    panels = []
    if spectra or peaks:
        panels.append((2, lambda axes, s=spectra, p=peaks: _draw_spectra(axes, s, p)))
    for r in others:
        if isinstance(r, kf.FourierSpectrum):
            panels.append((2, lambda axes, r=r: _draw_fourier(axes, r)))
        elif isinstance(r, (kf.TimeSeries, kf.SmcRecord, kf.Record)) or \
                (isinstance(r, kf.CsvTable) and _csv_kind(r) == "series"):
            panels.append((4, lambda axes, r=r: _draw_time_series(axes, r), 4))
        elif isinstance(r, kf.CsvTable):
            panels.append((2, lambda axes, r=r: _draw_csv_table(axes, r)))
        else:
            panels.append((2, lambda axes, r=r: _draw_table(axes, r)))
    return panels


def figure(results):
    """One Figure holding the panels of every result (see the module's text)."""
    panels = panels_of(results)
    rows = sum(p[0] for p in panels)
    fig = Figure(figsize=(9, 2.4 * rows + 0.5), layout="constrained")
    FigureCanvasAgg(fig)
    gs = fig.add_gridspec(rows, 1)
    row = 0
    for panel in panels:
        height, draw = panel[0], panel[1]
        if len(panel) == 3:  # one axes per row, sharing time
            axes = []
            for k in range(panel[2]):
                axes.append(fig.add_subplot(gs[row + k, 0],
                                            sharex=axes[0] if axes else None))
        else:
            axes = [fig.add_subplot(gs[row:row + height, 0])]
        draw(axes)
        row += height
    return fig


def save(results, name):
    """Draws `results` and writes the figure to `name` (.png, .svg or .pdf)."""
    ext = os.path.splitext(name)[1].lower()
    if ext not in FORMATS:
        raise ValueError(f"{name}: output name must end in .png, .svg or .pdf")
    fig = figure(results)
    fig.savefig(name, format=FORMATS[ext], dpi=120)
    return fig
