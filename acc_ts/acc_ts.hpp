// Synthesis of one acceleration record by the stochastic method (point source).
//
// A stretch of white noise (Gaussian or uniform) is cut out by a time window, transformed
// to the frequency domain, normalised to unit mean-square spectral amplitude, multiplied by
// the model's Fourier amplitude spectrum of ground acceleration and transformed back.
//
// Layout of a record of npw2 samples (sample i at time (i-1)*dt, 1-based positions):
//   1 .. nstart-1        zeros (the time shift tshift),
//   nstart .. nstop      windowed noise,
//   nstop+1 .. npw2      zeros up to the power-of-two length.
// After the spectral shaping the record spreads over the whole array.
//
// Calling order for one magnitude-distance pair: set r, amag and new_mr = 1; get_npts;
// seed tdsim_params.iseed; then acc_ts once per record with the same layout.
#pragma once

#include <cstdint>

#include "korva/parameter_set.hpp"

namespace korva {

// Lays out the record for the current r and amag: derives the source constants
// (spect_scale) and durex = dursource + durpath, raises tshift to the low-cut filter's lead
// 1.5*(norder div 2)/fcut when that is longer (kept for the rest of the run), and returns
// the 1-based noise positions nstart..nstop and the power-of-two length npw2. te, the end
// time of the exponential window (f_tb2te*durex, s), is written only for that window.
void get_npts(ParameterSet& p, int32_t& nstart, int32_t& nstop, int32_t& npw2, float& te);

// Fills acc[0 .. npw2-1] with one simulated ground acceleration record, cm/s^2. Draws
// from the random stream tdsim_params.iseed; sets igm_or_osc = 1, idisvelacc = 2 and the
// spectral level (const_am0_gsprd).
void acc_ts(ParameterSet& p, float* acc, int32_t nstart, int32_t nstop, int32_t npw2, float te);

// Draws from the random stream exactly the deviates that acc_ts draws for one record laid
// out as nstart..nstop, and does nothing else: a record passed over this way leaves the
// stream where computing it would, so every later record is the same.
void skip_record_noise(ParameterSet& p, int32_t nstart, int32_t nstop);

// Box window at 1-based sample i: 0 outside nstart..nstop, 1 inside, with a raised-sine
// ramp over ntaper samples at each end.
float wind_box(int32_t i, int32_t nstart, int32_t nstop, int32_t ntaper);

// Exponential window a*x^b*exp(-c*x), x = t/te, peaking at 1 for t = eps_w*te and equal to
// eta_w at t = te; t is the time after the first noise sample (s). The shape constants
// (p.state.wind_exp) are recomputed when new_mr is non-zero, which then is cleared.
float wind_exp(ParameterSet& p, float t, float te, float eps_w, float eta_w, int32_t& new_mr);

}  // namespace korva
