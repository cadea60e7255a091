// Time-domain ground motion for one magnitude-distance pair, with the mean Fourier
// amplitude spectrum of the simulated records beside the model spectrum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs_td/fourier_sums.hpp"
#include "gm_td/record_sums.hpp"
#include "korva/parameter_set.hpp"
#include "textio/console.hpp"

namespace korva {

// What fs_td hands back: gm_td's statistics of the records, and the fstd column file as
// written.
struct FsTdResult {
    TdResult td;
    std::string fstd_name;      // the file's name, trimmed; empty when none was written
    std::vector<FstdRow> fstd;  // its rows; empty when none was written
};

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
FsTdResult fs_td(ParameterSet& p, textio::Console& con, const float* per, int32_t nper,
                 char psvcalc, int32_t isim_save, float* acc_save, float* vel_save, float* dis_save,
                 int32_t nstart, int32_t nstop, int32_t npw2, float te, const RecordRun& run = {});

// The same with gm_td's statistics into separate results, as gm_td's second form.
void fs_td(ParameterSet& p, textio::Console& con, const float* per, int32_t nper, float* psv,
           float* sd_psv, float& pga, float& sd_pga, float& pgv, float& sd_pgv, float& pgd,
           float& sd_pgd, float& arias, float& sd_arias, char psvcalc, int32_t isim_save,
           float* acc_save, float* vel_save, float* dis_save, int32_t nstart, int32_t nstop,
           int32_t npw2, float te, const RecordRun& run = {});

}  // namespace korva
