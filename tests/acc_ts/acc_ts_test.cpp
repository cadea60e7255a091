// Record layout, windows and the synthesis of one record.
#include "acc_ts/acc_ts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "recipes/fft.hpp"
#include "recipes/random.hpp"
#include "rvtdsubs/spectral_model.hpp"
#include "textio/fatal.hpp"

namespace korva {
namespace {

// A single-corner model whose duration is exactly 10 s at any distance: no source
// duration (both weights 0) and one path-duration knot of 10 s with zero slope.
ParameterSet model() {
    ParameterSet p;
    auto& c = p.const_params;
    c.rho = 2.8f;
    c.beta = 3.7f;
    c.prtitn = 0.707f;
    c.rtp = 0.55f;
    c.fs = 2.0f;
    p.source_shape_params.numsource = 1;
    p.source_shape_params.pf = 2.0f;
    p.source_shape_params.pd = 1.0f;
    p.source_scale_params.stressc = 100.0f;
    p.source_scale_params.amagc = 6.0f;
    auto& g = p.gsprd_params;
    g.nsegs = 1;
    g.r_ref = 1.0f;
    g.rlow[0] = 1.0f;
    g.a_s[0] = -1.0f;
    g.m_s[0] = 6.5f;
    auto& q = p.q_params;
    q.fr1 = q.ft1 = q.ft2 = q.fr2 = 1.0f;
    q.Qr1 = q.qr2 = 180.0f;
    q.s1 = q.s2 = 0.45f;
    q.c_q = 3.5f;
    p.path_dur_params.nknots = 1;
    p.path_dur_params.rdur[0] = 0.0f;
    p.path_dur_params.dur[0] = 10.0f;
    p.site_amp_params.namps = 1;
    p.site_amp_params.famp[0] = 1.0f;
    p.site_amp_params.amp[0] = 1.0f;
    p.site_dimin_params.fm = 1000.0f;
    p.site_dimin_params.akappa = 0.03f;
    p.lowcut_filter__params.norder = 2;
    auto& w = p.wind_params;
    w.taper = 0.05f;
    w.eps_w = 0.2f;
    w.eta_w = 0.05f;
    w.f_tb2te = 2.0f;
    w.f_te_xtnd = 1.0f;
    auto& td = p.tdsim_params;
    td.dur_fctr = 1.5f;
    td.dt = 0.01f;
    p.magdist.r = 20.0f;
    p.magdist.amag = 6.0f;
    p.misc.new_mr = 1;
    return p;
}

// Layouts worked by hand from the duration 10 s and dt = 0.01 s:
//   box: nw = 1000, ntaper = int(0.05*1000) = 50, n_noise = 1050 (1051 noise samples);
//        T = 0.01 + 1.5*1050*0.01 = 15.76 s, T/dt + 1 = 1577: p = 10, and 1023*dt < T
//        doubles 1024 to 2048;
//   low cut 0.1 Hz of order 4: t_low = 1.5*2/0.1 = 30 s raises tshift 10 s to 30 s,
//        nstart = int(30/0.01 + 1) = 3001, T = 30 + 30.01 + 15.75 = 75.76 s: 8192;
//   order 1 of the same filter: t_low = 1.5*(1 div 2)/0.1 = 0, tshift stays 10 s;
//   exponential: te = 2*10 = 20 s, n_noise = int(1*20/0.01) = 2000,
//        T = 0.01 + 1.5*20 = 30.01 s: 4096.
struct LayoutCase {
    const char* name;
    int32_t indxwind;
    float tshift, fcut;
    int32_t norder;
    int32_t nstart, nstop, npw2;
    float tshift_after, te;  // te: the exponential window's end time; -1 = left as given
};
const LayoutCase kLayouts[] = {
    {"box", 0, 0.0f, 0.0f, 2, 1, 1051, 2048, 0.0f, -1.0f},
    {"box, low-cut lead", 0, 10.0f, 0.1f, 4, 3001, 4051, 8192, 30.0f, -1.0f},
    {"box, odd order", 0, 10.0f, 0.1f, 1, 1001, 2051, 4096, 10.0f, -1.0f},
    {"exponential", 1, 0.0f, 0.0f, 2, 1, 2001, 4096, 0.0f, 20.0f},
};

TEST(GetNpts, LayoutsOfTheWorkedCases) {
    for (const auto& c : kLayouts) {
        ParameterSet p = model();
        p.wind_params.indxwind = c.indxwind;
        p.tdsim_params.tshift = c.tshift;
        p.lowcut_filter__params.fcut = c.fcut;
        p.lowcut_filter__params.norder = c.norder;
        int32_t nstart = 0, nstop = 0, npw2 = 0;
        float te = -1.0f;
        get_npts(p, nstart, nstop, npw2, te);
        EXPECT_FLOAT_EQ(p.misc.durex, 10.0f) << c.name;
        EXPECT_EQ(nstart, c.nstart) << c.name;
        EXPECT_EQ(nstop, c.nstop) << c.name;
        EXPECT_EQ(npw2, c.npw2) << c.name;
        EXPECT_FLOAT_EQ(p.tdsim_params.tshift, c.tshift_after) << c.name;
        EXPECT_FLOAT_EQ(te, c.te) << c.name;
        EXPECT_GE(static_cast<float>(npw2 - 1) * p.tdsim_params.dt,
                  (nstop - nstart) * p.tdsim_params.dt * p.tdsim_params.dur_fctr)
            << c.name;
    }
}

// The raised tshift stays for later pairs, even when a later layout needs no lead.
TEST(GetNpts, RaisedTshiftIsKeptForTheRestOfTheRun) {
    ParameterSet p = model();
    p.tdsim_params.tshift = 10.0f;
    p.lowcut_filter__params.fcut = 0.1f;
    p.lowcut_filter__params.norder = 4;
    int32_t nstart = 0, nstop = 0, npw2 = 0;
    float te = 0.0f;
    get_npts(p, nstart, nstop, npw2, te);
    p.magdist.r = 100.0f;
    p.magdist.amag = 5.0f;
    get_npts(p, nstart, nstop, npw2, te);
    EXPECT_FLOAT_EQ(p.tdsim_params.tshift, 30.0f);
    EXPECT_EQ(nstart, 3001);
}

// Layouts that describe no record are refused instead of being simulated: source model 10
// (zero corner frequencies, so an infinite or undefined source duration), a time step of 0
// and a record too short for the spectral normalisation.
TEST(GetNpts, LayoutsOfNoRecordAreRefused) {
    struct Case {
        const char* name;
        void (*change)(ParameterSet&);
    };
    const Case cases[] = {
        {"model 10, weights 1 and 0: 1/0",
         [](ParameterSet& p) {
             p.source_shape_params.numsource = 10;
             p.source_dur_params.w_fa = 1.0f;
         }},
        {"model 10, weights 0: 0/0", [](ParameterSet& p) { p.source_shape_params.numsource = 10; }},
        {"dt 0", [](ParameterSet& p) { p.tdsim_params.dt = 0.0f; }},
        {"two samples",
         [](ParameterSet& p) {
             p.path_dur_params.dur[0] = 0.0f;
             p.tdsim_params.dur_fctr = 0.0f;
         }},
    };
    for (const Case& c : cases) {
        ParameterSet p = model();
        c.change(p);
        int32_t nstart = 0, nstop = 0, npw2 = 0;
        float te = 0.0f;
        EXPECT_THROW(get_npts(p, nstart, nstop, npw2, te), textio::Fatal) << c.name;
    }
}

// Layouts whose noise would not lie within its record, or whose sample counts would not
// fit a 32-bit count, are refused by get_npts with a message that names the cause and
// never a wrapped (negative) length. The model's record: durex = 10 s, dt = 0.01 s, box
// window, so nstart = 1, nstop = 1051, and at dur_fctr = 0.5 T = 0.01 + 5.25 s, npw2 = 1024.
TEST(GetNpts, NoiseThatDoesNotFitItsRecordIsRefused) {
    struct Case {
        const char* name;
        void (*change)(ParameterSet&);
        std::vector<std::string> named;  // texts the message must hold
    };
    const Case cases[] = {
        {"dur_fctr 0.5: nstop 1051 beyond npw2 1024",
         [](ParameterSet& p) { p.tdsim_params.dur_fctr = 0.5f; },
         {"dur_fctr = 0.5", "nstop = 1051", "npw2 = 1024"}},
        {"huge f_te_xtnd",
         [](ParameterSet& p) {
             p.wind_params.indxwind = 1;
             p.wind_params.f_te_xtnd = 1.0e30f;
         },
         {"f_te_xtnd*te/dt", "2^29"}},
        {"tiny dt", [](ParameterSet& p) { p.tdsim_params.dt = 1.0e-9f; }, {"durex/dt", "2^29"}},
        {"tshift not a number",
         [](ParameterSet& p) { p.tdsim_params.tshift = std::numeric_limits<float>::quiet_NaN(); },
         {"tshift = nan"}},
        {"taper -2", [](ParameterSet& p) { p.wind_params.taper = -2.0f; }, {"taper = -2"}},
    };
    for (const Case& c : cases) {
        ParameterSet p = model();
        c.change(p);
        int32_t nstart = 0, nstop = 0, npw2 = 0;
        float te = 0.0f;
        try {
            get_npts(p, nstart, nstop, npw2, te);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const textio::Fatal& e) {
            const std::string m = e.what();
            for (const std::string& t : c.named) EXPECT_NE(m.find(t), std::string::npos) << m;
            EXPECT_EQ(m.find("of -"), std::string::npos) << m;  // no wrapped count
        }
    }
}

// The synthesis itself refuses a layout whose noise lies outside its record, so that no
// record is ever drawn past the end of its array.
TEST(RecordSynthesis, LayoutOutsideTheRecordIsRefused) {
    const int32_t layouts[][3] = {{1, 1051, 1024}, {0, 100, 1024}, {1, 100, 2}};
    for (const auto& l : layouts) {
        ParameterSet p = model();
        EXPECT_THROW(RecordSynthesis(p, l[0], l[1], l[2], 0.0f), textio::Fatal)
            << l[0] << " .. " << l[1] << " in " << l[2];
    }
}

std::string fixed(float v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

// b = -eps ln(eta)/(1 + eps(ln eps - 1)), c = b/eps, a = (e/eps)^b for eps_w = 0.2,
// eta_w = 0.05: the model's figures of the 32-bit shape constants, to their printed digits
// (an independent double-precision evaluation gives 1.25314975, 6.26574873, 26.3117724),
// and the window at 1.5 te.
constexpr double kRelTolWindow = 1e-6;  // 32-bit power and exponential of the factor
constexpr double kAbsTolFigure = 5e-8;  // half a unit in the last digit of 0.0036228
TEST(WindExp, ShapeConstantsAndValues) {
    ParameterSet p = model();
    int32_t new_mr = 1;
    const float te = 20.0f;
    EXPECT_EQ(wind_exp(p, 0.0f, te, 0.2f, 0.05f, new_mr), 0.0f);
    EXPECT_EQ(new_mr, 0);
    const auto& k = p.state.wind_exp;
    EXPECT_EQ(fixed(k.b, 7), "1.2531497");
    EXPECT_EQ(fixed(k.c, 7), "6.2657490");
    EXPECT_EQ(fixed(k.a, 6), "26.311771");

    const struct {
        float t;
        double expected;
    } table[] = {{0.2f * te, 1.0}, {te, 0.05}, {1.5f * te, 0.0036228}};
    for (const auto& c : table) {
        EXPECT_NEAR(wind_exp(p, c.t, te, 0.2f, 0.05f, new_mr), c.expected,
                    kRelTolWindow * c.expected + kAbsTolFigure)
            << "t = " << c.t;
    }
    EXPECT_EQ(wind_exp(p, -1.0f, te, 0.2f, 0.05f, new_mr), 0.0f);
}

// With new_mr = 0 the constants of the last new pair are kept, whatever eps_w and eta_w
// are passed; a new pair recomputes them.
TEST(WindExp, ConstantsRecomputedOnlyForANewPair) {
    ParameterSet p = model();
    int32_t new_mr = 1;
    wind_exp(p, 1.0f, 10.0f, 0.2f, 0.05f, new_mr);
    const float b = p.state.wind_exp.b;
    wind_exp(p, 1.0f, 10.0f, 0.4f, 0.1f, new_mr);
    EXPECT_EQ(p.state.wind_exp.b, b);
    EXPECT_NEAR(wind_exp(p, 2.0f, 10.0f, 0.4f, 0.1f, new_mr), 1.0f, kRelTolWindow);  // 0.2 te
    new_mr = 1;
    EXPECT_NEAR(wind_exp(p, 4.0f, 10.0f, 0.4f, 0.1f, new_mr), 1.0f, kRelTolWindow);  // 0.4 te
    EXPECT_NE(p.state.wind_exp.b, b);
}

TEST(WindBox, ZeroOutsideOneInsideAndRaisedSineRamps) {
    EXPECT_EQ(wind_box(4, 5, 20, 0), 0.0f);
    EXPECT_EQ(wind_box(21, 5, 20, 0), 0.0f);
    for (int32_t i = 5; i <= 20; ++i) EXPECT_EQ(wind_box(i, 5, 20, 0), 1.0f) << i;

    // ramp of 4 samples over 1..21: 0 at 1, 0.5(1 - cos(pi j/4)) at 1 + j, 1 from 5 to 17
    constexpr double kAbsTolRamp = 1e-6;  // 32-bit sine
    for (int32_t j = 0; j <= 4; ++j) {
        const double expected = 0.5 * (1 - std::cos(M_PI * j / 4));
        EXPECT_NEAR(wind_box(1 + j, 1, 21, 4), expected, kAbsTolRamp) << j;
        EXPECT_NEAR(wind_box(21 - j, 1, 21, 4), expected, kAbsTolRamp) << j;
    }
    EXPECT_EQ(wind_box(11, 1, 21, 4), 1.0f);
}

struct Record {
    int32_t nstart = 0, nstop = 0, npw2 = 0;
    float te = 0.0f;
    std::vector<float> acc;
};

Record simulate(ParameterSet& p) {
    Record r;
    get_npts(p, r.nstart, r.nstop, r.npw2, r.te);
    r.acc.assign(r.npw2, 0.0f);
    acc_ts(p, r.acc.data(), r.nstart, r.nstop, r.npw2, r.te);
    return r;
}

// The record's spectrum divided by the model is the windowed noise's own spectrum,
// normalised to unit mean-square amplitude: dt*F(f)/spect_amp(f) = N(f)/rms|N|, with N
// drawn here from the same seed (one deviate per noise sample, in order) and windowed.
// This holds the noise positions, the window, the normalisation and the scaling of the
// inverse transform; the zero frequency of the record is 0.
struct Deviation {
    double spectrum = 0;   // largest |dt F/amp - N/rms| over the frequencies 1..npw2/2-1
    double zero_mean = 0;  // |sum acc| / sum |acc|
};
Deviation compare_with_noise(ParameterSet& p, int32_t seed) {
    p.tdsim_params.iseed = seed;
    const Record r = simulate(p);
    EXPECT_EQ(p.const_params.igm_or_osc, 1);
    EXPECT_EQ(p.const_params.idisvelacc, 2);

    ParameterSet fresh = model();
    int32_t iseed = seed;
    int32_t new_mr = 1;
    const float dt = p.tdsim_params.dt;
    std::vector<float> noise(r.npw2, 0.0f);
    for (int32_t i = r.nstart; i <= r.nstop; ++i) {
        const float n = p.tdsim_params.iran_type == 0
                            ? gasdev(iseed, fresh.state.random)
                            : static_cast<float>(ran1(iseed, fresh.state.random) - 0.5L);
        const float w = p.wind_params.indxwind == 0
                            ? 1.0f
                            : wind_exp(fresh, dt * static_cast<float>(i - r.nstart), r.te,
                                       p.wind_params.eps_w, p.wind_params.eta_w, new_mr);
        noise[i - 1] = n * w;
    }
    realft(noise.data(), r.npw2, +1);
    std::vector<float> record_fft = r.acc;
    realft(record_fft.data(), r.npw2, +1);

    const int32_t nfreq = r.npw2 / 2 - 1;
    double sumsq = 0;
    for (int32_t j = 2; j < r.npw2; ++j) sumsq += double(noise[j]) * noise[j];
    const double rms = std::sqrt(sumsq / nfreq);
    const float df = 1.0f / (dt * static_cast<float>(r.npw2));
    Deviation d;
    for (int32_t k = 1; k <= nfreq; ++k) {
        const double amp = static_cast<float>(spect_amp(p, static_cast<float>(k) * df));
        for (int32_t j : {2 * k, 2 * k + 1}) {
            d.spectrum = std::max(d.spectrum, std::fabs(dt * record_fft[j] / amp - noise[j] / rms));
        }
    }
    double sum = 0, sum_abs = 0;
    for (float a : r.acc) {
        sum += a;
        sum_abs += std::fabs(a);
    }
    d.zero_mean = sum_abs > 0 ? std::fabs(sum) / sum_abs : 1.0;
    return d;
}

constexpr double kAbsTolNormalisedSpectrum = 1e-4;  // two 32-bit transforms, unit rms
constexpr double kRelTolZeroMean = 1e-7;            // npw2 roundings of 2^-24 against sum |acc|

TEST(AccTs, RecordIsTheWindowedNoiseShapedByTheModelWithoutZeroFrequency) {
    const struct {
        const char* name;
        int32_t indxwind, iran_type;
    } cases[] = {{"box, Gaussian", 0, 0}, {"box, uniform", 0, 1}, {"exponential, Gaussian", 1, 0}};
    for (const auto& c : cases) {
        ParameterSet p = model();
        p.wind_params.indxwind = c.indxwind;
        p.tdsim_params.iran_type = c.iran_type;
        p.tdsim_params.tshift = 2.0f;  // noise from sample 201
        const Deviation d = compare_with_noise(p, -123);
        EXPECT_LT(d.spectrum, kAbsTolNormalisedSpectrum) << c.name;
        EXPECT_LT(d.zero_mean, kRelTolZeroMean) << c.name;
        if (c.indxwind != 0) {
            EXPECT_EQ(p.misc.new_mr, 0) << c.name;
        }
    }
}

TEST(AccTs, SameSeedRepeatsTheRecordAndTheStreamContinues) {
    ParameterSet p = model();
    p.tdsim_params.iseed = -123;
    const Record first = simulate(p);
    std::vector<float> next(first.npw2);
    acc_ts(p, next.data(), first.nstart, first.nstop, first.npw2, first.te);
    EXPECT_NE(next, first.acc);

    p.tdsim_params.iseed = -123;
    const Record again = simulate(p);
    EXPECT_EQ(again.acc, first.acc);

    ParameterSet u = model();
    u.tdsim_params.iran_type = 1;
    u.tdsim_params.iseed = -123;
    EXPECT_NE(simulate(u).acc, first.acc);
}

// Skipping a record's noise leaves the stream where drawing it does: the same seed,
// shuffle table and spare deviate (its value when one waits), for Gaussian and uniform
// noise, odd and even noise lengths, a first record that restarts the stream, a seed of
// magnitude below 1 (which keeps an old spare), and record after record.
TEST(RecordSynthesis, SkippingTheNoiseLeavesTheStreamAsDrawingIt) {
    for (const int32_t iran_type : {0, 1}) {
        for (const int32_t first_seed : {-123, 0, -1}) {
            for (const int32_t nstop : {1, 2, 3, 40, 41, 1000}) {
                ParameterSet p = model();
                p.tdsim_params.iran_type = iran_type;
                const int32_t npw2 = 1024;
                const RecordSynthesis synthesis(p, 1, nstop, npw2, 0.0f);
                int32_t drawn_seed = first_seed;
                RandomState drawn;
                drawn.iset = 1;  // a spare left over from before
                drawn.gset = 0.25f;
                int32_t skipped_seed = drawn_seed;
                RandomState skipped = drawn;
                std::vector<float> work(npw2);
                for (int32_t record = 0; record < 5; ++record) {
                    synthesis.draw_noise(drawn_seed, drawn, work.data());
                    synthesis.skip_noise(skipped_seed, skipped);
                    const std::string where = "iran_type " + std::to_string(iran_type) + " seed " +
                                              std::to_string(first_seed) + " nstop " +
                                              std::to_string(nstop) + " record " +
                                              std::to_string(record);
                    ASSERT_EQ(skipped_seed, drawn_seed) << where;
                    ASSERT_EQ(skipped.iv, drawn.iv) << where;
                    ASSERT_EQ(skipped.iy, drawn.iy) << where;
                    ASSERT_EQ(skipped.iset, drawn.iset) << where;
                    if (drawn.iset != 0) {
                        ASSERT_EQ(skipped.gset, drawn.gset) << where;
                    }
                }
            }
        }
    }
}

// A record drawn from a copy of the stream taken before it, and shaped, is acc_ts's record.
TEST(RecordSynthesis, DrawnAndShapedIsTheRecordOfAccTs) {
    ParameterSet p = model();
    int32_t nstart = 0, nstop = 0, npw2 = 0;
    float te = 0.0f;
    p.misc.new_mr = 1;
    get_npts(p, nstart, nstop, npw2, te);
    p.tdsim_params.iseed = -77;
    ParameterSet q = p;
    std::vector<float> expected(npw2), got(npw2), work(npw2);
    acc_ts(p, expected.data(), nstart, nstop, npw2, te);
    acc_ts(p, expected.data(), nstart, nstop, npw2, te);  // the second record of the stream
    const RecordSynthesis synthesis(q, nstart, nstop, npw2, te);
    synthesis.skip_noise(q.tdsim_params.iseed, q.state.random);
    int32_t seed = q.tdsim_params.iseed;
    RandomState random = q.state.random;
    synthesis.draw_noise(seed, random, work.data());
    synthesis.shape(work.data(), got.data());
    for (int32_t i = 0; i < npw2; ++i) ASSERT_EQ(got[i], expected[i]) << "sample " << i;
}

// The window and the spectrum left to the threads that shape the records: as many threads
// as the synthesis was made for shape a record each at the same time, and every record is
// the record of one thread bit for bit; the parameter set is left as one thread leaves it
// (the exponential window's shape derived once, the spectrum's settings). Both windows.
TEST(RecordSynthesis, TablesFormedByTheShapingThreadsGiveTheSameRecords) {
    for (const int32_t indxwind : {0, 1}) {
        ParameterSet base = model();
        base.wind_params.indxwind = indxwind;
        base.misc.new_mr = 1;
        int32_t nstart = 0, nstop = 0, npw2 = 0;
        float te = 0.0f;
        get_npts(base, nstart, nstop, npw2, te);
        base.tdsim_params.iseed = -91;
        auto record = [&](const RecordSynthesis& s, const ParameterSet& q) {
            std::vector<float> work(npw2), acc(npw2);
            int32_t seed = q.tdsim_params.iseed;
            RandomState random = q.state.random;
            s.draw_noise(seed, random, work.data());
            s.shape(work.data(), acc.data());
            return acc;
        };
        ParameterSet p1 = base;
        const RecordSynthesis one(p1, nstart, nstop, npw2, te, 1);
        const std::vector<float> expected = record(one, p1);
        for (const int32_t threads : {2, 7, 16}) {
            ParameterSet pn = base;
            const RecordSynthesis many(pn, nstart, nstop, npw2, te, threads);
            std::vector<std::vector<float>> got(static_cast<std::size_t>(threads));
            std::vector<std::thread> pool;
            for (int32_t t = 0; t < threads; ++t) {
                pool.emplace_back([&, t] { got[t] = record(many, pn); });
            }
            for (auto& t : pool) t.join();
            for (int32_t t = 0; t < threads; ++t) {
                ASSERT_EQ(got[t].size(), expected.size());
                for (int32_t i = 0; i < npw2; ++i) {
                    ASSERT_EQ(got[t][i], expected[i])
                        << "window " << indxwind << ", " << threads << " threads, thread " << t
                        << ", sample " << i;
                }
            }
            EXPECT_EQ(pn.misc.new_mr, p1.misc.new_mr) << threads;
            EXPECT_EQ(pn.state.wind_exp.a, p1.state.wind_exp.a) << threads;
            EXPECT_EQ(pn.state.wind_exp.b, p1.state.wind_exp.b) << threads;
            EXPECT_EQ(pn.state.wind_exp.c, p1.state.wind_exp.c) << threads;
            EXPECT_EQ(pn.const_params.const_am0_gsprd_value, p1.const_params.const_am0_gsprd_value);
            EXPECT_EQ(pn.const_params.igm_or_osc, 1);
            EXPECT_EQ(pn.const_params.idisvelacc, 2);
        }
    }
}

}  // namespace
}  // namespace korva
