// peakcalc's own steps inside the interactive run frame: the upper-frequency dialogue,
// the column files of a pair, the random-vibration peaks of the pair and their result
// lines.
#pragma once

#include "programs/frame/frame.hpp"

namespace korva {

struct PeakcalcSteps : ProgramSteps {
    // Step 9: fup from the filters, written to the summary file and the console; the user
    // may override it for the rest of the run.
    void after_echo(ParameterSet& p, FrameState& st) override;
    // Step 11: the psv column file (its name trimmed, labels from its stem, heading) and
    // the peak-motion column-file dialogue, when response spectra are wanted.
    void open_pair_files(ParameterSet& p, FrameState& st) override;
    // Step 13: pgd, pgv and pga by random vibration (gm_rv with idisvelacc 0, 1, 2).
    void compute_pair(ParameterSet& p, FrameState& st) override;
    // Step 15: result lines, response spectra with the psv column file, peak-motion lines.
    void write_pair_results(ParameterSet& p, FrameState& st) override;

    // Results of the current pair and the by-products of each of the three peaks.
    float pgd = 0.0f;
    float pgv = 0.0f;
    float pga = 0.0f;
};

}  // namespace korva
