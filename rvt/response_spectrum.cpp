/*
 * Computes peak responses from a Fourier spectrum, and searches for the spectrum whose responses
 * match a target. Both directions reduce a spectrum to MomentNodes and pass them to
 * oscillator_peaks, which splits the periods among threads and calls rv_peak for each. The inverse
 * works on logarithms, with oscillators sorted by increasing frequency: it estimates a spectrum,
 * computes its response, corrects it and repeats, keeping the best spectrum seen. Results go back
 * to the caller's order of periods only at the end. Settings are checked before any spectrum is
 * formed.
 */
#include "rvt/response_spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace korva::rvt {
namespace {

const double kPi = 4.0 * std::atan(1.0);
// the stretch in ln f (0.3 decades) over which the stronger end step fades
const double kEndSpan = 0.3 * std::log(10.0);
constexpr int32_t kOrdinatesPerThread = 16;

// The comparison is false for NaN, so NaN is rejected along with zero, negative and infinite
// values.
bool positive_finite(double v) { return v > 0.0 && std::isfinite(v); }

void check_settings(double duration_s, const RvtSettings& s) {
    if (!positive_finite(duration_s) || duration_s > kMaxDuration)
        throw std::invalid_argument(
            "the duration must be a positive number of seconds, at "
            "most 1e6");
    if (!positive_finite(s.damping) || s.damping >= 1.0)
        throw std::invalid_argument("the damping must lie between 0 and 1");
}

void check_periods(std::span<const double> periods_s) {
    for (double t : periods_s)
        if (!positive_finite(t))
            throw std::invalid_argument("the periods must be positive numbers of seconds");
}

// Response of every period into out[i] on up to s.threads threads.
void oscillator_peaks(const MomentNodes& nodes, double duration_s,
                      std::span<const double> periods_s, const RvtSettings& s,
                      std::vector<RvPeak>& out) {
    const auto n = static_cast<int32_t>(periods_s.size());
    // Sized before any thread starts: the threads then write to distinct elements and the storage
    // never moves under them.
    out.resize(periods_s.size());
    const auto one = [&](int32_t i) {
        const double fosc = 1.0 / periods_s[static_cast<std::size_t>(i)];
        return rv_peak(s.calculator, s.correction, nodes.oscillator(fosc, s.damping), duration_s,
                       fosc, s.damping);
    };
    // a thread starts anew for each call (tens of microseconds): each takes at least
    // kOrdinatesPerThread ordinates (about 10 us each), so that starting it pays
    const int32_t threads = std::max(1, std::min(s.threads, n / kOrdinatesPerThread));
    if (threads <= 1) {
        for (int32_t i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = one(i);
        return;
    }
    // Each thread takes every threads-th ordinate: the results do not depend on the count.
    std::vector<std::exception_ptr> failed(static_cast<std::size_t>(threads));
    // An exception leaving a thread function would terminate the program, so each worker stores
    // its own in its own slot. The slots are read after the joins, and the one of the
    // lowest-numbered worker is rethrown.
    const auto work = [&](int32_t w) {
        try {
            for (int32_t i = w; i < n; i += threads) out[static_cast<std::size_t>(i)] = one(i);
        } catch (...) {
            failed[static_cast<std::size_t>(w)] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    for (int32_t w = 1; w < threads; ++w) pool.emplace_back(work, w);
    // The calling thread does share 0 itself, so the pool holds one thread fewer than the count.
    work(0);
    for (std::thread& t : pool) t.join();
    for (const auto& e : failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace

ResponseSpectrum response_spectrum(const MomentNodes& nodes, double duration_s,
                                   std::span<const double> periods_s, const RvtSettings& s) {
    check_settings(duration_s, s);
    check_periods(periods_s);
    ResponseSpectrum r;
    // A fosc of 0 makes rv_peak skip the oscillator correction: this is the peak of the ground
    // motion.
    r.pga = rv_peak(s.calculator, s.correction, nodes.ground(), duration_s, 0.0, s.damping);
    oscillator_peaks(nodes, duration_s, periods_s, s, r.psa);
    return r;
}

ResponseSpectrum fa2psa(std::span<const double> freq_hz, std::span<const double> fas,
                        double duration_s, std::span<const double> periods_s,
                        const RvtSettings& s) {
    check_settings(duration_s, s);
    const LogLogSpectrum spectrum(freq_hz, fas);
    // The nodes are built for the same damping that the oscillators use afterwards. The periods
    // are checked only later, inside response_spectrum.
    const MomentNodes nodes(spectrum, s.damping);
    return response_spectrum(nodes, duration_s, periods_s, s);
}

CompatibleSpectrum psa2fa(std::span<const double> periods_s, std::span<const double> psa,
                          double duration_s, const RvtSettings& s, double tolerance,
                          const IterationReady& on_iteration) {
    check_settings(duration_s, s);
    check_periods(periods_s);
    const std::size_t nt = periods_s.size();
    if (psa.size() != nt) throw std::invalid_argument("one psa per period");
    for (double v : psa)
        if (!positive_finite(v)) throw std::invalid_argument("the psa must be positive");
    // the oscillators by increasing frequency
    std::vector<std::size_t> order(nt);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return periods_s[a] > periods_s[b]; });
    std::vector<double> xn(nt), target(nt), periods(nt);
    for (std::size_t j = 0; j < nt; ++j) {
        periods[j] = periods_s[order[j]];
        xn[j] = -std::log(periods[j]);
        target[j] = psa[order[j]];
        // Equal periods would give a zero interval in xn, by which spread divides.
        if (j > 0 && !(xn[j] > xn[j - 1]))
            throw std::invalid_argument("the target periods must be distinct");
    }
    // Has to come before the uses of front() and back() below, and spread needs at least one
    // interval.
    if (nt < 2) throw std::invalid_argument("at least 2 target periods");

    // the frequencies of the spectrum
    const double x_lo = xn.front() - std::log(2.0);
    const double x_hi = xn.back() + std::log(2.0);
    const double step = std::log(10.0) / kPointsPerDecade;
    // Periods from 0.1 to 10 s give frequencies from 0.05 to 20 Hz, or 2.602 decades: ceil(260.2)
    // + 1 = 262 points. The last point is set to x_hi itself, so the last step may be shorter than
    // the others.
    const auto nf = static_cast<std::size_t>(std::ceil((x_hi - x_lo) / step)) + 1;
    std::vector<double> xf(nf), freq(nf);
    for (std::size_t i = 0; i < nf; ++i) {
        xf[i] = i + 1 == nf ? x_hi : x_lo + static_cast<double>(i) * step;
        freq[i] = std::exp(xf[i]);
    }
    // v(x) for every frequency from values at the oscillator frequencies: linear in x
    // between them, and beyond the ends linear (extrapolate) or held (hold).
    const auto spread = [&](const std::vector<double>& v, bool extrapolate,
                            std::vector<double>& out) {
        out.resize(nf);
        // xf increases, so the interval index j only moves forward and stops at the last interval,
        // nt - 2. With extrapolate, t falls below 0 or above 1 outside the oscillators and the end
        // intervals are continued.
        std::size_t j = 0;
        for (std::size_t i = 0; i < nf; ++i) {
            const double x = xf[i];
            while (j + 2 < nt && x > xn[j + 1]) ++j;
            if (!extrapolate && x <= xn.front()) {
                out[i] = v.front();
            } else if (!extrapolate && x >= xn.back()) {
                out[i] = v.back();
            } else {
                const double t = (x - xn[j]) / (xn[j + 1] - xn[j]);
                out[i] = v[j] + t * (v[j + 1] - v[j]);
            }
        }
    };
    std::vector<double> ln_a0(nt);
    for (std::size_t j = 0; j < nt; ++j) {
        const double fn = std::exp(xn[j]);
        // For fn = 1 Hz and 10 s, nz = 20 if the floor does not act, x = sqrt(2 ln 20) = 2.45 and
        // pf = 2.45 + 0.24 = 2.68.
        const double nz = std::max(2.0 * fn * duration_s, kMinCrossings);
        const double x = std::sqrt(2.0 * std::log(nz));
        const double pf = x + 0.5772 / x;
        const double trms = duration_s + 1.0 / (2.0 * kPi * s.damping * fn);
        ln_a0[j] = std::log(target[j] / pf * std::sqrt(2.0 * s.damping * trms / (kPi * fn)));
    }
    std::vector<double> ln_fas;
    spread(ln_a0, true, ln_fas);

    CompatibleSpectrum out;
    std::vector<RvPeak> peaks;
    std::vector<double> fas(nf), ln_ratio(nt), ln_corr(nt), corr;
    double prev_ln_psa[2] = {0.0, 0.0};
    double prev_ln_step[2] = {0.0, 0.0};
    double end_gain[2] = {1.0, 1.0};
    // the spectrum of the smallest largest misfit, with its response
    std::vector<double> best_fas;
    std::vector<RvPeak> best_peaks;
    std::optional<MomentNodes> best_nodes;
    double best = HUGE_VAL;
    for (int32_t it = 0;; ++it) {
        // Corrections are added to ln_fas and the amplitudes formed anew from it, so a correction
        // of either sign cannot turn an amplitude negative.
        for (std::size_t i = 0; i < nf; ++i) fas[i] = std::exp(ln_fas[i]);
        const LogLogSpectrum spectrum(freq, fas);
        MomentNodes nodes(spectrum, s.damping);
        oscillator_peaks(nodes, duration_s, periods, s, peaks);
        IterationRecord rec{it, 0.0, periods.front()};
        for (std::size_t j = 0; j < nt; ++j) {
            const double m = std::fabs(peaks[j].peak / target[j] - 1.0);
            if (!(m <= rec.max_misfit)) rec = {it, m, periods[j]};
            ln_ratio[j] = std::log(target[j] / peaks[j].peak);
        }
        out.record.push_back(rec);
        if (on_iteration) on_iteration(rec);
        // (the first iteration stands until a finite misfit is found)
        if (rec.max_misfit < best || !best_nodes) {
            best = std::isnan(rec.max_misfit) ? HUGE_VAL : rec.max_misfit;
            best_fas = fas;
            best_peaks = peaks;
            // Kept so that the peak ground acceleration of the best spectrum needs no second set
            // of nodes. The best iteration need not be the last.
            best_nodes = std::move(nodes);  // not used again in this iteration
        }
        // The test comes before the correction, so the last response computed belongs to the last
        // spectrum formed. The caller's tolerance plays no part here: a looser one does not end
        // the loop sooner.
        if (!(rec.max_misfit > kStopMisfit) || it + 1 >= kMaxIterations) break;
        // the step at the two outermost oscillators, from the response to the last one
        for (int e = 0; e < 2; ++e) {
            const std::size_t j = e == 0 ? 0 : nt - 1;
            const double ln_psa = std::log(peaks[j].peak);
            double gain = 1.0;
            // The first iteration has no earlier step to measure, and a step near zero would make
            // the quotient meaningless; both use the plain step.
            if (it > 0 && std::fabs(prev_ln_step[e]) > 1e-6) {
                const double response = (ln_psa - prev_ln_psa[e]) / prev_ln_step[e];
                // If the last step was 0.2 and ln psa rose by 0.05, response = 0.25 and the gain
                // is 4. A response of 1/8 or less, negative ones included, takes the full
                // kMaxEndGain; one above 1 is raised back to a gain of 1.
                gain = response > 1.0 / kMaxEndGain ? std::min(1.0 / response, kMaxEndGain)
                                                    : kMaxEndGain;
                gain = std::max(gain, 1.0);
            }
            prev_ln_psa[e] = ln_psa;
            end_gain[e] = gain;
            ln_corr[j] = gain * ln_ratio[j];
            // The step is stored with its gain, since the next response is measured against the
            // correction really applied.
            prev_ln_step[e] = ln_corr[j];
        }
        // the stronger step fades to the plain one over kEndSpan in ln f from each end
        for (std::size_t j = 1; j + 1 < nt; ++j) {
            // near_lo is 1 at the lowest oscillator and 0 at kEndSpan from it. With an end gain of
            // 4, an oscillator 0.15 decades inside gets 1 + 0.5 * 3 = 2.5. Where both ends reach
            // an oscillator the larger gain counts, not their product.
            const double near_lo = 1.0 - (xn[j] - xn.front()) / kEndSpan;
            const double near_hi = 1.0 - (xn.back() - xn[j]) / kEndSpan;
            double gain = 1.0;
            if (near_lo > 0.0) gain = std::max(gain, 1.0 + near_lo * (end_gain[0] - 1.0));
            if (near_hi > 0.0) gain = std::max(gain, 1.0 + near_hi * (end_gain[1] - 1.0));
            ln_corr[j] = gain * ln_ratio[j];
        }
        spread(ln_corr, false, corr);
        for (std::size_t i = 0; i < nf; ++i) ln_fas[i] += corr[i];
    }
    fas = std::move(best_fas);
    peaks = std::move(best_peaks);
    out.pga = rv_peak(s.calculator, s.correction, best_nodes->ground(), duration_s, 0.0, s.damping);
    out.freq_hz = freq;
    out.fas = fas;
    out.psa.resize(nt);
    out.max_misfit = 0.0;
    for (std::size_t j = 0; j < nt; ++j) {
        // Undoes the sort: peaks is by increasing frequency, out.psa in the caller's order.
        out.psa[order[j]] = peaks[j];
        const double m = std::fabs(peaks[j].peak / target[j] - 1.0);
        if (!(m <= out.max_misfit)) {
            out.max_misfit = m;
            out.period_s = periods[j];
        }
    }
    out.accepted = out.max_misfit <= tolerance;
    return out;
}

}  // namespace korva::rvt
