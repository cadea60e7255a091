/*
 * Turns simulated acceleration records into the statistics of a pair, and holds the helpers that
 * seed, share out and report the simulation. A record passes through measure, which leaves the
 * sums alone, then add, which updates them; statistics reads them once the records are in. A
 * caller working one record at a time fills the buffer from acc() and calls add_record instead.
 * take_share and draw_share work as a pair and must be given the same thread count.
 */
#include "gm_td/record_sums.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "td_subs/acc2vd.hpp"
#include "td_subs/mnmax.hpp"
#include "td_subs/rdcalcdp.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {

void restart_random_stream(ParameterSet& p) {
    const float mag = std::fabs(p.tdsim_params.seed);
    // a seed at or beyond 2^31 would make the conversion undefined: the largest 32-bit
    // real below 2^31 stands in for it
    const int32_t iseed = mag < 2147483648.0f ? static_cast<int32_t>(mag) : 2147483520;
    // The sign of the seed is lost and its fraction dropped: 123.7 and -123.7 both give iseed =
    // -123.
    p.tdsim_params.iseed = -iseed;
}

void require_simulations(const ParameterSet& p, const char* engine) {
    if (p.tdsim_params.nsims < 1) {
        throw textio::Fatal(std::string(engine) +
                            ": nsims = " + std::to_string(p.tdsim_params.nsims) +
                            " in the parameter file; at least 1 simulation is needed");
    }
}

void write_progress_line(std::ostream& os, int32_t isim, int32_t nsims, int32_t nper) {
    textio::write(os, "3(A,I3),A", "+ Patience! Computing accelerogram # ", isim, " of ", nsims,
                  " and rs at ", nper, " periods.");
    os.flush();
}

float sample_sd(double sum_sq, float mean, int32_t n) {
    const double dn = static_cast<double>(n);
    const double m = static_cast<double>(mean);
    // Needs n > 1, since n - 1 divides. Values 1, 2, 3 give sum_sq = 14 and mean = 2, so (14/3 -
    // 4) * 3/2 = 1 and the deviation is 1.
    const double var = (sum_sq / dn - m * m) * dn / (dn - 1.0);
    return var > 0.0 ? static_cast<float>(std::sqrt(var)) : 0.0f;
}

recipes::MemoryNeed record_memory(int32_t nstart, int32_t nstop, int32_t npw2, int32_t nper) {
    const auto n = static_cast<uint64_t>(npw2);
    const auto noise = static_cast<uint64_t>(nstop >= nstart ? nstop - nstart + 1 : 0);
    const auto periods = static_cast<uint64_t>(nper > 0 ? nper : 0);
    recipes::MemoryNeed need;
    need.shared = sizeof(float) * (n / 2 + noise);
    // The first term is the five sample arrays and rd, the second five waiting RecordValues of
    // four reals plus psv. With npw2 = 1024 and nper = 10 that is 4*(5120 + 10) + 5*4*14 = 20800
    // bytes. n and periods are 64-bit, so the products do not overflow for long records.
    need.per_thread = sizeof(float) * (5 * n + periods) + 5 * sizeof(float) * (periods + 4);
    return need;
}

StreamState take_share(ParameterSet& p, const RecordSynthesis& synthesis, int32_t threads) {
    StreamState s;
    if (threads > 1) {
        // Copy the state before skip_noise moves p's stream on; copied afterwards, the share would
        // begin at the next record's noise.
        s.iseed = p.tdsim_params.iseed;
        s.random = p.state.random;
        synthesis.skip_noise(p.tdsim_params.iseed, p.state.random);
    }
    return s;
}

void draw_share(ParameterSet& p, const RecordSynthesis& synthesis, int32_t threads,
                StreamState& share, float* noise) {
    if (threads > 1) {
        // The worker advances only its own copy of the state, so it can draw while another thread
        // takes the next share from p.
        synthesis.draw_noise(share.iseed, share.random, noise);
    } else {
        synthesis.draw_noise(p.tdsim_params.iseed, p.state.random, noise);
    }
}

