// Assembly of the Fourier amplitude spectrum and the oscillator transfer function.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <vector>

#include "rvtdsubs/spectral_model.hpp"
#include "textio/fatal.hpp"

namespace korva {
namespace {

constexpr double kRelTolSpectrum = 5e-5;  // single-precision factors, am0 = 10^x, x ~ 25
constexpr double kRelTolRatio = 1e-6;     // ratios of amplitudes that share every factor
constexpr double kRelTolLowFreq = 1e-6;   // shape 1 - (f/fa)^2 at f = 1e-4 fa

// A complete model: Brune source (100 bars, M 6), two spreading segments, Q = 180 f^0.45,
// a three-point site table, kappa 0.03 s, fmax 50 Hz, a second-order low cut at 0.1 Hz.
ParameterSet full_model() {
    ParameterSet p;
    p.const_params.rho = 2.8f;
    p.const_params.beta = 3.5f;
    p.const_params.prtitn = 0.707f;
    p.const_params.rtp = 0.55f;
    p.const_params.fs = 2.0f;
    p.source_shape_params = SourceShapeParams{1, 2.0f, 1.0f};
    p.source_scale_params.stressc = 100.0f;
    p.source_scale_params.amagc = 6.0f;
    auto& g = p.gsprd_params;
    g.r_ref = 1.0f;
    g.nsegs = 2;
    g.rlow[0] = 1.0f;
    g.a_s[0] = -1.0f;
    g.rlow[1] = 70.0f;
    g.a_s[1] = -0.5f;
    p.q_params = QParams{1.0f, 180.0f, 0.45f, 1.0f, 1.0f, 1.0f, 180.0f, 0.45f, 3.5f};
    auto& s = p.site_amp_params;
    s.namps = 3;
    s.famp[0] = 0.1f;
    s.amp[0] = 1.0f;
    s.famp[1] = 1.0f;
    s.amp[1] = 2.0f;
    s.famp[2] = 10.0f;
    s.amp[2] = 3.0f;
    p.site_dimin_params = SiteDiminParams{50.0f, 0.03f, 0.0f, 6.0f};
    p.lowcut_filter__params = LowcutFilterParams{0.1f, 2};
    p.magdist = MagDist{30.0f, 6.0f};
    p.const_params.igm_or_osc = 1;
    return p;
}

// The same model evaluated independently in double from its closed forms.
double reference_amplitude(double f, int idisvelacc, int igm_or_osc, double fosc, double damp) {
    const double pi = std::acos(-1.0);
    const double am0 = std::pow(10.0, 1.5 * 6.0 + 16.05);
    const double fa = 4906000.0 * 3.5 * std::cbrt(100.0 / am0);
    const double c = 0.707 * 0.55 * 2.0 * 1e-20 / (4.0 * pi * 2.8 * 3.5 * 3.5 * 3.5 * 1.0);
    const double level = c * am0 / 30.0;
    const double lowcut = 1.0 / (1.0 + std::pow(0.1 / f, 4.0));
    const double shape = 1.0 / (1.0 + (f / fa) * (f / fa));
    double site;
    if (f <= 0.1)
        site = 1.0;
    else if (f >= 10.0)
        site = 3.0;
    else if (f < 1.0)
        site = std::pow(10.0, std::log10(f / 0.1) * std::log10(2.0));
    else
        site = 2.0 * std::pow(10.0, std::log10(f) * std::log10(1.5));
    const double q = 180.0 * std::pow(f, 0.45);
    const double dim =
        std::exp(-pi * f * (0.03 + 30.0 / (3.5 * q))) / std::sqrt(1.0 + std::pow(f / 50.0, 8.0));
    double a = std::pow(2.0 * pi * f, idisvelacc) * level * lowcut * shape * site * dim;
    if (igm_or_osc == 2) {
        const double g = (idisvelacc == 0) ? f * f : 1.0 / (4.0 * pi * pi);
        a *= 2.0 * pi * fosc * g /
             std::sqrt(std::pow(fosc * fosc - f * f, 2) + std::pow(2 * damp * f * fosc, 2));
    }
    return a;
}

void set_pair(ParameterSet& p) {
    spect_scale(p);
    const_am0_gsprd(p);
}

TEST(SpectAmp, AgreesWithIndependentProduct) {
    ParameterSet p = full_model();
    set_pair(p);
    for (int kind = 0; kind <= 2; ++kind) {
        p.const_params.idisvelacc = kind;
        for (float f : {0.05f, 0.3f, 2.0f, 8.0f, 25.0f}) {
            const double expected = reference_amplitude(f, kind, 1, 0.0, 0.0);
            EXPECT_NEAR(static_cast<double>(spect_amp(p, f)), expected, expected * kRelTolSpectrum)
                << "idisvelacc " << kind << " f " << f;
        }
    }
    // Oscillator response (pseudo-velocity) for displacement and acceleration input.
    p.const_params.igm_or_osc = 2;
    p.rs.fosc = 2.0f;
    p.rs.damp = 0.05f;
    for (int kind : {0, 2}) {
        p.const_params.idisvelacc = kind;
        for (float f : {0.3f, 1.9f, 2.0f, 6.0f}) {
            const double expected = reference_amplitude(f, kind, 2, 2.0, 0.05);
            EXPECT_NEAR(static_cast<double>(spect_amp(p, f)), expected, expected * kRelTolSpectrum)
                << "oscillator, idisvelacc " << kind << " f " << f;
        }
    }
}

// The amplitude rounded to single precision, for every kind of motion and spectrum, against
// a gfortran program that forms the factors in default real and their product in the
// written order in real(10). These cases tell the extended-precision product from a
// single-precision one (one to two ulps away) and, at 0.3 and 8 Hz, from the same factors
// multiplied in reverse order. igm_or_osc = 0 leaves out the oscillator factor like 1, and
// velocity input to the oscillator gives 0.
TEST(SpectAmp, ExtendedPrecisionProductInWrittenOrder) {
    ParameterSet p = full_model();
    set_pair(p);
    p.rs.fosc = 2.0f;
    p.rs.damp = 0.05f;
    struct Case {
        float f;
        int32_t igm_or_osc;
        int32_t idisvelacc;
        uint32_t bits;
    };
    const Case cases[] = {
        {0.05f, 1, 1, 0x3D0A66ECu},                             // 3.37895602e-02
        {0.3f, 1, 0, 0x3FB29322u},                              // 1.39511514
        {0.3f, 2, 0, 0x3ECE9677u},                              // 4.03491706e-01
        {0.3f, 2, 2, 0x3ECE9677u},                              // 4.03491706e-01
        {2.0f, 1, 2, 0x4160EB47u},                              // 1.40574408e+01
        {2.0f, 0, 2, 0x4160EB47u},                              // as igm_or_osc = 1
        {2.0f, 2, 2, 0x4132FC21u},                              // 1.11865549e+01
        {2.0f, 2, 1, 0x00000000u},  {8.0f, 1, 1, 0x3E2672DEu},  // 1.62547559e-01
        {8.0f, 1, 2, 0x4102BA80u},                              // 8.17053223
    };
    for (const Case& c : cases) {
        p.const_params.igm_or_osc = c.igm_or_osc;
        p.const_params.idisvelacc = c.idisvelacc;
        EXPECT_EQ(static_cast<float>(spect_amp(p, c.f)), std::bit_cast<float>(c.bits))
            << "f " << c.f << " igm_or_osc " << c.igm_or_osc << " idisvelacc " << c.idisvelacc;
    }
}

// Without filters, site, kappa or attenuation the displacement spectrum tends to the
// per-pair level at low frequency (the shape tends to 1).
TEST(SpectAmp, LowFrequencyLevel) {
    ParameterSet p = full_model();
    p.lowcut_filter__params.fcut = 0.0f;
    p.site_amp_params.namps = 1;
    p.site_amp_params.amp[0] = 1.0f;
    p.site_dimin_params = SiteDiminParams{1e6f, 0.0f, 0.0f, 6.0f};
    p.q_params = QParams{1.0f, 1e30f, 0.0f, 1.0f, 1.0f, 1.0f, 1e30f, 0.0f, 3.5f};
    set_pair(p);
    const double level = p.const_params.const_am0_gsprd_value;
    const float f = 1e-4f * p.source_scale_params.fa;
    EXPECT_NEAR(static_cast<double>(spect_amp(p, f)), level, level * kRelTolLowFreq);
    EXPECT_EQ(static_cast<double>(spect_amp(p, 0.0f)), level);
}

// Velocity and acceleration are displacement times (2 pi f) and (2 pi f)^2.
TEST(SpectAmp, MotionKindsDifferByPowersOfTwoPiF) {
    ParameterSet p = full_model();
    set_pair(p);
    const long double twopi = p.const_params.twopi;
    for (float f : {0.2f, 1.0f, 7.5f}) {
        p.const_params.idisvelacc = 0;
        const long double dis = spect_amp(p, f);
        p.const_params.idisvelacc = 1;
        const long double vel = spect_amp(p, f);
        p.const_params.idisvelacc = 2;
        const long double acc = spect_amp(p, f);
        const double w = static_cast<double>(twopi * f);
        EXPECT_NEAR(static_cast<double>(vel / dis), w, w * kRelTolRatio) << "f " << f;
        EXPECT_NEAR(static_cast<double>(acc / dis), w * w, w * w * kRelTolRatio) << "f " << f;
    }
    p.const_params.idisvelacc = 2;
    EXPECT_EQ(static_cast<double>(spect_amp(p, 0.0f)), 0.0);
}

// At resonance the relative displacement per ground displacement is 1/(2 damp), and the
// pseudo-velocity factor of the spectrum twopi fosc/(2 damp) = pi fosc/damp.
TEST(Harmoscf, ResonanceAndInputKinds) {
    const double pi = std::acos(-1.0);
    for (float damp : {0.05f, 0.2f}) {
        EXPECT_NEAR(harmoscf(3.0f, 3.0f, damp, 0), 1.0 / (2.0 * damp), kRelTolRatio / (2.0 * damp));
    }
    EXPECT_EQ(harmoscf(3.0f, 3.0f, 0.05f, 1), 0.0f);  // velocity input is not supported
    const double acc = 1.0 / (4.0 * pi * pi) / (2.0 * 0.05 * 9.0);
    EXPECT_NEAR(harmoscf(3.0f, 3.0f, 0.05f, 2), acc, acc * kRelTolRatio);
    EXPECT_NEAR(harmoscf(0.0f, 2.0f, 0.05f, 2), 1.0 / (4.0 * pi * pi * 4.0), kRelTolRatio);
    EXPECT_EQ(harmoscf(0.0f, 2.0f, 0.05f, 0), 0.0f);

    ParameterSet p = full_model();
    set_pair(p);
    p.rs.fosc = 1.5f;
    p.rs.damp = 0.05f;
    const long double ground = spect_amp(p, 1.5f);
    p.const_params.igm_or_osc = 2;
    const long double osc = spect_amp(p, 1.5f);
    const double factor = pi * 1.5 / 0.05;
    EXPECT_NEAR(static_cast<double>(osc / ground), factor, factor * kRelTolRatio);
}

TEST(Korvafas, DerivesPairAndFillsAmplitudes) {
    ParameterSet p = full_model();
    p.const_params.idisvelacc = 2;
    korvafas(p, nullptr, nullptr, 0);
    EXPECT_GT(p.source_scale_params.am0, 0.0f);
    EXPECT_GT(p.source_scale_params.fa, 0.0f);
    EXPECT_GT(p.const_params.const_am0_gsprd_value, 0.0f);

    p.magdist = MagDist{80.0f, 5.0f};
    const float freq[] = {0.1f, 1.0f, 10.0f};
    float fas[3] = {};
    korvafas(p, fas, freq, 3);
    EXPECT_NEAR(p.source_scale_params.am0, std::pow(10.0, 23.55), 1e19);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fas[i], static_cast<float>(spect_amp(p, freq[i])));
    }
}

