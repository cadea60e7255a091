// End-to-end tests of wavesynt: the built program runs in a scratch directory with scripted
// answers; its console, summary file and column files are checked line by line (the clock
// values of the Date, Time, Time Start/Stop and Elapsed lines are skipped).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "wavesynt_e2e_support.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::blanks;
using e2e::find_line;
using e2e::find_prefix;
using e2e::numbers;
using e2e::padded;
using e2e::read_lines;
using e2e::script;
using e2e::starts_with;

// Printed precisions: E10.2 and E9.2 keep 3 significant digits, E10.3 4, E11.4 5; a value
// read back is within half a unit of the last digit, relative to a mantissa of at least 1.
constexpr double kRelTol3Digits = 5.1e-3;
constexpr double kRelTol4Digits = 5.1e-4;
// psv of a column file (4 digits) against the oscillator driven by the 5-digit record.
constexpr double kRelTolPsv = 1.0e-3;
constexpr double kTwoPi = 6.283185307179586;

const std::string kPairHeading = " *********** NEW R AND M ***********";
const std::string kSavePrompt = " Save acc & vel time series? (y/n): ";
const std::string kSeriesNamePrompt = "    Enter file name for time series (cr=avd.col): ";
const std::string kLoopPrompt = " Compute results for another r and M (y/n;cr=quit)? ";
const std::string kSeriesHeading = "           T           A           V           D";

