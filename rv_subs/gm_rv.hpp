// Peak motion by random-vibration theory for the current magnitude and distance.
//
//   peak = arms * pk_rms,   arms = sqrt(m0 / trms)
//
// m0, m1, m2, m4 are the spectral moments of the spectrum in its current state; trms is
// the rms duration: the duration of excitation durex (source plus path duration) for
// ground motion, and for an oscillator durex + T_o B/(A + B) with T_o = 1/(2 pi damp
// fosc) and gamma = fosc durex, where (A, B) = (1, 0) for osc_crrctn 0 (no correction),
// (1/3, gamma^3) for 1 (the cubic oscillator correction) and (deltay sqrt(2 pi), gamma^2) for any
// other value (Liu and Pezeshk, 1999), deltay = sqrt(1 - m1^2/(m0 m2)). The peak factor
// pk_rms is the Cartwright and Longuet-Higgins integral for nx = 2 fe durex extrema and
// xi = m2/sqrt(m0 m4), fe = sqrt(m4/m2)/(2 pi).
//
// When rv.peak_calc names another peak calculator (PeakCalculator of peak_calculators.hpp,
// as an integer; 0 is the factor above), pk_rms is that calculator's, formed in double
// precision by rv_peak from the same moments, durex and correction, peak = arms pk_rms in
// double, and rv.zupusd is 0 (no limit is trimmed); the other by-products are as below
// (rv.nz stays 2 domfreq durex, not a calculator's effective number of crossings).
//
// By-products left in the parameter set after every call: rs.fosc, misc.domfreq,
// misc.durex, rv.eps, rv.nx (at least 1.002), rv.nz (at least 1.33), rv.xi, rv.zupusd,
// rv.peak, rv.pk_rms and rv.arias (pi m0/1962 cm/s for ground acceleration, else 0).
#pragma once

#include <iostream>

#include "korva/parameter_set.hpp"

namespace korva {

// Peak ground displacement, velocity or acceleration (igm_or_osc = 1, idisvelacc = 0, 1,
// 2) or peak pseudo-velocity response of the oscillator rs.perosc, rs.damp
// (igm_or_osc = 2; idisvelacc is then set to 0) for magdist.amag and magdist.r. Derives
// the source values of the pair (spect_scale, const_am0_gsprd) at every call. Warnings
// and failure messages go to `console` (a worker thread's own buffer, say).
void gm_rv(ParameterSet& p, float& peak, std::ostream& console = std::cout);

// The computation proper, called by gm_rv: moments, durations, rms motion and peak
// factor; writes the by-products. Negative arguments of the bandwidth square roots are
// reported on the console and replaced by 0; when rounding makes xi exceed 1, rv.xi keeps
// that value and the peak factor is formed with xi = 1.
void get_motion(ParameterSet& p, float& peak, std::ostream& console = std::cout);

// The part of get_motion after the moments: bandwidths, durations, rms motion and peak
// factor from m0, m1, m2, m4 of the spectrum in its current state (also those of the
// moment grid, moment_grid.hpp).
void motion_from_moments(ParameterSet& p, double m0, double m1, double m2, double m4, float& peak,
                         std::ostream& console = std::cout);

}  // namespace korva
