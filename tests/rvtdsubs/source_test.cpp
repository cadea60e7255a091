// Source scaling, source shapes and the per-pair source level.
#include "rvtdsubs/source.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "textio/fatal.hpp"

namespace korva {
namespace {

constexpr double kRelTolFloat = 2e-6;   // a few single-precision roundings
constexpr double kRelTolPow = 2e-5;     // 10^x in single precision: x of order 25 carries
                                        // ~2e-6 absolute, i.e. ln(10)*2e-6 relative
constexpr double kRelTolFigure = 1e-3;  // figures quoted to three or four digits
constexpr double kAbsTolShape = 1e-6;   // shape factors are of order 1

ParameterSet model(int32_t numsource, float amag) {
    ParameterSet p;
    p.source_shape_params.numsource = numsource;
    p.source_shape_params.pf = 2.0f;
    p.source_shape_params.pd = 1.0f;
    p.source_scale_params.stressc = 100.0f;
    p.source_scale_params.dlsdm = 0.0f;
    p.source_scale_params.amagc = 6.0f;
    p.source_scale_params.fbdfa = 4.0f;
    p.const_params.beta = 3.5f;
    p.magdist.amag = amag;
    return p;
}

// Model 1 at M 6.0, stressc 100 bars, beta 3.5 km/s: am0 = 10^25.05 and the Brune corner
// 4906000 beta (stress/am0)^(1/3), both evaluated here in double.
TEST(SpectScale, Model1MomentAndCorner) {
    ParameterSet p = model(1, 6.0f);
    spect_scale(p);
    const double am0 = std::pow(10.0, 25.05);
    const double fa = 4906000.0 * 3.5 * std::cbrt(100.0 / am0);
    EXPECT_NEAR(p.source_scale_params.am0, am0, am0 * kRelTolPow);
    EXPECT_NEAR(p.source_scale_params.am0, 1.122e25, 1.122e25 * kRelTolFigure);
    EXPECT_NEAR(p.source_scale_params.fa, fa, fa * kRelTolPow);
    EXPECT_NEAR(p.source_scale_params.fa, 0.356, 0.356 * kRelTolFigure);
    EXPECT_EQ(p.source_scale_params.fb, p.source_scale_params.fa);
    EXPECT_EQ(p.source_scale_params.stress, 100.0f);
    EXPECT_EQ(p.source_scale_params.am0b_m0fa, 0.0f);
    EXPECT_EQ(p.const_params.pi, 4.0f * std::atan(1.0f));
    EXPECT_EQ(p.const_params.twopi, p.const_params.pi + p.const_params.pi);
}

// Model 2: the two corner formulas meet at amagc (fb/fa = fbdfa); below amagc both corners
// follow the moment at that ratio; above it fb stays at its amagc value (constant stress)
// while fa falls as am0^(-1/2), so fb/fa = fbdfa (am0/am0c)^(1/2) = fbdfa 10^(0.75 dM).
TEST(SpectScale, Model2CornerRatio) {
    struct Case {
        float amag;
        double ratio;
    };
    const Case cases[] = {
        {6.0f, 4.0}, {5.0f, 4.0}, {4.2f, 4.0}, {7.0f, 4.0 * std::pow(10.0, 0.75)}};
    ParameterSet at_c = model(2, 6.0f);
    spect_scale(at_c);
    for (const Case& c : cases) {
        ParameterSet p = model(2, c.amag);
        spect_scale(p);
        const auto& s = p.source_scale_params;
        EXPECT_NEAR(s.fb / s.fa, c.ratio, c.ratio * kRelTolPow) << "M " << c.amag;
        EXPECT_EQ(p.state.model2.am0c, at_c.source_scale_params.am0);
        EXPECT_EQ(s.stress, 100.0f);
        if (c.amag > 6.0f) {
            EXPECT_NEAR(s.fb, at_c.source_scale_params.fb,
                        at_c.source_scale_params.fb * kRelTolPow);
        }
    }
}

// Two-corner empirical models: at the magnitude threshold the single-corner branch applies
// (less-than-or-equal); just above, the weight of the upper corner is the fitted value.
TEST(SpectScale, MagnitudeThresholds) {
    struct Case {
        int32_t numsource;
        float amag;
        double fa;
        double fb;
        double weight;
    };
    const Case cases[] = {
        {3, 4.0f, std::pow(10.0, 2.678 - 2.0), std::pow(10.0, 2.678 - 2.0), 1.0},
        {3, 4.0001f, std::pow(10.0, 2.41 - 0.533 * 4.0001), std::pow(10.0, 1.43 - 0.188 * 4.0001),
         std::pow(10.0, 2.52 - 0.637 * 4.0001)},
        {4, 4.6f, std::pow(10.0, 2.689 - 2.3), std::pow(10.0, 2.689 - 2.3), 1.0},
        {6, 4.8f, std::pow(10.0, 2.617 - 2.4), std::pow(10.0, 2.617 - 2.4), 1.0},
        {6, 6.0f, std::pow(10.0, 2.181 - 0.496 * 6), std::pow(10.0, 1.308 - 0.227 * 6),
         std::pow(10.0, 3.223 - 0.67 * 6)},
        {9, 2.4f, std::pow(10.0, 1.431), std::pow(10.0, 1.431), 1.0},
        {7, 5.3f, 0.634, 0.634, 0.0},
        {7, 6.0f, std::pow(10.0, 3.409 - 0.681 * 6), std::pow(10.0, 1.495 - 0.319 * 6), 0.0},
        {5, 5.0f, std::pow(10.0, -0.2), std::pow(10.0, 0.9), 0.0},
        {8, 5.0f, std::pow(10.0, -0.188), std::pow(10.0, 1.109), 0.0},
        {10, 5.0f, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        ParameterSet p = model(c.numsource, c.amag);
        spect_scale(p);
        const auto& s = p.source_scale_params;
        EXPECT_NEAR(s.fa, c.fa, c.fa * kRelTolPow) << "model " << c.numsource;
        EXPECT_NEAR(s.fb, c.fb, c.fb * kRelTolPow) << "model " << c.numsource;
        EXPECT_NEAR(s.am0b_m0fa, c.weight, c.weight * kRelTolPow) << "model " << c.numsource;
        EXPECT_EQ(s.stress, 0.0f) << "models 3 to 10 leave stress alone";
    }
    ParameterSet p = model(3, 4.0001f);
    spect_scale(p);
    EXPECT_NEAR(p.source_scale_params.am0b_m0fa, 0.94, 0.01);
}

// Single-precision values against a gfortran program that evaluates the same formulas in
// default real. The exponent of am0 is formed in single precision: 1.5 M + 16.05 in double
// would move am0 by some 17 ulps (2e-6), which the tolerances above let through.
TEST(SpectScale, SinglePrecisionValues) {
    struct Case {
        int32_t numsource;
        float amag;
        uint32_t am0, fa, fb;
    };
    const Case cases[] = {
        {1, 6.0f, 0x69147F66u, 0x3EB646F3u, 0x3EB646F3u},  // 1.12201652e+25, 0.356010050
        {2, 6.5f, 0x6A50C412u, 0x3DD968B8u, 0x3F80E3B0u},  // 6.30956216e+25, 0.106156766,
                                                           // 1.00694847
    };
    for (const Case& c : cases) {
        ParameterSet p = model(c.numsource, c.amag);
        spect_scale(p);
        const auto& s = p.source_scale_params;
        EXPECT_EQ(s.am0, std::bit_cast<float>(c.am0)) << "model " << c.numsource;
        EXPECT_EQ(s.fa, std::bit_cast<float>(c.fa)) << "model " << c.numsource;
        EXPECT_EQ(s.fb, std::bit_cast<float>(c.fb)) << "model " << c.numsource;
    }
    ParameterSet p = model(1, 6.0f);
    p.const_params = ConstParams{2.8f, 3.7f, 0.707f, 0.55f, 2.0f};
    p.gsprd_params.r_ref = 1.0f;
    p.gsprd_params.nsegs = 1;
    p.gsprd_params.rlow[0] = 1.0f;
    const_am0_gsprd(p);
    EXPECT_EQ(p.const_params.const_, std::bit_cast<float>(0x18A8CE69u));  // 4.36354032e-24
}

// stress of a model 1 pair survives a later pair of another model.
TEST(SpectScale, StressSurvivesOtherModels) {
    ParameterSet p = model(1, 5.0f);
    p.source_scale_params.dlsdm = 0.2f;
    spect_scale(p);
    const float stress = p.source_scale_params.stress;
    EXPECT_NEAR(stress, 100.0 * std::pow(10.0, -0.2), 100.0 * kRelTolPow);
    p.source_shape_params.numsource = 4;
    p.magdist.amag = 6.0f;
    spect_scale(p);
    EXPECT_EQ(p.source_scale_params.stress, stress);
}

// Shape factors at the corner, where every model has a closed form, and at low frequency,
// where every shape tends to 1.
TEST(SpectShape, ClosedFormsAtTheCorner) {
    struct Case {
        int32_t numsource;
        float f;
        float fa;
        float fb;
        float pf;
        float pd;
        float eps;
        double expected;
    };
    const Case cases[] = {
        {1, 2.0f, 2.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.5},
        {1, 2.0f, 2.0f, 2.0f, 4.0f, 0.5f, 0.0f, 1.0 / std::sqrt(2.0)},
        {1, 4.0f, 2.0f, 2.0f, 4.0f, 0.5f, 0.0f, 1.0 / std::sqrt(17.0)},
        {2, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5},
        {8, 2.0f, 1.0f, 4.0f, 0.0f, 0.0f, 0.0f, std::pow(5.0, -0.75) * std::pow(1.25, -0.25)},
        {3, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.5},
        {4, 1.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.25f, 0.75 / 2.0 + 0.25 / (1.0 + 1.0 / 9.0)},
        {6, 1e-4f, 1.0f, 3.0f, 0.0f, 0.0f, 0.25f, 1.0},
        {9, 3.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.5f, 0.5 / 10.0 + 0.5 / 2.0},
        {5, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, std::pow(2.0, -0.25)},
        {7, 0.5f, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f, 1.0 / std::sqrt(1.0025)},
        {7, 2.0f, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.5 / std::sqrt(1.04)},
        {7, 1.0f, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f, 1.0 / std::sqrt(1.01)},  // f = fa: s = fa/f
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(spect_shape(c.f, c.fa, c.fb, c.pf, c.pd, c.eps, c.numsource), c.expected,
                    kAbsTolShape)
            << "model " << c.numsource << " f " << c.f;
    }
}

// Model 5 forms (f/fa)^8 and (f/fb)^8 as integer powers (three squarings), not as a
// real power: at these frequencies the two differ by one ulp of the shape. Reference
// bits: a gfortran program evaluating the shape in default real with the integer
// exponent 8 (fa 0.7 Hz, fb 3.1 Hz).
TEST(SpectShape, Model5EighthPowersBySquaring) {
    struct Case {
        float f;
        uint32_t expected;
    };
    const Case cases[] = {
        {1.15f, 0x3F1B74B4u},  // 6.072494984e-01 (a real power gives ...B5)
        {1.6f, 0x3EDFD266u},   // 4.371520877e-01 (...65)
        {2.9f, 0x3E6950BAu},   // 2.278470099e-01 (...B8)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spect_shape(c.f, 0.7f, 3.1f, 0.0f, 0.0f, 0.0f, 5),
                  std::bit_cast<float>(c.expected))
            << "f " << c.f;
    }
}

TEST(SpectShape, Model10IsFlat) {
    for (float f : {0.0f, 0.01f, 1.0f, 100.0f, 1e4f}) {
        EXPECT_EQ(spect_shape(f, 0.0f, 0.0f, 2.0f, 1.0f, 0.0f, 10), 1.0f);
    }
}

// const for rho 2.8, beta 3.7, prtitn 0.707, rtp 0.55, fs 2.0, r_ref 1.0 (figure of the
// model, checked here against the closed form in double); the per-pair level multiplies
// it by am0 and the spreading 1/r of a single segment of slope -1.
TEST(ConstAm0Gsprd, ConstantAndLevel) {
    ParameterSet p = model(1, 6.0f);
    auto& cp = p.const_params;
    cp.rho = 2.8f;
    cp.beta = 3.7f;
    cp.prtitn = 0.707f;
    cp.rtp = 0.55f;
    cp.fs = 2.0f;
    auto& g = p.gsprd_params;
    g.r_ref = 1.0f;
    g.nsegs = 1;
    g.rlow[0] = 1.0f;
    g.a_s[0] = -1.0f;
    p.magdist.r = 20.0f;
    spect_scale(p);
    const_am0_gsprd(p);
    const double expected =
        0.707 * 0.55 * 2.0 * 1e-20 / (4.0 * std::acos(-1.0) * 2.8 * 3.7 * 3.7 * 3.7 * 1.0);
    EXPECT_NEAR(cp.const_, expected, expected * kRelTolFloat);
    EXPECT_NEAR(cp.const_, 4.364e-24, 4.364e-24 * kRelTolFigure);
    const double level = double(cp.const_) * p.source_scale_params.am0 / 20.0;
    EXPECT_NEAR(cp.const_am0_gsprd_value, level, level * kRelTolFloat);
}

// An illegal model writes its console line (A, I5, A) and ends the run with a non-zero
// status, both from the scaling and from the shape.
TEST(IllegalNumsource, ConsoleLineAndFatal) {
    struct Case {
        int32_t numsource;
        const char* line;
    };
    const Case cases[] = {
        {0, " !!!!!! numsource =     0, .ne. legal value; quitting !!!!!!\n"},
        {11, " !!!!!! numsource =    11, .ne. legal value; quitting !!!!!!\n"},
        {-3, " !!!!!! numsource =    -3, .ne. legal value; quitting !!!!!!\n"},
    };
    for (const Case& c : cases) {
        for (int from_shape = 0; from_shape < 2; ++from_shape) {
            std::ostringstream console;
            std::streambuf* saved = std::cout.rdbuf(console.rdbuf());
            int status = 0;
            std::string diagnostic = "not thrown";
            try {
                if (from_shape) {
                    spect_shape(1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 0.0f, c.numsource);
                } else {
                    ParameterSet p = model(c.numsource, 6.0f);
                    spect_scale(p);
                }
            } catch (const textio::Fatal& e) {
                status = e.status();
                diagnostic = e.what();
            }
            std::cout.rdbuf(saved);
            EXPECT_EQ(console.str(), c.line);
            EXPECT_NE(status, 0);
            EXPECT_EQ(diagnostic, "");
        }
    }
}

}  // namespace
}  // namespace korva