::testing::AssertionResult near_rel(double got, double want, double rel_tol) {
    if (std::abs(got - want) <= rel_tol * std::abs(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got << " differs from " << want << " by more than " << rel_tol << " relative";
}

// The result block of one pair in the summary: the lines from the pair heading on.
struct PairBlock {
    std::size_t heading = 0;  // index of the separator line
    double durex = 0.0;
    int npw2 = 0;
    double pgd = 0.0, sem_pgd = 0.0, pgv = 0.0, sem_pgv = 0.0, pga = 0.0, sem_pga = 0.0;
    double arias = 0.0, sem_arias = 0.0;
};

PairBlock pair_block(const std::vector<std::string>& s, std::size_t heading) {
    PairBlock b;
    b.heading = heading;
    const auto src = numbers(s.at(heading + 5));
    b.durex = src.back();
    const auto layout = numbers(s.at(heading + 7));
    b.npw2 = static_cast<int>(layout.at(0));
    const auto peaks = numbers(s.at(heading + 9));
    b.pgd = peaks.at(0), b.sem_pgd = peaks.at(1), b.pgv = peaks.at(2), b.sem_pgv = peaks.at(3);
    b.pga = peaks.at(4), b.sem_pga = peaks.at(5);
    const auto arias = numbers(s.at(heading + 11));
    b.arias = arias.at(0), b.sem_arias = arias.at(1);
    return b;
}

std::vector<PairBlock> pair_blocks(const std::vector<std::string>& s) {
    std::vector<PairBlock> blocks;
    for (std::size_t i = find_line(s, kPairHeading); i < s.size();
         i = find_line(s, kPairHeading, i + 1))
        blocks.push_back(pair_block(s, i));
    return blocks;
}

// The record-layout line of wavesynt: 2X,A,I6,1X,F8.5,2(1X,F6.1).
std::string layout_line(int npw2, const std::string& te) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6d", npw2);
    return "   npw2, dt, te, total duration = " + std::string(buf) + "  0.00500 " + te + " " +
           e2e::fixed(npw2 * 0.005, 6, 1);
}

// nsims = 1, the standard periods, a peak-motion file and the only simulation saved under
// the default name: the record in avd.col is the one the summary reports, and its
// oscillator response, computed here independently, is the summary's response spectrum.
TEST(Wavesynt, SingleSimulationSavesTheRecordThatTheSummaryReports) {
    const auto dir = e2e::scratch_dir("wavesynt_single");
    e2e::copy_fixture("wavesynt_n1.params", dir);
    const auto r =
        e2e::run_program("wavesynt", dir,
                         script({"one record", "wavesynt_n1.params", "sum.out", "y", "n", "y",
                                 "0.05", "20", "6", "rs.col", "y", "pk.col", "y", "1", "", "n"}));
    ASSERT_EQ(r.status, 0) << r.out_text;
    EXPECT_TRUE(r.err.empty());

    // Console from the first pair on.
    const std::vector<std::string> console_tail = {
        " dist: ",
        " amag: ",
        " Enter name of column file to contain response spectra: ",
        " Write pga, pgv, pgd to a column file (y/n)? ",
        " Enter name of column file to contain pga, pgv, pgd: ",
        kSavePrompt,
        "    Save which simulation (out of    1)? ",
        kSeriesNamePrompt,
        "",
        "+ Patience! Computing accelerogram #   1 of   1 and rs at  91 periods.",
        "",
        "",
        kLoopPrompt,
    };
    const std::size_t first = find_line(r.out, " dist: ");
    ASSERT_LT(first, r.out.size());
    EXPECT_EQ(std::vector<std::string>(r.out.begin() + static_cast<long>(first), r.out.end()),
              console_tail);

    // Summary header.
    const auto s = read_lines(dir / "sum.out");
    ASSERT_GT(s.size(), 9u);
    EXPECT_EQ(s[3], padded("one record", 80));
    EXPECT_EQ(s[4], " summary file: " + padded("sum.out", 20));
    EXPECT_EQ(s[5], " *** Results computed using WAVESYNT ***");
    EXPECT_TRUE(starts_with(s[6], " Date: "));
    EXPECT_TRUE(starts_with(s[7], " Time: "));
    EXPECT_EQ(s[8], " file with parameters: " + padded("wavesynt_n1.params", 20));

    // Pair header and results.
    const auto blocks = pair_blocks(s);
    ASSERT_EQ(blocks.size(), 1u);
    const PairBlock& b = blocks[0];
    const std::size_t h = b.heading;
    EXPECT_EQ(s[h - 1], "");
    EXPECT_EQ(numbers(s[h + 1]), (std::vector<double>{20.0, 6.0, 0.035}));
    EXPECT_TRUE(starts_with(s[h + 2], "   Time Start: "));
    EXPECT_EQ(s[h + 3], "   Column file: " + padded("rs.col", 30));
    EXPECT_TRUE(starts_with(s[h + 4], "   const= "));
    EXPECT_TRUE(starts_with(s[h + 5], "   amag, stress, fa, fb, durex= "));
    EXPECT_TRUE(starts_with(s[h + 6], "   am0, am0b_m0fa= "));
    // Exponential window: te = f_tb2te * durex = 2 durex (durex printed to 3 digits).
    const double te = numbers(s[h + 7]).at(2);
    EXPECT_NEAR(te, 2.0 * b.durex, 0.05 + 2.0 * kRelTol3Digits * b.durex);
    EXPECT_EQ(s[h + 7], layout_line(b.npw2, e2e::fixed(te, 6, 1)));
    EXPECT_EQ(s[h + 8], "    pgd(cm)    sem/pgd  pgv(cm/s)    sem/pgv pga(cm/s2)    sem/pga");
    EXPECT_EQ(s[h + 10], " Arias intensity(cm/s)  sem/Arias");
    // One record: every relative standard error is 0.
    for (double sem : {b.sem_pgd, b.sem_pgv, b.sem_pga, b.sem_arias}) EXPECT_EQ(sem, 0.0);
    EXPECT_GT(b.arias, 0.0);
    EXPECT_EQ(s[h + 12], "   Fractional oscillator damping =  0.050");
    EXPECT_EQ(s[h + 13], "    per(s)      freq psv(cm/s)    sem/psv psa(cm/s2)    psd(cm)");
    const auto periods = e2e::standard_periods();
    ASSERT_EQ(periods.size(), 91u);
    ASSERT_GE(s.size(), h + 14 + 91 + 3);
    std::vector<double> psv_summary;
    for (std::size_t j = 0; j < 91; ++j) {
        const std::string& line = s[h + 14 + j];
        const auto x = numbers(line);
        ASSERT_EQ(x.size(), 6u) << line;
        EXPECT_EQ(line.substr(0, 10), "   " + e2e::fixed(periods[j], 7, 3));
        EXPECT_TRUE(near_rel(x[1], 1.0 / periods[j], 5e-4 / x[1] + 1e-7)) << line;
        EXPECT_EQ(line.substr(31, 10), "  0.00E+00") << line;  // T32, E10.2
        const double w = kTwoPi / periods[j];
        EXPECT_TRUE(near_rel(x[4], w * x[2], 2 * kRelTol3Digits)) << line;
        EXPECT_TRUE(near_rel(x[5], x[2] / w, 2 * kRelTol3Digits)) << line;
        psv_summary.push_back(x[2]);
    }
    EXPECT_EQ(s[h + 14 + 91], "");
    EXPECT_TRUE(starts_with(s[h + 14 + 92], "   Time Stop: "));
    EXPECT_TRUE(starts_with(s[h + 14 + 93], "   Elapsed time (sec): "));
    EXPECT_EQ(s.size(), h + 14 + 94);

    // The time series: npw2 samples from time 0 at dt.
    const auto ts_lines = read_lines(dir / "avd.col");
    ASSERT_EQ(ts_lines.size(), static_cast<std::size_t>(b.npw2) + 1);
    EXPECT_EQ(ts_lines[0], kSeriesHeading);
    for (int i = 0; i < b.npw2; ++i) {
        const float t = static_cast<float>(i) * 0.005f;  // (i-1) dt in single precision
        ASSERT_EQ(ts_lines[i + 1].substr(0, 12), " " + e2e::fixed(t, 11, 6)) << i;
    }
    EXPECT_EQ(ts_lines[1].substr(0, 12), "    0.000000");
    const auto ts = e2e::time_series(ts_lines);
    ASSERT_EQ(ts.size(), static_cast<std::size_t>(b.npw2));

    // The peak-motion file holds pgd, pgv, pga to 4 digits.
    const auto pk = read_lines(dir / "pk.col");
    ASSERT_EQ(pk.size(), 3u);
    const auto pk1 = numbers(pk[1]);
    ASSERT_EQ(pk1.size(), 12u);
    const double pgd = pk1[1], pgv = pk1[6], pga = pk1[11];
    EXPECT_TRUE(near_rel(b.pgd, pgd, kRelTol3Digits));
    EXPECT_TRUE(near_rel(b.pgv, pgv, kRelTol3Digits));
    EXPECT_TRUE(near_rel(b.pga, pga, kRelTol3Digits));
    EXPECT_TRUE(near_rel(e2e::peak(ts.a), pga, kRelTol4Digits));
    EXPECT_TRUE(near_rel(e2e::peak(ts.v), pgv, kRelTol4Digits));
    EXPECT_TRUE(near_rel(e2e::peak(ts.d), pgd, kRelTol4Digits));

    // The response-spectrum column file, period by period, against the saved record.
    const auto rs = read_lines(dir / "rs.col");
    ASSERT_EQ(rs.size(), 92u);
    EXPECT_EQ(rs[0], "    per     freq sd:rs______ psv:rs______ psa:rs______ sem/psv:rs______");
    for (std::size_t j = 0; j < 91; ++j) {
        const std::string& line = rs[j + 1];
        const auto x = numbers(line);
        ASSERT_EQ(x.size(), 6u) << line;
        EXPECT_EQ(line.substr(0, 7), " " + e2e::fixed(periods[j], 6, 3));
        const double w = kTwoPi / periods[j];
        const double psv_osc = w * e2e::oscillator_peak(ts.a, 0.005, w, 0.05);
        EXPECT_TRUE(near_rel(x[3], psv_osc, kRelTolPsv)) << line;
        EXPECT_TRUE(near_rel(psv_summary[j], x[3], kRelTol3Digits)) << line;
        EXPECT_TRUE(near_rel(x[2], x[3] / w, 2 * kRelTol4Digits)) << line;
        EXPECT_TRUE(near_rel(x[4], w * x[3], 2 * kRelTol4Digits)) << line;
        EXPECT_EQ(x[5], 0.0) << line;
    }
}

// A second pair that saves under the first pair's name is asked again (two outputs of one
// run never share a name): each file holds its own pair's record. The column labels come
// from the root of each name.
TEST(Wavesynt, LaterPairSavingUnderTheSameNameIsAskedAgainAndLabelsFollowTheName) {
    const auto dir = e2e::scratch_dir("wavesynt_two_pairs");
    e2e::copy_fixture("wavesynt_n1.params", dir);
    const auto r = e2e::run_program("wavesynt", dir,
                                    script({"",
                                            "wavesynt_n1.params",
                                            "sum.out",
                                            "y",
                                            "n",
                                            "n",
                                            "0.05 0.1 2.0 5",
                                            "20",
                                            "7",
                                            "response_spectra.out",
                                            "n",
                                            "y",
                                            "1",
                                            "ts.col",
                                            "y",
                                            "20",
                                            "5",
                                            "spectra",
                                            "n",
                                            "y",
                                            "1",
                                            "ts.col",
                                            "ts2.col",
                                            "no"}));
    ASSERT_EQ(r.status, 0) << r.out_text;
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0],
              "time-series file \"ts.col\" is the time-series file \"ts.col\" of this run: two "
              "outputs of one run never share a name");
    EXPECT_EQ(e2e::count_lines(r.out, " ******* FILE IS ANOTHER OUTPUT OF THIS RUN ******* "), 1u);
    EXPECT_EQ(e2e::count_lines(r.out, " Write pga, pgv, pgd to a column file (y/n)? "), 2u);

    const auto s = read_lines(dir / "sum.out");
    const auto blocks = pair_blocks(s);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(s[blocks[0].heading + 3], "   Column file: " + padded("response_spectra.out", 30));
    EXPECT_EQ(s[blocks[1].heading + 3], "   Column file: " + padded("spectra", 30));
    // The M 7 record is longer than the M 5 one: leftovers of the first would show.
    ASSERT_GT(blocks[0].npw2, blocks[1].npw2);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto ts_lines = read_lines(dir / (k == 0 ? "ts.col" : "ts2.col"));
        ASSERT_EQ(ts_lines.size(), static_cast<std::size_t>(blocks[k].npw2) + 1);
        EXPECT_EQ(ts_lines[0], kSeriesHeading);
        EXPECT_TRUE(
            near_rel(e2e::peak(e2e::time_series(ts_lines).a), blocks[k].pga, kRelTol3Digits));
    }

    // Labels: root "response" (8 characters, no filler), and no root for a name without ".".
    struct Case {
        std::string file;
        std::string heading;
    };
    const std::vector<Case> cases = {
        {"response_spectra.out",
         "    per     freq sd:response psv:response psa:response sem/psv:response"},
        {"spectra", "    per     freq sd:________ psv:________ psa:________ sem/psv:________"},
    };
    // perlow 0.1 s, perhigh 2 s, 5 periods: 0.1 * 20^((i-1)/4).
    const std::vector<std::string> periods = {" 0.100", " 0.211", " 0.447", " 0.946", " 2.000"};
    for (const auto& c : cases) {
        const auto rs = read_lines(dir / c.file);
        ASSERT_EQ(rs.size(), 6u) << c.file;
        EXPECT_EQ(rs[0], c.heading);
        for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(rs[j + 1].substr(1, 6), periods[j]) << c.file;
    }
}

