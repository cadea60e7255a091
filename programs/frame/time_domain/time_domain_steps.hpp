// The program steps of the interactive time-domain programs, wavesynt and spekstat, in the
// run frame: the column files of a pair, the simulation of the pair's records and their
// result lines.
//
// The two programs differ only in the engine (gm_td, or fs_td with its mean Fourier
// spectra) and in the record-layout line that opens a pair's results; the engine call and
// that line are the virtual steps below. A pair's results are computed into rows first
// (its peaks, its response spectrum), then written: each output file has one writer.
//
// With --csv, beside the summary file a CSV file of one row per pair (record layout,
// peaks and Arias intensity with their spreads), beside each response-spectrum,
// peak-motion and time-series file a CSV file of its rows.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gm_td/record_sums.hpp"
#include "programs/frame/frame.hpp"
#include "recipes/memory_budget.hpp"
#include "textio/csv.hpp"

namespace korva {

// The peaks of a pair with the relative standard errors of their means (sd/sqrt(N)/mean).
struct PeakRow {
    int32_t npw2 = 0;  // record layout: samples, interval (s), te (s), duration (s)
    float dt = 0.0f;
    float te = 0.0f;
    float duration = 0.0f;
    MeanSd pgd, pgv, pga, arias;
    float sem_pgd = 0.0f, sem_pgv = 0.0f, sem_pga = 0.0f, sem_arias = 0.0f;
};

// One oscillator period of a pair's response spectrum.
struct SpectrumRow {
    float per = 0.0f;   // s
    float freq = 0.0f;  // 1/per, Hz
    MeanSd psv;         // cm/s
    float sem = 0.0f;   // relative standard error of the mean psv
    float psa = 0.0f;   // (twopi/per) psv, cm/s^2
    // Displacement (cm): the summary's psv/(twopi/per) and the column file's
    // psv/(twopi freq), which can differ in the last bit; each file keeps its own.
    float psd = 0.0f;
    float psd_col = 0.0f;
};

PeakRow peak_row(const TdResult& r, int32_t nsims, int32_t npw2, float dt, float te);
std::vector<SpectrumRow> spectrum_rows(const TdResult& r, int32_t nsims, const float* per,
                                       int32_t nper, float twopi);

// The summary's result lines of a pair: the peaks with their relative errors and the
// Arias intensity; the damping and the response spectrum.
void write_peak_lines(std::ostream& os, const PeakRow& row);
void write_spectrum_lines(std::ostream& os, float damp, const std::vector<SpectrumRow>& rows);
// The response-spectrum column file: its heading (labels from the file's trimmed name),
// its lines.
void write_rs_heading(std::ostream& os, const std::string& name);
void write_rs_lines(std::ostream& os, const std::vector<SpectrumRow>& rows);
// The time-series file: heading, then t = (i-1) dt, acc, vel, dis per sample.
void write_time_series(std::ostream& os, int32_t npw2, float dt, const float* acc, const float* vel,
                       const float* dis);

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
    // Simulates the pair's records (gm_td or fs_td) as `run` says and returns their
    // statistics, handing back simulation isim_save in the three save arrays.
    virtual TdResult simulate(ParameterSet& p, FrameState& st, float* acc_save, float* vel_save,
                              float* dis_save, const RecordRun& run) = 0;
    // The arrays the engine takes for the pair's layout (nstart, nstop, npw2 below).
    virtual recipes::MemoryNeed engine_memory(int32_t nper) const;
    // The first result line of a pair: npw2, dt, te and the total duration.
    virtual void write_record_layout(std::ostream& os, const PeakRow& row) const;

    // Record layout of the pair from get_npts; te stays 0 for the box window.
    int32_t nstart = 0;
    int32_t nstop = 0;
    int32_t npw2 = 0;
    float te = 0.0f;

    // Simulation to hand back (0: none) and the time-series file it goes to.
    char save_answer = 'N';
    int32_t isim_save = 0;
    std::string f_ts = std::string(80, ' ');
    std::string ts_at_;  // where the time-series file was named, for a failure to open it

    // Results of the pair: means over the simulations and standard deviations of one
    // record.
    TdResult result;

    // The CSV name beside the summary (a pair's result files take theirs from
    // pair_csv_names_: rs.col and rs.ts give rs.csv and rs.ts.csv).
    static std::string summary_csv_name(const FrameState& st);

private:
    std::string program_;
    int32_t threads_ = 1;

    void ask_simulation_to_save(ParameterSet& p, FrameState& st);
    // The CSV files of a pair's results: the summary's (every pair so far), the
    // response-spectrum file's, the peak-motion file's.
    void write_pairs_csv(FrameState& st, const ParameterSet& p, const PeakRow& peaks);
    void write_rs_csv(FrameState& st, float damp, const std::vector<SpectrumRow>& rows);
    void write_peak_motion_csv(ParameterSet& p, FrameState& st);

    std::string f_rs = std::string(80, ' ');  // response-spectrum column file, trimmed
    std::ofstream rs;
    // The summary CSV's rows so far, one per pair: the file is written whole after each.
    std::vector<std::pair<std::array<float, 2>, PeakRow>> pair_rows_;

protected:
    textio::CsvNames pair_csv_names_;  // the CSV files of this pair, beside the summary's
};

}  // namespace korva
