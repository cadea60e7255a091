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

constexpr double kRelTolSigma = 1e-14;  // one log and one exp of doubles

// The file goes into a folder named after the case, so texts written by different tests stay
// apart. The stream is a temporary, destroyed at the end of its statement, so the text is flushed
// and the file closed before the path is returned to be read.
std::string sigma_file(const std::string& name, const std::string& text) {
    const auto path = test_support::scratch_dir("oq_sigma_" + name) / "sigma.txt";
    std::ofstream(path) << text;
    return path.string();
}

TEST(OqSigma, ConstantForEveryMeasure) {
    const SigmaModel s = SigmaModel::from_option("0.65");
    // The same constant must come back for PGV (-1), PGA (0) and short or long SA periods. Exact
    // equality holds because both sides are the double nearest to 0.65.
    for (double period : {-1.0, 0.0, 0.01, 0.2, 10.0}) EXPECT_EQ(s.at(period), 0.65) << period;
    // "nan" and "inf" are read as numbers and refused as constants; they are not tried as file
    // names.
    for (const char* bad : {"0", "-0.3", "nan", "inf"})
        EXPECT_TRUE(test_support::ends_with_fatal(
            [&] { SigmaModel::from_option(bad); },
            std::string("--sigma ") + bad + ": a sigma of ln Y must be finite and > 0"));
}

TEST(OqSigma, FileGivesListedAndInterpolatedSigmas) {
    // One text covers the accepted layouts: # and ! comment lines, an empty line, leading blanks,
    // comma, tab or space between the values, a CRLF ending, and periods out of order.
    const std::string f = sigma_file("good",
                                     "# T(s) sigma\n"
                                     "\n"
                                     "  1.0, 0.72\n"
                                     "-1 0.62\n"
                                     "0\t0.65\n"
                                     "! short periods\n"
                                     "0.1 0.60\r\n");
    const SigmaModel s = SigmaModel::from_option(f);
    EXPECT_EQ(s.at(-1.0), 0.62);
    // -3 finds the sigma listed under -1, since the sign alone marks PGV and the size of a
    // negative period is ignored.
    EXPECT_EQ(s.at(-3.0), 0.62);
    EXPECT_EQ(s.at(0.0), 0.65);
    EXPECT_EQ(s.at(0.1), 0.60);
    EXPECT_EQ(s.at(1.0), 0.72);
    // sqrt(0.1 * 1.0) is about 0.316 s, whose log10 is -0.5, halfway between -1 and 0. The
    // expected sigma is therefore sqrt(0.60 * 0.72), about 0.657.
    const double mid = std::sqrt(0.1 * 1.0);
    EXPECT_NEAR(s.at(mid), std::sqrt(0.60 * 0.72), kRelTolSigma);
    const std::string file = "sigma file \"" + f + "\"";
    // Sigmas are not extrapolated past either end. The span in the message runs from 0.1 to 1 s,
    // so the PGA and PGV lines do not count towards it.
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
    // A file with only a PGA line loads without complaint; the refusal comes when an SA sigma is
    // asked for.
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
    // The counter gives each case a file of its own, bad0, bad1 and so on.
    int k = 0;
    for (const Case& c : cases) {
        const std::string f = sigma_file("bad" + std::to_string(k++), c.text);
        EXPECT_TRUE(test_support::ends_with_fatal([&] { SigmaModel::read_file(f); },
                                                  "sigma file \"" + f + "\" line" + c.message))
            << c.text;
    }
    // An option that does not read as a number is taken as a file name, so a mistyped one ends in
    // this message.
    EXPECT_TRUE(
        test_support::ends_with_fatal([] { SigmaModel::from_option("no-such-sigma-file.txt"); },
                                      "sigma file \"no-such-sigma-file.txt\" cannot be opened"));
}

}  // namespace
