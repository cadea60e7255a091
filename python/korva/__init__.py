"""KORVA's result files in Python: `korva.read(path)` recognises any file that the
programs write (response spectra, peak motions, time series, Fourier spectra, peakgrid and
gridquot tables, case lists, SMC files, summaries, CSV files) and returns its numbers as
numpy arrays; `.to_frame()` gives a pandas DataFrame when pandas is installed. The plots of
korva-plot are in `korva.plots` (needs matplotlib)."""

from .files import (CaseList, CsvTable, FourierSpectrum, GridquotSummary, GridTable,
                    KorvaFileError, MissingValueWarning, PeakgridSummary, PeakMotions,
                    RatioTable, ResponseSpectrum, RunSummary, SmcRecord, TimeSeries, read,
                    recognise)

__all__ = ["read", "recognise", "KorvaFileError", "MissingValueWarning", "ResponseSpectrum",
           "PeakMotions", "TimeSeries", "FourierSpectrum", "GridTable", "RatioTable",
           "CaseList", "SmcRecord", "RunSummary", "PeakgridSummary", "GridquotSummary",
           "CsvTable"]
