#include "gm_td/gm_td.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "gm_td/record_sums.hpp"
#include "reference_stats.hpp"
#include "textio/fatal.hpp"
#include "wna_rock_fixture.hpp"

namespace {

// The engine sums in extended and double precision and rounds the means to 32 bits; the
// reference sums in double precision.
constexpr double kRelTolMean = 1e-6;
// One-pass sums of squares against the 32-bit mean lose about eps_float*mean^2/variance.
constexpr double kRelTolSd = 1e-4;

// Every result of one gm_td call.
struct Result {
    std::vector<float> psv, sd_psv;
    float pga = 0, sd_pga = 0, pgv = 0, sd_pgv = 0, pgd = 0, sd_pgd = 0, arias = 0, sd_arias = 0;
    std::vector<float> acc, vel, dis;
    std::string console;
};

constexpr float kUnwritten = -12345.0f;

// Runs gm_td with standard output captured; the arrays start at kUnwritten.
Result run(korva::ParameterSet& p, const fixture::Layout& l, std::vector<float> per, char psvcalc,
           int32_t isim_save, int32_t threads = 1) {
    Result r;
    const auto nper = static_cast<int32_t>(per.size());
    r.psv.assign(per.size(), kUnwritten);
    r.sd_psv.assign(per.size(), kUnwritten);
    r.acc.assign(l.npw2, kUnwritten);
    r.vel.assign(l.npw2, kUnwritten);
    r.dis.assign(l.npw2, kUnwritten);
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    try {
        korva::gm_td(p, nper == 0 ? nullptr : per.data(), nper, nper == 0 ? nullptr : r.psv.data(),
                     nper == 0 ? nullptr : r.sd_psv.data(), r.pga, r.sd_pga, r.pgv, r.sd_pgv, r.pgd,
                     r.sd_pgd, r.arias, r.sd_arias, psvcalc, isim_save, r.acc.data(), r.vel.data(),
                     r.dis.data(), l.nstart, l.nstop, l.npw2, l.te,
                     korva::RecordRun{threads, nullptr});
    } catch (...) {
        std::cout.rdbuf(old);
        throw;
    }
    std::cout.rdbuf(old);
    r.console = captured.str();
    return r;
}

void expect_rel_near(double actual, double expected, double rel, const char* what) {
    EXPECT_NEAR(actual, expected, rel * std::fabs(expected)) << what;
}

const std::vector<float> kPeriods = {0.1f, 0.5f, 2.0f};

// Source of the figure: pi/(2*981) * 1000 cm^2/s^3 = 1.60121 cm/s.
TEST(AriasIntensity, MeanIntegralOf1000Gives1_6012) {
    const float pi = 4.0f * std::atan(1.0f);
    EXPECT_NEAR(korva::arias_intensity(pi, 1000.0f), 1.6012f, 0.00005f);
    EXPECT_FLOAT_EQ(korva::kAriasFactor, 1.0f / 1962.0f);
}

// Means and standard deviations over three records against the records regenerated from
// the seed and measured independently; also the pi and twopi the engine sets.
TEST(GmTd, StatisticsMatchIndependentTwoPassComputation) {
    auto p = fixture::wna_rock(3);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const auto ref = reference::simulate(*p, l, kPeriods);
    p->const_params.pi = 0.0f;
    const Result r = run(*p, l, kPeriods, 'Y', 0);

    EXPECT_EQ(p->const_params.pi, 4.0f * std::atan(1.0f));
    expect_rel_near(r.pga, ref.pga.mean, kRelTolMean, "pga");
    expect_rel_near(r.pgv, ref.pgv.mean, kRelTolMean, "pgv");
    expect_rel_near(r.pgd, ref.pgd.mean, kRelTolMean, "pgd");
    expect_rel_near(r.sd_pga, ref.pga.sd, kRelTolSd, "sd_pga");
    expect_rel_near(r.sd_pgv, ref.pgv.sd, kRelTolSd, "sd_pgv");
    expect_rel_near(r.sd_pgd, ref.pgd.sd, kRelTolSd, "sd_pgd");
    const double arias_factor = std::acos(-1.0) / 1962.0;
    expect_rel_near(r.arias, arias_factor * ref.q.mean, 1e-5, "arias");
    expect_rel_near(r.sd_arias, arias_factor * ref.q.sd, kRelTolSd, "sd_arias");
    for (std::size_t j = 0; j < kPeriods.size(); ++j) {
        SCOPED_TRACE(j);
        // the psv sum is a 32-bit real
        expect_rel_near(r.psv[j], ref.psv[j].mean, 1e-6 * 3, "psv");
        expect_rel_near(r.sd_psv[j], ref.psv[j].sd, kRelTolSd, "sd_psv");
    }
    EXPECT_GT(r.sd_pga, 0.0f);
}

// One record: the means are that record's values and every spread is 0.
TEST(GmTd, OneSimulationHasZeroSpreads) {
    auto p = fixture::wna_rock(1);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const auto ref = reference::simulate(*p, l, kPeriods);
    const Result r = run(*p, l, kPeriods, 'y', 1);

    EXPECT_FLOAT_EQ(r.pga, static_cast<float>(ref.pga.mean));
    EXPECT_FLOAT_EQ(r.pgv, static_cast<float>(ref.pgv.mean));
    EXPECT_FLOAT_EQ(r.pgd, static_cast<float>(ref.pgd.mean));
    for (float sd : {r.sd_pga, r.sd_pgv, r.sd_pgd, r.sd_arias}) EXPECT_EQ(sd, 0.0f);
    for (std::size_t j = 0; j < kPeriods.size(); ++j) {
        EXPECT_FLOAT_EQ(r.psv[j], static_cast<float>(ref.psv[j].mean));
        EXPECT_EQ(r.sd_psv[j], 0.0f);
    }
    // the saved record's own peaks are the means
    EXPECT_EQ(static_cast<float>(reference::peak(r.acc)), r.pga);
    EXPECT_EQ(static_cast<float>(reference::peak(r.vel)), r.pgv);
}

// Without response spectra psv is left alone and sd_psv cleared; with no periods at all
// neither array is touched and the progress lines say 0 periods.
TEST(GmTd, NoResponseSpectra) {
    auto p = fixture::wna_rock(2);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const Result with = run(*p, l, kPeriods, 'Y', 0);
    for (char answer : {'n', 'N', ' ', 'x'}) {
        SCOPED_TRACE(answer);
        const Result r = run(*p, l, kPeriods, answer, 0);
        for (std::size_t j = 0; j < kPeriods.size(); ++j) {
            EXPECT_EQ(r.psv[j], kUnwritten);
            EXPECT_EQ(r.sd_psv[j], 0.0f);
        }
        EXPECT_EQ(r.pga, with.pga);
        EXPECT_EQ(r.sd_arias, with.sd_arias);
    }
    const Result none = run(*p, l, {}, 'N', 0);
    EXPECT_EQ(none.pga, with.pga);
    EXPECT_NE(none.console.find("and rs at   0 periods."), std::string::npos);
}

// The three series of simulation isim_save come back; any number outside 1..nsims leaves
// the arrays as they were.
TEST(GmTd, SavedSimulation) {
    auto p = fixture::wna_rock(3);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const auto ref = reference::simulate(*p, l, {});
    const Result second = run(*p, l, {}, 'N', 2);
    EXPECT_EQ(second.acc, ref.acc[1]);
    EXPECT_EQ(second.vel, ref.vel[1]);
    EXPECT_EQ(second.dis, ref.dis[1]);
    EXPECT_EQ(run(*p, l, {}, 'N', 3).acc, ref.acc[2]);

    for (int32_t isim_save : {0, -1, 4, 1000}) {
        SCOPED_TRACE(isim_save);
        const Result r = run(*p, l, {}, 'N', isim_save);
        for (const auto* a : {&r.acc, &r.vel, &r.dis}) {
            EXPECT_EQ(std::count(a->begin(), a->end(), kUnwritten), l.npw2);
        }
        EXPECT_EQ(r.pga, second.pga);
    }
}

// The records run on any number of threads with the same bits: means, spreads, the saved
// record and the console, for Gaussian and uniform noise and a number of periods that
// fills no whole block of oscillator lanes.
TEST(GmTd, AnyThreadCountGivesTheSameBits) {
    std::vector<float> periods;
    for (int32_t j = 0; j < 11; ++j) periods.push_back(0.05f * static_cast<float>(j + 1));
    for (const int32_t iran_type : {0, 1}) {
        auto p = fixture::wna_rock(5);
        p->tdsim_params.iran_type = iran_type;
        const auto l = fixture::start_pair(*p, 20.0f, 6.0f);
        const Result one = run(*p, l, periods, 'Y', 4, 1);
        for (const int32_t threads : {2, 7}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, iran_type " +
                         std::to_string(iran_type));
            const Result r = run(*p, l, periods, 'Y', 4, threads);
            EXPECT_EQ(r.psv, one.psv);
            EXPECT_EQ(r.sd_psv, one.sd_psv);
            for (const auto& [a, b] : {std::pair{r.pga, one.pga},
                                       {r.sd_pga, one.sd_pga},
                                       {r.pgv, one.pgv},
                                       {r.sd_pgv, one.sd_pgv},
                                       {r.pgd, one.pgd},
                                       {r.sd_pgd, one.sd_pgd},
                                       {r.arias, one.arias},
                                       {r.sd_arias, one.sd_arias}}) {
                EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b));
            }
            EXPECT_EQ(r.acc, one.acc);
            EXPECT_EQ(r.vel, one.vel);
            EXPECT_EQ(r.dis, one.dis);
            EXPECT_EQ(r.console, one.console);
        }
    }
}

