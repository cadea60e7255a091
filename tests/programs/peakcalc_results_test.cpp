// peakcalc end to end: a psv column file that cannot be opened and a peak-factor limit that
// cannot be trimmed stop the run with one diagnostic; one pair with the standard periods
// runs well under a second. The result lines, response spectra and column files of the
// dialogue's paths (standard periods, a log range, periods typed one by one, none; fup
// kept and overridden; two pairs in one run) are golden cases:
// tests/programs/golden/peakcalc/.
//
// Fixture: tests/programs/fixtures/peakcalc_results_twocorner.params, the example model
// changed to the two-corner source (model 2, stress 100 bars, source duration weighted
// 0.5/fa + 0.5/fb), fm = 25 Hz with kappa 0 (so fup comes from fm alone) and osc_crrctn 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kMessage = "peak motions check";

fs::path prepared_dir(const std::string& name) {
    const fs::path dir = e2e::scratch_dir("peakcalc_results_" + name);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    e2e::copy_fixture("peakcalc_results_twocorner.params", dir);
    return dir;
}

TEST(PeakcalcResults, PsvColumnFileThatCannotBeOpenedStopsTheRun) {
    const fs::path dir = prepared_dir("bad_psv");
    const std::string input =
        kMessage +
        "\nwna-generic-rock.params\npeakcalc.sum\ny\nn\ny\n0.05\nn\n20\n6.5\nno-dir/m.col\nn\nn\n";
    const auto r = e2e::run_program("peakcalc", dir, input, 30);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "ended by the timeout";
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("no-dir/m.col"), std::string::npos) << r.err[0];
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), " Enter name of column file for psv results: ");
}

// A peak-factor limit zup too large to be trimmed in steps of 0.1 (10^7: a step no longer
// changes it in single precision) stops the run at the first peak with one diagnostic
// naming the value, instead of trimming without end.
TEST(PeakcalcResults, UntrimmablePeakFactorLimitStopsTheRun) {
    const fs::path dir = prepared_dir("huge_zup");
    std::vector<std::string> lines = e2e::read_lines(dir / "wna-generic-rock.params");
    const auto rv = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("!parameters for rv calcs", 0) == 0;
    });
    ASSERT_TRUE(rv != lines.end() && rv + 1 != lines.end());
    *(rv + 1) = " 1.0e7 0.00001 0.001 1";
    {
        std::ofstream out(dir / "huge-zup.params");
        for (const auto& l : lines) out << l << "\n";
    }
    const std::string input = kMessage + "\nhuge-zup.params\npeakcalc.sum\nn\nn\n20\n6.5\nn\n";
    const auto r = e2e::run_program("peakcalc", dir, input, 30);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "ended by the timeout";
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("zup = 1e+07"), std::string::npos) << r.err[0];
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), "  Patience! Computing peak displacement");
}

// One pair with the 91 standard periods, timed from the start of the process to its end.
TEST(PeakcalcResults, OnePairWithTheStandardPeriodsTakesWellUnderASecond) {
    const fs::path dir = prepared_dir("speed");
    const std::string input =
        kMessage +
        "\nwna-generic-rock.params\npeakcalc.sum\ny\nn\ny\n0.05\nn\n20\n6.5\nm.col\ny\nm.pk\nn\n";
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = e2e::run_program("peakcalc", dir, input, 30);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(e2e::read_lines(dir / "m.col").size(), 92u);
    RecordProperty("seconds", std::to_string(seconds));
    std::cout << "one pair, 91 periods: " << seconds << " s\n";
    EXPECT_LT(seconds, 1.0);
}

}  // namespace