// Box window, three simulations, no response spectra. A simulation number outside 1..3 is
// refused and asked for again; an empty save answer writes no time series.
TEST(Wavesynt, SimulationOutsideTheRunIsAskedAgainAndEmptyAnswerSavesNothing) {
    const auto dir = e2e::scratch_dir("wavesynt_save_number");
    e2e::copy_fixture("wavesynt_box3.params", dir);
    const auto r =
        e2e::run_program("wavesynt", dir,
                         script({"", "wavesynt_box3.params", "sum.out", "n", "20", "6", "y", "0",
                                 "4", "2", "two.col", "y", "20", "6", "", "n"}));
    ASSERT_EQ(r.status, 0) << r.out_text;
    ASSERT_EQ(r.err.size(), 2u);
    EXPECT_NE(r.err[0].find("simulation 0 "), std::string::npos) << r.err[0];
    EXPECT_NE(r.err[0].find("1 to 3"), std::string::npos) << r.err[0];
    EXPECT_NE(r.err[1].find("simulation 4 "), std::string::npos) << r.err[1];
    EXPECT_EQ(e2e::count_lines(r.out, "    Save which simulation (out of    3)? "), 3u);
    EXPECT_EQ(e2e::count_lines(r.out, kSavePrompt), 2u);
    EXPECT_EQ(e2e::count_lines(r.out, kSeriesNamePrompt), 1u);
    EXPECT_EQ(e2e::count_lines(
                  r.out, "+ Patience! Computing accelerogram #   3 of   3 and rs at   0 periods."),
              2u);
    EXPECT_EQ(find_prefix(r.out, " Enter name of column file"), r.out.size());
    EXPECT_EQ(find_prefix(r.out, " Write pga"), r.out.size());

    const auto s = read_lines(dir / "sum.out");
    const auto blocks = pair_blocks(s);
    ASSERT_EQ(blocks.size(), 2u);
    for (const auto& b : blocks) {
        EXPECT_EQ(s[b.heading + 3], "   Column file: " + blanks(30));
        // The box window leaves te at 0.
        EXPECT_EQ(s[b.heading + 7], layout_line(b.npw2, "   0.0"));
        for (double sem : {b.sem_pgd, b.sem_pgv, b.sem_pga, b.sem_arias}) {
            EXPECT_GT(sem, 0.0);
            EXPECT_LT(sem, 1.0);
        }
        EXPECT_EQ(s[b.heading + 12], "");
        EXPECT_TRUE(starts_with(s[b.heading + 13], "   Time Stop: "));
    }
    EXPECT_EQ(find_prefix(s, "   Fractional oscillator damping"), s.size());
    // The same layout for both pairs, so the same noise: the same results.
    EXPECT_EQ(s[blocks[0].heading + 9], s[blocks[1].heading + 9]);

    const auto ts_lines = read_lines(dir / "two.col");
    ASSERT_EQ(ts_lines.size(), static_cast<std::size_t>(blocks[0].npw2) + 1);
    EXPECT_GT(e2e::peak(e2e::time_series(ts_lines).a), 0.0);
    EXPECT_FALSE(fs::exists(dir / "avd.col"));
}

