// Measurements of simulated acceleration records and their statistics over the
// simulations of one magnitude-distance pair.
//
// Each record is integrated to velocity and displacement from rest (no baseline
// correction), its peaks |a|, |v|, |d| and the integral of a^2 over the whole record are
// taken and, on request, the pseudo-velocity response psv = omega*rd of a damped oscillator
// at every period. Only running sums survive from one record to the next:
//   peaks and the a^2 integral: sum in extended precision, sum of squares in double;
//   psv per period: sum as a 32-bit real, sum of squares in double.
// The statistics are the arithmetic means of the values themselves and the sample
// standard deviations sqrt((sum of squares/N - mean^2) * N/(N-1)).
//
// The records of a pair are simulated on several threads (simulate_records): the progress
// line and the share of the random stream of every record in record order (one at a time), the
// shaping and the measurements in parallel, each thread with its own work arrays, and the sums
// formed in record order, so that the results are the same bits for any number of threads.
//
// The statistics of a pair come back as one value, a TdResult: the mean and the standard
// deviation of each peak, of the Arias intensity and of each response ordinate.
//
// Shared by the two time-domain engines (gm_td, fs_td) so that both measure and average
// a record in exactly the same way; fs_td links gm_td for it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "korva/parameter_set.hpp"
#include "korva/units.hpp"
#include "recipes/memory_budget.hpp"
#include "recipes/parallel_staged.hpp"
#include "textio/progress.hpp"

namespace korva {

// Arias intensity is pi/(2g) times the integral of a^2 (korva/units.hpp).
inline constexpr float kAriasFactor = kHalfPerG;

// Arias intensity (cm/s) of an integral of squared acceleration (cm^2/s^3).
inline float arias_intensity(float pi, float a_sq_integral) {
    return kAriasFactor * pi * a_sq_integral;
}

// Restarts the random stream from the parameter file's seed: iseed = -|seed| truncated
// toward zero. Every pair of a run is thereby simulated with the same noise.
void restart_random_stream(ParameterSet& p);

// The engines' statistics need at least one record.
void require_simulations(const ParameterSet& p, const char* engine);

// "+ Patience! Computing accelerogram #   3 of  20 and rs at  91 periods."
void write_progress_line(std::ostream& os, int32_t isim, int32_t nsims, int32_t nper);

// Sample standard deviation from a sum of squares and the stored (32-bit) mean. Rounding
// can make sum of squares/N - mean^2 slightly negative when the records agree; the spread
// is then 0, not the root of a negative number.
float sample_sd(double sum_sq, float mean, int32_t n);

// How the records of a pair are run.
struct RecordRun {
    int32_t threads = 1;                   // 1: every record on the calling thread
    textio::Progress* progress = nullptr;  // none: progress lines written, no terminal line
};

// The work arrays of the records one thread simulates, npw2 samples each.
struct RecordWork {
    explicit RecordWork(int32_t npw2)
        : noise(static_cast<std::size_t>(npw2)),
          acc(static_cast<std::size_t>(npw2)),
          vel(static_cast<std::size_t>(npw2)),
          dis(static_cast<std::size_t>(npw2)),
          a_sq_int(static_cast<std::size_t>(npw2)) {}
    std::vector<float> noise, acc, vel, dis, a_sq_int;
    std::vector<float> rd;  // oscillator peaks, one per period
};

// The arrays that simulating the records of one pair takes, in bytes: once for the pair,
// the synthesis's tables (spectrum of npw2/2 reals, window of nstop-nstart+1); on each
// thread its work arrays (RecordWork: five records of npw2 reals). The staged work keeps
// the values of up to five records per thread waiting (one record's psv is nper reals).
recipes::MemoryNeed record_memory(int32_t nstart, int32_t nstop, int32_t npw2, int32_t nper);

// What one record adds to the sums.
struct RecordValues {
    float pga = 0.0f, pgv = 0.0f, pgd = 0.0f;
    float q = 0.0f;          // integral of a^2 over the record
    std::vector<float> psv;  // per period, with response spectra
};

// A record's share of the random stream: the state of the stream before the record.
struct StreamState {
    int32_t iseed = 0;
    RandomState random;
};

// Takes the record's share of p's random stream in record order: on one thread nothing
// (the record is drawn from the stream itself, in order); on several the state before the
// record, with the stream moved past it.
StreamState take_share(ParameterSet& p, const RecordSynthesis& synthesis, int32_t threads);

// The record's noise into `noise`, from its share (several threads) or from p's stream.
void draw_share(ParameterSet& p, const RecordSynthesis& synthesis, int32_t threads,
                StreamState& share, float* noise);

// Simulates records 1..nsims of the pair laid out by `synthesis` on run.threads threads.
// In record order, one record at a time, on the worker that then simulates the record: the
// progress line of the record (unless the progress says not to) and its share of p's
// random stream. In parallel: the noise drawn from that share, the shaping and
// measure(isim, worker, work) -> R, on the worker's own work arrays (worker in
// 0..threads-1), with the record in work.acc. In record order again,
// on the calling thread: emit(isim, R&) and the progress count.
template <class Measure, class Emit>
void simulate_records(ParameterSet& p, const RecordSynthesis& synthesis, int32_t nsims,
                      int32_t nper, std::ostream& out, const RecordRun& run, Measure&& measure,
                      Emit&& emit) {
    const int32_t threads = std::clamp(run.threads, int32_t{1}, std::max(nsims, int32_t{1}));
    std::vector<std::unique_ptr<RecordWork>> work(static_cast<std::size_t>(threads));
    const bool lines = run.progress == nullptr || run.progress->item_lines();
    recipes::ordered_parallel_staged(
        nsims, threads,
        [&](int32_t i) {
            if (lines) write_progress_line(out, i + 1, nsims, nper);
            return take_share(p, synthesis, threads);
        },
        [&](int32_t i, int32_t w, StreamState& share) {
            auto& mine = work[static_cast<std::size_t>(w)];
            if (!mine) mine = std::make_unique<RecordWork>(synthesis.npw2());
            draw_share(p, synthesis, threads, share, mine->noise.data());
            synthesis.shape(mine->noise.data(), mine->acc.data());
            return measure(i + 1, w, *mine);
        },
        [&](int32_t i, auto& r) {
            emit(i + 1, r);
            if (run.progress != nullptr) run.progress->advance();
        },
        recipes::StageOn::workers);
}

// A mean over the simulations of a pair and the standard deviation of one record (sample
// normalisation N-1; 0 with one record).
struct MeanSd {
    float mean = 0.0f;
    float sd = 0.0f;
};

// The statistics of the records of one magnitude-distance pair.
struct TdResult {
    MeanSd pga;    // cm/s^2
    MeanSd pgv;    // cm/s
    MeanSd pgd;    // cm
    MeanSd arias;  // Arias intensity, cm/s
    // Pseudo-velocity response psv = omega*rd (cm/s), one per oscillator period, with
    // response spectra; empty without.
    std::vector<MeanSd> psv;
};

// A result into separate values, for the routines that hand them back one by one:
// sd_psv(1..nper) is always written (0 where r has no response ordinate), psv(1..nper)
// only where it has one.
void split_result(const TdResult& r, int32_t nper, float* psv, float* sd_psv, float& pga,
                  float& sd_pga, float& pgv, float& sd_pgv, float& pgd, float& sd_pgd, float& arias,
                  float& sd_arias);

class RecordSums {
public:
    // Sets pi and twopi, clears the sums and obtains the work arrays of npw2 samples
    // (once per pair: nothing is allocated per record).
    // The oscillators have the damping rs.damp, or damp[j] when damp is given.
    RecordSums(ParameterSet& p, const float* per, int32_t nper, char psvcalc, int32_t npw2,
               const float* damp = nullptr);

