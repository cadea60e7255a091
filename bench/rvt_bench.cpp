// Timing of random vibration on tabulated spectra (rvt/), the work of korva-rvt:
//   BM_fa2psa/N       pga and psa at 100 log-spaced periods (0.01 s to 10 s, 5 % damping,
//                     clh56, bj84) of a 2,000-point spectrum (the bundled model's
//                     acceleration spectrum at M 7, 20 km, log-spaced from 0.01 Hz to
//                     fup) on N threads (0: all cores); per_ordinate is the whole call
//                     (the nodes of the spectrum included) over the 101 ordinates
//   BM_fa2psa_ordinates/N  the same with the nodes built once outside the timing: the
//                     per-ordinate cost, start-up aside
//   BM_psa2fa         a compatible spectrum for the bundled model's response spectrum at
//                     100 target periods from 0.02 s to 5 s (one thread); per_ordinate is
//                     the call over the ordinates of all its iterations
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_model.hpp"
#include "recipes/parallel.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rvt/response_spectrum.hpp"
#include "rvt/tabulated_spectrum.hpp"
#include "rvtdsubs/source.hpp"
#include "rvtdsubs/spect_amp.hpp"

namespace {

benchmark::Counter time_per(double units) {
    return benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<double> log_spaced(double lo, double hi, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(lo * std::pow(hi / lo, double(i) / (n - 1)));
    return v;
}

struct Input {
    std::vector<double> freq, fas, periods;
    double duration = 0.0;
};

const Input& input() {
    static const Input in = [] {
        Input x;
        auto pp = bench::generic_rock(0);
        korva::ParameterSet& p = *pp;
        korva::spect_scale(p);
        korva::const_am0_gsprd(p);
        p.const_params.igm_or_osc = 1;
        p.const_params.idisvelacc = 2;
        for (double f : log_spaced(0.01, p.rv.fup, 2000)) {
            x.freq.push_back(f);
            x.fas.push_back(static_cast<double>(korva::spect_amp(p, static_cast<float>(f))));
        }
        float pga = 0.0f;
        korva::gm_rv(p, pga);
        x.duration = p.misc.durex;
        x.periods = log_spaced(0.01, 10.0, 100);
        return x;
    }();
    return in;
}

korva::rvt::RvtSettings settings(int64_t threads) {
    korva::rvt::RvtSettings s;
    s.threads = threads == 0 ? recipes::available_cores() : static_cast<int32_t>(threads);
    return s;
}

void BM_fa2psa(benchmark::State& state) {
    const Input& in = input();
    const auto s = settings(state.range(0));
    for (auto _ : state) {
        auto r = korva::rvt::fa2psa(in.freq, in.fas, in.duration, in.periods, s);
        benchmark::DoNotOptimize(r);
    }
    state.counters["per_ordinate"] = time_per(double(in.periods.size() + 1));
    state.counters["threads"] = s.threads;
}
BENCHMARK(BM_fa2psa)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_fa2psa_ordinates(benchmark::State& state) {
    const Input& in = input();
    const auto s = settings(state.range(0));
    const korva::rvt::LogLogSpectrum spectrum(in.freq, in.fas);
    const korva::rvt::MomentNodes nodes(spectrum, s.damping);
    for (auto _ : state) {
        auto r = korva::rvt::response_spectrum(nodes, in.duration, in.periods, s);
        benchmark::DoNotOptimize(r);
    }
    state.counters["per_ordinate"] = time_per(double(in.periods.size() + 1));
    state.counters["nodes"] = double(nodes.size());
}
BENCHMARK(BM_fa2psa_ordinates)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_psa2fa(benchmark::State& state) {
    const Input& in = input();
    const std::vector<double> periods = log_spaced(0.02, 5.0, 100);
    korva::rvt::RvtSettings s = settings(1);
    // the target: the model's response spectrum from the 2,000-point spectrum
    const auto target = korva::rvt::fa2psa(in.freq, in.fas, in.duration, periods, s);
    std::vector<double> psa;
    for (const auto& r : target.psa) psa.push_back(r.peak);
    std::size_t iterations = 0;
    for (auto _ : state) {
        auto c = korva::rvt::psa2fa(periods, psa, in.duration, s);
        iterations = c.record.size();
        benchmark::DoNotOptimize(c);
    }
    state.counters["iterations"] = double(iterations);
    state.counters["per_ordinate"] = time_per(double(iterations * periods.size()));
}
BENCHMARK(BM_psa2fa)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
