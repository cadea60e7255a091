#include "acc_ts/acc_ts.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "recipes/fft.hpp"
#include "recipes/random.hpp"
#include "rvtdsubs/spectral_model.hpp"
#include "td_subs/avgsq_realft.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {

namespace {

// 2^29 samples is far beyond any record of shaking; a longer layout (or one that is not a
// number) would overflow the sample count.
constexpr float kMaxSamples = 536870912.0f;  // 2^29

// A count of samples formed in single precision, converted to an integer only when it
// fits (the conversion of a larger value has no defined result).
int32_t sample_count(float x, const char* what) {
    if (!(x >= 0.0f && x < kMaxSamples)) {
        throw textio::Fatal(std::string(what) + " of " + textio::free_format(x).substr(1) +
                            " samples is beyond the 2^29 samples a record may hold");
    }
    return static_cast<int32_t>(x);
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

    // noise length in samples beyond the first
    int32_t n_noise = 0;
    if (w.indxwind == 0) {
        const int32_t nw = sample_count(durex / dt, "a noise window");
        const int32_t ntaper = sample_count(w.taper * static_cast<float>(nw), "a taper");
        n_noise = nw + ntaper;
    } else {
        te = w.f_tb2te * durex;
        n_noise = sample_count(w.f_te_xtnd * te / dt, "a noise window");
    }

    // A causal low-cut filter of order norder delays the motion by about
    // 1.5*(norder/2)/fcut; the lead before the noise is raised to cover it, for the rest of
    // the run.
    const auto& lc = p.lowcut_filter__params;
    float t_low = 0.0f;
    if (lc.fcut != 0.0f) t_low = 1.5f * static_cast<float>(lc.norder / 2) / lc.fcut;
    if (t_low > p.tdsim_params.tshift) p.tdsim_params.tshift = t_low;

    nstart = sample_count(p.tdsim_params.tshift / dt + 1.0f, "a time shift");
    if (n_noise >= int32_t{1 << 29} - nstart)
        throw textio::Fatal("the noise ends beyond the 2^29 samples a record may hold");
    nstop = nstart + n_noise;

    // Required duration; it counts t_low once more on top of the shift that covers it.
    const float t_req = t_low + static_cast<float>(nstart) * dt +
                        p.tdsim_params.dur_fctr * static_cast<float>(n_noise) * dt;

    // Smallest power of two with (npw2-1)*dt >= t_req; both logarithms are 32-bit values.
    const float log_n = std::log10(t_req / dt + 1.0f);
    const float log_2 = std::log10(2.0f);
    constexpr float kMaxPow2 = 29.0f;  // kMaxSamples
    if (!(log_n / log_2 < kMaxPow2)) {
        throw textio::Fatal("a record of " + textio::free_format(t_req).substr(1) + " s at dt = " +
                            textio::free_format(dt).substr(1) + " s needs more than 2^29 samples");
    }
    const auto pow2 = static_cast<int32_t>(log_n / log_2);
    npw2 = int32_t{1} << pow2;
    if (dt * static_cast<float>(npw2 - 1) < t_req) npw2 = npw2 + npw2;
    // A duration factor below 1 asks for a record shorter than its noise: the record is
    // lengthened until the noise window fits (npw2 >= nstop), as a longer t_req would.
    while (npw2 < nstop) npw2 = npw2 + npw2;
    // The spectral normalisation of a record divides by npw2/2 - 1.
    if (npw2 < 4) {
        throw textio::Fatal("a record of " + std::to_string(npw2) +
                            " samples is too short to be simulated (at least 4 are needed)");
    }
}

void acc_ts(ParameterSet& p, float* acc, int32_t nstart, int32_t nstop, int32_t npw2, float te) {
    set_pi(p);
    std::vector<float> work(static_cast<std::size_t>(npw2), 0.0f);
    for (int32_t i = 0; i < npw2; ++i) acc[i] = 0.0f;

    auto& td = p.tdsim_params;
    const float dt = td.dt;

    // White noise, one deviate per sample in increasing order. The uniform deviate is
    // centred in the precision ran1 returns it and rounded when stored.
    for (int32_t i = nstart; i <= nstop; ++i) {
        if (td.iran_type == 0) {
            work[i - 1] = gasdev(td.iseed, p.state.random);
        } else {
            work[i - 1] = static_cast<float>(ran1(td.iseed, p.state.random) - 0.5L);
        }
    }

    const auto& w = p.wind_params;
    if (w.indxwind == 0) {
        // ramp of 0 samples: the taper fraction only lengthens the noise
        for (int32_t i = nstart; i <= nstop; ++i) work[i - 1] *= wind_box(i, nstart, nstop, 0);
    } else {
        for (int32_t i = nstart; i <= nstop; ++i) {
            const float t = dt * static_cast<float>(i - nstart);
            work[i - 1] *= wind_exp(p, t, te, w.eps_w, w.eta_w, p.misc.new_mr);
        }
    }

    realft(work.data(), npw2, +1);

    // Normalise the noise spectrum to unit mean-square amplitude.
    float avgsq = 0.0f;
    avgsq_realft(work.data(), npw2, avgsq);
    const float s = std::sqrt(avgsq);

    const_am0_gsprd(p);
    p.const_params.igm_or_osc = 1;
    p.const_params.idisvelacc = 2;

    // Shape by the Fourier amplitude of ground acceleration (cm/s); phases unchanged.
    const float df = 1.0f / (dt * static_cast<float>(npw2));
    for (int32_t k = 1; k <= npw2 / 2 - 1; ++k) {
        const float f = static_cast<float>(k) * df;
        const auto amp = static_cast<float>(spect_amp(p, f));
        const float g = amp / s;
        work[2 * k] = g * work[2 * k];
        work[2 * k + 1] = g * work[2 * k + 1];
    }
    work[0] = 0.0f;  // no zero-frequency component
    const auto amp_nyquist = static_cast<float>(spect_amp(p, 1.0f / (2.0f * dt)));
    work[1] = amp_nyquist * work[1] / s;

    realft(work.data(), npw2, -1);

    // 2/npw2 inverts realft; 1/dt turns the amplitude in cm/s into acceleration in cm/s^2.
    const float scale = 2.0f * df;
    for (int32_t i = 0; i < npw2; ++i) acc[i] = scale * work[i];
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
