#include "recipes/odeint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"
#include "support/console.hpp"
#include "textio/fatal.hpp"

namespace {

constexpr int kCallsPerStep = 6;  // one derivative at the step's start, five in rkck

// dy/dx = 1, recording every abscissa at which the derivative is asked for. Its error
// estimate is h times the float sum of the dc weights, -2.98e-8 h, against an error scale
// of at least h: with eps = 1e-3, errmax stays below ERRCON = 1.89e-4, every step is
// accepted and the next is five times as long.
struct ConstantSlope {
    std::vector<float> xs;
    korva::Derivs derivs() {
        return [this](float x, const float*, float* dydx) {
            xs.push_back(x);
            dydx[0] = 1.0f;
        };
    }
    std::vector<float> step_starts() const {
        std::vector<float> starts;
        for (size_t i = 0; i < xs.size(); i += kCallsPerStep) {
            starts.push_back(xs[i]);
        }
        return starts;
    }
};

TEST(Odeint, EqualEndsTakeOneZeroStepAndLeaveYUnchanged) {
    korva::PathStorage path;
    path.kmax = 7;
    path.kount = 3;
    ConstantSlope slope;
    std::array<float, 2> y{1.5f, -2.0f};
    int32_t nok = -1;
    int32_t nbad = -1;
    korva::odeint(
        y.data(), 2, 3.0f, 3.0f, 1e-5f, 0.1f, 0.0f, nok, nbad,
        [&](float x, const float* yy, float* dydx) {
            slope.xs.push_back(x);
            dydx[0] = yy[1];
            dydx[1] = -yy[0];
        },
        path);
    EXPECT_EQ(nok, 1);
    EXPECT_EQ(nbad, 0);
    EXPECT_EQ(y[0], 1.5f);
    EXPECT_EQ(y[1], -2.0f);
    EXPECT_EQ(slope.xs.size(), static_cast<size_t>(kCallsPerStep));
    EXPECT_EQ(path.kmax, 0);
    EXPECT_EQ(path.kount, 0);
}

TEST(Odeint, StepsGrowFiveFoldAndTheLastIsCutToEndOnX2) {
    korva::PathStorage path;
    ConstantSlope slope;
    float y = 0.0f;
    int32_t nok = 0;
    int32_t nbad = 0;
    korva::odeint(&y, 1, 0.0f, 100.0f, 1e-3f, 0.01f, 0.0f, nok, nbad, slope.derivs(), path);

    // Steps 0.01, 0.05, 0.25, 1.25, 6.25, 31.25, then 156.25 cut to what is left.
    std::vector<float> expected{0.0f};
    float h = 0.01f;
    for (int k = 0; k < 6; ++k) {
        expected.push_back(expected.back() + h);
        h = 5.0f * h;
    }
    EXPECT_EQ(slope.step_starts(), expected);
    EXPECT_EQ(nok, 7);
    EXPECT_EQ(nbad, 0);  // a constant integrand needs no rejected step
    // The cut step's last stage node (a5 = 1) sits exactly on x2.
    EXPECT_EQ(slope.xs[slope.xs.size() - 2], 100.0f);
    EXPECT_NEAR(y, 100.0f, 1e-4f);
}

TEST(Odeint, RunsBackwardsWithNegativeStepsOfTheSizeOfH1) {
    korva::PathStorage path;
    std::vector<float> xs;
    float y = static_cast<float>(std::exp(1.0));
    int32_t nok = 0;
    int32_t nbad = 0;
    korva::odeint(
        &y, 1, 1.0f, 0.0f, 1e-6f, 0.05f, 0.0f, nok, nbad,
        [&](float x, const float* yy, float* dydx) {
            xs.push_back(x);
            dydx[0] = yy[0];
        },
        path);
    ASSERT_GE(xs.size(), 2u);
    EXPECT_EQ(xs[0], 1.0f);
    EXPECT_EQ(xs[1], 1.0f + 0.2f * -0.05f);  // first stage node x + a2 h with h = -|h1|
    // dy/dx = y from x = 1 back to 0: y(0) = 1.
    constexpr double kRelTolY = 1e-5;  // eps = 1e-6 per step, a few dozen steps
    EXPECT_NEAR(y, 1.0, kRelTolY);
    EXPECT_GT(nok + nbad, 1);
}

TEST(Odeint, TooLargeFirstStepIsReducedAndCountedAsBad) {
    korva::PathStorage path;
    float y = 1.0f;
    int32_t nok = 0;
    int32_t nbad = 0;
    // dy/dx = cos(x) y, y(0) = 1: y(x) = exp(sin x).
    korva::odeint(
        &y, 1, 0.0f, 10.0f, 1e-6f, 10.0f, 0.0f, nok, nbad,
        [](float x, const float* yy, float* dydx) { dydx[0] = std::cos(x) * yy[0]; }, path);
    EXPECT_GE(nbad, 1);
    constexpr double kRelTolY = 2e-5;
    EXPECT_NEAR(y, std::exp(std::sin(10.0)), kRelTolY * std::exp(std::sin(10.0)));
}

TEST(Rkqs, AcceptedStepWithNegligibleErrorProposesExactlyFiveTimesIt) {
    const korva::Derivs linear = [](float, const float*, float* dydx) { dydx[0] = 2.0f; };
    float y = 1.0f;
    const float dydx = 2.0f;
    const float yscal = 1.0f;
    float x = 0.5f;
    float hdid = 0.0f;
    float hnext = 0.0f;
    korva::rkqs(&y, &dydx, 1, x, 0.125f, 1e-4f, &yscal, hdid, hnext, linear);
    EXPECT_EQ(hdid, 0.125f);
    EXPECT_EQ(hnext, 5.0f * 0.125f);
    EXPECT_EQ(x, 0.625f);
    EXPECT_NEAR(y, 1.25f, 1e-6f);
}

TEST(Rkck, FifthOrderStepOfAnExponential) {
    const korva::Derivs exp_growth = [](float, const float* y, float* dydx) { dydx[0] = y[0]; };
    const float y = 1.0f;
    const float dydx = 1.0f;
    float yout = 0.0f;
    float yerr = 0.0f;
    korva::rkck(&y, &dydx, 1, 0.0f, 0.1f, &yout, &yerr, exp_growth);
    // Local error of a fifth-order step ~ h^6/720 ~ 1.4e-9: below float resolution of e^0.1.
    EXPECT_NEAR(yout, std::exp(0.1), 2e-7);
    EXPECT_LT(std::fabs(yerr), 1e-6f);
    EXPECT_NE(yerr, 0.0f);
}

TEST(OdeintFailures, EachEndsTheRunWithItsMessage) {
    struct FailureCase {
        const char* message;
        float y0;
        float x2;
        float h1;
        float hmin;
        korva::Derivs derivs;
    };
    const FailureCase cases[] = {
        // The first step is accepted with a small proposal below hmin.
        {" stepsize smaller than minimum in odeint\n", 1.0f, 10.0f, 0.01f, 1.0f,
         [](float x, const float*, float* dydx) { dydx[0] = std::sin(50.0f * x); }},
        // A fast oscillation over a long range needs far more than 10000 steps.
        {" too many steps in odeint\n", 1.0f, 1000.0f, 0.01f, 0.0f,
         [](float x, const float*, float* dydx) { dydx[0] = std::sin(1000.0f * x); }},
        // A jump in the slope at x = 0.5 with y = 0 before it: the error scale is only
        // 1e-30, so no step across the jump is ever accepted.
        {" stepsize underflow in rkqs\n", 0.0f, 1.0f, 0.1f, 0.0f,
         [](float x, const float*, float* dydx) { dydx[0] = x >= 0.5f ? 1.0f : 0.0f; }},
    };
    for (const auto& c : cases) {
        korva::PathStorage path;
        float y = c.y0;
        int32_t nok = 0;
        int32_t nbad = 0;
        test_support::ConsoleCapture capture;
        EXPECT_THROW(
            korva::odeint(&y, 1, 0.0f, c.x2, 1e-6f, c.h1, c.hmin, nok, nbad, c.derivs, path),
            textio::Fatal)
            << c.message;
        EXPECT_EQ(capture.text(), c.message);
    }
}

TEST(OdeintFailures, MoreEquationsThanTheWorkVectorsHoldAreRefused) {
    korva::PathStorage path;
    std::vector<float> y(korva::kOdeMaxEquations + 1, 0.0f);
    int32_t nok = 0;
    int32_t nbad = 0;
    EXPECT_THROW(korva::odeint(
                     y.data(), korva::kOdeMaxEquations + 1, 0.0f, 1.0f, 1e-5f, 0.1f, 0.0f, nok,
                     nbad, [](float, const float*, float*) {}, path),
                 textio::Fatal);
}

// The quadrature form against the general driver on integrands of x alone: the same y,
// the same counts of good and bad steps (bit for bit), no abscissa that odeint does not
// also ask for, two derivatives fewer per accepted step, and the same failures.
TEST(OdeintQuadrature, SameStepsAndBitsAsOdeintFromFewerDerivatives) {
    using Fn = float (*)(float);
    struct Case {
        const char* name;
        Fn g;
        float y0, x1, x2, eps, h1;
    };
    const Case cases[] = {
        {"constant", [](float) { return 1.0f; }, 0.0f, 0.0f, 100.0f, 1e-3f, 0.01f},
        {"oscillation", [](float x) { return std::sin(50.0f * x); }, 1.0f, 0.0f, 3.0f, 1e-6f, 0.1f},
        {"narrow peak", [](float x) { return std::exp(-200.0f * (x - 2.0f) * (x - 2.0f)); }, 0.0f,
         0.0f, 5.0f, 1e-5f, 0.1f},
        {"first step too long", [](float x) { return std::cos(x); }, 1.0f, 0.0f, 10.0f, 1e-6f,
         10.0f},
        {"backwards", [](float x) { return x * x * x; }, 2.0f, 3.0f, -1.0f, 1e-6f, 0.05f},
        {"equal ends", [](float x) { return x; }, 1.5f, 3.0f, 3.0f, 1e-5f, 0.1f},
        {"spectrum-like",
         [](float f) {
             const float a = f * f / (1.0f + (f / 0.5f) * (f / 0.5f)) *
                             std::exp(-3.14159265f * f * 0.04f) / std::sqrt(1.0f + f * f * 0.0001f);
             return a * a;
         },
         0.0f, 0.0f, 100.0f, 1e-5f, 0.1f},
    };
    for (const Case& c : cases) {
        korva::PathStorage path;
        std::vector<float> general_xs;
        float y_general = c.y0;
        int32_t nok_general = 0;
        int32_t nbad_general = 0;
        korva::odeint(
            &y_general, 1, c.x1, c.x2, c.eps, c.h1, 0.0f, nok_general, nbad_general,
            [&](float x, const float*, float* dydx) {
                general_xs.push_back(x);
                dydx[0] = c.g(x);
            },
            path);

        std::vector<float> xs;
        float y = c.y0;
        int32_t nok = -1;
        int32_t nbad = -1;
        path.kmax = 5;
        korva::odeint_quadrature(
            y, c.x1, c.x2, c.eps, c.h1, 0.0f, nok, nbad,
            [&](const float* x, int32_t n, float* gx) {
                ASSERT_GE(n, 1);
                ASSERT_LE(n, korva::kQuadratureStages);
                for (int32_t i = 0; i < n; ++i) {
                    xs.push_back(x[i]);
                    gx[i] = c.g(x[i]);
                }
            },
            path);
        EXPECT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(y_general)) << c.name;
        EXPECT_EQ(nok, nok_general) << c.name;
        EXPECT_EQ(nbad, nbad_general) << c.name;
        EXPECT_EQ(path.kmax, 0) << c.name;
        // odeint: one derivative per step and five per trial; here one at x1 and four per
        // trial.
        ASSERT_EQ((xs.size() - 1) % 4, 0u) << c.name;
        const size_t trials = (xs.size() - 1) / 4;
        EXPECT_EQ(general_xs.size(), static_cast<size_t>(nok + nbad) + 5 * trials) << c.name;
        for (float x : xs) {
            EXPECT_NE(std::find(general_xs.begin(), general_xs.end(), x), general_xs.end())
                << c.name << ": x = " << x;
        }
    }
}