// Three pairs with the same distance and magnitude simulate the same three records (the
// stream restarts for every pair, on the same layout); each pair saves a different one.
// From the three saved records, measured here independently, come the means, the sample
// standard deviations (N - 1) and the relative standard errors sd/sqrt(N)/mean that the
// summary and the response-spectrum column file print.
TEST(Wavesynt, MeansAndStandardErrorsFollowTheSavedRecords) {
    const auto dir = e2e::scratch_dir("wavesynt_statistics");
    e2e::copy_fixture("wavesynt_box3.params", dir);
    constexpr int kN = 3;  // nsims of wavesynt_box3.params
    constexpr double kDt = 0.005;
    const std::vector<double> periods = {0.1, 1.0};
    std::vector<std::string> answers = {"",  "wavesynt_box3.params", "sum.out", "y", "n",
                                        "n", "0.05 0.1 1.0 2"};
    for (int k = 1; k <= kN; ++k) {
        const std::string n = std::to_string(k);
        for (const std::string& a :
             {std::string("20"), std::string("6"), "rs" + n + ".col", std::string("n"),
              std::string("y"), n, "ts" + n + ".col", std::string(k < kN ? "y" : "n")})
            answers.push_back(a);
    }
    const auto r = e2e::run_program("wavesynt", dir, script(answers));
    ASSERT_EQ(r.status, 0) << r.out_text;
    EXPECT_TRUE(r.err.empty());

    // The values of each record: peaks of the printed series, the integral of a^2 of the
    // piecewise-linear acceleration, and psv = w * rd of the independent oscillator.
    struct Sample {
        std::vector<double> pgd, pgv, pga, q;
        std::vector<std::vector<double>> psv;
    } x;
    x.psv.resize(periods.size());
    for (int k = 1; k <= kN; ++k) {
        const auto ts = e2e::time_series(read_lines(dir / ("ts" + std::to_string(k) + ".col")));
        ASSERT_GT(ts.size(), 1000u);
        x.pgd.push_back(e2e::peak(ts.d));
        x.pgv.push_back(e2e::peak(ts.v));
        x.pga.push_back(e2e::peak(ts.a));
        double q = 0.0;
        for (std::size_t i = 1; i < ts.size(); ++i)
            q +=
                kDt / 3.0 * (ts.a[i - 1] * ts.a[i - 1] + ts.a[i - 1] * ts.a[i] + ts.a[i] * ts.a[i]);
        x.q.push_back(q);
        for (std::size_t j = 0; j < periods.size(); ++j) {
            const double w = kTwoPi / periods[j];
            x.psv[j].push_back(w * e2e::oscillator_peak(ts.a, kDt, w, 0.05));
        }
    }
    ASSERT_NE(x.pga[0], x.pga[1]);  // different records, so non-zero spreads

    struct MeanSem {
        double mean = 0.0, sem = 0.0;
    };
    auto mean_sem = [](const std::vector<double>& v) {  // two-pass, double precision
        MeanSem m;
        for (double a : v) m.mean += a;
        m.mean /= static_cast<double>(v.size());
        double ss = 0.0;
        for (double a : v) ss += (a - m.mean) * (a - m.mean);
        m.sem = std::sqrt(ss / static_cast<double>(v.size() - 1)) /
                std::sqrt(static_cast<double>(v.size())) / m.mean;
        return m;
    };
    // Source of the tolerances: the summary prints 3 digits (E10.2), the column file 4
    // (E10.3); the records are read back with 5 digits, and the psv of the independent
    // oscillator is within kRelTolPsv, which moves a relative standard error of three
    // values by at most about kRelTolPsv * max/mean / sqrt(N - 1).
    constexpr double kAbsTolSemPsv = 2.0 * kRelTolPsv;
    const double arias_factor = std::acos(-1.0) / 1962.0;

    const auto s = read_lines(dir / "sum.out");
    const auto blocks = pair_blocks(s);
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kN));
    for (const PairBlock& b : blocks) {
        SCOPED_TRACE(b.heading);
        const MeanSem pgd = mean_sem(x.pgd), pgv = mean_sem(x.pgv), pga = mean_sem(x.pga);
        const MeanSem q = mean_sem(x.q);
        EXPECT_TRUE(near_rel(b.pgd, pgd.mean, kRelTol3Digits));
        EXPECT_TRUE(near_rel(b.pgv, pgv.mean, kRelTol3Digits));
        EXPECT_TRUE(near_rel(b.pga, pga.mean, kRelTol3Digits));
        EXPECT_TRUE(near_rel(b.sem_pgd, pgd.sem, kRelTol3Digits));
        EXPECT_TRUE(near_rel(b.sem_pgv, pgv.sem, kRelTol3Digits));
        EXPECT_TRUE(near_rel(b.sem_pga, pga.sem, kRelTol3Digits));
        EXPECT_TRUE(near_rel(b.arias, arias_factor * q.mean, kRelTol3Digits));
        EXPECT_TRUE(near_rel(b.sem_arias, q.sem, kRelTol3Digits));
        for (std::size_t j = 0; j < periods.size(); ++j) {
            const MeanSem psv = mean_sem(x.psv[j]);
            const auto line = numbers(s.at(b.heading + 14 + j));
            ASSERT_EQ(line.size(), 6u);
            EXPECT_TRUE(near_rel(line[2], psv.mean, kRelTol3Digits + kRelTolPsv))
                << s[b.heading + 14 + j];
            EXPECT_NEAR(line[3], psv.sem, kRelTol3Digits * psv.sem + kAbsTolSemPsv)
                << s[b.heading + 14 + j];
        }
    }
    // Every pair's column file holds the same response spectrum, with the summary's
    // standard errors to one more digit.
    const auto rs1 = read_lines(dir / "rs1.col");
    ASSERT_EQ(rs1.size(), 1 + periods.size());
    for (int k = 2; k <= kN; ++k)
        EXPECT_EQ(read_lines(dir / ("rs" + std::to_string(k) + ".col")).back(), rs1.back());
    for (std::size_t j = 0; j < periods.size(); ++j) {
        const auto col = numbers(rs1[j + 1]);
        const auto sum = numbers(s.at(blocks[0].heading + 14 + j));
        EXPECT_TRUE(near_rel(sum[3], col[5], kRelTol3Digits)) << rs1[j + 1];
        EXPECT_TRUE(near_rel(sum[2], col[3], kRelTol3Digits)) << rs1[j + 1];
    }
}