void split_result(const TdResult& r, int32_t nper, float* psv, float* sd_psv, float& pga,
                  float& sd_pga, float& pgv, float& sd_pgv, float& pgd, float& sd_pgd, float& arias,
                  float& sd_arias) {
    for (int32_t j = 0; j < nper; ++j) sd_psv[j] = 0.0f;
    for (std::size_t j = 0; j < r.psv.size(); ++j) {
        psv[j] = r.psv[j].mean;
        sd_psv[j] = r.psv[j].sd;
    }
    pga = r.pga.mean;
    sd_pga = r.pga.sd;
    pgv = r.pgv.mean;
    sd_pgv = r.pgv.sd;
    pgd = r.pgd.mean;
    sd_pgd = r.pgd.sd;
    arias = r.arias.mean;
    sd_arias = r.arias.sd;
}

RecordSums::RecordSums(ParameterSet& p, const float* per, int32_t nper, char psvcalc, int32_t npw2,
                       const float* damp)
    : p_(p),
      nper_(nper),
      npw2_(npw2),
      want_psv_(psvcalc == 'y' || psvcalc == 'Y'),
      dt_(p.tdsim_params.dt) {
    // Must precede the omega loop, which reads twopi from p; in a fresh ParameterSet that is still
    // 0.
    set_pi(p);
    if (want_psv_ && nper > 0) {
        omega_.resize(static_cast<std::size_t>(nper));
        for (int32_t j = 0; j < nper; ++j) {
            // Periods must not be 0. A period of 0.5 s gives omega = 12.566 rad/s.
            omega_[j] = p.const_params.twopi / per[j];  // rounded to 32 bits
        }
        zeta_.assign(static_cast<std::size_t>(nper), p.rs.damp);
        if (damp != nullptr) zeta_.assign(damp, damp + nper);
        sum_psv_.assign(static_cast<std::size_t>(nper), 0.0f);
        sum_sq_psv_.assign(static_cast<std::size_t>(nper), 0.0);
    }
}

float* RecordSums::acc() {
    // Allocated at the first call, so runs through simulate_records, which brings its own
    // RecordWork, do not pay for a further set of arrays.
    if (!own_) own_ = std::make_unique<RecordWork>(npw2_);
    return own_->acc.data();
}

RecordValues RecordSums::measure(RecordWork& work, int32_t isim, int32_t isim_save, float* acc_save,
                                 float* vel_save, float* dis_save) const {
    float* acc = work.acc.data();
    acc2vd(acc, npw2_, dt_, 0, 0.0f, 0.0f, work.vel.data(), work.dis.data());
    accsqint(acc, npw2_, dt_, 0, work.a_sq_int.data());

    // Record numbers are distinct within a run, so at most one worker writes the caller's arrays
    // and no lock is needed. Each must hold npw2 values.
    if (isim == isim_save) {
        std::copy(work.acc.begin(), work.acc.end(), acc_save);
        std::copy(work.vel.begin(), work.vel.end(), vel_save);
        std::copy(work.dis.begin(), work.dis.end(), dis_save);
    }

    RecordValues v;
    v.pga = peak(acc);
    v.pgv = peak(work.vel.data());
    v.pgd = peak(work.dis.data());
    // The integral of a^2 accumulates along the record, so its last sample covers the whole of it;
    // npw2 must be at least 1.
    v.q = work.a_sq_int[static_cast<std::size_t>(npw2_ - 1)];
    if (want_psv_) {
        v.psv.resize(static_cast<std::size_t>(nper_));
        work.rd.resize(static_cast<std::size_t>(nper_));
        rdcalcdp_lanes(acc, npw2_, omega_.data(), zeta_.data(), nper_, dt_, work.rd.data());
        // With omega = 12.566 rad/s and a peak oscillator displacement of 0.1 cm, psv is 1.2566
        // cm/s.
        for (int32_t j = 0; j < nper_; ++j) v.psv[j] = omega_[j] * work.rd[j];
    }
    return v;
}

