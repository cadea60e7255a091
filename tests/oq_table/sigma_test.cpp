// The sigma of ln Y from --sigma: a constant, or a file of period and sigma (negative
// period PGV, 0 PGA), ln sigma linear in log10 T between listed periods. At the geometric
// mean of two listed periods that interpolation is the geometric mean of their sigmas
// (closed form); refusals name the file and line.
#include "oq_table/sigma.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "support/fatal_check.hpp"
#include "support/files.hpp"

namespace {

using oq_table::SigmaModel;

// EXPECT_NEAR takes this as an absolute bound. The expected sigmas here lie between 0.5 and 1.3,
// so it stays within a factor of two of a relative one.
constexpr double kRelTolSigma = 1e-14;  // one log and one exp of doubles

// The unnamed stream is destroyed at the end of its statement, so the text is flushed and closed
// before the path is returned for reading. The name goes into the scratch directory, so cases with
// different names do not overwrite each other.
std::string sigma_file(const std::string& name, const std::string& text) {
    const auto path = test_support::scratch_dir("oq_sigma_" + name) / "sigma.txt";
    std::ofstream(path) << text;
    return path.string();
}

// Text that reads as a number is the sigma itself, and the period then plays no part, not even for
// PGV (-1) or PGA (0).
TEST(OqSigma, ConstantForEveryMeasure) {
    const SigmaModel s = SigmaModel::from_option("0.65");
    for (double period : {-1.0, 0.0, 0.01, 0.2, 10.0}) EXPECT_EQ(s.at(period), 0.65) << period;
    // "nan" and "inf" must be caught as bad numbers; taken for file names they would give the
    // message about a file that cannot be opened.
    for (const char* bad : {"0", "-0.3", "nan", "inf"})
        EXPECT_TRUE(test_support::ends_with_fatal(
            [&] { SigmaModel::from_option(bad); },
            std::string("--sigma ") + bad + ": a sigma of ln Y must be finite and > 0"));
}

TEST(OqSigma, FileGivesListedAndInterpolatedSigmas) {
    // The periods are out of order, and the separators are a comma with a space, a single space
    // and a tab. An empty line, both comment signs and a CR before the newline must leave the
    // values unchanged.
    const std::string f = sigma_file("good",
                                     "# T(s) sigma\n"
                                     "\n"
                                     "  1.0, 0.72\n"
                                     "-1 0.62\n"
                                     "0\t0.65\n"
                                     "! short periods\n"
                                     "0.1 0.60\r\n");
    const SigmaModel s = SigmaModel::from_option(f);
    // Listed entries are compared exactly: they must come back as written, without rounding from a
    // log and an exp.
    EXPECT_EQ(s.at(-1.0), 0.62);
    // The sign alone selects PGV, so -3 finds the line written with -1.
    EXPECT_EQ(s.at(-3.0), 0.62);
    EXPECT_EQ(s.at(0.0), 0.65);
    EXPECT_EQ(s.at(0.1), 0.60);
    EXPECT_EQ(s.at(1.0), 0.72);
    // log10 of this period is -0.5, midway between -1 and 0, so the result is sqrt(0.60 * 0.72),
    // about 0.6573; a sigma linear in log10 T would give 0.66.
    const double mid = std::sqrt(0.1 * 1.0);
    EXPECT_NEAR(s.at(mid), std::sqrt(0.60 * 0.72), kRelTolSigma);
    const std::string file = "sigma file \"" + f + "\"";
    // A table without magnitudes is not extended past its end periods, and the span in the message
    // leaves out the PGV and PGA lines.
    EXPECT_TRUE(test_support::ends_with_fatal(
        [&] { s.at(2.0); }, file + " gives no sigma for SA at 2 s (its periods span 0.1 to 1 s)"));
    EXPECT_TRUE(test_support::ends_with_fatal(
        [&] { s.at(0.05); },
        file + " gives no sigma for SA at 0.05 s (its periods span 0.1 to 1 s)"));
}

TEST(OqSigma, FileWithoutAnEntryRefusesIt) {
    const std::string f = sigma_file("sa_only", "0.2 0.7\n");
    const SigmaModel s = SigmaModel::read_file(f);
    const std::string file = "sigma file \"" + f + "\"";
    EXPECT_TRUE(test_support::ends_with_fatal(
        [&] { s.at(0.0); }, file + " gives no sigma for PGA (a line with period 0)"));
    EXPECT_TRUE(test_support::ends_with_fatal(
        [&] { s.at(-1.0); }, file + " gives no sigma for PGV (a line with period -1)"));
    // The reverse case: a PGA line does not stand in for a spectral period.
    const SigmaModel none = SigmaModel::read_file(sigma_file("none", "0 0.6\n"));
    EXPECT_THROW(none.at(0.2), textio::Fatal);
}

TEST(OqSigma, FileRefusalsNameTheLine) {
    struct Case {
        const char* text;
        std::string message;  // after: sigma file "NAME" line
    };
    const Case cases[] = {
        {"0 0.6\n0.1\n", " 2: \"0.1\" is not a period (s) and a sigma"},
        {"0.1 abc\n", " 1: \"0.1 abc\" is not a period (s) and a sigma"},
        {"0.1 0.5 0.7\n", " 1: \"0.1 0.5 0.7\" is not a period (s) and a sigma"},
        {"nan 0.5\n", " 1: \"nan 0.5\" is not a period (s) and a sigma"},
        {"#\n0.1 -0.5\n", " 2: sigma -0.5 must be finite and > 0"},
        {"0.1 0\n", " 1: sigma 0 must be finite and > 0"},
        {"0.1 0.5\n0.2 0.6\n0.1 0.7\n", " 3: period 0.1 s is given on line 1 already"},
        {"0 0.5\n0 0.6\n", " 2: a second PGA line (period 0)"},
        {"-1 0.5\n-2 0.6\n", " 2: a second PGV line (negative period)"},
    };
    // The counter gives each case its own directory, and so its own path in the expected message.
    int k = 0;
    for (const Case& c : cases) {
        const std::string f = sigma_file("bad" + std::to_string(k++), c.text);
        EXPECT_TRUE(test_support::ends_with_fatal([&] { SigmaModel::read_file(f); },
                                                  "sigma file \"" + f + "\" line" + c.message))
            << c.text;
    }
    // Text that is not a number is taken as a file name.
    EXPECT_TRUE(
        test_support::ends_with_fatal([] { SigmaModel::from_option("no-such-sigma-file.txt"); },
                                      "sigma file \"no-such-sigma-file.txt\" cannot be opened"));
}

// Magnitude-dependent sigma: linear in M and in log10 T, held at the end values. The
// expected values are the bilinear forms worked by hand at the chosen points.
TEST(OqSigma, MagnitudeTableIsBilinearAndHeldAtItsEnds) {
    // The periods of magnitude 7 run in the opposite order to those of magnitude 5, so sigmas must
    // be matched by period and not by position.
    const std::string f = sigma_file("by_magnitude",
                                     "columns M T sigma\n"
                                     "5 -1 0.64\n5 0 0.62\n5 0.1 0.60\n5 1.0 0.80\n"
                                     "7 1.0 0.70\n7 0.1 0.50\n7 0 0.52\n7 -1 0.54\n");
    const SigmaModel s = SigmaModel::read_file(f);
    EXPECT_TRUE(s.by_magnitude());
    const double mid = std::sqrt(0.1);  // halfway between 0.1 and 1 s in log10 T
    struct Case {
        double period, magnitude, sigma;
    };
    // At mid and M 6 the sigmas are 0.70 for M 5 and 0.60 for M 7, mean 0.65: here sigma itself is
    // linear, not its logarithm. At T 0.05 and M 6 the period is held at 0.1, giving (0.60 + 0.50)
    // / 2 = 0.55.
    const Case cases[] = {
        {0.1, 5.0, 0.60},  {1.0, 7.0, 0.70},   {mid, 5.0, 0.70}, {mid, 6.0, 0.65},
        {0.1, 6.5, 0.525}, {0.05, 4.0, 0.60},  {2.0, 8.0, 0.70}, {0.05, 6.0, 0.55},
        {0.0, 6.5, 0.545}, {-1.0, 5.5, 0.615}, {0.0, 9.0, 0.52}, {-2.0, 3.0, 0.64},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(s.at(c.period, c.magnitude), c.sigma, kRelTolSigma)
            << "T " << c.period << " M " << c.magnitude;
}

// Total sigma from tau and phi: sqrt(tau^2 + phi^2) at each line (3-4-5 and 5-12-13
// triangles), then ln sigma linear in log10 T as for a sigma table; by magnitude as above.
TEST(OqSigma, TotalFromTauAndPhi) {
    // A tau of 0 is accepted as long as phi is not 0; the PGA line then gives 0.6.
    const SigmaModel s = SigmaModel::read_file(sigma_file(
        "tau_phi", "columns T tau phi\n-1 0.3 0.4\n0 0 0.6\n0.1 0.3 0.4\n1.0 0.5 1.2\n"));
    EXPECT_NEAR(s.at(-1.0), 0.5, kRelTolSigma);
    EXPECT_NEAR(s.at(0.0), 0.6, kRelTolSigma);
    EXPECT_NEAR(s.at(0.1), 0.5, kRelTolSigma);
    EXPECT_NEAR(s.at(1.0), 1.3, kRelTolSigma);
    EXPECT_NEAR(s.at(std::sqrt(0.1)), std::sqrt(0.5 * 1.3), kRelTolSigma);
    const SigmaModel m = SigmaModel::read_file(sigma_file(
        "m_tau_phi",
        "columns M T tau phi\n5 0 0.3 0.4\n5 0.2 0.3 0.4\n6 0 0.5 1.2\n6 0.2 0.5 1.2\n"));
    // With magnitudes the totals 0.5 and 1.3 are interpolated linearly: 0.9 halfway, and 0.5 +
    // 0.25 * 0.8 = 0.7 at M 5.25.
    EXPECT_NEAR(m.at(0.2, 5.5), 0.9, kRelTolSigma);
    EXPECT_NEAR(m.at(0.0, 5.25), 0.7, kRelTolSigma);
}

TEST(OqSigma, ColumnRefusalsNameTheLine) {
    struct Case {
        const char* text;
        std::string message;  // after: sigma file "NAME"
    };
    const Case cases[] = {
        {"0 0.6\ncolumns M T sigma\n", " line 2: the columns are named after the first value line"},
        {"columns T M sigma\n",
         " line 1: \"columns T M sigma\" names no columns of a sigma file (T sigma, T tau phi, M T "
         "sigma or M T tau phi)"},
        {"columns M T sigma\n5 0.1 0.6 0.7\n",
         " line 2: \"5 0.1 0.6 0.7\" is not a magnitude, a period (s) and a sigma"},
        {"columns T tau phi\n0.1 0.6\n",
         " line 2: \"0.1 0.6\" is not a period (s), a tau and a phi"},
        {"columns T tau phi\n0.1 -0.1 0.6\n", " line 2: tau -0.1 must be >= 0"},
        {"columns T tau phi\n0.1 0 0\n", " line 2: tau and phi are both 0: the sigma must be > 0"},
        {"columns M T sigma\n5 0 0.6\n5 0 0.7\n",
         " line 3: a second PGA line (period 0) at magnitude 5"},
        {"columns M T sigma\n5 0.1 0.6\n6 0.2 0.6\n",
         ": magnitudes 5 and 6 list other periods (every magnitude needs the same periods)"},
        {"columns M T sigma\n", " lists no magnitude"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string f = sigma_file("columns" + std::to_string(k++), c.text);
        EXPECT_TRUE(test_support::ends_with_fatal([&] { SigmaModel::read_file(f); },
                                                  "sigma file \"" + f + "\"" + c.message))
            << c.text;
    }
}

}  // namespace