// The stream restarts from the seed at every call, whatever was drawn in between; the
// seed is truncated toward zero (123.7 is 123).
TEST(GmTd, EveryCallRestartsTheRandomStream) {
    auto p = fixture::wna_rock(2);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const Result first = run(*p, l, kPeriods, 'Y', 1);
    EXPECT_NE(p->tdsim_params.iseed, -123);
    std::vector<float> scratch(l.npw2);
    korva::acc_ts(*p, scratch.data(), l.nstart, l.nstop, l.npw2, l.te);
    p->tdsim_params.seed = 123.7f;
    const Result again = run(*p, l, kPeriods, 'Y', 1);
    EXPECT_EQ(again.acc, first.acc);
    EXPECT_EQ(again.pga, first.pga);
    EXPECT_EQ(again.sd_pgd, first.sd_pgd);
    EXPECT_EQ(again.psv, first.psv);
    EXPECT_EQ(again.sd_psv, first.sd_psv);
    p->tdsim_params.seed = -123.0f;
    EXPECT_EQ(run(*p, l, {}, 'N', 1).acc, first.acc);
}

// A larger magnitude on the same layout reuses the noise, so the two records differ only
// through the spectrum: strongly correlated (independent noise would give about 0), but
// not identical.
TEST(GmTd, PairsWithTheSameLayoutShareTheNoise) {
    auto p = fixture::wna_rock(1);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const Result small = run(*p, l, {}, 'N', 1);
    p->magdist.amag = 5.5f;
    p->misc.new_mr = 1;
    fixture::Layout derived;  // get_npts derives the new source; the records keep layout l
    korva::get_npts(*p, derived.nstart, derived.nstop, derived.npw2, derived.te);
    const Result large = run(*p, l, {}, 'N', 1);
    double sab = 0, saa = 0, sbb = 0;
    for (int32_t i = 0; i < l.npw2; ++i) {
        sab += double(small.acc[i]) * large.acc[i];
        saa += double(small.acc[i]) * small.acc[i];
        sbb += double(large.acc[i]) * large.acc[i];
    }
    const double corr = sab / std::sqrt(saa * sbb);
    EXPECT_GT(corr, 0.5);
    EXPECT_LT(corr, 0.9999);
    EXPECT_GT(large.pga, small.pga);
}

