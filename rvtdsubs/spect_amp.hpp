// Fourier amplitude spectrum of the model at one frequency for the current
// magnitude-distance pair: source level and spreading, low-cut filter, source shape, site
// amplification and diminution, turned into displacement, velocity or acceleration and
// optionally passed through a damped single-degree-of-freedom oscillator.
#pragma once

#include <cstdint>

#include "korva/parameter_set.hpp"
#include "rvtdsubs/site.hpp"

namespace korva {

// Amplitude at f (Hz): cm*s, cm or cm/s for displacement, velocity or acceleration
// (igm_or_osc = 1), or the oscillator's pseudo-velocity response (igm_or_osc = 2).
// Needs spect_scale and const_am0_gsprd for the current pair. The factors are multiplied
// in extended precision; the amplitude is a real of the model, so callers store the
// result in a float (that assignment is the rounding to single precision).
// Sets pi and twopi; changes nothing else.
long double spect_amp(ParameterSet& p, float f);

// What an evaluation of the spectrum over many frequencies keeps from one frequency to the
// next: the site table's segment constants and the segment of the last frequency. Formed
// for the parameter set's current site table (form_spectrum_hunt), which must not change
// while it is in use.
struct SpectrumHunt {
    SiteAmpTable site;
    int32_t segment = -1;
};

void form_spectrum_hunt(const ParameterSet& p, SpectrumHunt& h);

// spect_amp(p, f) bit for bit, its site factor from the hunt (fastest when the frequencies
// come in increasing order, as in the moment integration).
long double spect_amp(ParameterSet& p, float f, SpectrumHunt& h);

// spect_amp(p, f[i], h) into a[i] for i = 0..n-1 (n >= 0), bit for bit: each factor is
// formed for a group of frequencies before the next factor, so that the evaluations run
// side by side, and each product is taken in extended precision in the same order.
void spect_amp(ParameterSet& p, const float* f, int32_t n, SpectrumHunt& h, long double* a);

// Modulus of the displacement transfer function of an oscillator of frequency fosc (Hz)
// and fractional damping damp: g / sqrt((fosc^2 - f^2)^2 + (2 damp f fosc)^2), with
// g = f^2 for displacement input (idisvelacc = 0), 1/twopi^2 for acceleration input (2),
// and 0 for any other input kind.
float harmoscf(float f, float fosc, float damp, int32_t idisvelacc);

// For the current amag and r: derives the source values (spect_scale, const_am0_gsprd)
// and fills fas[i] with spect_amp(freq[i]), i = 0..nfreq-1; nothing for nfreq <= 0.
void korvafas(ParameterSet& p, float* fas, const float* freq, int32_t nfreq);

}  // namespace korva
