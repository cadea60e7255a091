// fa2psa and psa2fa: the round trips psa -> Fourier spectrum -> psa on the example model's
// response spectrum and on a design-code shape, the refusal of a target no spectrum meets,
// and the same numbers on any thread count.
#include "rvt/response_spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rv_subs/gm_rv.hpp"
#include "rvt/spectrum_files.hpp"

namespace {

using korva::OscCorrection;
using korva::PeakCalculator;
using korva::rvt::RvtSettings;

constexpr double kAccept = 0.01;  // every psa within 1 % of its target
constexpr double kG = 981.0;

std::vector<double> periods_002_to_5(int n) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) t.push_back(0.02 * std::pow(250.0, double(i) / (n - 1)));
    return t;
}

// 0.15 g at 0.02 s rising linearly in log period to the 0.25 g plateau from 0.1 s to 0.5 s,
// then falling as 1/T (g).
double design_code(double t) {
    if (t <= 0.1) return 0.15 + 0.10 * std::log(t / 0.02) / std::log(5.0);
    if (t <= 0.5) return 0.25;
    return 0.25 * 0.5 / t;
}

// The example model's response spectrum at M 6.5, 20 km, by the engine itself (gm_rv, as
// peakcalc prints it), in cm/s^2, and its duration of excitation.
std::vector<double> model_target(const std::vector<double>& periods, float& durex) {
    korva::ParameterSet p{};
    korva::rvt::read_model(p, KORVA_SOURCE_DIR "/examples/wna-generic-rock.params");
    durex = korva::rvt::model_duration(p, 6.5f, 20.0f);
    std::vector<double> psa;
    for (double t : periods) {
        p.magdist.amag = 6.5f;
        p.magdist.r = 20.0f;
        p.const_params.igm_or_osc = 2;
        p.rs.perosc = static_cast<float>(t);
        p.rs.damp = 0.05f;
        float psv = 0.0f;
        korva::gm_rv(p, psv);
        psa.push_back(8.0 * std::atan(1.0) / t * psv);
    }
    return psa;
}

void expect_round_trip(const std::vector<double>& periods, const std::vector<double>& target,
                       double duration, const RvtSettings& s, const std::string& where) {
    const auto c = korva::rvt::psa2fa(periods, target, duration, s);
    EXPECT_TRUE(c.accepted) << where << ": misfit " << c.max_misfit << " at " << c.period_s;
    EXPECT_LE(c.record.size(), std::size_t(korva::rvt::kMaxIterations)) << where;
    // the spectrum found, through the forward direction again
    const auto back = korva::rvt::fa2psa(c.freq_hz, c.fas, duration, periods, s);
    for (std::size_t j = 0; j < periods.size(); ++j)
        EXPECT_NEAR(back.psa[j].peak / target[j], 1.0, kAccept) << where << " T " << periods[j];
    // amplitudes positive and finite, frequencies increasing
    for (std::size_t i = 0; i < c.fas.size(); ++i) {
        EXPECT_TRUE(c.fas[i] > 0.0 && std::isfinite(c.fas[i])) << where;
        if (i > 0) {
            EXPECT_GT(c.freq_hz[i], c.freq_hz[i - 1]) << where;
        }
    }
}

// Both targets, 40 periods from 0.02 s to 5 s. The design-code shape with every calculator
// (the model file's correction bj84) and clh56 with the other two corrections; the model's
// own spectrum (made with clh56) with clh56 and each correction, and with d64. (With v75,
// dk85 and tm87 the model's psa at 0.02 s is out of reach: with nothing left above 40 Hz
// their psa there is still 6 % above it, so psa2fa refuses it.)
TEST(CompatibleSpectrum, RoundTripsRecoverTheTargets) {
    const std::vector<double> periods = periods_002_to_5(40);
    float durex = 0.0f;
    const std::vector<double> model = model_target(periods, durex);
    std::vector<double> code;
    for (double t : periods) code.push_back(design_code(t) * kG);
    struct Case {
        bool model;
        PeakCalculator calc;
        OscCorrection corr;
    };
    const Case cases[] = {
        {true, PeakCalculator::clh56, OscCorrection::bj84},
        {true, PeakCalculator::clh56, OscCorrection::none},
        {true, PeakCalculator::clh56, OscCorrection::lp99},
        {true, PeakCalculator::d64, OscCorrection::bj84},
        {false, PeakCalculator::clh56, OscCorrection::bj84},
        {false, PeakCalculator::d64, OscCorrection::bj84},
        {false, PeakCalculator::v75, OscCorrection::bj84},
        {false, PeakCalculator::dk85, OscCorrection::bj84},
        {false, PeakCalculator::tm87, OscCorrection::bj84},
        {false, PeakCalculator::clh56, OscCorrection::none},
        {false, PeakCalculator::clh56, OscCorrection::lp99},
    };
    for (const Case& k : cases) {
        const RvtSettings s{0.05, k.calc, k.corr, 1};
        const std::string name = std::string(k.model ? "model " : "design code ") +
                                 std::string(korva::peak_calculator_name(k.calc)) + " " +
                                 std::string(korva::osc_correction_name(k.corr));
        if (k.model)
            expect_round_trip(periods, model, durex, s, name);
        else
            expect_round_trip(periods, code, 10.0, s, name);
    }
}

