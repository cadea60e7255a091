// Geometric spreading, Q(f), rmod and the duration model.
#include "rvtdsubs/path.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "textio/fatal.hpp"

namespace korva {
namespace {

constexpr double kRelTolFloat = 1e-5;   // chains of single-precision powers (each within
                                        // an ulp or two), up to 50 in a row
constexpr double kRelTolFigure = 1e-3;  // figures quoted to four digits
constexpr double kAbsTolSlope = 1e-4;   // st quoted as -1.0655

struct Spreading {
    float r_ref = 1.0f;
    int32_t nsegs = 0;
    RealList rlow{}, a_s{}, b_s{}, m_s{};
    float at(float r, int32_t numsource = 1, float amag = 6.0f) const {
        return gsprd(r, r_ref, nsegs, rlow.data(), a_s.data(), b_s.data(), m_s.data(), numsource,
                     amag);
    }
};

// Two segments: 1/r to 70 km, then r^-0.5 (closed forms of the piecewise power law).
TEST(Gsprd, TwoSegments) {
    Spreading s;
    s.nsegs = 2;
    s.rlow[0] = 1.0f;
    s.rlow[1] = 70.0f;
    s.a_s[0] = -1.0f;
    s.a_s[1] = -0.5f;
    struct Case {
        float r;
        double expected;
    };
    const Case cases[] = {
        {70.0f, 1.0 / 70.0},
        {69.999f, 1.0 / 69.999},
        {70.001f, (1.0 / 70.0) * std::pow(70.001 / 70.0, -0.5)},
        {140.0f, (1.0 / 70.0) * std::pow(2.0, -0.5)},
        {10.0f, 0.1},
        {1.0f, 1.0},
        {0.5f, 2.0},  // below rlow(1): the first segment extended
        {1000.0f, (1.0 / 70.0) * std::pow(1000.0 / 70.0, -0.5)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(s.at(c.r), c.expected, c.expected * kRelTolFloat) << "r " << c.r;
    }
    EXPECT_NEAR(s.at(140.0f), 0.010102, 0.010102 * kRelTolFigure);
}

// Magnitude-dependent slopes, r_ref differing from rlow(1), and an inner knot hit exactly
// (it uses its own segment, whose factor at its start is the previous segment's value).
TEST(Gsprd, MagnitudeDependentSlopesAndInnerKnots) {
    Spreading s;
    s.r_ref = 2.0f;
    s.nsegs = 3;
    s.rlow[0] = 1.0f;
    s.a_s[0] = -1.0f;
    s.b_s[0] = 0.0f;
    s.m_s[0] = 6.0f;
    s.rlow[1] = 40.0f;
    s.a_s[1] = 0.0f;
    s.b_s[1] = -0.1f;
    s.m_s[1] = 6.0f;
    s.rlow[2] = 80.0f;
    s.a_s[2] = -0.5f;
    s.b_s[2] = 0.2f;
    s.m_s[2] = 5.0f;
    const float amag = 7.0f;
    const double g40 = 2.0 / 40.0;
    const double g80 = g40 * std::pow(2.0, -0.1);
    const double slope3 = -0.5 + 0.2 * 2.0;
    struct Case {
        float r;
        double expected;
    };
    const Case cases[] = {
        {40.0f, g40},
        {60.0f, g40 * std::pow(1.5, -0.1)},
        {80.0f, g80},
        {160.0f, g80 * std::pow(2.0, slope3)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(s.at(c.r, 1, amag), c.expected, c.expected * kRelTolFloat) << "r " << c.r;
    }
}

// The parameter set holds 50 segments; all of them are used (50 segments of slope -1
// give 1/r everywhere), and a count outside 1..50 ends the run with a message.
TEST(Gsprd, FiftySegmentsAndIllegalCounts) {
    Spreading s;
    s.nsegs = kListCapacity;
    for (int i = 0; i < kListCapacity; ++i) {
        s.rlow[i] = 1.0f + 2.0f * static_cast<float>(i);
        s.a_s[i] = -1.0f;
    }
    for (float r : {0.5f, 26.0f, 98.5f, 99.0f, 500.0f}) {
        EXPECT_NEAR(s.at(r), 1.0 / r, kRelTolFloat / r) << "r " << r;  // 50 products
    }
    for (int32_t n : {0, kListCapacity + 1}) {
        s.nsegs = n;
        try {
            s.at(10.0f);
            ADD_FAILURE() << "nsegs " << n << " accepted";
        } catch (const textio::Fatal& e) {
            EXPECT_NE(std::string(e.what()).find("nsegs = " + std::to_string(n)),
                      std::string::npos);
        }
    }
}

// Source model 9 measures the path from a depth h = 10^(0.15 amag - 0.05) km.
TEST(Rmod, DepthTermOfModel9) {
    const double h = std::pow(10.0, 0.15 * 6.33 - 0.05);
    EXPECT_NEAR(rmod(0.0f, 9, 6.33f), h, h * kRelTolFloat);
    EXPECT_NEAR(rmod(0.0f, 9, 6.33f), 7.9, 0.05);
    EXPECT_NEAR(rmod(30.0f, 9, 6.33f), std::hypot(30.0, h), 30.0 * kRelTolFloat);
    EXPECT_EQ(rmod(30.0f, 1, 6.33f), 30.0f);
    EXPECT_EQ(rmod(0.0f, 3, 6.33f), 0.0f);

    Spreading s;
    s.nsegs = 1;
    s.rlow[0] = 1.0f;
    s.a_s[0] = -1.0f;
    EXPECT_NEAR(s.at(0.0f, 9, 6.33f), 1.0 / h, kRelTolFloat / h);
}

ParameterSet q_model(float fr1, float Qr1, float s1, float ft1, float ft2, float fr2, float qr2,
                     float s2) {
    ParameterSet p;
    p.q_params = QParams{fr1, Qr1, s1, ft1, ft2, fr2, qr2, s2, 3.5f};
    return p;
}

// Three-branch Q: 1000 to 0.2 Hz, 180 f^0.45 from 1 Hz, and the log-log line between;
// reference values are the closed forms in double.
TEST(Q, ThreeBranches) {
    ParameterSet p = q_model(1.0f, 1000.0f, 0.0f, 0.2f, 1.0f, 1.0f, 180.0f, 0.45f);
    const double st = std::log10(0.18) / std::log10(5.0);
    struct Case {
        float f;
        double expected;
    };
    const Case cases[] = {
        {0.0f, 9999.0},
        {0.05f, 1000.0},
        {0.2f, 1000.0},
        {0.5f, 1000.0 * std::pow(2.5, st)},
        {0.999f, 1000.0 * std::pow(0.999 / 0.2, st)},
        {1.0f, 180.0},
        {2.0f, 180.0 * std::pow(2.0, 0.45)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(q(p, c.f), c.expected, c.expected * kRelTolFloat) << "f " << c.f;
    }
    EXPECT_NEAR(p.state.q.st, -1.0655, kAbsTolSlope);
    EXPECT_NEAR(q(p, 0.5f), 376.7, 376.7 * kRelTolFigure);
    EXPECT_NEAR(q(p, 2.0f), 245.9, 245.9 * kRelTolFigure);
    EXPECT_FALSE(p.state.q.to_be_formed);
    // The branch ends as written: ft1 belongs to the low branch, ft2 to the high branch.
    EXPECT_EQ(q(p, 0.2f), 1000.0f);
    EXPECT_EQ(q(p, 1.0f), 180.0f);
}

// Rounding points of the transition, against a gfortran program that evaluates the same
// formulas in default real: st divides the two logarithms after rounding each to single
// precision. With qr2 = 250 this matters: dividing the unrounded logarithms gives st one ulp
// away, and Q(0.5) and Q(0.9) one ulp higher.
TEST(Q, TransitionSlopeFromSinglePrecisionLogarithms) {
    ParameterSet p = q_model(1.0f, 1000.0f, 0.0f, 0.2f, 1.0f, 1.0f, 250.0f, 0.45f);
    struct Case {
        float f;
        uint32_t bits;
    };
    const Case cases[] = {
        {0.5f, 0x43E317B9u},  // 454.185333
        {0.9f, 0x4388DFF0u},  // 273.749512
    };
    for (const Case& c : cases) {
        EXPECT_EQ(q(p, c.f), std::bit_cast<float>(c.bits)) << "f " << c.f;
    }
    EXPECT_EQ(p.state.q.st, std::bit_cast<float>(0xBF5C81A4u));  // -0.861353159
}

// The transition values are formed at the first call and kept for the run, even if
// q_params changed afterwards; a new parameter set forms them again.
TEST(Q, TransitionFormedOnce) {
    ParameterSet p = q_model(1.0f, 1000.0f, 0.0f, 0.2f, 1.0f, 1.0f, 180.0f, 0.45f);
    const float first = q(p, 0.5f);
    p.q_params.qr2 = 360.0f;
    EXPECT_EQ(q(p, 0.5f), first);
    ParameterSet fresh = q_model(1.0f, 1000.0f, 0.0f, 0.2f, 1.0f, 1.0f, 360.0f, 0.45f);
    EXPECT_NE(q(fresh, 0.5f), first);
}

// Without a transition (ft1 = ft2) the low branch holds up to ft1 and the high branch
// beyond; with all references at 1 Hz both give 180 f^0.45.
TEST(Q, NoTransition) {
    ParameterSet p = q_model(1.0f, 100.0f, 0.0f, 1.0f, 1.0f, 1.0f, 180.0f, 0.45f);
    EXPECT_EQ(q(p, 1.0f), 100.0f);
    EXPECT_NEAR(q(p, 1.0001f), 180.0, 180.0 * kRelTolFigure);
    EXPECT_EQ(p.state.q.st, 0.0f);

    ParameterSet same = q_model(1.0f, 180.0f, 0.45f, 1.0f, 1.0f, 1.0f, 180.0f, 0.45f);
    for (float f : {0.1f, 0.5f, 1.0f, 3.0f, 10.0f}) {
        const double expected = 180.0 * std::pow(double(f), 0.45);
        EXPECT_NEAR(q(same, f), expected, expected * kRelTolFloat) << "f " << f;
    }
    EXPECT_EQ(q(same, 0.0f), 9999.0f);
}

TEST(Dursource, WeightedInverseCorners) {
    EXPECT_NEAR(dursource(1.0f, 0.5f, 0.0f, 3.0f), 2.0, 2.0 * kRelTolFloat);
    EXPECT_NEAR(dursource(0.5f, 0.25f, 0.5f, 2.0f), 2.25, 2.25 * kRelTolFloat);
}

struct Knots {
    int32_t nknots = 0;
    RealList rdur{}, dur{};
    float slast = 0.0f;
    float at(float r, int32_t numsource = 1, float amag = 6.0f) const {
        return durpath(r, nknots, rdur.data(), dur.data(), slast, numsource, amag);
    }
};

// Knots (10, 2 s), (70, 8 s), (130, 11 s), slope 0.05 s/km beyond: interpolation inside,
// the last knot's value at the last knot, the slope beyond it, and below the first knot
// the first knot's duration (no interval to its left).
TEST(Durpath, InterpolationEndsAndBelowFirstKnot) {
    Knots k;
    k.nknots = 3;
    k.rdur[0] = 10.0f;
    k.dur[0] = 2.0f;
    k.rdur[1] = 70.0f;
    k.dur[1] = 8.0f;
    k.rdur[2] = 130.0f;
    k.dur[2] = 11.0f;
    k.slast = 0.05f;
    struct Case {
        float r;
        double expected;
    };
    const Case cases[] = {
        {10.0f, 2.0},   {40.0f, 5.0},   {70.0f, 8.0}, {100.0f, 9.5},
        {130.0f, 11.0}, {230.0f, 16.0}, {5.0f, 2.0},  {0.0f, 2.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(k.at(c.r), c.expected, c.expected * kRelTolFloat) << "r " << c.r;
    }
    // Model 9 at r = 0 is measured from the depth h (about 7.9 km at M 6.33, still below
    // the first knot) and at r = 60 from sqrt(h^2 + 60^2).
    const double h = std::pow(10.0, 0.15 * 6.33 - 0.05);
    EXPECT_NEAR(k.at(0.0f, 9, 6.33f), 2.0, 2.0 * kRelTolFloat);
    const double d60 = 2.0 + 6.0 * (std::hypot(60.0, h) - 10.0) / 60.0;
    EXPECT_NEAR(k.at(60.0f, 9, 6.33f), d60, d60 * kRelTolFloat);
}

TEST(Durpath, SingleKnotAndIllegalCounts) {
    Knots k;
    k.nknots = 1;
    k.rdur[0] = 0.0f;
    k.dur[0] = 0.0f;
    k.slast = 0.1f;
    EXPECT_NEAR(k.at(50.0f), 5.0, 5.0 * kRelTolFloat);
    EXPECT_EQ(k.at(0.0f), 0.0f);
    k.rdur[0] = 20.0f;
    k.dur[0] = 3.0f;
    EXPECT_EQ(k.at(5.0f), 3.0f);
    for (int32_t n : {0, kListCapacity + 1}) {
        k.nknots = n;
        EXPECT_THROW(k.at(10.0f), textio::Fatal) << "nknots " << n;
    }
}

}  // namespace
}  // namespace korva