// Input that cannot be used ends the run with a diagnostic on standard error and a non-zero
// status, never a hang; the summary file keeps what was written before.
TEST(Wavesynt, UnusableInputEndsTheRun) {
    struct Case {
        std::string what;
        std::vector<std::string> answers;
        std::size_t err_lines;
    };
    const std::vector<std::string> start = {"", "wavesynt_n1.params", "sum.out", "n", "20", "6"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> a = start;
        a.insert(a.end(), tail.begin(), tail.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"simulation number not an integer", with({"y", "abc"}), 1},
        {"input ends after a refused simulation number", with({"y", "7"}), 2},
        {"input ends at the save question", with({}), 1},
        {"time-series file in a missing folder", with({"y", "1", "nodir/ts.col"}), 1},
    };
    for (const auto& c : cases) {
        const auto dir = e2e::scratch_dir("wavesynt_unusable");
        e2e::copy_fixture("wavesynt_n1.params", dir);
        const auto r = e2e::run_program("wavesynt", dir, script(c.answers), 20);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.status, -1) << c.what << ": killed by the timeout";
        EXPECT_EQ(r.err.size(), c.err_lines) << c.what << ": " << r.out_text;
        if (c.what.starts_with("time-series")) {
            ASSERT_FALSE(r.err.empty());
            EXPECT_NE(r.err.back().find("nodir/ts.col"), std::string::npos) << r.err.back();
        }
        const auto s = read_lines(dir / "sum.out.partial");  // the unfinished summary
        EXPECT_EQ(s.size() > 5 ? s[5] : "", " *** Results computed using WAVESYNT ***") << c.what;
        EXPECT_EQ(s.empty() ? "" : s.back().substr(0, 22), " *** Run not finished:") << c.what;
    }
}

}  // namespace