TEST(SpectAmp, IllegalNumsourceStops) {
    ParameterSet p = full_model();
    set_pair(p);
    p.source_shape_params.numsource = 12;
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());
    EXPECT_THROW(spect_amp(p, 1.0f), textio::Fatal);
    std::cout.rdbuf(saved);
    EXPECT_EQ(console.str(), " !!!!!! numsource =    12, .ne. legal value; quitting !!!!!!\n");
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The hunted site factor of the moment integrations against the plain spectrum: the same
// bits at every frequency, whatever order the frequencies come in, for increasing site
// tables, a single point and a table with a repeated frequency (where no segment is
// hunted).
TEST(SpectAmpHunt, EveryAmplitudeIsBitForBitThePlainOne) {
    struct Table {
        const char* name;
        std::vector<float> famp, amp;
    };
    const std::vector<Table> tables = {
        {"three points", {0.1f, 1.0f, 10.0f}, {1.0f, 2.0f, 3.0f}},
        {"one point", {1.0f}, {1.7f}},
        {"eleven points",
         {0.01f, 0.09f, 0.16f, 0.51f, 0.84f, 1.25f, 2.26f, 3.17f, 6.05f, 16.6f, 61.2f},
         {1.0f, 1.1f, 1.18f, 1.42f, 1.58f, 1.74f, 2.06f, 2.25f, 2.58f, 3.13f, 4.0f}},
        {"repeated frequency", {0.1f, 1.0f, 1.0f, 10.0f}, {1.0f, 2.0f, 2.5f, 3.0f}},
    };
    // Increasing with the table's points themselves among them, then decreasing, then
    // jumping about.
    std::vector<float> freqs;
    for (int i = 0; i <= 4000; ++i)
        freqs.push_back(0.001f * std::pow(1.003f, static_cast<float>(i)));
    for (float f : {0.01f, 0.1f, 1.0f, 10.0f, 61.2f, 0.0f}) freqs.push_back(f);
    for (int i = 4000; i >= 0; i -= 7)
        freqs.push_back(0.001f * std::pow(1.003f, static_cast<float>(i)));
    uint32_t state = 12345u;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1664525u + 1013904223u;
        freqs.push_back(static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 80.0f);
    }
    for (const Table& t : tables) {
        for (int32_t igm : {1, 2}) {
            ParameterSet p = full_model();
            auto& s = p.site_amp_params;
            s.namps = static_cast<int32_t>(t.famp.size());
            std::copy(t.famp.begin(), t.famp.end(), s.famp.begin());
            std::copy(t.amp.begin(), t.amp.end(), s.amp.begin());
            set_pair(p);
            p.const_params.igm_or_osc = igm;
            p.const_params.idisvelacc = igm == 2 ? 0 : 2;
            p.rs.fosc = 2.0f;
            p.rs.damp = 0.05f;
            SpectrumHunt hunt;
            form_spectrum_hunt(p, hunt);
            for (float f : freqs) {
                const long double plain = spect_amp(p, f);
                const long double hunted = spect_amp(p, f, hunt);
                ASSERT_TRUE(plain == hunted) << t.name << ", igm_or_osc " << igm << ", f = " << f;
            }
        }
    }
}

