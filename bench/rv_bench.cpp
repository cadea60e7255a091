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
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_model.hpp"
#include "rv_subs/gm_rv.hpp"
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

}  // namespace
