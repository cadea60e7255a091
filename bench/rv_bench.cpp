// Timing of the random-vibration kernels on the bundled generic-rock model (M 7 at
// 20 km, fup from the filters as the batch programs derive it):
//   BM_spect_amp/K     the spectrum at 256 log-spaced frequencies from 0.01 Hz to fup:
//                      K = 0 ground acceleration, K = T ms the response of an oscillator
//                      of period T, 5 % damping; per_call is the time of one evaluation
//   BM_spect_amp_group/K  the same frequencies in groups of four (as the moment integration
//                      asks for them), through the site table's hunt
//   BM_gm_rv/T         one random-vibration ordinate: pga for T = 0, else the oscillator
//                      of period T ms (5 % damping), including the source values of the
//                      pair that gm_rv derives at every call; per_ordinate is its time
//   BM_gm_rv_calculator/C/T  the same with peak calculator C (0 clh56, the engine's own, to
//                      4 tm87; rv.peak_calc) for pga (T = 0) or the oscillator T ms
//   BM_rv_peak/C       the double-precision peak of calculator C (0 clh56 ... 4 tm87) from
//                      given moments, over a spread of bandwidths and 1 to 1000 crossings
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_model.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rv_subs/peak_calculators.hpp"
#include "rvtdsubs/spect_amp.hpp"

namespace {

constexpr float kDamping = 0.05f;

benchmark::Counter time_per(double units) {
    return benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Ground acceleration for period_ms = 0, else the oscillator response at that period.
void select_motion(korva::ParameterSet& p, int64_t period_ms) {
    p.rs.damp = kDamping;
    if (period_ms == 0) {
        p.const_params.igm_or_osc = 1;
        p.const_params.idisvelacc = 2;
    } else {
        p.rs.perosc = static_cast<float>(period_ms) * 0.001f;
        p.rs.fosc = 1.0f / p.rs.perosc;
        p.const_params.igm_or_osc = 2;
        p.const_params.idisvelacc = 0;
    }
}

// n log-spaced frequencies from 0.01 Hz to fup.
std::vector<float> log_spaced_frequencies(float fup, int32_t n) {
    const float flow = 0.01f;
    const float ratio = std::pow(fup / flow, 1.0f / static_cast<float>(n - 1));
    std::vector<float> freq(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        freq[static_cast<std::size_t>(i)] = flow * std::pow(ratio, static_cast<float>(i));
    return freq;
}

void BM_spect_amp(benchmark::State& state) {
    constexpr int32_t kFrequencies = 256;
    auto p = bench::generic_rock(0);
    select_motion(*p, state.range(0));
    const std::vector<float> freq = log_spaced_frequencies(p->rv.fup, kFrequencies);
    for (auto _ : state) {
        float sum = 0.0f;
        for (float f : freq) sum += static_cast<float>(korva::spect_amp(*p, f));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["fup"] = p->rv.fup;
    state.counters["per_call"] = time_per(kFrequencies);
}
BENCHMARK(BM_spect_amp)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_spect_amp_group(benchmark::State& state) {
    constexpr int32_t kFrequencies = 256;
    constexpr int32_t kGroup = 4;
    auto p = bench::generic_rock(0);
    select_motion(*p, state.range(0));
    const std::vector<float> freq = log_spaced_frequencies(p->rv.fup, kFrequencies);
    std::vector<long double> amp(kFrequencies);
    korva::SpectrumHunt hunt;
    korva::form_spectrum_hunt(*p, hunt);
    for (auto _ : state) {
        for (int32_t i = 0; i < kFrequencies; i += kGroup)
            korva::spect_amp(*p, freq.data() + i, kGroup, hunt, amp.data() + i);
        benchmark::DoNotOptimize(amp.data());
    }
    state.counters["per_call"] = time_per(kFrequencies);
}
BENCHMARK(BM_spect_amp_group)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_gm_rv(benchmark::State& state) {
    auto p = bench::generic_rock(0);
    float peak = 0.0f;
    for (auto _ : state) {
        select_motion(*p, state.range(0));
        korva::gm_rv(*p, peak);
        benchmark::DoNotOptimize(peak);
    }
    state.counters["per_ordinate"] = time_per(1.0);
}
BENCHMARK(BM_gm_rv)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_gm_rv_calculator(benchmark::State& state) {
    auto p = bench::generic_rock(0);
    p->rv.peak_calc = static_cast<int32_t>(state.range(0));
    float peak = 0.0f;
    for (auto _ : state) {
        select_motion(*p, state.range(1));
        korva::gm_rv(*p, peak);
        benchmark::DoNotOptimize(peak);
    }
    state.counters["per_ordinate"] = time_per(1.0);
}
BENCHMARK(BM_gm_rv_calculator)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1000}})
    ->Unit(benchmark::kMicrosecond);

void BM_rv_peak(benchmark::State& state) {
    const auto calc = static_cast<korva::PeakCalculator>(state.range(0));
    const double m2 = 4.0 * std::acos(-1.0) * std::acos(-1.0);
    // 64 moment sets: delta 0.05-0.95, xi 0.3-1, 1-1000 zero crossings in durex
    std::vector<korva::RvMoments> moments;
    std::vector<double> durex;
    for (int i = 0; i < 64; ++i) {
        const double delta = 0.05 + 0.9 * (i % 8) / 7.0;
        const double xi = 0.3 + 0.7 * (i / 8) / 7.0;
        moments.push_back({1.0, std::sqrt((1.0 - delta * delta) * m2), m2, m2 * m2 / (xi * xi)});
        durex.push_back(0.5 * std::pow(1000.0, (i % 13) / 12.0));
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const korva::RvPeak r =
            korva::rv_peak(calc, korva::OscCorrection::lp99, moments[k], durex[k], 2.0, 0.05);
        benchmark::DoNotOptimize(r.peak);
        k = (k + 1) % moments.size();
    }
    state.counters["per_peak"] = time_per(1.0);
}
BENCHMARK(BM_rv_peak)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
