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
// Shared by the two time-domain engines (gm_td, fs_td) so that both measure and average
// a record in exactly the same way. Header-only: fs_td includes it without linking gm_td.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "korva/parameter_set.hpp"
#include "recipes/memory_budget.hpp"
#include "recipes/parallel_staged.hpp"
#include "td_subs/acc2vd.hpp"
#include "td_subs/mnmax.hpp"
#include "td_subs/rdcalcdp.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"

namespace korva {

// 1/(2*981) as a 32-bit real: Arias intensity is pi/(2g) times the integral of a^2, with
// g = 981 cm/s^2; the integral in cm^2/s^3 gives cm/s.
inline constexpr float kAriasFactor = 0.00050968397f;

// Arias intensity (cm/s) of an integral of squared acceleration (cm^2/s^3).
inline float arias_intensity(float pi, float a_sq_integral) {
    return kAriasFactor * pi * a_sq_integral;
}

// Restarts the random stream from the parameter file's seed: iseed = -|seed| truncated
// toward zero. Every pair of a run is thereby simulated with the same noise.
inline void restart_random_stream(ParameterSet& p) {
    const float mag = std::fabs(p.tdsim_params.seed);
    // a seed at or beyond 2^31 would make the conversion undefined: the largest 32-bit
    // real below 2^31 stands in for it
    const int32_t iseed = mag < 2147483648.0f ? static_cast<int32_t>(mag) : 2147483520;
    p.tdsim_params.iseed = -iseed;
}

// The engines' statistics need at least one record.
inline void require_simulations(const ParameterSet& p, const char* engine) {
    if (p.tdsim_params.nsims < 1) {
        throw textio::Fatal(std::string(engine) +
                            ": nsims = " + std::to_string(p.tdsim_params.nsims) +
                            " in the parameter file; at least 1 simulation is needed");
    }
}

// "+ Patience! Computing accelerogram #   3 of  20 and rs at  91 periods."
inline void write_progress_line(std::ostream& os, int32_t isim, int32_t nsims, int32_t nper) {
    textio::write(os, "3(A,I3),A", "+ Patience! Computing accelerogram # ", isim, " of ", nsims,
                  " and rs at ", nper, " periods.");
    os.flush();
}

// Sample standard deviation from a sum of squares and the stored (32-bit) mean. Rounding
// can make sum of squares/N - mean^2 slightly negative when the records agree; the spread
// is then 0, not the root of a negative number.
inline float sample_sd(double sum_sq, float mean, int32_t n) {
    const double dn = static_cast<double>(n);
    const double m = static_cast<double>(mean);
    const double var = (sum_sq / dn - m * m) * dn / (dn - 1.0);
    return var > 0.0 ? static_cast<float>(std::sqrt(var)) : 0.0f;
}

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
inline recipes::MemoryNeed record_memory(int32_t nstart, int32_t nstop, int32_t npw2,
                                         int32_t nper) {
    const auto n = static_cast<uint64_t>(npw2);
    const auto noise = static_cast<uint64_t>(nstop >= nstart ? nstop - nstart + 1 : 0);
    const auto periods = static_cast<uint64_t>(nper > 0 ? nper : 0);
    recipes::MemoryNeed need;
    need.shared = sizeof(float) * (n / 2 + noise);
    need.per_thread = sizeof(float) * (5 * n + periods) + 5 * sizeof(float) * (periods + 4);
    return need;
}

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
inline StreamState take_share(ParameterSet& p, const RecordSynthesis& synthesis, int32_t threads) {
    StreamState s;
    if (threads > 1) {
        s.iseed = p.tdsim_params.iseed;
        s.random = p.state.random;
        synthesis.skip_noise(p.tdsim_params.iseed, p.state.random);
    }
    return s;
}

// The record's noise into `noise`, from its share (several threads) or from p's stream.
inline void draw_share(ParameterSet& p, const RecordSynthesis& synthesis, int32_t threads,
                       StreamState& share, float* noise) {
    if (threads > 1) {
        synthesis.draw_noise(share.iseed, share.random, noise);
    } else {
        synthesis.draw_noise(p.tdsim_params.iseed, p.state.random, noise);
    }
}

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

class RecordSums {
public:
    // Sets pi and twopi, clears the sums and obtains the work arrays of npw2 samples
    // (once per pair: nothing is allocated per record).
    // The oscillators have the damping rs.damp, or damp[j] when damp is given.
    RecordSums(ParameterSet& p, const float* per, int32_t nper, char psvcalc, int32_t npw2,
               const float* damp = nullptr)
        : p_(p),
          nper_(nper),
          npw2_(npw2),
          want_psv_(psvcalc == 'y' || psvcalc == 'Y'),
          dt_(p.tdsim_params.dt) {
        set_pi(p);
        if (want_psv_ && nper > 0) {
            omega_.resize(static_cast<std::size_t>(nper));
            for (int32_t j = 0; j < nper; ++j) {
                omega_[j] = p.const_params.twopi / per[j];  // rounded to 32 bits
            }
            zeta_.assign(static_cast<std::size_t>(nper), p.rs.damp);
            if (damp != nullptr) zeta_.assign(damp, damp + nper);
            sum_psv_.assign(static_cast<std::size_t>(nper), 0.0f);
            sum_sq_psv_.assign(static_cast<std::size_t>(nper), 0.0);
        }
    }