// The ends converge too: on the model's target at 100 periods every psa is within 1 % long
// before the 50 iterations allowed run out.
TEST(CompatibleSpectrum, TheEndsConvergeWithinTheIterationLimit) {
    const std::vector<double> periods = periods_002_to_5(100);
    float durex = 0.0f;
    const std::vector<double> model = model_target(periods, durex);
    const auto c = korva::rvt::psa2fa(periods, model, durex, RvtSettings{});
    ASSERT_TRUE(c.accepted);
    int32_t first_within = -1;
    for (const auto& r : c.record)
        if (first_within < 0 && r.max_misfit <= kAccept) first_within = r.iteration;
    EXPECT_GE(first_within, 0);
    EXPECT_LE(first_within, 30);
    std::cout << "model target, 100 periods: within 1 % after " << first_within << " iterations, "
              << c.record.size() - 1 << " in all\n";
}

// A spike of ten times its neighbours at one period (a narrow-band response no smooth
// excitation of this duration gives) is refused with the largest misfit and its period.
TEST(CompatibleSpectrum, AnUnreachableTargetIsRefused) {
    std::vector<double> periods = periods_002_to_5(30);
    std::vector<double> psa;
    for (double t : periods) psa.push_back(design_code(t) * kG);
    psa[15] *= 10.0;
    const auto c = korva::rvt::psa2fa(periods, psa, 10.0, RvtSettings{});
    EXPECT_FALSE(c.accepted);
    EXPECT_GT(c.max_misfit, kAccept);
    EXPECT_EQ(c.record.size(), std::size_t(korva::rvt::kMaxIterations));
    EXPECT_NEAR(c.period_s, periods[15], 0.3 * periods[15]);
}

// Threads change nothing: the same bits on 1 and on 4 threads (80 periods: 16 or more per
// thread, so that the 4 are used).
TEST(CompatibleSpectrum, SameBitsOnAnyThreadCount) {
    const std::vector<double> periods = periods_002_to_5(80);
    std::vector<double> psa;
    for (double t : periods) psa.push_back(design_code(t));
    RvtSettings one;
    RvtSettings four;
    four.threads = 4;
    const auto a = korva::rvt::psa2fa(periods, psa, 10.0, one);
    const auto b = korva::rvt::psa2fa(periods, psa, 10.0, four);
    ASSERT_EQ(a.fas.size(), b.fas.size());
    for (std::size_t i = 0; i < a.fas.size(); ++i) EXPECT_EQ(a.fas[i], b.fas[i]);
    const auto fa = korva::rvt::fa2psa(a.freq_hz, a.fas, 10.0, periods, one);
    const auto fb = korva::rvt::fa2psa(a.freq_hz, a.fas, 10.0, periods, four);
    for (std::size_t j = 0; j < periods.size(); ++j) EXPECT_EQ(fa.psa[j].peak, fb.psa[j].peak);
}

// Inputs out of range are refused before anything is computed.
TEST(CompatibleSpectrum, RefusesInputsOutOfRange) {
    using V = std::vector<double>;
    const V f = {0.1, 1.0, 10.0}, a = {1.0, 2.0, 1.0}, t = {0.1, 1.0};
    const RvtSettings s;
    const auto refused = [](auto&& call) { EXPECT_THROW(call(), std::invalid_argument); };
    refused([&] { korva::rvt::fa2psa(f, a, 0.0, t, s); });
    refused([&] { korva::rvt::fa2psa(f, a, NAN, t, s); });
    refused([&] { korva::rvt::fa2psa(f, a, 5.0, V{0.1, -1.0}, s); });
    refused([&] { korva::rvt::fa2psa(V{0.1, 0.1, 1.0}, a, 5.0, t, s); });
    refused([&] { korva::rvt::fa2psa(f, V{1.0, 0.0, 1.0}, 5.0, t, s); });
    refused([&] { korva::rvt::fa2psa(f, a, 5.0, t, RvtSettings{0.0}); });
    refused([&] { korva::rvt::psa2fa(V{0.1}, V{1.0}, 5.0, s); });
    refused([&] { korva::rvt::psa2fa(V{0.1, 0.1}, V{1.0, 1.0}, 5.0, s); });
    refused([&] { korva::rvt::psa2fa(t, V{1.0, -1.0}, 5.0, s); });
}

}  // namespace
