"""KORVA: earthquake ground motion by the stochastic method for a point source.

The engines (needs the compiled extension korva._engine, built with the programs when
Python's headers and pybind11 are installed): `korva.Model.read(path)` and its `fas`, `rv`
and `simulate`, with the programs' numbers as numpy arrays; `korva.fa2psa` and
`korva.psa2fa`, random vibration on any Fourier spectrum and back (korva-rvt);
`korva.fit(model, data, free=...)` fits fields of the model to observed spectra (needs
scipy).

The result files: `korva.read(path)` recognises any file that the programs write (response
spectra, peak motions, time series, Fourier spectra, peakgrid and gridquot tables, case
lists, SMC files, summaries, CSV files) and returns its numbers as numpy arrays, and reads
the records of SMC, PEER AT2, miniSEED and CSV files alike (docs/records.md);
`.to_frame()` gives a pandas DataFrame when pandas is installed. The plots of korva-plot
are in `korva.plots` (needs matplotlib)."""

from .files import (CaseList, CsvRecord, CsvTable, FourierSpectrum, GridquotSummary,
                    GridTable, KorvaFileError, MissingValueWarning, PeakgridSummary,
                    PeakMotions, RatioTable, Record, ResponseSpectrum, RunSummary, SmcRecord,
                    TimeSeries, read, read_records, recognise)
from .records import write_record

__all__ = ["read", "recognise", "KorvaFileError", "MissingValueWarning", "ResponseSpectrum",
           "PeakMotions", "TimeSeries", "FourierSpectrum", "GridTable", "RatioTable",
           "CaseList", "SmcRecord", "RunSummary", "PeakgridSummary", "GridquotSummary",
           "CsvTable", "Record", "CsvRecord", "read_records", "write_record"]

try:
    from .engine import STANDARD_PERIODS, Model, RvResult, Simulation, Spectrum
except ImportError as _missing:  # the readers and plots work without the compiled engine
    if "_engine" not in str(_missing):
        raise
else:
    __all__ += ["Model", "RvResult", "Simulation", "Spectrum", "STANDARD_PERIODS"]
    # random vibration on tabulated spectra, both ways (korva-rvt)
    from .rvt import fa2psa, psa2fa
    __all__ += ["fa2psa", "psa2fa"]
    # the model fitted to observed spectra (needs scipy)
    from .fitting import FitError, FitResult, ObservedSpectrum, fit
    __all__ += ["fit", "FitResult", "FitError", "ObservedSpectrum"]
