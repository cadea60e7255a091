// Peak motions by random vibration and the by-products left in the parameter set.
#include "rv_subs/gm_rv.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "example_model.hpp"
#include "rv_subs/peak_factor.hpp"
#include "rv_subs/spectral_moments.hpp"

namespace {

using korva::ParameterSet;

const double kPi = std::acos(-1.0);
// Values formed from the moments in double and stored as reals: a few single-precision
// roundings apart from the same formulas evaluated in the test.
constexpr double kRelTolDerived = 1e-6;

struct Moments {
    double m0, m1, m2, m4;
};

// The moments of the spectrum in the state gm_rv left (the integration is deterministic,
// so these are the values gm_rv used).
Moments moments_after(ParameterSet& p) {
    return {korva::amom_rv(p, 0), korva::amom_rv(p, 1), korva::amom_rv(p, 2), korva::amom_rv(p, 4)};
}

std::unique_ptr<ParameterSet> pair(float amag, float r) {
    auto p = rv_test::wna_generic_rock();
    p->magdist.amag = amag;
    p->magdist.r = r;
    return p;
}

void set_ground(ParameterSet& p, int32_t idisvelacc) {
    p.const_params.igm_or_osc = 1;
    p.const_params.idisvelacc = idisvelacc;
}

void set_oscillator(ParameterSet& p, float perosc, float damp) {
    p.const_params.igm_or_osc = 2;
    p.const_params.idisvelacc = 2;  // gm_rv must force the displacement input
    p.rs.perosc = perosc;
    p.rs.damp = damp;
}

// Reference: the formulas of random-vibration theory evaluated in the test from the
// moments: domfreq = sqrt(m2/m0)/2pi, fe = sqrt(m4/m2)/2pi, xi = m2/sqrt(m0 m4),
// eps = sqrt(1 - xi^2), nx = 2 fe durex, nz = 2 domfreq durex, arias = pi m0/1962,
// durex = 1/fa + 0.05 r (source weight 1 on 1/fa, path slope 0.05 s/km from 0 km),
// peak = sqrt(m0/durex) pk_rms.
TEST(GmRv, GroundAccelerationLeavesItsByProducts) {
    auto p = pair(6.5f, 20.0f);
    set_ground(*p, 2);
    float peak = 0.0f;
    korva::gm_rv(*p, peak);
    const Moments m = moments_after(*p);

    const auto& rv = p->rv;
    const double durex = 1.0 / p->source_scale_params.fa + 0.05 * 20.0;
    const double domfreq = std::sqrt(m.m2 / m.m0) / (2.0 * kPi);
    const double fe = std::sqrt(m.m4 / m.m2) / (2.0 * kPi);
    const double xi = m.m2 / std::sqrt(m.m0 * m.m4);
    EXPECT_EQ(p->rs.fosc, 1.0f);
    EXPECT_NEAR(p->misc.durex, durex, kRelTolDerived * durex);
    EXPECT_NEAR(p->misc.domfreq, domfreq, kRelTolDerived * domfreq);
    EXPECT_NEAR(rv.xi, xi, kRelTolDerived * xi);
    EXPECT_NEAR(rv.eps, std::sqrt(1.0 - xi * xi), kRelTolDerived);
    EXPECT_NEAR(rv.nx, 2.0 * fe * durex, kRelTolDerived * rv.nx);
    EXPECT_NEAR(rv.nz, 2.0 * domfreq * durex, kRelTolDerived * rv.nz);
    EXPECT_NEAR(rv.arias, kPi * m.m0 / 1962.0, kRelTolDerived * rv.arias);

    // The peak factor is that of nx and xi with the limit trimmed from zup.
    float nx = rv.nx;
    float xi_f = rv.xi;
    float z_up = rv.zup;
    const float pk = korva::cl68_numrcl_int(*p, nx, xi_f, z_up);
    EXPECT_EQ(rv.pk_rms, pk);
    EXPECT_EQ(rv.zupusd, z_up);
    EXPECT_EQ(rv.zup, 10.0f);
    const double expected_peak = std::sqrt(m.m0 / durex) * pk;
    EXPECT_NEAR(peak, expected_peak, kRelTolDerived * expected_peak);
    EXPECT_EQ(rv.peak, peak);
    // Sanity of the magnitudes: a peak factor of a few and a dominant frequency of a few
    // Hz for a moderate earthquake on rock.
    EXPECT_GT(rv.pk_rms, 2.0f);
    EXPECT_LT(rv.pk_rms, 5.0f);
    EXPECT_GT(p->misc.domfreq, 1.0f);
    EXPECT_LT(p->misc.domfreq, 20.0f);
}

TEST(GmRv, AriasIntensityOnlyForGroundAcceleration) {
    struct Case {
        const char* name;
        int32_t igm_or_osc, idisvelacc;
        bool arias;
    };
    const Case cases[] = {
        {"pgd", 1, 0, false}, {"pgv", 1, 1, false}, {"pga", 1, 2, true}, {"psv", 2, 2, false}};
    auto p = pair(6.0f, 30.0f);
    for (const auto& c : cases) {
        p->const_params.igm_or_osc = c.igm_or_osc;
        p->const_params.idisvelacc = c.idisvelacc;
        p->rs.perosc = 0.5f;
        p->rs.damp = 0.05f;
        float peak = 0.0f;
        korva::gm_rv(*p, peak);
        if (c.arias) {
            EXPECT_GT(p->rv.arias, 0.0f) << c.name;
        } else {
            EXPECT_EQ(p->rv.arias, 0.0f) << c.name;
        }
        EXPECT_GT(peak, 0.0f) << c.name;
    }
}

TEST(GmRv, OscillatorIsDrivenByGroundDisplacement) {
    auto p = pair(6.0f, 30.0f);
    set_oscillator(*p, 0.25f, 0.05f);
    float peak = 0.0f;
    korva::gm_rv(*p, peak);
    EXPECT_EQ(p->const_params.idisvelacc, 0);
    EXPECT_EQ(p->rs.fosc, 1.0f / 0.25f);
    // Back to ground motion: fosc is 1 again.
    set_ground(*p, 1);
    korva::gm_rv(*p, peak);
    EXPECT_EQ(p->rs.fosc, 1.0f);
}

// Reference: trms = durex + T_o B/(A + B), T_o = 1/(2 pi damp fosc), gamma = fosc durex,
// (A, B) = (1, 0), (1/3, gamma^3) or (deltay sqrt(2 pi), gamma^2) for osc_crrctn 0, 1 and
// any other value, deltay = sqrt(1 - m1^2/(m0 m2)); the test recovers trms from the peak
// as m0 (pk_rms/peak)^2.
TEST(GmRv, RmsDurationOfOscillatorForEveryCorrection) {
    struct Case {
        int32_t osc_crrctn;
        float perosc, amag, r;
    };
    const Case cases[] = {{0, 1.0f, 6.5f, 20.0f}, {1, 1.0f, 6.5f, 20.0f},  {2, 1.0f, 6.5f, 20.0f},
                          {7, 1.0f, 6.5f, 20.0f}, {-1, 0.1f, 5.0f, 50.0f}, {1, 0.1f, 5.0f, 50.0f}};
    constexpr double kRelTolTrms = 1e-5;  // trms through the rounded arms and peak
    for (const auto& c : cases) {
        auto p = pair(c.amag, c.r);
        p->rv.osc_crrctn = c.osc_crrctn;
        set_oscillator(*p, c.perosc, 0.05f);
        float peak = 0.0f;
        korva::gm_rv(*p, peak);
        const Moments m = moments_after(*p);

        const double durex = p->misc.durex;
        const double fosc = 1.0 / c.perosc;
        const double t_osc = 1.0 / (2.0 * kPi * 0.05 * fosc);
        const double gamma = fosc * durex;
        const double deltay = std::sqrt(1.0 - m.m1 * m.m1 / (m.m0 * m.m2));
        double a = 1.0;
        double b = 0.0;
        if (c.osc_crrctn == 1) {
            a = 1.0 / 3.0;
            b = gamma * gamma * gamma;
        } else if (c.osc_crrctn != 0) {
            a = deltay * std::sqrt(2.0 * kPi);
            b = gamma * gamma;
        }
        const double trms = durex + t_osc * b / (a + b);
        const double pk = p->rv.pk_rms;
        const double trms_used = m.m0 * (pk / peak) * (pk / peak);
        EXPECT_NEAR(trms_used, trms, kRelTolTrms * trms) << "osc_crrctn = " << c.osc_crrctn;
    }
}

TEST(GmRv, RmsDurationLimitsOfTheOscillatorCorrection) {
    // osc_crrctn = 1: trms -> durex for gamma << 1 (long period, short duration) and
    // trms -> durex + T_o for gamma >> 1 (short period, long duration).
    struct Case {
        float perosc, amag, r;
        double expected_fraction_of_t_osc;  // (trms - durex)/T_o
    };
    // trms recovered through the rounded arms and peak, relative to the much shorter T_o.
    constexpr double kTolFractionOfTosc = 1e-4;
    const Case cases[] = {{50.0f, 4.0f, 10.0f, 0.0},    // gamma = 0.016: 1.2e-5 of T_o
                          {0.05f, 7.5f, 100.0f, 1.0}};  // gamma = 450: 1 - 4e-9 of T_o
    for (const auto& c : cases) {
        auto p = pair(c.amag, c.r);
        p->rv.osc_crrctn = 1;
        set_oscillator(*p, c.perosc, 0.05f);
        float peak = 0.0f;
        korva::gm_rv(*p, peak);
        const double m0 = korva::amom_rv(*p, 0);
        const double pk = p->rv.pk_rms;
        const double trms_used = m0 * (pk / peak) * (pk / peak);
        const double t_osc = c.perosc / (2.0 * kPi * 0.05);
        EXPECT_NEAR((trms_used - p->misc.durex) / t_osc, c.expected_fraction_of_t_osc,
                    kTolFractionOfTosc)
            << "perosc = " << c.perosc;
    }
}

TEST(GmRv, CountsOfExtremaAndZeroCrossingsHaveFloors) {
    // A duration of excitation of a few milliseconds leaves fewer than one extremum.
    auto p = pair(6.0f, 10.0f);
    p->source_dur_params.w_fa = 0.001f;
    p->path_dur_params.slast = 0.0f;
    set_ground(*p, 2);
    float peak = 0.0f;
    korva::gm_rv(*p, peak);
    const Moments m = moments_after(*p);
    const double fe = std::sqrt(m.m4 / m.m2) / (2.0 * kPi);
    ASSERT_LE(2.0 * fe * p->misc.durex, 1.0);
    EXPECT_EQ(p->rv.nx, 1.002f);
    EXPECT_EQ(p->rv.nz, 1.33f);
    EXPECT_TRUE(std::isfinite(peak));
}

TEST(GmRv, RepeatedCallsGiveIdenticalResults) {
    auto p = pair(7.0f, 50.0f);
    set_oscillator(*p, 2.0f, 0.05f);
    float first = 0.0f;
    korva::gm_rv(*p, first);
    const korva::RvParams rv1 = p->rv;
    const korva::Misc misc1 = p->misc;
    float second = 0.0f;
    korva::gm_rv(*p, second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(p->rv.zupusd, rv1.zupusd);
    EXPECT_EQ(p->rv.pk_rms, rv1.pk_rms);
    EXPECT_EQ(p->rv.nx, rv1.nx);
    EXPECT_EQ(p->rv.xi, rv1.xi);
    EXPECT_EQ(p->misc.domfreq, misc1.domfreq);
    EXPECT_EQ(p->misc.durex, misc1.durex);
    EXPECT_EQ(p->rv.zup, 10.0f);
}

// --- Console warnings of the bandwidth square roots -------------------------------------

// A nearly undamped oscillator (damp = 1e-5) has a band so narrow that the
// single-precision moments give m1^2 > m0 m2 (at 0.05 s) and m2^2 > m0 m4 (at 0.1 s) for
// this model; which of the two appears depends on the rounding of the integration.
struct WarningCase {
    float perosc;
    const char* label;
};

void expect_warning_line(const std::string& out, const std::string& label) {
    // A, 1X, 1P, E10.3, A
    const std::string tail = "; .lt. 0, so setting = 0.0";
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << "no console line";
    ASSERT_EQ(line.size(), label.size() + 1 + 10 + tail.size()) << line;
    EXPECT_EQ(line.substr(0, label.size()), label);
    EXPECT_EQ(line[label.size()], ' ');
    const std::string field = line.substr(label.size() + 1, 10);
    // -d.dddE-xx
    EXPECT_EQ(field[0], '-');
    EXPECT_EQ(field[2], '.');
    EXPECT_EQ(field[6], 'E');
    EXPECT_LT(std::stod(field), 0.0);
    EXPECT_EQ(line.substr(label.size() + 11), tail);
    EXPECT_FALSE(std::getline(lines, line)) << "unexpected line: " << line;
}

TEST(GmRv, NegativeBandwidthArgumentsAreReportedAndSetToZero) {
    {
        auto p = pair(6.5f, 20.0f);
        set_oscillator(*p, 0.05f, 1.0e-5f);
        testing::internal::CaptureStdout();
        float peak = 0.0f;
        korva::gm_rv(*p, peak);
        expect_warning_line(testing::internal::GetCapturedStdout(), " !!! arg in deltay calc = ");
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_GT(peak, 0.0f);
    }
    {
        // xi rounds above 1: eps is set to 0 and the peak factor takes the narrow-band
        // limit xi = 1 (the integrand has no real value beyond it).
        auto p = pair(6.5f, 20.0f);
        set_oscillator(*p, 0.1f, 1.0e-5f);
        testing::internal::CaptureStdout();
        float peak = 0.0f;
        korva::gm_rv(*p, peak);
        expect_warning_line(testing::internal::GetCapturedStdout(), " !!! arg in eps_rv calc = ");
        EXPECT_GT(p->rv.xi, 1.0f);
        EXPECT_EQ(p->rv.eps, 0.0f);
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_GT(peak, 0.0f);
        float nx = p->rv.nx;
        float one = 1.0f;
        float z_up = p->rv.zup;
        EXPECT_EQ(p->rv.pk_rms, korva::cl68_numrcl_int(*p, nx, one, z_up));
    }
}

// --- Speed ---------------------------------------------------------------------------

// The standard set of 91 oscillator periods (s): runs of equal steps, ends included.
std::vector<float> standard_periods() {
    struct Run {
        float from, step;
        int count;
    };
    const Run runs[] = {{0.040f, 0.002f, 6}, {0.055f, 0.005f, 10}, {0.11f, 0.01f, 10},
                        {0.22f, 0.02f, 15},  {0.55f, 0.05f, 10},   {1.1f, 0.1f, 10},
                        {2.2f, 0.2f, 15},    {5.5f, 0.5f, 10},     {11.0f, 1.0f, 5}};
    std::vector<float> per;
    for (const auto& run : runs) {
        for (int i = 0; i < run.count; ++i) per.push_back(run.from + i * run.step);
    }
    return per;
}

TEST(GmRv, OnePairWithTheStandardPeriodsTakesWellUnderASecond) {
    const std::vector<float> periods = standard_periods();
    ASSERT_EQ(periods.size(), 91u);
    auto p = pair(6.5f, 20.0f);
    const auto start = std::chrono::steady_clock::now();
    float peak = 0.0f;
    for (int32_t idisvelacc : {0, 1, 2}) {
        set_ground(*p, idisvelacc);
        korva::gm_rv(*p, peak);
    }
    for (float per : periods) {
        set_oscillator(*p, per, 0.05f);
        korva::gm_rv(*p, peak);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("94 peak-motion computations of one pair: %.3f s\n", seconds);
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_LT(seconds, 1.0);
}

}  // namespace
