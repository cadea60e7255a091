// Time-domain ground motion for one magnitude-distance pair by the stochastic method.
#pragma once

#include <cstdint>

#include "gm_td/record_sums.hpp"
#include "korva/parameter_set.hpp"

namespace korva {

// Simulates tdsim_params.nsims acceleration records (acc_ts) on the layout that get_npts
// returned (nstart, nstop, npw2, te) and returns their statistics: the means over the
// records of the peak ground acceleration (cm/s^2), velocity (cm/s) and displacement (cm),
// of the Arias intensity (cm/s) and, when psvcalc is 'y' or 'Y', of the pseudo-velocity
// response (cm/s) of oscillators of periods per(1..nper) (s) with damping rs.damp, each
// with the standard deviation of a single record (sample normalisation N-1; 0 when
// nsims = 1).
//
// The random stream restarts from tdsim_params.seed at every call, so every pair of a run
// uses the same noise. Simulation isim_save (1..nsims) is handed back in acc_save,
// vel_save, dis_save (npw2 values each); for any other number they are not written.
// Writes an empty line and one progress line per record to std::cout (none when
// run.progress says not to).
//
// The records run on run.threads threads, with the same results, bit for bit, and the
// same console lines for any number of threads.
// Throws textio::Fatal when nsims < 1.
TdResult gm_td(ParameterSet& p, const float* per, int32_t nper, char psvcalc, int32_t isim_save,
               float* acc_save, float* vel_save, float* dis_save, int32_t nstart, int32_t nstop,
               int32_t npw2, float te, const RecordRun& run = {});

// The same simulation with its statistics into separate results: psv(1..nper) and
// sd_psv(1..nper) (sd_psv always written, psv only with response spectra), pga, pgv, pgd
// and arias with their standard deviations.
void gm_td(ParameterSet& p, const float* per, int32_t nper, float* psv, float* sd_psv, float& pga,
           float& sd_pga, float& pgv, float& sd_pgv, float& pgd, float& sd_pgd, float& arias,
           float& sd_arias, char psvcalc, int32_t isim_save, float* acc_save, float* vel_save,
           float* dis_save, int32_t nstart, int32_t nstop, int32_t npw2, float te,
           const RecordRun& run = {});

// Relative standard error of a mean over nsims records: sd/root_n/mean, root_n the 32-bit
// sqrt(nsims). A mean of 0 (no motion at all) has no relative error to speak of: 0, not a
// division by zero.
inline float relative_sem(float sd, float root_n, float mean) {
    return mean == 0.0f ? 0.0f : sd / root_n / mean;
}

}  // namespace korva