// The console: an empty line, then one progress line per record in the layout 3(A,I3),A.
TEST(GmTd, ProgressLines) {
    auto p = fixture::wna_rock(2);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    EXPECT_EQ(run(*p, l, kPeriods, 'Y', 0).console,
              "\n"
              "+ Patience! Computing accelerogram #   1 of   2 and rs at   3 periods.\n"
              "+ Patience! Computing accelerogram #   2 of   2 and rs at   3 periods.\n");
}

// sd/sqrt(N)/mean, and 0 for a mean of 0. Source: closed form; 100 records with
// sd = 0.3*mean give 0.03.
TEST(RelativeSem, Table) {
    EXPECT_FLOAT_EQ(korva::relative_sem(0.3f * 20.0f, 10.0f, 20.0f), 0.03f);
    EXPECT_EQ(korva::relative_sem(0.0f, 1.0f, 5.0f), 0.0f);
    EXPECT_EQ(korva::relative_sem(0.0f, 3.0f, 0.0f), 0.0f);
    EXPECT_EQ(korva::relative_sem(1.0f, 3.0f, 0.0f), 0.0f);
}

TEST(GmTd, NoSimulationsIsRefused) {
    auto p = fixture::wna_rock(0);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    EXPECT_THROW(run(*p, l, kPeriods, 'Y', 0), textio::Fatal);
}