    // The record buffer that acc_ts fills for add_record.
    float* acc();
    bool want_psv() const { return want_psv_; }

    // Measures the record in work.acc as simulation isim: its peaks, a^2 integral and,
    // with response spectra, psv at every period; hands back its three series when isim is
    // the simulation to save. Reads nothing but the record, its own work arrays and what
    // the constructor kept, so records can be measured on several threads at once.
    RecordValues measure(RecordWork& work, int32_t isim, int32_t isim_save, float* acc_save,
                         float* vel_save, float* dis_save) const;

    // Adds one record's values to the sums; records are added in record order.
    void add(const RecordValues& v);

    // Measures the record now in acc() as simulation isim and adds it to the sums.
    void add_record(int32_t isim, int32_t isim_save, float* acc_save, float* vel_save,
                    float* dis_save);

    // Means and standard deviations over nsims records: peaks and Arias intensity always,
    // psv at every period with response spectra.
    TdResult statistics(int32_t nsims) const;

    // The same statistics into separate results. sd_psv(1..nper) is always set (0
    // without response spectra or with one record); psv only with response spectra.
    void statistics(int32_t nsims, float* psv, float* sd_psv, float& pga, float& sd_pga, float& pgv,
                    float& sd_pgv, float& pgd, float& sd_pgd, float& arias, float& sd_arias) const;

private:
    struct Sums {
        long double sum = 0.0L;
        double sum_sq = 0.0;
    };

    static void add(Sums& s, float v);

    // The larger of |minimum| and |maximum| over the whole record.
    float peak(const float* a) const;

    ParameterSet& p_;
    int32_t nper_;
    int32_t npw2_;
    bool want_psv_;
    float dt_;
    std::unique_ptr<RecordWork> own_;  // add_record's arrays
    std::vector<float> omega_;
    std::vector<float> zeta_;
    std::vector<float> sum_psv_;
    std::vector<double> sum_sq_psv_;
    Sums pga_, pgv_, pgd_, q_;
};

}  // namespace korva
