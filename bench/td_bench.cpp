// Timing of the time-domain kernels: one synthetic record (acc_ts) and the oscillator
// response (rdcalcdp) over a record of 8192 samples, on the bundled generic-rock model
// (M 7 at 20 km, dt = 0.005 s, exponential window).
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "rvtdsubs/params.hpp"
#include "td_subs/rdcalcdp.hpp"

namespace {

struct Pair {
    korva::ParameterSet p;
    int32_t nstart = 0, nstop = 0, npw2 = 0;
    float te = 0.0f;
};

Pair generic_rock_pair() {
    Pair s;
    // get_params reports the title and two value lines on the console: keep them out of
    // the timing table.
    std::ostringstream console;
    std::streambuf* const cout_buf = std::cout.rdbuf(console.rdbuf());
    korva::get_params(s.p, KORVA_SOURCE_DIR "/examples/wna-generic-rock.params", 1);
    std::cout.rdbuf(cout_buf);
    s.p.magdist.amag = 7.0f;
    s.p.magdist.r = 20.0f;
    s.p.misc.new_mr = 1;
    korva::get_npts(s.p, s.nstart, s.nstop, s.npw2, s.te);
    s.p.tdsim_params.iseed = -123;
    return s;
}

void BM_acc_ts(benchmark::State& state) {
    Pair s = generic_rock_pair();
    std::vector<float> acc(s.npw2);
    for (auto _ : state) {
        korva::acc_ts(s.p, acc.data(), s.nstart, s.nstop, s.npw2, s.te);
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
    state.counters["npw2"] = s.npw2;
}
BENCHMARK(BM_acc_ts)->Unit(benchmark::kMicrosecond);

// One oscillator of period T = state.range(0) ms, 5 % damping, over 8192 samples of a
// simulated record.
void BM_rdcalcdp_8192(benchmark::State& state) {
    constexpr int32_t kSamples = 8192;
    Pair s = generic_rock_pair();
    std::vector<float> acc(s.npw2 > kSamples ? s.npw2 : kSamples, 0.0f);
    korva::acc_ts(s.p, acc.data(), s.nstart, s.nstop, s.npw2, s.te);
    const float twopi = 8.0f * std::atan(1.0f);
    const float omega = twopi / (static_cast<float>(state.range(0)) * 0.001f);
    const float dt = s.p.tdsim_params.dt;
    float rd = 0.0f;
    for (auto _ : state) {
        korva::rdcalcdp(acc.data(), kSamples, omega, 0.05f, dt, rd);
        benchmark::DoNotOptimize(rd);
    }
    state.SetItemsProcessed(state.iterations() * (kSamples - 1));
}
BENCHMARK(BM_rdcalcdp_8192)->Arg(40)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