// Two hand-made records of kHandSamples samples, measured one by one: peaks 5 (the
// negative extreme) and 3 (the positive one).
constexpr int32_t kHandSamples = 8;
void add_hand_made_records(korva::RecordSums& sums) {
    constexpr int32_t n = kHandSamples;
    const float rec1[n] = {0, -5, 2, 0, 0, 0, 0, 0};
    const float rec2[n] = {0, 1, 3, 0, 0, 0, 0, 0};
    std::vector<float> save(n);
    for (const float* rec : {rec1, rec2}) {
        std::copy(rec, rec + n, sums.acc());
        sums.add_record(0, 1, save.data(), save.data(), save.data());
    }
}

// Records measured one by one, with hand-made series: the peak is the larger absolute
// extreme, negative or positive.
TEST(RecordSums, PeakIsTheLargerAbsoluteExtreme) {
    auto p = fixture::wna_rock(2);
    p->tdsim_params.dt = 0.01f;
    korva::RecordSums sums(*p, nullptr, 0, 'N', kHandSamples);
    add_hand_made_records(sums);
    float pga, sd_pga, pgv, sd_pgv, pgd, sd_pgd, arias, sd_arias;
    sums.statistics(2, nullptr, nullptr, pga, sd_pga, pgv, sd_pgv, pgd, sd_pgd, arias, sd_arias);
    EXPECT_FLOAT_EQ(pga, 4.0f);
    EXPECT_FLOAT_EQ(sd_pga, std::sqrt(2.0f));
    // integral of a^2 by the exact rule for linear segments, dt/3*(a0^2 + a0*a1 + a1^2)
    const double q1 = 0.01 / 3 * ((25.0) + (25 - 10 + 4) + 4);
    const double q2 = 0.01 / 3 * ((1.0) + (1 + 3 + 9) + 9);
    EXPECT_NEAR(arias, std::acos(-1.0) / 1962 * (q1 + q2) / 2, 1e-7);
}

// Records that agree give a spread of 0, never the root of a rounding-negative variance.
TEST(SampleSd, Table) {
    struct Case {
        double sum_sq;
        float mean;
        int32_t n;
        float expected;
    };
    // source: closed form sqrt((sum_sq/n - mean^2) * n/(n-1))
    const Case cases[] = {
        {3.0 * double(0.1f) * double(0.1f), 0.1f, 3, 0.0f},
        {3.0 * double(0.1f) * double(0.1f) * (1 - 1e-12), 0.1f, 3, 0.0f},
        {1.0 + 9.0, 2.0f, 2, std::sqrt(2.0f)},
        {4.0 * 4, 2.0f, 4, 0.0f},
    };
    for (const Case& c : cases) {
        const float sd = korva::sample_sd(c.sum_sq, c.mean, c.n);
        EXPECT_FALSE(std::isnan(sd));
        EXPECT_NEAR(sd, c.expected, 1e-6f);
    }
}

}  // namespace

