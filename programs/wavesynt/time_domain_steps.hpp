// The program steps of the interactive time-domain programs, wavesynt and spekstat, in the
// run frame: the column files of a pair, the simulation of the pair's records and their
// result lines.
//
// The two programs differ only in the engine (gm_td, or fs_td with its mean Fourier
// spectra) and in the record-layout line that opens a pair's results; the engine call and
// that line are the two virtual steps below.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gm_td/record_sums.hpp"
#include "programs/frame/frame.hpp"

namespace korva {

// Heading label of a response-spectrum column: `prefix`, then the root of the file name
// (the characters of the trimmed name before its first ".", at most 8; none when the name
// has no "." or begins with one), then "_" up to `length` characters.
// column_label(" sd:", "rs.col", 12) is " sd:rs______".
std::string column_label(const std::string& prefix, const std::string& trimmed_name,
                         std::size_t length);

class TimeDomainSteps : public ProgramSteps {
public:
    // `program` names the terminal progress line; the records of a pair run on `threads`
    // threads.
    TimeDomainSteps(std::string program, int32_t threads)
        : program_(std::move(program)), threads_(threads) {}

    // Step 11: the response-spectrum column file and the peak-motion dialogue (when
    // response spectra are wanted), then the save question, the simulation to save and the
    // time-series file name.
    void open_pair_files(ParameterSet& p, FrameState& st) override;
    // Step 13: the record layout (get_npts), the engine, and the time-series file of the
    // saved simulation, written and closed.
    void compute_pair(ParameterSet& p, FrameState& st) override;
    // Step 15: the record layout, the peaks and Arias intensity with the relative standard
    // errors of their means, the response spectrum with its column file, the peak-motion
    // lines.
    void write_pair_results(ParameterSet& p, FrameState& st) override;

protected:
    // Simulates the pair's records into the results below (gm_td or fs_td) as `run` says,
    // handing back simulation isim_save in the three save arrays.
    virtual void simulate(ParameterSet& p, FrameState& st, float* acc_save, float* vel_save,
                          float* dis_save, const RecordRun& run) = 0;
    // The arrays the engine takes for the pair's layout (nstart, nstop, npw2 below).
    virtual recipes::MemoryNeed engine_memory(int32_t nper) const;
    // The first result line of a pair: npw2, dt, te and the total duration.
    virtual void write_record_layout(ParameterSet& p, FrameState& st);

    // Record layout of the pair from get_npts; te stays 0 for the box window.
    int32_t nstart = 0;
    int32_t nstop = 0;
    int32_t npw2 = 0;
    float te = 0.0f;

    // Simulation to hand back (0: none) and the time-series file it goes to.
    char save_answer = 'N';
    int32_t isim_save = 0;
    std::string f_ts = std::string(80, ' ');

    // Results of the pair: means over the simulations and standard deviations of one
    // record.
    std::array<float, kMaxPeriods> psv{};
    std::array<float, kMaxPeriods> sd_psv{};
    float pga = 0.0f, sd_pga = 0.0f;
    float pgv = 0.0f, sd_pgv = 0.0f;
    float pgd = 0.0f, sd_pgd = 0.0f;
    float arias = 0.0f, sd_arias = 0.0f;

private:
    std::string program_;
    int32_t threads_ = 1;

    void ask_simulation_to_save(ParameterSet& p, FrameState& st);

    std::string f_rs = std::string(80, ' ');  // response-spectrum column file, trimmed
    std::ofstream rs;
};

}  // namespace korva
