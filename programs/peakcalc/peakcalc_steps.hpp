// peakcalc's own steps inside the interactive run frame: the upper-frequency dialogue,
// the column files of a pair, the random-vibration peaks of the pair and their result
// lines.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "programs/frame/frame.hpp"
#include "rv_subs/moment_grid.hpp"

namespace korva {

// What gm_rv leaves beside one peak, copied right after the call that made it.
struct PeakByproducts {
    float domfreq = 0.0f;  // Hz
    float eps = 0.0f;
    float nx = 0.0f;
    float nz = 0.0f;
    float pk_rms = 0.0f;
};

// One ordinate of a pair (a ground-motion peak or the response at one period) as a worker
// computed it: the peak, its by-products, the console lines of its computation (warnings,
// or the message of a failure) and the failure itself.
struct RvOrdinate {
    float peak = 0.0f;
    PeakByproducts bp;
    float arias = 0.0f;   // cm/s, non-zero for the ground acceleration
    float zupusd = 0.0f;  // upper limit of the peak-factor integral used
    std::string console;
    std::exception_ptr failure;
    // The worker's parameter set after the ordinate, kept for pga and the pair's last
    // ordinate: what the serial run leaves for the pair header and for the next pair.
    std::unique_ptr<ParameterSet> state;
};

// Headings of the response-spectrum column file, from the stem of the trimmed file name
// (the characters before its first ".", at most 8; empty when there is no "." or the
// name begins with one), filled with underscores to 8 places after the prefixes
// " sd:", "psv:", "psa:" (12 characters) and "psa/pga:" (16 characters).
std::array<std::string, 4> psv_column_labels(const std::string& trimmed_name);

struct PeakcalcSteps : ProgramSteps {
    explicit PeakcalcSteps(RvMoments mode = RvMoments::adaptive) : moments(mode) {}

    // Step 9: fup from the filters, written to the summary file and the console; the user
    // may override it for the rest of the run.
    void after_echo(ParameterSet& p, FrameState& st) override;
    // Step 11: the psv column file (its name trimmed, labels from its stem, heading) and
    // the peak-motion column-file dialogue, when response spectra are wanted.
    void open_pair_files(ParameterSet& p, FrameState& st) override;
    // Step 13: pgd, pgv and pga by random vibration (gm_rv with idisvelacc 0, 1, 2) and the
    // response at every period, on the threads (one parameter set per worker); the console
    // lines of every ordinate are written in that order.
    void compute_pair(ParameterSet& p, FrameState& st) override;
    // Step 15: result lines, response spectra with the psv column file, peak-motion lines.
    void write_pair_results(ParameterSet& p, FrameState& st) override;

    RvMoments moments;  // how the spectral moments are integrated

    // Results of the current pair and the by-products of each of the three peaks.
    float pgd = 0.0f;
    float pgv = 0.0f;
    float pga = 0.0f;
    PeakByproducts bp_pgd;
    PeakByproducts bp_pgv;
    PeakByproducts bp_pga;
    float arias = 0.0f;  // cm/s, from the acceleration call
    // The response at each period of the pair, up to the first one that failed (its
    // failure ends the run once the lines before it are written).
    std::vector<RvOrdinate> spectra;
    std::exception_ptr spectra_failure;

    // The response-spectrum column file of the current pair (open from step 11 to the end
    // of the response-spectrum loop).
    std::string f_psv = std::string(80, ' ');
    int32_t nc_f_psv = 0;
    std::ofstream psv;
};

}  // namespace korva