namespace {

// The typed result of gm_td against its separate-results form, for the same pair: the
// same bits in every mean and spread, and a response ordinate exactly where response
// spectra are asked for.
TEST(GmTdResult, SameBitsAsTheSeparateResults) {
    struct Case {
        int32_t nsims;
        char psvcalc;
        std::vector<float> per;
    };
    const std::vector<Case> cases = {
        {3, 'Y', kPeriods}, {3, 'N', kPeriods}, {1, 'y', kPeriods}, {2, 'Y', {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nsims) + " records, psvcalc " + c.psvcalc + ", " +
                     std::to_string(c.per.size()) + " periods");
        auto p = fixture::wna_rock(c.nsims);
        const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
        const Result old_form = run(*p, l, c.per, c.psvcalc, 0);

        std::vector<float> save(static_cast<std::size_t>(l.npw2));
        std::ostringstream captured;
        std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
        const korva::TdResult r = korva::gm_td(
            *p, c.per.empty() ? nullptr : c.per.data(), static_cast<int32_t>(c.per.size()),
            c.psvcalc, 0, save.data(), save.data(), save.data(), l.nstart, l.nstop, l.npw2, l.te);
        std::cout.rdbuf(old);
        EXPECT_EQ(captured.str(), old_form.console);

        const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
        const std::pair<korva::MeanSd, std::pair<float, float>> peaks[] = {
            {r.pga, {old_form.pga, old_form.sd_pga}},
            {r.pgv, {old_form.pgv, old_form.sd_pgv}},
            {r.pgd, {old_form.pgd, old_form.sd_pgd}},
            {r.arias, {old_form.arias, old_form.sd_arias}}};
        for (const auto& [typed, separate] : peaks) {
            EXPECT_EQ(bits(typed.mean), bits(separate.first));
            EXPECT_EQ(bits(typed.sd), bits(separate.second));
        }
        const bool spectra = (c.psvcalc == 'Y' || c.psvcalc == 'y');
        ASSERT_EQ(r.psv.size(), spectra ? c.per.size() : 0u);
        for (std::size_t j = 0; j < r.psv.size(); ++j) {
            EXPECT_EQ(bits(r.psv[j].mean), bits(old_form.psv[j]));
            EXPECT_EQ(bits(r.psv[j].sd), bits(old_form.sd_psv[j]));
        }
    }
}

// The record sums' typed statistics on two hand-made records (peaks 5 and 3, no
// oscillators): mean 4, sample spread sqrt(2), no response ordinates.
TEST(RecordSumsResult, HandMadeRecords) {
    auto p = fixture::wna_rock(2);
    p->tdsim_params.dt = 0.01f;
    korva::RecordSums sums(*p, nullptr, 0, 'N', kHandSamples);
    add_hand_made_records(sums);
    const korva::TdResult r = sums.statistics(2);
    EXPECT_FLOAT_EQ(r.pga.mean, 4.0f);
    EXPECT_FLOAT_EQ(r.pga.sd, std::sqrt(2.0f));
    EXPECT_TRUE(r.psv.empty());
    // Arias intensity of each record: pi/(2*981) times the exact integral of a^2 over its
    // linear segments, dt/3*(a0^2 + a0*a1 + a1^2)
    const double q1 = 0.01 / 3 * ((25.0) + (25 - 10 + 4) + 4);
    const double q2 = 0.01 / 3 * ((1.0) + (1 + 3 + 9) + 9);
    const double a1 = std::acos(-1.0) / 1962 * q1;
    const double a2 = std::acos(-1.0) / 1962 * q2;
    EXPECT_NEAR(r.arias.mean, (a1 + a2) / 2, 1e-7);
    EXPECT_NEAR(r.arias.sd, std::fabs(a1 - a2) / std::sqrt(2.0), 1e-6);
}

}  // namespace
