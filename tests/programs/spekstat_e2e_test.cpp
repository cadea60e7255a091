// End-to-end tests of spekstat: the built program (and wavesynt beside it) run in scratch
// directories with scripted answers; console, summary and column files are compared line
// by line (clock values skipped), and the fstd column file is checked against the model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "wavesynt_e2e_support.hpp"

namespace {

using e2e::find_line;
using e2e::numbers;
using e2e::read_lines;
using e2e::script;
using e2e::starts_with;

const std::string kFstdPrompt = " Enter name of fstd column file: ";
const std::string kPairHeading = " *********** NEW R AND M ***********";

bool is_clock_line(const std::string& line) {
    for (const char* prefix :
         {" Date: ", " Time: ", "   Time Start: ", "   Time Stop: ", "   Elapsed time (sec): "})
        if (starts_with(line, prefix)) return true;
    return false;
}

std::vector<std::string> without(const std::vector<std::string>& lines, const std::string& drop) {
    std::vector<std::string> kept;
    for (const auto& l : lines)
        if (l != drop) kept.push_back(l);
    return kept;
}

// wavesynt's answers with the fstd file name after each pair's time-series name.
std::vector<std::string> with_fstd_names(const std::vector<std::string>& answers,
                                         const std::vector<std::string>& after,
                                         const std::string& fstd) {
    std::vector<std::string> a;
    for (const auto& x : answers) {
        a.push_back(x);
        for (const auto& y : after)
            if (x == y) a.push_back(fstd);
    }
    return a;
}

// Two pairs, three simulations, the standard periods: wavesynt and spekstat given the same
// answers simulate the same records. Their saved series, response-spectrum files, console
// and summary agree line by line, but for the program name, spekstat's record-layout line
// without te, and its fstd prompt; the fstd file named twice keeps the second pair only.
TEST(Spekstat, SimulatesTheRecordsOfWavesynt) {
    const std::vector<std::string> answers = {"",        "spekstat_n3.params",
                                              "sum.out", "y",
                                              "n",       "y",
                                              "0.05",    "20",
                                              "7",       "rs1.col",
                                              "n",       "y",
                                              "2",       "ts1.col",
                                              "y",       "20",
                                              "5",       "rs2.col",
                                              "n",       "y",
                                              "3",       "ts2.col",
                                              "n"};
    const auto wdir = e2e::scratch_dir("spekstat_vs_wavesynt_w");
    const auto sdir = e2e::scratch_dir("spekstat_vs_wavesynt_s");
    e2e::copy_fixture("spekstat_n3.params", wdir);
    e2e::copy_fixture("spekstat_n3.params", sdir);
    const auto w = e2e::run_program("wavesynt", wdir, script(answers));
    const auto s = e2e::run_program(
        "spekstat", sdir, script(with_fstd_names(answers, {"ts1.col", "ts2.col"}, "fstd.col")));
    ASSERT_EQ(w.status, 0) << w.out_text;
    ASSERT_EQ(s.status, 0) << s.out_text;
    EXPECT_TRUE(s.err.empty());

    for (const char* f : {"ts1.col", "ts2.col", "rs1.col", "rs2.col"}) {
        const auto a = read_lines(wdir / f);
        EXPECT_GT(a.size(), 90u) << f;
        EXPECT_EQ(read_lines(sdir / f), a) << f;
    }

    // Console: the fstd prompt follows the last progress line of each pair; otherwise the
    // two consoles are the same.
    const std::string last_progress =
        "+ Patience! Computing accelerogram #   3 of   3 and rs at  91 periods.";
    EXPECT_EQ(e2e::count_lines(s.out, kFstdPrompt), 2u);
    for (std::size_t i = find_line(s.out, kFstdPrompt); i < s.out.size();
         i = find_line(s.out, kFstdPrompt, i + 1)) {
        EXPECT_EQ(s.out.at(i - 1), last_progress);
    }
    EXPECT_EQ(without(s.out, kFstdPrompt), w.out);

    // Summary, line by line.
    const auto ws = read_lines(wdir / "sum.out");
    const auto ss = read_lines(sdir / "sum.out");
    ASSERT_EQ(ss.size(), ws.size());
    std::size_t layout_lines = 0;
    for (std::size_t i = 0; i < ws.size(); ++i) {
        if (is_clock_line(ws[i])) {
            EXPECT_TRUE(is_clock_line(ss[i])) << i << ": " << ss[i];
        } else if (ws[i] == " *** Results computed using WAVESYNT ***") {
            EXPECT_EQ(ss[i], " *** Results computed using SPEKSTAT ***");
        } else if (starts_with(ws[i], "   npw2, dt, te, total duration = ")) {
            // 2X,A,I6,F8.5,F6.1 with npw2, dt and npw2 dt: the same values, without te.
            const auto x = numbers(ws[i]);
            ASSERT_EQ(x.size(), 4u) << ws[i];
            EXPECT_EQ(ss[i], "   npw2, dt, total duration = " + ws[i].substr(34, 6) + " 0.00500" +
                                 e2e::fixed(x[3], 6, 1));
            EXPECT_EQ(ws[i - 1].substr(0, 19), "   am0, am0b_m0fa= ");
            ++layout_lines;
        } else {
            EXPECT_EQ(ss[i], ws[i]) << "summary line " << i + 1;
        }
    }
    EXPECT_EQ(layout_lines, 2u);

    // The second pair's spectrum alone: npw2/2 + 1 frequencies after the heading.
    std::vector<int> npw2;
    for (std::size_t i = find_line(ss, kPairHeading); i < ss.size();
         i = find_line(ss, kPairHeading, i + 1))
        npw2.push_back(static_cast<int>(numbers(ss.at(i + 7)).at(0)));
    ASSERT_EQ(npw2.size(), 2u);
    ASSERT_NE(npw2[0], npw2[1]);
    EXPECT_EQ(read_lines(sdir / "fstd.col").size(), static_cast<std::size_t>(npw2[1] / 2 + 2));
}

// Twenty records. Each is normalised to unit mean-square spectral amplitude before it is
// shaped, so at a frequency (rms/model)^2 is the mean of 20 squared amplitudes of unit
// mean: for Gaussian noise exponential variates, so their mean has the Gamma(20, 1/20)
// distribution, mean 1 and standard deviation 1/sqrt(20). Over the band the normalisation
// makes the mean exactly 1; E(fa)/model is the mean of Rayleigh amplitudes of unit mean
// square, sqrt(pi)/2.
TEST(Spekstat, RootMeanSquareSpectrumFollowsTheModel) {
    const auto dir = e2e::scratch_dir("spekstat_rms_spectrum");
    e2e::copy_fixture("spekstat_n20.params", dir);
    const auto r = e2e::run_program(
        "spekstat", dir,
        script({"", "spekstat_n20.params", "sum.out", "n", "20", "6", "n", "m60r20.col", "n"}));
    ASSERT_EQ(r.status, 0) << r.out_text;
    EXPECT_TRUE(r.err.empty());

    const auto s = read_lines(dir / "sum.out");
    const std::size_t h = find_line(s, kPairHeading);
    ASSERT_LT(h + 7, s.size());
    ASSERT_TRUE(starts_with(s[h + 7], "   npw2, dt, total duration = ")) << s[h + 7];
    const int npw2 = static_cast<int>(numbers(s[h + 7]).at(0));
    const int nf = npw2 / 2 + 1;

    const auto f = read_lines(dir / "m60r20.col");
    ASSERT_EQ(f.size(), static_cast<std::size_t>(nf) + 1);
    EXPECT_EQ(f[0], " frq:m60r20__ fas:m60r20__     lastfas E(fa^2)^1/2       E(fa)     E(^2)/E");
    EXPECT_EQ(numbers(f[1]).at(0), 0.0);
    EXPECT_EQ(numbers(f[nf]).at(0), 100.0);  // 1/(2 dt)

    constexpr double kNsims = 20.0;
    const double sigma = 1.0 / std::sqrt(kNsims);  // of (rms/model)^2 at one frequency
    // Band mean of (rms/model)^2: 1 but for the 5-digit print of both columns.
    constexpr double kTolBandMeanSquare = 1e-3;
    // Scatter over ~4000 frequencies, neighbours correlated by the window.
    constexpr double kRelTolScatter = 0.15;
    // Beyond 4 sigma: 5e-4 of the frequencies expected (Gamma(20, 1/20) tail).
    constexpr double kMaxFractionBeyond4Sigma = 0.01;
    // Mean of E(fa)/model over the band against sqrt(pi)/2.
    constexpr double kTolMeanAmplitude = 0.02;

    double sum_q = 0.0, sum_q2 = 0.0, sum_mean = 0.0;
    int beyond = 0, n = 0;
    for (int i = 2; i < nf; ++i) {  // without 0 Hz and the Nyquist frequency
        const auto x = numbers(f[i]);
        ASSERT_EQ(x.size(), 6u) << f[i];
        ASSERT_GT(x[1], 0.0) << f[i];
        const double q = (x[3] / x[1]) * (x[3] / x[1]);
        sum_q += q;
        sum_q2 += q * q;
        sum_mean += x[4] / x[1];
        if (std::abs(q - 1.0) > 4.0 * sigma) ++beyond;
        ++n;
    }
    const double mean_q = sum_q / n;
    const double sd_q = std::sqrt(sum_q2 / n - mean_q * mean_q);
    EXPECT_NEAR(mean_q, 1.0, kTolBandMeanSquare);
    EXPECT_NEAR(sd_q, sigma, kRelTolScatter * sigma);
    EXPECT_LE(beyond, kMaxFractionBeyond4Sigma * n);
    EXPECT_NEAR(sum_mean / n, std::sqrt(M_PI) / 2.0, kTolMeanAmplitude);
}

}  // namespace
