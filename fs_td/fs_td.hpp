// Time-domain ground motion for one magnitude-distance pair, with the mean Fourier
// amplitude spectrum of the simulated records beside the model spectrum.
#pragma once

#include <cstdint>

#include "gm_td/record_sums.hpp"
#include "korva/parameter_set.hpp"
#include "textio/console.hpp"

namespace korva {

// Everything gm_td does, with the same arguments and results (same records, same means
// and standard deviations, same hand-back of simulation isim_save), and in addition the
// Fourier amplitude spectrum of every record, averaged over the simulations. After the
// last record the console prompts " Enter name of fstd column file: " and reads the name
// (the first 30 characters of the answer line); the file, created or replaced, receives
// per frequency from 0 to 1/(2*dt) the model spectrum of acceleration, the last record's
// spectrum, E(fa^2)^1/2, E(fa) and their ratio. An empty name (first four characters
// blank) writes no file and says so on standard error. Progress lines and the prompt go
// to con.out(); the records run on run.threads threads with the same results and
// console lines for any number of threads, and run.progress ends before the prompt.
// Throws textio::Fatal when nsims < 1 or the file cannot be created.
void fs_td(ParameterSet& p, textio::Console& con, const float* per, int32_t nper, float* psv,
           float* sd_psv, float& pga, float& sd_pga, float& pgv, float& sd_pgv, float& pgd,
           float& sd_pgd, float& arias, float& sd_arias, char psvcalc, int32_t isim_save,
           float* acc_save, float* vel_save, float* dis_save, int32_t nstart, int32_t nstop,
           int32_t npw2, float te, const RecordRun& run = {});

}  // namespace korva
