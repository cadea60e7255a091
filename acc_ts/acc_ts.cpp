#include "acc_ts/acc_ts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "recipes/fft.hpp"
#include "recipes/random.hpp"
#include "rvtdsubs/spectral_model.hpp"
#include "td_subs/avgsq_realft.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"
#include "textio/stop.hpp"

namespace korva {

namespace {

// The most samples a record may have, 2^29, and the same as a 32-bit real.
constexpr int32_t kMaxRecordSamples = int32_t{1} << 29;
constexpr float kMaxRecordSamplesReal = 536870912.0f;

std::string real_text(float v) { return textio::free_format(v).substr(1); }

// A count of samples, held as a real, truncated to an integer: refused (naming `quantity`
// and `what` it counts) when it is negative, not a number or 2^29 or more, so that the
// conversion never overflows.
int32_t sample_count(float count, const std::string& quantity, const std::string& what) {
    if (!(count >= 0.0f && count < kMaxRecordSamplesReal)) {
        throw textio::Fatal(quantity + " = " + real_text(count) + " samples for " + what +
                            " is outside 0 to 2^29, the samples a record may hold");
    }
    return static_cast<int32_t>(count);
}

}  // namespace

void get_npts(ParameterSet& p, int32_t& nstart, int32_t& nstop, int32_t& npw2, float& te) {
    set_pi(p);
    spect_scale(p);

    const auto& ss = p.source_scale_params;
    const auto& pd = p.path_dur_params;
    p.misc.durex = dursource(p.source_dur_params.w_fa, ss.fa, p.source_dur_params.w_fb, ss.fb) +
                   durpath(p.magdist.r, pd.nknots, pd.rdur.data(), pd.dur.data(), pd.slast,
                           p.source_shape_params.numsource, p.magdist.amag);
    const float durex = p.misc.durex;
    const float dt = p.tdsim_params.dt;
    // A duration that is not a finite, non-negative number (source model 10 with zero
    // corner frequencies gives 1/0 or 0/0) or a time step that is not positive lays out
    // no record: refused rather than simulated as an empty or undefined one.
    if (!std::isfinite(durex) || durex < 0.0f) {
        throw textio::Fatal("durex = " + textio::free_format(durex).substr(1) +
                            " s is no duration of shaking: no record can be laid out");
    }
    if (!(dt > 0.0f)) {
        throw textio::Fatal("dt = " + textio::free_format(dt).substr(1) +
                            " s: the time step of the records must be positive");
    }
    const auto& w = p.wind_params;

    // noise length in samples beyond the first; every count is checked as a real before
    // it becomes an integer, so that no length wraps around
    int32_t n_noise = 0;
    if (w.indxwind == 0) {
        const auto nw = sample_count(durex / dt, "durex/dt", "the noise");
        const float taper_samples = w.taper * static_cast<float>(nw);
        if (!(std::fabs(taper_samples) < kMaxRecordSamplesReal)) {
            throw textio::Fatal("taper = " + real_text(w.taper) + " lengthens the noise by " +
                                real_text(taper_samples) +
                                " samples, more than the 2^29 samples a "
                                "record may hold");
        }
        const auto ntaper = static_cast<int32_t>(taper_samples);
        n_noise = nw + ntaper;
        if (n_noise < 0) {
            throw textio::Fatal("taper = " + real_text(w.taper) + " shortens the noise of " +
                                std::to_string(nw) + " samples to " + std::to_string(n_noise) +
                                ": no noise is left to simulate");
        }
        if (n_noise >= kMaxRecordSamples) {
            throw textio::Fatal("the noise of " + std::to_string(n_noise) +
                                " samples (durex/dt with the taper) exceeds the 2^29 samples a "
                                "record may hold");
        }
    } else {
        te = w.f_tb2te * durex;
        n_noise = sample_count(w.f_te_xtnd * te / dt, "f_te_xtnd*te/dt", "the noise");
    }

    // A causal low-cut filter of order norder delays the motion by about
    // 1.5*(norder/2)/fcut; the lead before the noise is raised to cover it, for the rest of
    // the run.
    const auto& lc = p.lowcut_filter__params;
    float t_low = 0.0f;
    if (lc.fcut != 0.0f) t_low = 1.5f * static_cast<float>(lc.norder / 2) / lc.fcut;
    if (t_low > p.tdsim_params.tshift) p.tdsim_params.tshift = t_low;

    // the noise starts at sample 1 or later: a negative lead would put it before the record
    const float first = p.tdsim_params.tshift / dt + 1.0f;
    if (!(first >= 1.0f)) {
        throw textio::Fatal("tshift = " + real_text(p.tdsim_params.tshift) +
                            " s does not start the noise at or after the first sample of the "
                            "record");
    }
    nstart = sample_count(first, "tshift/dt + 1", "the start of the noise");
    nstop = nstart + n_noise;  // below 2^30: both terms are below 2^29

    // Required duration; it counts t_low once more on top of the shift that covers it.
    const float t_req = t_low + static_cast<float>(nstart) * dt +
                        p.tdsim_params.dur_fctr * static_cast<float>(n_noise) * dt;

    // Smallest power of two with (npw2-1)*dt >= t_req; both logarithms are 32-bit values.
    const float log_n = std::log10(t_req / dt + 1.0f);
    const float log_2 = std::log10(2.0f);
    // 2^29 samples is far beyond any record of shaking; a longer layout (or one that is
    // not a number) would overflow the sample count.
    constexpr float kMaxPow2 = 29.0f;
    if (!(log_n / log_2 < kMaxPow2)) {
        throw textio::Fatal("a record of " + real_text(t_req) + " s at dt = " + real_text(dt) +
                            " s needs more than 2^29 samples");
    }
    const auto pow2 = static_cast<int32_t>(log_n / log_2);
    npw2 = int32_t{1} << pow2;
    if (dt * static_cast<float>(npw2 - 1) < t_req) npw2 = npw2 + npw2;
    // The spectral normalisation of a record divides by npw2/2 - 1.
    if (npw2 < 4) {
        throw textio::Fatal("a record of " + std::to_string(npw2) +
                            " samples is too short to be simulated (at least 4 are needed)");
    }
    // dur_fctr below 1 can make the record shorter than its noise: refused before any
    // record is drawn, since the noise must lie within the record.
    if (nstop > npw2) {
        throw textio::Fatal(
            "dur_fctr = " + real_text(p.tdsim_params.dur_fctr) +
            " gives a record of npw2 = " + std::to_string(npw2) +
            " samples, shorter than its noise, which ends at nstop = " + std::to_string(nstop) +
            ": dur_fctr must leave room for the whole noise window");
    }
}

RecordSynthesis::RecordSynthesis(ParameterSet& p, int32_t nstart, int32_t nstop, int32_t npw2,
                                 float te, int32_t threads)
    : nstart_(nstart),
      nstop_(nstop),
      npw2_(npw2),
      dt_(p.tdsim_params.dt),
      te_(te),
      iran_type_(p.tdsim_params.iran_type),
      box_(p.wind_params.indxwind == 0) {
    // The noise is drawn into positions nstart..nstop of a record of npw2 samples.
    if (nstart < 1 || nstop < nstart - 1 || nstop > npw2 || npw2 < 4) {
        throw textio::Fatal(
            "the noise window " + std::to_string(nstart) + " .. " + std::to_string(nstop) +
            " does not fit a record of npw2 = " + std::to_string(npw2) + " samples");
    }
    set_pi(p);
    const float dt = dt_;
    const auto& w = p.wind_params;
    // The box window's factors are all 1 (a ramp of 0 samples: the taper fraction only
    // lengthens the noise), so it multiplies nothing. The first factor of the exponential
    // window derives its shape (clearing new_mr); the others depend on their time alone.
    nwin_ = box_ ? 0 : nstop - nstart + 1;
    if (nwin_ > 0) {
        window_.resize(static_cast<std::size_t>(nwin_));
        window_[0] = wind_exp(p, dt * 0.0f, te, w.eps_w, w.eta_w, p.misc.new_mr);
    }

    const_am0_gsprd(p);
    p.const_params.igm_or_osc = 1;
    p.const_params.idisvelacc = 2;

    // The Fourier amplitude of ground acceleration (cm/s) at the record's frequencies.
    spectrum_.assign(static_cast<std::size_t>(npw2 / 2), 0.0f);
    // The first frequency alone (any fault of the model is found there, as at every
    // frequency); the other frequencies and window factors in blocks (form_block).
    spectrum_[1] = static_cast<float>(spect_amp(p, 1.0f / (dt * static_cast<float>(npw2))));
    blocks_ = std::max((npw2 / 2 - 2 + kGroup - 1) / kGroup, int32_t{1});
    if (threads > 1) {
        deferred_ = std::make_unique<Deferred>(p, blocks_);
    } else {
        for (int32_t b = 0; b < blocks_; ++b) form_block(p, b);
    }
    nyquist_amp_ = static_cast<float>(spect_amp(p, 1.0f / (2.0f * dt)));
}

RecordSynthesis::~RecordSynthesis() = default;

void RecordSynthesis::form_block(ParameterSet& q, int32_t b) const {
    if ((b & 63) == 0) textio::stop_point();  // the tables of a long record
    const float dt = dt_;
    const auto& w = q.wind_params;
    const int32_t i1 = static_cast<int32_t>(static_cast<int64_t>(nwin_) * (b + 1) / blocks_);
    int32_t shaped = 0;  // the exponential window's shape is already derived
    for (int32_t i =
             std::max(int32_t{1}, static_cast<int32_t>(static_cast<int64_t>(nwin_) * b / blocks_));
         i < i1; ++i) {
        const float t = dt * static_cast<float>(i);
        window_[i] = wind_exp(q, t, te_, w.eps_w, w.eta_w, shaped);
    }
    // A group of increasing frequencies whose factors are formed side by side: the
    // amplitudes of spect_amp(p, f) bit for bit.
    const float df = 1.0f / (dt * static_cast<float>(npw2_));
    const int32_t k0 = 2 + b * kGroup;
    const int32_t m = std::min(kGroup, npw2_ / 2 - k0);
    if (m <= 0) return;
    SpectrumHunt hunt;
    form_spectrum_hunt(q, hunt);
    std::array<float, kGroup> freq;
    std::array<long double, kGroup> amp;
    for (int32_t i = 0; i < m; ++i) freq[i] = static_cast<float>(k0 + i) * df;
    spect_amp(q, freq.data(), m, hunt, amp.data());
    for (int32_t i = 0; i < m; ++i) spectrum_[k0 + i] = static_cast<float>(amp[i]);
}

void RecordSynthesis::complete_tables() const {
    Deferred& d = *deferred_;
    std::optional<ParameterSet> q;  // this thread's copy, made when it takes a block
    for (;;) {
        const int32_t b = d.next.fetch_add(1, std::memory_order_relaxed);
        if (b >= blocks_) break;
        if (!q) q.emplace(d.model);
        try {
            form_block(*q, b);
        } catch (...) {
            d.errors[static_cast<std::size_t>(b)] = std::current_exception();
        }
        d.done.fetch_add(1, std::memory_order_release);
        d.done.notify_all();
    }
    for (int32_t n = d.done.load(std::memory_order_acquire); n < blocks_;
         n = d.done.load(std::memory_order_acquire)) {
        d.done.wait(n, std::memory_order_acquire);
    }
    for (const std::exception_ptr& e : d.errors) {
        if (e) std::rethrow_exception(e);
    }
}

void RecordSynthesis::draw_noise(int32_t& iseed, RandomState& random, float* work) const {
    for (int32_t i = 0; i < nstart_ - 1; ++i) work[i] = 0.0f;
    // The uniform deviate is centred in the precision ran1 returns it and rounded when
    // stored.
    for (int32_t i = nstart_; i <= nstop_; ++i) {
        if (((i - nstart_) & (textio::kStopStride - 1)) == 0) textio::stop_point();
        if (iran_type_ == 0) {
            work[i - 1] = gasdev(iseed, random);
        } else {
            work[i - 1] = static_cast<float>(ran1(iseed, random) - 0.5L);
        }
    }
    for (int32_t i = nstop_; i < npw2_; ++i) work[i] = 0.0f;
}

void RecordSynthesis::skip_noise(int32_t& iseed, RandomState& random) const {
    const int32_t count = nstop_ - nstart_ + 1;
    if (iran_type_ != 0) {
        for (int32_t d = 0; d < count; ++d) {
            if ((d & (textio::kStopStride - 1)) == 0) textio::stop_point();
            ran1(iseed, random);
        }
        return;
    }
    // gasdev's steps without the logarithm and root of each accepted pair: a pair whose
    // second deviate is used within the record needs no value, only the spare flag. The
    // record's last deviate is drawn by gasdev itself, so that a spare left for the next
    // record holds its value. gasdev drops a waiting spare while the seed is negative, which
    // it is only until the first pair is drawn; the pairs are counted first and then passed
    // over together.
    int32_t pairs = 0;
    int32_t iset = random.iset;
    bool negative = iseed < 0;
    for (int32_t d = 0; d + 1 < count; ++d) {
        if (negative) iset = 0;
        if (iset != 0) {
            iset = 0;
            continue;
        }
        ++pairs;
        negative = false;
        iset = 1;
    }
    pass_polar_points(iseed, random, pairs);
    random.iset = iset;
    if (count >= 1) gasdev(iseed, random);
}

void RecordSynthesis::shape(float* work, float* acc) const {
    if (deferred_) complete_tables();
    const int32_t npw2 = npw2_;
    if (!box_) {
        for (int32_t i = nstart_; i <= nstop_; ++i) work[i - 1] *= window_[i - nstart_];
    }

    textio::stop_point();
    realft(work, npw2, +1);

    // Normalise the noise spectrum to unit mean-square amplitude.
    float avgsq = 0.0f;
    avgsq_realft(work, npw2, avgsq);
    const float s = std::sqrt(avgsq);

    // Shape by the Fourier amplitude of ground acceleration (cm/s); phases unchanged.
    for (int32_t k = 1; k <= npw2 / 2 - 1; ++k) {
        const float g = spectrum_[k] / s;
        work[2 * k] = g * work[2 * k];
        work[2 * k + 1] = g * work[2 * k + 1];
    }
    work[0] = 0.0f;  // no zero-frequency component
    work[1] = nyquist_amp_ * work[1] / s;

    textio::stop_point();
    realft(work, npw2, -1);

    // 2/npw2 inverts realft; 1/dt turns the amplitude in cm/s into acceleration in cm/s^2.
    const float df = 1.0f / (dt_ * static_cast<float>(npw2));
    const float scale = 2.0f * df;
    for (int32_t i = 0; i < npw2; ++i) acc[i] = scale * work[i];
}

void acc_ts(ParameterSet& p, float* acc, int32_t nstart, int32_t nstop, int32_t npw2, float te) {
    const RecordSynthesis synthesis(p, nstart, nstop, npw2, te);
    std::vector<float> work(static_cast<std::size_t>(npw2));
    synthesis.draw_noise(p.tdsim_params.iseed, p.state.random, work.data());
    synthesis.shape(work.data(), acc);
}

float wind_box(int32_t i, int32_t nstart, int32_t nstop, int32_t ntaper) {
    if (i < nstart || i > nstop) return 0.0f;
    if (nstart + ntaper <= i && i <= nstop - ntaper) return 1.0f;
    // raised sine over the ntaper samples at either end, symmetric about the centre
    const float pi = 4.0f * std::atan(1.0f);
    const float centre = static_cast<float>(nstart + nstop) / 2.0f;
    const float half_flat = static_cast<float>(nstop - nstart - ntaper) / 2.0f;
    const float sine = std::sin(pi * (std::fabs(static_cast<float>(i) - centre) - half_flat) /
                                static_cast<float>(ntaper));
    return 0.5f * (1.0f - sine);
}

float wind_exp(ParameterSet& p, float t, float te, float eps_w, float eta_w, int32_t& new_mr) {
    auto& k = p.state.wind_exp;
    if (new_mr != 0) {
        // w(x) = a x^b exp(-c x): w(eps_w) = 1 is the peak (c = b/eps_w), w(1) = eta_w.
        // b is formed in extended precision from the 32-bit eps_w and eta_w and stored as a
        // 32-bit real; c is the unrounded b over eps_w, and a is raised to the stored b.
        // For eps_w = 0.2, eta_w = 0.05 this gives b = 1.2531497, c = 6.2657490 and
        // a = 26.311771, where 32-bit logarithms would give 1.2531499, 6.2657495, 26.311779.
        const long double eps = eps_w;
        const long double ln_eta = std::log(static_cast<long double>(eta_w));
        const long double ln_eps = std::log(eps);
        const long double b = -eps * ln_eta / (1.0L + eps * (ln_eps - 1.0L));
        k.b = static_cast<float>(b);
        k.c = static_cast<float>(b / eps);
        const float e = std::exp(1.0f);
        const float e_over_eps = e / eps_w;
        k.a = std::pow(e_over_eps, k.b);
        new_mr = 0;
    }
    if (t < 0.0f) return 0.0f;
    const float x = t / te;
    const float decay = std::exp(-k.c * x);
    return k.a * std::pow(x, k.b) * decay;
}

}  // namespace korva