void RecordSums::add(const RecordValues& v) {
    add(pga_, v.pga);
    add(pgv_, v.pgv);
    add(pgd_, v.pgd);
    add(q_, v.q);
    if (want_psv_) {
        for (int32_t j = 0; j < nper_; ++j) {
            const float psv = v.psv[j];
            // This sum rounds to 32 bits at every step, so its last bits depend on the order in
            // which records are added.
            sum_psv_[j] += psv;
            sum_sq_psv_[j] += static_cast<double>(psv) * static_cast<double>(psv);
        }
    }
}

void RecordSums::add_record(int32_t isim, int32_t isim_save, float* acc_save, float* vel_save,
                            float* dis_save) {
    // acc() must have been called and filled first: it creates the work arrays that own_ points
    // to.
    add(measure(*own_, isim, isim_save, acc_save, vel_save, dis_save));
}

TdResult RecordSums::statistics(int32_t nsims) const {
    TdResult r;
    // nsims must equal the number of records added; it is not checked against the sums.
    const long double n = static_cast<long double>(nsims);
    r.pga.mean = static_cast<float>(pga_.sum / n);
    r.pgv.mean = static_cast<float>(pgv_.sum / n);
    r.pgd.mean = static_cast<float>(pgd_.sum / n);
    const float mean_q = static_cast<float>(q_.sum / n);
    float sd_q = 0.0f;
    if (want_psv_) {
        r.psv.resize(static_cast<std::size_t>(nper_));
        const float rn = 1.0f / static_cast<float>(nsims);
        for (int32_t j = 0; j < nper_; ++j) r.psv[j].mean = rn * sum_psv_[j];
    }

    // With one record N - 1 would be 0, so the step is skipped and the deviations keep their
    // initial 0.
    if (nsims > 1) {
        r.pga.sd = sample_sd(pga_.sum_sq, r.pga.mean, nsims);
        r.pgv.sd = sample_sd(pgv_.sum_sq, r.pgv.mean, nsims);
        r.pgd.sd = sample_sd(pgd_.sum_sq, r.pgd.mean, nsims);
        sd_q = sample_sd(q_.sum_sq, mean_q, nsims);
        for (int32_t j = 0; j < static_cast<int32_t>(r.psv.size()); ++j) {
            r.psv[j].sd = sample_sd(sum_sq_psv_[j], r.psv[j].mean, nsims);
        }
    }

    // Arias intensity is proportional to the integral, so the same factor converts both mean and
    // deviation. A mean integral of 1000 cm^2/s^3 gives about 1.601 cm/s.
    r.arias.mean = arias_intensity(p_.const_params.pi, mean_q);
    r.arias.sd = arias_intensity(p_.const_params.pi, sd_q);
    return r;
}

void RecordSums::statistics(int32_t nsims, float* psv, float* sd_psv, float& pga, float& sd_pga,
                            float& pgv, float& sd_pgv, float& pgd, float& sd_pgd, float& arias,
                            float& sd_arias) const {
    split_result(statistics(nsims), nper_, psv, sd_psv, pga, sd_pga, pgv, sd_pgv, pgd, sd_pgd,
                 arias, sd_arias);
}

void RecordSums::add(Sums& s, float v) {
    s.sum += v;
    // Widening before multiplying keeps the square exact, as two 24-bit significands fit in a
    // double's 53 bits; only the addition rounds.
    s.sum_sq += static_cast<double>(v) * static_cast<double>(v);
}

float RecordSums::peak(const float* a) const {
    float amin = 0.0f;
    float amax = 0.0f;
    mnmax(a, 1, npw2_, 1, amin, amax);
    // The extreme farther from zero wins: a minimum of -120 and a maximum of 95 give 120.
    return std::max(std::fabs(amin), std::fabs(amax));
}

}  // namespace korva