    // The record buffer that acc_ts fills for add_record.
    float* acc() {
        if (!own_) own_ = std::make_unique<RecordWork>(npw2_);
        return own_->acc.data();
    }
    bool want_psv() const { return want_psv_; }

    // Measures the record in work.acc as simulation isim: its peaks, a^2 integral and,
    // with response spectra, psv at every period; hands back its three series when isim is
    // the simulation to save. Reads nothing but the record, its own work arrays and what
    // the constructor kept, so records can be measured on several threads at once.
    RecordValues measure(RecordWork& work, int32_t isim, int32_t isim_save, float* acc_save,
                         float* vel_save, float* dis_save) const {
        float* acc = work.acc.data();
        acc2vd(acc, npw2_, dt_, 0, 0.0f, 0.0f, work.vel.data(), work.dis.data());
        accsqint(acc, npw2_, dt_, 0, work.a_sq_int.data());

        if (isim == isim_save) {
            std::copy(work.acc.begin(), work.acc.end(), acc_save);
            std::copy(work.vel.begin(), work.vel.end(), vel_save);
            std::copy(work.dis.begin(), work.dis.end(), dis_save);
        }

        RecordValues v;
        v.pga = peak(acc);
        v.pgv = peak(work.vel.data());
        v.pgd = peak(work.dis.data());
        v.q = work.a_sq_int[static_cast<std::size_t>(npw2_ - 1)];
        if (want_psv_) {
            v.psv.resize(static_cast<std::size_t>(nper_));
            work.rd.resize(static_cast<std::size_t>(nper_));
            rdcalcdp_lanes(acc, npw2_, omega_.data(), zeta_.data(), nper_, dt_, work.rd.data());
            for (int32_t j = 0; j < nper_; ++j) v.psv[j] = omega_[j] * work.rd[j];
        }
        return v;
    }

    // Adds one record's values to the sums; records are added in record order.
    void add(const RecordValues& v) {
        add(pga_, v.pga);
        add(pgv_, v.pgv);
        add(pgd_, v.pgd);
        add(q_, v.q);
        if (want_psv_) {
            for (int32_t j = 0; j < nper_; ++j) {
                const float psv = v.psv[j];
                sum_psv_[j] += psv;
                sum_sq_psv_[j] += static_cast<double>(psv) * static_cast<double>(psv);
            }
        }
    }

    // Measures the record now in acc() as simulation isim and adds it to the sums.
    void add_record(int32_t isim, int32_t isim_save, float* acc_save, float* vel_save,
                    float* dis_save) {
        add(measure(*own_, isim, isim_save, acc_save, vel_save, dis_save));
    }

    // Means and standard deviations over nsims records. sd_psv(1..nper) is always set
    // (0 without response spectra or with one record); psv only with response spectra.
    void statistics(int32_t nsims, float* psv, float* sd_psv, float& pga, float& sd_pga, float& pgv,
                    float& sd_pgv, float& pgd, float& sd_pgd, float& arias, float& sd_arias) const {
        for (int32_t j = 0; j < nper_; ++j) sd_psv[j] = 0.0f;
        sd_pga = sd_pgv = sd_pgd = 0.0f;
        float sd_q = 0.0f;

        const long double n = static_cast<long double>(nsims);
        pga = static_cast<float>(pga_.sum / n);
        pgv = static_cast<float>(pgv_.sum / n);
        pgd = static_cast<float>(pgd_.sum / n);
        const float mean_q = static_cast<float>(q_.sum / n);
        if (want_psv_) {
            const float rn = 1.0f / static_cast<float>(nsims);
            for (int32_t j = 0; j < nper_; ++j) psv[j] = rn * sum_psv_[j];
        }

        if (nsims > 1) {
            sd_pga = sample_sd(pga_.sum_sq, pga, nsims);
            sd_pgv = sample_sd(pgv_.sum_sq, pgv, nsims);
            sd_pgd = sample_sd(pgd_.sum_sq, pgd, nsims);
            sd_q = sample_sd(q_.sum_sq, mean_q, nsims);
            if (want_psv_) {
                for (int32_t j = 0; j < nper_; ++j) {
                    sd_psv[j] = sample_sd(sum_sq_psv_[j], psv[j], nsims);
                }
            }
        }

        arias = arias_intensity(p_.const_params.pi, mean_q);
        sd_arias = arias_intensity(p_.const_params.pi, sd_q);
    }

private:
    struct Sums {
        long double sum = 0.0L;
        double sum_sq = 0.0;
    };

    static void add(Sums& s, float v) {
        s.sum += v;
        s.sum_sq += static_cast<double>(v) * static_cast<double>(v);
    }

    // The larger of |minimum| and |maximum| over the whole record.
    float peak(const float* a) const {
        float amin = 0.0f;
        float amax = 0.0f;
        mnmax(a, 1, npw2_, 1, amin, amax);
        return std::max(std::fabs(amin), std::fabs(amax));
    }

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
