// Timing of the time-domain kernels on the bundled generic-rock model (M 7 at 20 km,
// dt = 0.005 s, exponential window, 8192 samples):
//   BM_acc_ts               one synthetic record (noise, window, FFT, spectral shaping)
//   BM_record_synthesis     what the records of a pair share: the window and the model
//                           spectrum at the record's frequencies (RecordSynthesis, formed
//                           on one thread), a fixed cost of every time-domain run
//   BM_record_noise/D       one record's noise: D = 1 drawn (draw_noise), D = 0 passed over
//                           (skip_noise, the serial share of a record on several threads)
//   BM_rdcalcdp_8192/T      one oscillator of period T ms over 8192 samples
//   BM_oscillator_91        the 91 standard periods, one after the other, over one record
//   BM_oscillator_lanes_91/S  the same periods stepped together in lanes (rdcalcdp_lanes) on
//                           instruction set S: 0 baseline, 1 AVX2, 2 AVX-512 (skipped where
//                           the processor lacks it)
// per_step_period is the wall time per sample and period (time / (samples x periods)),
// the unit in which the response spectra of wavesynt and gridsynt are costed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "bench_model.hpp"
#include "programs/frame/periods.hpp"
#include "td_subs/rdcalcdp.hpp"

namespace {

constexpr float kDamping = 0.05f;

// Wall time per `units` of work, per iteration, printed in seconds (e.g. "4.2ns").
benchmark::Counter time_per(double units) {
    return benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One simulated record of the pair, for the oscillator benchmarks.
std::vector<float> simulated_record(korva::ParameterSet& p, const bench::RecordLayout& l) {
    std::vector<float> acc(static_cast<std::size_t>(l.npw2));
    korva::acc_ts(p, acc.data(), l.nstart, l.nstop, l.npw2, l.te);
    return acc;
}

void BM_acc_ts(benchmark::State& state) {
    auto p = bench::generic_rock(1);
    const bench::RecordLayout l = bench::time_domain_layout(*p);
    std::vector<float> acc(static_cast<std::size_t>(l.npw2));
    for (auto _ : state) {
        korva::acc_ts(*p, acc.data(), l.nstart, l.nstop, l.npw2, l.te);
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
    state.counters["npw2"] = l.npw2;
    state.counters["per_record"] = time_per(1.0);
}
BENCHMARK(BM_acc_ts)->Unit(benchmark::kMicrosecond);

void BM_record_synthesis(benchmark::State& state) {
    auto p = bench::generic_rock(1);
    const bench::RecordLayout l = bench::time_domain_layout(*p);
    for (auto _ : state) {
        p->misc.new_mr = 1;  // the window's shape derived anew, as for a new pair
        const korva::RecordSynthesis synthesis(*p, l.nstart, l.nstop, l.npw2, l.te);
        benchmark::DoNotOptimize(&synthesis);
    }
    state.counters["npw2"] = l.npw2;
    state.counters["per_pair"] = time_per(1.0);
}
BENCHMARK(BM_record_synthesis)->Unit(benchmark::kMicrosecond);

void BM_record_noise(benchmark::State& state) {
    auto p = bench::generic_rock(1);
    const bench::RecordLayout l = bench::time_domain_layout(*p);
    const korva::RecordSynthesis synthesis(*p, l.nstart, l.nstop, l.npw2, l.te);
    std::vector<float> noise(static_cast<std::size_t>(l.npw2));
    const bool draw = state.range(0) != 0;
    for (auto _ : state) {
        if (draw) {
            synthesis.draw_noise(p->tdsim_params.iseed, p->state.random, noise.data());
        } else {
            synthesis.skip_noise(p->tdsim_params.iseed, p->state.random);
        }
        benchmark::DoNotOptimize(p->tdsim_params.iseed);
    }
    state.counters["deviates"] = static_cast<double>(l.nstop - l.nstart + 1);
    state.counters["per_record"] = time_per(1.0);
}
BENCHMARK(BM_record_noise)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// One oscillator of period T = state.range(0) ms, 5 % damping, over 8192 samples of a
// simulated record.
void BM_rdcalcdp_8192(benchmark::State& state) {
    constexpr int32_t kSamples = 8192;
    auto p = bench::generic_rock(1);
    const bench::RecordLayout l = bench::time_domain_layout(*p);
    std::vector<float> acc = simulated_record(*p, l);
    acc.resize(acc.size() > kSamples ? acc.size() : kSamples, 0.0f);
    const float twopi = 8.0f * std::atan(1.0f);
    const float omega = twopi / (static_cast<float>(state.range(0)) * 0.001f);
    const float dt = p->tdsim_params.dt;
    float rd = 0.0f;
    for (auto _ : state) {
        korva::rdcalcdp(acc.data(), kSamples, omega, kDamping, dt, rd);
        benchmark::DoNotOptimize(rd);
    }
    state.SetItemsProcessed(state.iterations() * (kSamples - 1));
    state.counters["per_step_period"] = time_per(kSamples);
}
BENCHMARK(BM_rdcalcdp_8192)->Arg(40)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The response spectrum of one record at the 91 standard periods (0.04 s to 15 s), 5 %
// damping, the oscillators run one after the other as gm_td runs them.
void BM_oscillator_91(benchmark::State& state) {
    auto p = bench::generic_rock(1);
    const bench::RecordLayout l = bench::time_domain_layout(*p);
    const std::vector<float> acc = simulated_record(*p, l);
    const float twopi = 8.0f * std::atan(1.0f);
    const float dt = p->tdsim_params.dt;
    std::vector<float> rd(korva::kStandardPeriods.size());
    for (auto _ : state) {
        for (std::size_t j = 0; j < korva::kStandardPeriods.size(); ++j)
            korva::rdcalcdp(acc.data(), l.npw2, twopi / korva::kStandardPeriods[j], kDamping, dt,
                            rd[j]);
        benchmark::DoNotOptimize(rd.data());
        benchmark::ClobberMemory();
    }
    state.counters["npw2"] = l.npw2;
    state.counters["per_step_period"] =
        time_per(static_cast<double>(l.npw2) * korva::kNumStandardPeriods);
}
BENCHMARK(BM_oscillator_91)->Unit(benchmark::kMillisecond);

void BM_oscillator_lanes_91(benchmark::State& state) {
    const auto set = static_cast<korva::LaneSet>(state.range(0));
    if (!korva::lane_set_present(set)) {
        state.SkipWithError("instruction set not present on this processor");
        return;
    }
    auto p = bench::generic_rock(1);
    const bench::RecordLayout l = bench::time_domain_layout(*p);
    const std::vector<float> acc = simulated_record(*p, l);
    const float twopi = 8.0f * std::atan(1.0f);
    const float dt = p->tdsim_params.dt;
    const std::size_t n = korva::kStandardPeriods.size();
    std::vector<float> omega(n), zeta(n, kDamping), rd(n);
    for (std::size_t j = 0; j < n; ++j) omega[j] = twopi / korva::kStandardPeriods[j];
    for (auto _ : state) {
        korva::rdcalcdp_lanes(acc.data(), l.npw2, omega.data(), zeta.data(),
                              static_cast<int32_t>(n), dt, rd.data(), set);
        benchmark::DoNotOptimize(rd.data());
        benchmark::ClobberMemory();
    }
    state.counters["npw2"] = l.npw2;
    state.counters["per_step_period"] =
        time_per(static_cast<double>(l.npw2) * korva::kNumStandardPeriods);
}
BENCHMARK(BM_oscillator_lanes_91)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
