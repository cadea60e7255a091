// Peak factor of Cartwright and Longuet-Higgins by Romberg integration over a trimmed
// range.
#include "rv_subs/peak_factor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "textio/fatal.hpp"

namespace {

using korva::ParameterSet;

// qromb converges to 1e-6 relative; the integrand is rounded to single precision.
constexpr double kRelTolPeakFactor = 1e-5;

// sqrt(2) * integral from 0 to zmax of [1 - (1 - xi e^(-z^2))^nx] dz in double precision,
// composite Simpson rule on 20000 intervals (its error is far below kRelTolPeakFactor
// for the smooth integrand).
double reference_peak_factor(double nx, double xi, double zmax) {
    const int n = 20000;
    const double h = zmax / n;
    auto f = [&](double z) { return 1.0 - std::pow(1.0 - xi * std::exp(-z * z), nx); };
    double s = f(0.0) + f(zmax);
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(i * h);
    return std::sqrt(2.0) * s * h / 3.0;
}

TEST(PeakFactor, SingleExtremumOfNarrowBandProcessIsRootHalfPi) {
    // nx = 1, xi = 1: sqrt(2) * integral of e^(-z^2) = sqrt(pi/2); the trimmed range loses
    // only the tail beyond the point where e^(-z^2) vanishes in single precision.
    auto p = std::make_unique<ParameterSet>();
    float nx = 1.0f;
    float xi = 1.0f;
    float z_up = 10.0f;
    const float pk = korva::cl68_numrcl_int(*p, nx, xi, z_up);
    EXPECT_NEAR(pk, std::sqrt(std::acos(-1.0) / 2.0), kRelTolPeakFactor * 1.2533);
    EXPECT_LT(z_up, 10.0f);
    EXPECT_EQ(nx, 1.0f);
    EXPECT_EQ(xi, 1.0f);
}

TEST(PeakFactor, LimitGrowsByOneStepWhenIntegrandIsNonZeroThere) {
    auto p = std::make_unique<ParameterSet>();
    p->clint.cl_nx = 10.0f;
    p->clint.cl_xi = 0.5f;
    ASSERT_NE(korva::cl68_integrand(*p, 3.0f), 0.0f);

    float nx = 10.0f;
    float xi = 0.5f;
    float z_up = 3.0f;
    korva::cl68_numrcl_int(*p, nx, xi, z_up);
    EXPECT_EQ(z_up, 3.0f + 0.1f);
    EXPECT_FLOAT_EQ(z_up, 3.1f);
}

TEST(PeakFactor, LargeLimitIsTrimmedToTheLastNonZeroPointPlusOneStep) {
    auto p = std::make_unique<ParameterSet>();
    float nx = 10.0f;
    float xi = 0.5f;
    float z_up = 10.0f;
    korva::cl68_numrcl_int(*p, nx, xi, z_up);
    EXPECT_LT(z_up, 10.0f);
    EXPECT_EQ(p->clint.cl_nx, 10.0f);
    EXPECT_EQ(p->clint.cl_xi, 0.5f);
    // One trimming step below the limit used the integrand is non-zero, one step above it
    // is exactly zero.
    EXPECT_NE(korva::cl68_integrand(*p, z_up - 0.1f), 0.0f);
    EXPECT_EQ(korva::cl68_integrand(*p, z_up + 0.1f), 0.0f);
}

TEST(PeakFactor, IntegrandIsExactlyZeroWherePowerRoundsToOne) {
    auto p = std::make_unique<ParameterSet>();
    p->clint.cl_nx = 1.0f;
    p->clint.cl_xi = 1.0f;
    // e^(-16) = 1.1e-7 still moves 1 - e off 1 in single precision; e^(-25) does not.
    EXPECT_GT(korva::cl68_integrand(*p, 4.0f), 0.0f);
    EXPECT_EQ(korva::cl68_integrand(*p, 5.0f), 0.0f);
    // At the origin: 2 (1 - (1 - xi)^nx) = 2 for xi = 1.
    EXPECT_EQ(korva::cl68_integrand(*p, 0.0f), 2.0f);
}

struct PeakFactorCase {
    float nx, xi, zup;
    double rel_tol;
};

// Romberg's stopping test (|dss| <= 1e-6 |ss| on five stages) can be met early when the
// integrand falls steeply from 2 to 0, as it does for many extrema; the estimate is then
// off by up to a few tenths of a per cent (seen: nx = 300, xi = 0.6 and nx = 5000,
// xi = 0.6).
constexpr double kRelTolPeakFactorEarlyStop = 3e-3;

// Reference: reference_peak_factor above, over the range the routine reports it used.
TEST(PeakFactor, AgreesWithIndependentQuadrature) {
    const PeakFactorCase cases[] = {
        {1.002f, 0.3f, 10.0f, kRelTolPeakFactor},
        {10.0f, 0.5f, 3.0f, kRelTolPeakFactor},
        {10.0f, 0.5f, 10.0f, kRelTolPeakFactor},
        {37.5f, 0.95f, 10.0f, kRelTolPeakFactor},
        {100.0f, 0.7f, 10.0f, kRelTolPeakFactor},
        {1000.0f, 0.9f, 10.0f, kRelTolPeakFactor},
        {100000.0f, 0.6f, 10.0f, kRelTolPeakFactor},
        {300.0f, 0.6f, 10.0f, kRelTolPeakFactorEarlyStop},
        {5000.0f, 0.6f, 5.0f, kRelTolPeakFactorEarlyStop},
    };
    for (const auto& c : cases) {
        auto p = std::make_unique<ParameterSet>();
        float nx = c.nx;
        float xi = c.xi;
        float z_up = c.zup;
        const float pk = korva::cl68_numrcl_int(*p, nx, xi, z_up);
        const double ref = reference_peak_factor(c.nx, c.xi, z_up);
        EXPECT_NEAR(pk, ref, c.rel_tol * ref)
            << "nx = " << c.nx << ", xi = " << c.xi << ", zup = " << c.zup;
    }
}

TEST(PeakFactor, VanishingIntegrandEndsTrimmingWithZeroPeakFactor) {
    // xi = 0 or nx = 0 make the integrand 0 everywhere: the trimming stops at the origin
    // instead of running on without end.
    const PeakFactorCase cases[] = {{10.0f, 0.0f, 10.0f, 0.0}, {0.0f, 0.5f, 3.0f, 0.0}};
    for (const auto& c : cases) {
        auto p = std::make_unique<ParameterSet>();
        float nx = c.nx;
        float xi = c.xi;
        float z_up = c.zup;
        EXPECT_EQ(korva::cl68_numrcl_int(*p, nx, xi, z_up), 0.0f);
        EXPECT_LE(z_up, 0.1f + 1e-5f);
    }
}

// Limits that trimming cannot bring into a range are refused with their value instead of
// trimming without end: a non-positive limit where the integrand at the origin is not 0,
// and a limit above 2^21, where lowering it by 0.1 leaves the single-precision value
// unchanged (2^21 + 0.25 is the next float above 2^21).
TEST(PeakFactor, LimitsThatCannotBeTrimmedAreRefused) {
    struct Case {
        float zup;
        const char* named;  // text of the value in the message
    };
    const Case cases[] = {
        {-10.0f, "-10"}, {2097152.25f, "2097152.2"}, {1.0e7f, "1e+07"}, {INFINITY, "inf"}};
    for (const auto& c : cases) {
        auto p = std::make_unique<ParameterSet>();
        float nx = 10.0f;
        float xi = 0.5f;
        float z_up = c.zup;
        try {
            korva::cl68_numrcl_int(*p, nx, xi, z_up);
            ADD_FAILURE() << "no error for zup = " << c.zup;
        } catch (const textio::Fatal& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

}  // namespace
