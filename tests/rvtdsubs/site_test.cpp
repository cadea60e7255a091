// Site amplification, diminution, low-cut filter and site-velocity amplification.
#include "rvtdsubs/site.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "textio/fatal.hpp"

namespace korva {
namespace {

constexpr double kRelTolFloat = 1e-5;   // single-precision logarithms, powers, exponentials
constexpr double kAbsTolFigure = 1e-4;  // figures quoted to four decimals

// Amplification table: 1 at 1 Hz, 4 at 10 Hz, 2 at 100 Hz (famp increasing). Reference
// values are the log-log interpolation in double.
TEST(SiteAmpFactor, LogLogInterpolationConstantOutside) {
    RealList famp{}, amp{};
    famp[0] = 1.0f;
    amp[0] = 1.0f;
    famp[1] = 10.0f;
    amp[1] = 4.0f;
    famp[2] = 100.0f;
    amp[2] = 2.0f;
    auto loglog = [](double f, double f1, double a1, double f2, double a2) {
        return a1 * std::pow(10.0, std::log10(f / f1) * std::log10(a2 / a1) / std::log10(f2 / f1));
    };
    struct Case {
        float f;
        double expected;
    };
    const Case cases[] = {
        {0.0f, 1.0},
        {0.5f, 1.0},
        {1.0f, 1.0},
        {std::sqrt(10.0f), 2.0},  // halfway in log frequency between 1 and 4
        {5.0f, loglog(5.0, 1, 1, 10, 4)},
        {10.0f, 4.0},
        {40.0f, loglog(40.0, 10, 4, 100, 2)},
        {100.0f, 2.0},
        {1000.0f, 2.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(site_amp_factor(c.f, 3, famp.data(), amp.data()), c.expected,
                    c.expected * kRelTolFloat)
            << "f " << c.f;
    }
    for (float f : {0.0f, 1.0f, 7.0f, 100.0f}) {
        EXPECT_EQ(site_amp_factor(f, 1, famp.data(), amp.data()), 1.0f) << "single point";
    }
    EXPECT_THROW(site_amp_factor(5.0f, 0, famp.data(), amp.data()), textio::Fatal);
    EXPECT_THROW(site_amp_factor(5.0f, kListCapacity + 1, famp.data(), amp.data()), textio::Fatal);
}

// Rounding points against a gfortran program that evaluates the same formulas in default
// real, on the amplification table of the example parameter file: each of the three
// logarithms is rounded to single precision before use (unrounded logarithms move these
// values by one or two ulps).
TEST(SiteAmpFactor, SinglePrecisionLogarithms) {
    const RealList famp{0.01f, 0.09f, 0.16f, 0.51f,  0.84f, 1.25f,
                        2.26f, 3.17f, 6.05f, 16.60f, 61.20f};
    const RealList amp{1.00f, 1.10f, 1.18f, 1.42f, 1.58f, 1.74f, 2.06f, 2.25f, 2.58f, 3.13f, 4.00f};
    struct Case {
        float f;
        uint32_t bits;
    };
    const Case cases[] = {
        {0.24f, 0x3FA12500u},  // 1.25894165
        {1.01f, 0x3FD37D91u},  // 1.65226948
        {1.49f, 0x3FEA2799u},  // 1.82933342
    };
    for (const Case& c : cases) {
        EXPECT_EQ(site_amp_factor(c.f, 11, famp.data(), amp.data()), std::bit_cast<float>(c.bits))
            << "f " << c.f;
    }
}

TEST(KappaF, LinearInMagnitude) {
    ParameterSet p;
    p.site_dimin_params.akappa = 0.03f;
    p.site_dimin_params.dkappadmag = 0.01f;
    p.site_dimin_params.amagkref = 6.0f;
    EXPECT_NEAR(kappa_f(p, 6.0f), 0.03, 0.03 * kRelTolFloat);
    EXPECT_NEAR(kappa_f(p, 7.5f), 0.045, 0.045 * kRelTolFloat);
}

// Q = 180 f^0.45 (all references at 1 Hz), c_q 3.5 km/s.
ParameterSet dimin_model(float r, float akappa, float fm) {
    ParameterSet p;
    p.q_params = QParams{1.0f, 180.0f, 0.45f, 1.0f, 1.0f, 1.0f, 180.0f, 0.45f, 3.5f};
    p.site_dimin_params.akappa = akappa;
    p.site_dimin_params.amagkref = 6.0f;
    p.site_dimin_params.fm = fm;
    p.source_shape_params.numsource = 1;
    p.magdist.r = r;
    p.magdist.amag = 6.0f;
    return p;
}

// At 10 Hz, kappa 0.04 s, 20 km: exp(-pi 10 (0.04 + 20/(3.5 Q(10)))) with
// Q(10) = 180 10^0.45; the fmax filter at 10 Hz divides it by sqrt(2).
TEST(Dimin, KappaQAndFmax) {
    const double pi = std::acos(-1.0);
    const double q10 = 180.0 * std::pow(10.0, 0.45);
    const double pure = std::exp(-pi * 10.0 * (0.04 + 20.0 / (3.5 * q10)));
    ParameterSet wide = dimin_model(20.0f, 0.04f, 100.0f);
    const double d100 = pure / std::sqrt(1.0 + 1e-8);
    EXPECT_NEAR(dimin(wide, 10.0f), d100, d100 * kRelTolFloat);
    EXPECT_NEAR(dimin(wide, 10.0f), 0.1998, kAbsTolFigure);
    ParameterSet at_fm = dimin_model(20.0f, 0.04f, 10.0f);
    EXPECT_NEAR(dimin(at_fm, 10.0f), pure / std::sqrt(2.0), pure * kRelTolFloat);
    EXPECT_NEAR(dimin(at_fm, 10.0f), 0.1413, kAbsTolFigure);
    EXPECT_EQ(wide.const_params.pi, 4.0f * std::atan(1.0f));

    // No kappa, fmax far away: the pure Q term; and 1 at 0 Hz (Q(0) = 9999).
    ParameterSet q_only = dimin_model(50.0f, 0.0f, 1e6f);
    const double q5 = 180.0 * std::pow(5.0, 0.45);
    const double d5 = std::exp(-pi * 5.0 * 50.0 / (3.5 * q5));
    EXPECT_NEAR(dimin(q_only, 5.0f), d5, d5 * kRelTolFloat);
    EXPECT_EQ(dimin(q_only, 0.0f), 1.0f);

    // Model 9 at r = 0 measures the path from the depth h = 10^(0.15 amag - 0.05).
    ParameterSet deep = dimin_model(0.0f, 0.0f, 1e6f);
    deep.source_shape_params.numsource = 9;
    const double h = std::pow(10.0, 0.15 * 6.0 - 0.05);
    const double d9 = std::exp(-pi * 5.0 * h / (3.5 * q5));
    EXPECT_NEAR(dimin(deep, 5.0f), d9, d9 * kRelTolFloat);
}

// Near fmax the filter's (f/fm)^8 is three squarings of f/fm, and the exponential is a
// single-precision value before the division: against a gfortran program evaluating the
// same formulas in default real (a single-precision power f/fm to the 8.0 moves these
// values by an ulp).
TEST(Dimin, FmaxPowerBySquaring) {
    ParameterSet p = dimin_model(20.0f, 0.04f, 50.0f);
    struct Case {
        float f;
        uint32_t bits;
    };
    const Case cases[] = {
        {33.7f, 0x3BE9091Fu},  // 7.11168302e-03
        {39.7f, 0x3B42F4F3u},  // 2.97480519e-03
        {42.9f, 0x3AEEC3BCu},  // 1.82162924e-03
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dimin(p, c.f), std::bit_cast<float>(c.bits)) << "f " << c.f;
    }
}

TEST(Buttrlcf, LowCutFilter) {
    for (float f : {0.0f, 0.05f, 1.0f, 50.0f}) EXPECT_EQ(buttrlcf(f, 0.0f, 2), 1.0f);
    EXPECT_EQ(buttrlcf(0.0f, 0.1f, 2), 0.0f);
    EXPECT_NEAR(buttrlcf(0.1f, 0.1f, 2), 0.5, 0.5 * kRelTolFloat);
    EXPECT_NEAR(buttrlcf(0.2f, 0.1f, 2), 1.0 / (1.0 + 1.0 / 16.0), kRelTolFloat);
    EXPECT_NEAR(buttrlcf(0.05f, 0.1f, 1), 1.0 / 5.0, 0.2 * kRelTolFloat);
}

// Exponent polynomial -0.21172 + 0.06619 x - 1.35085 x^2 + 0.79809 x^3, x = log10(10 T).
TEST(Cubic, Polynomial) {
    EXPECT_NEAR(cubic(0.1f), -0.21172, kRelTolFloat);
    EXPECT_NEAR(cubic(1.0f), -0.69829, kRelTolFloat);
    const double x = std::log10(5.0);
    EXPECT_NEAR(cubic(0.5f), -0.21172 + 0.06619 * x - 1.35085 * x * x + 0.79809 * x * x * x,
                kRelTolFloat);
}

TEST(Zelv1v2f, SiteVelocityAmplification) {
    EXPECT_EQ(zelv1v2f(0.3f, 760.0f, 760.0f), 1.0f);
    EXPECT_EQ(zelv1v2f(0.3f, 0.0f, 760.0f), 1.0f);
    EXPECT_EQ(zelv1v2f(0.3f, 760.0f, 0.0f), 1.0f);
    const double pga = std::pow(620.0 / 760.0, -0.371);
    EXPECT_NEAR(zelv1v2f(0.0f, 760.0f, 620.0f), pga, pga * kRelTolFloat);
    EXPECT_NEAR(zelv1v2f(0.0f, 760.0f, 620.0f), 1.078, 1e-3);
    const double at1 = std::pow(620.0 / 760.0, -0.69829);
    EXPECT_NEAR(zelv1v2f(1.0f, 760.0f, 620.0f), at1, at1 * kRelTolFloat);
    // Periods are clamped to 0.1 .. 2 s.
    EXPECT_EQ(zelv1v2f(3.0f, 760.0f, 620.0f), zelv1v2f(2.0f, 760.0f, 620.0f));
    EXPECT_EQ(zelv1v2f(0.05f, 760.0f, 620.0f), zelv1v2f(0.1f, 760.0f, 620.0f));
    EXPECT_EQ(zelv1v2f(-1.0f, 760.0f, 620.0f), zelv1v2f(0.1f, 760.0f, 620.0f));
}

}  // namespace
}  // namespace korva
