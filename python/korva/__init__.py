"""KORVA: earthquake ground motion by the stochastic method for a point source."""

from .engine import Model, RvResult, Simulation, Spectrum, STANDARD_PERIODS  # noqa: F401
