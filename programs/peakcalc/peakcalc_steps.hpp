// peakcalc's own steps inside the interactive run frame: the upper-frequency dialogue,
// the column files of a pair, the random-vibration rows of the pair (response_spectrum)
// and the writers of their result lines; with --csv, a CSV file beside the summary file
// and beside each column file.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "programs/frame/frame.hpp"
#include "rv_subs/moment_grid.hpp"
#include "rv_subs/response_spectrum.hpp"
#include "textio/csv.hpp"

namespace korva {

struct PeakcalcSteps : ProgramSteps {
    explicit PeakcalcSteps(RvMomentsMode mode = RvMomentsMode::adaptive) : moments(mode) {}

    // Step 9: fup from the filters, written to the summary file and the console; the user
    // may override it for the rest of the run.
    void after_echo(ParameterSet& p, FrameState& st) override;
    // Step 11: the psv column file (its name trimmed, labels from its stem, heading) and
    // the peak-motion column-file dialogue, when response spectra are wanted.
    void open_pair_files(ParameterSet& p, FrameState& st) override;
    // Step 13: the rows of the pair: pgd, pgv and pga by random vibration (gm_rv with
    // idisvelacc 0, 1, 2) and the response at every period, on the threads (one parameter
    // set per worker); the console lines of every row are written in that order.
    void compute_pair(ParameterSet& p, FrameState& st) override;
    // Step 15: result lines, response spectra with the psv column file, peak-motion lines,
    // written from the rows.
    void write_pair_results(ParameterSet& p, FrameState& st) override;

    RvMomentsMode moments;  // how the spectral moments are integrated

    // The rows of the current pair: pgd, pgv, pga, then one per period up to the first
    // that failed (its failure ends the run once the lines before it are written).
    std::vector<RvRow> rows;
    std::vector<float> psa_over_pga;  // per period: psa over the pair's pga

    // The response-spectrum column file of the current pair (open from step 11 to the end
    // of the response-spectrum loop).
    std::string f_psv = std::string(80, ' ');
    int32_t nc_f_psv = 0;
    std::ofstream psv;
    std::optional<textio::CsvFile> psv_csv;
    // The CSV names of the current pair's files, beside the summary file's.
    textio::CsvNames pair_csv_names;
    // --csv: the summary file's results, one row per pair and ordinate, for the whole run.
    std::optional<textio::CsvFile> summary_csv;
};

}  // namespace korva
