/*
 * Checks korva's trapezoid, midpoint, Romberg and interpolation routines against closed-form
 * values. Integrands are lambdas that bump a captured counter, so a test can pin how many
 * refinement stages ran as well as the result. The single-stage routines take their running sum by
 * reference and must be called with stages 1, 2, 3 and so on over the same variable. Failing input
 * is expected to end in a textio::Fatal exception, in two tests with the console text captured as
 * well.
 */
#include "recipes/quadrature.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "support/console.hpp"
#include "textio/fatal.hpp"

namespace {

// Romberg stops when |dss| <= 1e-6 |ss|; the trapezoid sums carry float rounding of a few
// units of 2^-24 relative on top.
constexpr double kRelTolRomberg = 2e-6;
constexpr int kMinRombergEvaluations = 17;  // stages 1 to 5: 2 + 1 + 2 + 4 + 8

struct PolynomialCase {
    const char* name;
    // std::function gives the differently typed lambdas of the table one common type.
    std::function<float(float)> f;
    float a;
    float b;
    double integral;  // closed form
};

TEST(Qromb, LowDegreePolynomialsAreExactAtTheFifthStage) {
    const PolynomialCase cases[] = {
        {"1", [](float) { return 1.0f; }, 0.0f, 3.0f, 3.0},
        {"2x + 1", [](float x) { return 2.0f * x + 1.0f; }, -1.0f, 2.0f, 6.0},
        {"x^2", [](float x) { return x * x; }, 0.0f, 2.0f, 8.0 / 3.0},
        {"x^3 - x", [](float x) { return x * x * x - x; }, 1.0f, 3.0f, 16.0},
        {"x^4", [](float x) { return x * x * x * x; }, 0.0f, 1.0f, 0.2},
    };
    for (const auto& c : cases) {
        int evaluations = 0;
        const auto counted = [&](float x) {
            ++evaluations;
            return c.f(x);
        };
        float ss = 0.0f;
        korva::qromb(counted, c.a, c.b, ss);
        // Up to degree 4 the trapezoid error has only h^2 and h^4 terms, which extrapolation over
        // five stages removes. Just rounding is left, so the first convergence check must already
        // succeed.
        EXPECT_EQ(evaluations, kMinRombergEvaluations) << c.name;
        EXPECT_NEAR(ss, c.integral, kRelTolRomberg * std::fabs(c.integral)) << c.name;
    }
}

TEST(Qromb, SmoothIntegrandConvergesToItsClosedForm) {
    int evaluations = 0;
    float ss = 0.0f;
    korva::qromb(
        [&](float x) {
            ++evaluations;
            return std::exp(-x) * std::sin(3.0f * x);
        },
        0.0f, 4.0f, ss);
    // integral of e^-x sin 3x from 0 to 4 = (3 - e^-4 (sin 12 + 3 cos 12)) / 10
    const double exact = (3.0 - std::exp(-4.0) * (std::sin(12.0) + 3.0 * std::cos(12.0))) / 10.0;
    // Looser than kRelTolRomberg because this integrand is not a polynomial and extrapolation
    // leaves a remainder.
    EXPECT_NEAR(ss, exact, 1e-5 * std::fabs(exact));
    EXPECT_GE(evaluations, kMinRombergEvaluations);
}

TEST(Qromb, EmptyIntervalGivesZeroAfterFiveStages) {
    int evaluations = 0;
    // A nonzero start proves that the result is written, not merely left alone.
    float ss = -1.0f;
    korva::qromb(
        [&](float x) {
            ++evaluations;
            return x + 7.0f;
        },
        2.0f, 2.0f, ss);
    // With zero width both the estimate and its error are 0, so the stop test holds only because
    // it is <= and not <.
    EXPECT_EQ(ss, 0.0f);
    EXPECT_EQ(evaluations, kMinRombergEvaluations);
}

TEST(Qromb, DivergentIntegralEndsTheRunAfterTwentyStages) {
    // 1/(x - 1/3)^2 on [0, 1]: the pole lies between the nodes of every stage and the
    // stage estimates grow without bound.
    int evaluations = 0;
    const auto pole = [&](float x) {
        ++evaluations;
        // Nodes on [0, 1] are multiples of a power of two, down to 2^-19 at stage 20, so d never
        // becomes zero and the values stay finite.
        const float d = x - 1.0f / 3.0f;
        return 1.0f / (d * d);
    };
    test_support::ConsoleCapture capture;
    float ss = 0.0f;
    EXPECT_THROW(korva::qromb(pole, 0.0f, 1.0f, ss), textio::Fatal);
    EXPECT_EQ(capture.text(), " Too many steps in qromb\n");
    // 2 end points plus 1 + 2 + ... + 2^18 = 2^19 - 1 inner ones, 524289 in all.
    EXPECT_EQ(evaluations, (1 << 19) + 1);  // stages 1..20 of the trapezoidal rule
}

TEST(Trapzd, StageNAddsTwoToTheNMinusTwoPoints) {
    int evaluations = 0;
    const auto f = [&](float x) {
        ++evaluations;
        return x * x;
    };
    // Declared outside the loop: each stage refines the sum left by the one before.
    float s = 0.0f;
    const std::array<int, 6> points{2, 1, 2, 4, 8, 16};
    for (int n = 1; n <= 6; ++n) {
        evaluations = 0;
        korva::trapzd(f, 0.0f, 1.0f, s, n);
        EXPECT_EQ(evaluations, points[n - 1]) << "stage " << n;
    }
    // Trapezoidal rule on 32 intervals: 1/3 + h^2/6 with h = 1/32.
    EXPECT_NEAR(s, 1.0 / 3.0 + 1.0 / (6.0 * 32.0 * 32.0), 1e-6);
}

TEST(Polint, CubicThroughFourPointsIsReproduced) {
    const auto cubic = [](double x) { return 2.0 * x * x * x - x + 0.5; };
    // Uneven spacing, so a formula that assumes equal steps would fail.
    const std::array<float, 4> xa{0.0f, 1.0f, 2.5f, 4.0f};
    std::array<float, 4> ya{};
    for (int i = 0; i < 4; ++i) {
        ya[i] = static_cast<float>(cubic(xa[i]));
    }
    float y = 0.0f;
    float dy = 0.0f;
    korva::polint(xa.data(), ya.data(), 4, 1.7f, y, dy);
    EXPECT_NEAR(y, cubic(1.7f), 1e-5 * std::fabs(cubic(1.7f)));
}

TEST(Polint, OnePointReturnsItsValueAndLeavesDyAlone) {
    const float xa = 3.0f;
    const float ya = -2.5f;
    float y = 0.0f;
    // A marker value: one point offers no correction term, so dy must come back unchanged.
    float dy = 123.0f;
    korva::polint(&xa, &ya, 1, 10.0f, y, dy);
    EXPECT_EQ(y, -2.5f);
    EXPECT_EQ(dy, 123.0f);
}

TEST(Polint, CoincidentAbscissasEndTheRun) {
    // The repeated 2.0 makes a difference of neighbouring abscissas zero, which the interpolation
    // would divide by.
    const std::array<float, 3> xa{1.0f, 2.0f, 2.0f};
    const std::array<float, 3> ya{1.0f, 2.0f, 3.0f};
    test_support::ConsoleCapture capture;
    float y = 0.0f;
    float dy = 0.0f;
    EXPECT_THROW(korva::polint(xa.data(), ya.data(), 3, 0.0f, y, dy), textio::Fatal);
    EXPECT_EQ(capture.text(), " denominator = 0 in polint\n");
}

TEST(Polint, MoreThanTenPointsAreRefused) {
    std::array<float, 11> xa{};
    std::array<float, 11> ya{};
    for (int i = 0; i < 11; ++i) {
        // Distinct abscissas rule out the zero-denominator failure, leaving the point count as the
        // cause.
        xa[i] = static_cast<float>(i);
    }
    float y = 0.0f;
    float dy = 0.0f;
    EXPECT_THROW(korva::polint(xa.data(), ya.data(), 11, 0.5f, y, dy), textio::Fatal);
}

TEST(Qmidpnt, OpenIntervalIntegralsAndPointCounts) {
    float ss = 0.0f;
    korva::qmidpnt([](float x) { return std::exp(x); }, 0.0f, 1.0f, ss);
    EXPECT_NEAR(ss, std::exp(1.0) - 1.0, kRelTolRomberg * (std::exp(1.0) - 1.0));

    int evaluations = 0;
    const auto f = [&](float x) {
        ++evaluations;
        return x;
    };
    float s = 0.0f;
    // Each stage triples the total: 1, 3, 9, 27 points, of which only the new ones are evaluated.
    const std::array<int, 4> points{1, 2, 6, 18};  // 1, then 2 * 3^(n-2)
    for (int n = 1; n <= 4; ++n) {
        evaluations = 0;
        korva::midpnt(f, 0.0f, 2.0f, s, n);
        EXPECT_EQ(evaluations, points[n - 1]) << "stage " << n;
        EXPECT_NEAR(s, 2.0, 1e-6) << "stage " << n;  // exact for a linear integrand
    }
}

}  // namespace