TEST(OdeintQuadrature, FailsWhereOdeintFailsWithTheSameMessage) {
    struct FailureCase {
        const char* message;
        float y0, x2, h1, hmin;
        float (*g)(float);
    };
    const FailureCase cases[] = {
        {" stepsize smaller than minimum in odeint\n", 1.0f, 10.0f, 0.01f, 1.0f,
         [](float x) { return std::sin(50.0f * x); }},
        {" too many steps in odeint\n", 1.0f, 1000.0f, 0.01f, 0.0f,
         [](float x) { return std::sin(1000.0f * x); }},
        {" stepsize underflow in rkqs\n", 0.0f, 1.0f, 0.1f, 0.0f,
         [](float x) { return x >= 0.5f ? 1.0f : 0.0f; }},
    };
    for (const auto& c : cases) {
        korva::PathStorage path;
        float y = c.y0;
        int32_t nok = 0;
        int32_t nbad = 0;
        test_support::ConsoleCapture capture;
        EXPECT_THROW(korva::odeint_quadrature(
                         y, 0.0f, c.x2, 1e-6f, c.h1, c.hmin, nok, nbad,
                         [&](const float* x, int32_t n, float* gx) {
                             for (int32_t i = 0; i < n; ++i) gx[i] = c.g(x[i]);
                         },
                         path),
                     textio::Fatal)
            << c.message;
        EXPECT_EQ(capture.text(), c.message);
    }
}

}  // namespace