// The spectrum of a group of frequencies against one frequency at a time: the same bits for
// every source model, kind of motion and oscillator, with and without the low cut, in
// groups of every size from none to more than the factors are formed for side by side.
TEST(SpectAmpGroup, EveryAmplitudeIsBitForBitTheSingleOne) {
    std::vector<float> freqs = {0.0f, 0.001f, 0.1f, 1.0f, 10.0f, 2.0f, 1.9f, 50.0f, 80.0f};
    uint32_t state = 2024u;
    for (int i = 0; i < 300; ++i) {
        state = state * 1664525u + 1013904223u;
        freqs.push_back(static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 60.0f);
    }
    const int32_t group_sizes[] = {0, 1, 3, 4, 7, 8, 9, 16, 17, 40};
    struct Motion {
        int32_t igm_or_osc, idisvelacc;
    };
    const Motion motions[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 2}, {2, 1}};
    for (int32_t numsource = 1; numsource <= 10; ++numsource) {
        for (float fcut : {0.1f, 0.0f}) {
            ParameterSet p = full_model();
            p.source_shape_params.numsource = numsource;
            p.source_scale_params.fbdfa = 4.0f;
            p.lowcut_filter__params.fcut = fcut;
            set_pair(p);
            for (const Motion& m : motions) {
                p.const_params.igm_or_osc = m.igm_or_osc;
                p.const_params.idisvelacc = m.idisvelacc;
                p.rs.fosc = 2.0f;
                p.rs.damp = 0.05f;
                SpectrumHunt single_hunt;
                form_spectrum_hunt(p, single_hunt);
                SpectrumHunt group_hunt;
                form_spectrum_hunt(p, group_hunt);
                std::vector<long double> group(freqs.size());
                size_t start = 0;
                for (size_t g = 0; start < freqs.size(); ++g) {
                    const size_t n =
                        std::min(freqs.size() - start,
                                 static_cast<size_t>(group_sizes[g % std::size(group_sizes)]));
                    spect_amp(p, freqs.data() + start, static_cast<int32_t>(n), group_hunt,
                              group.data() + start);
                    start += n;
                }
                for (size_t i = 0; i < freqs.size(); ++i) {
                    const long double single = spect_amp(p, freqs[i], single_hunt);
                    ASSERT_TRUE(single == group[i] || (std::isnan(single) && std::isnan(group[i])))
                        << "numsource " << numsource << ", fcut " << fcut << ", igm_or_osc "
                        << m.igm_or_osc << ", idisvelacc " << m.idisvelacc << ", f = " << freqs[i];
                }
            }
        }
    }
}

}  // namespace
}  // namespace korva
