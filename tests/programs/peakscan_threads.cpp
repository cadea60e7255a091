// peakscan with 1, 2 and 7 threads: the column file, the summary file and the console byte
// for byte the same (clock lines masked), in the default and the grid moments, over cases
// that repeat a magnitude-distance pair with a second damping; --quiet dropping only the
// per-case lines; a case line that cannot be read ending the run after the cases before
// it, whatever the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/thread_runs.hpp"

namespace {

namespace fs = std::filesystem;

struct Outputs {
    int status = -1;
    std::string all;               // console and every file, clock lines masked
    std::vector<std::string> col;  // the column file
};

// A run's outputs, and its column file (the file ending in .col) as written.
Outputs outputs_of(const e2e::RunSnapshot& s) {
    Outputs o;
    o.status = s.status;
    o.all = e2e::all_outputs(s);
    // the column file, or what a failed run left of it under its unfinished name
    for (const auto& [file, text] : s.files)
        if (fs::path(file).extension() == ".col" || fs::path(file).stem().extension() == ".col")
            o.col = e2e::read_lines(s.dir / file);
    return o;
}

std::function<void(const fs::path&)> prepare(const std::string& ctl) {
    return e2e::fixtures_and_params({ctl}, "wna-generic-rock.params");
}

Outputs run_outputs(const std::string& name, const std::string& ctl,
                    const std::vector<std::string>& args, const std::string& env) {
    return outputs_of(e2e::snapshot_run("peakscan", name, prepare(ctl), ctl + "\n", args, env));
}

TEST(PeakscanThreads, ColumnSummaryAndConsoleAreTheSameForOneTwoAndSevenThreads) {
    for (const std::string mode : {"adaptive", "grid"}) {
        const Outputs one = outputs_of(e2e::expect_same_for_any_thread_count(
            "peakscan", "ps_" + mode, prepare("peakscan_threads.ctl"), "peakscan_threads.ctl\n",
            {"--rv-moments=" + mode}));
        EXPECT_EQ(one.status, 0) << mode;
        ASSERT_EQ(one.col.size(), 10u) << mode;  // heading and nine cases
    }
}

// Columns 52-61 of a case line: the Arias intensity of the case's pair (E10.3).
std::string arias_field(const std::string& line) { return line.substr(62, 10); }

TEST(PeakscanThreads, EveryCaseOfAPairHasThePairsAriasIntensity) {
    const Outputs o = run_outputs("ps_arias", "peakscan_threads.ctl", {}, "KORVA_THREADS=4");
    ASSERT_EQ(o.col.size(), 10u);
    // cases 1-4 and 8: M 6, R 20 km; cases 5, 6, 9: M 7, R 50 km
    for (int k : {2, 3, 4, 8}) EXPECT_EQ(arias_field(o.col[k]), arias_field(o.col[1])) << k;
    for (int k : {6, 9}) EXPECT_EQ(arias_field(o.col[k]), arias_field(o.col[5])) << k;
    EXPECT_NE(arias_field(o.col[5]), arias_field(o.col[1]));
}

TEST(PeakscanThreads, GridMomentsAgreeWithTheAdaptiveMomentsOnEveryPrintedValue) {
    const Outputs adaptive = run_outputs("ps_acc_a", "peakscan_threads.ctl", {}, "");
    const Outputs grid = run_outputs("ps_acc_g", "peakscan_threads.ctl", {"--rv-moments=grid"}, "");
    ASSERT_EQ(adaptive.col.size(), grid.col.size());
    // the grid mode's stated accuracy, and half a unit of the fourth printed digit (E10.3)
    constexpr double kRelTolGrid = 3e-4;
    constexpr double kRelPrintRounding = 5e-4;
    for (std::size_t k = 1; k < adaptive.col.size(); ++k) {
        for (std::size_t col : {26u, 40u, 62u}) {
            const double a = std::stod(adaptive.col[k].substr(col, 10));
            const double g = std::stod(grid.col[k].substr(col, 10));
            EXPECT_NEAR(g, a, (kRelTolGrid + kRelPrintRounding) * std::fabs(a))
                << "case " << k << ", column " << col + 1;
        }
    }
}

TEST(PeakscanThreads, QuietDropsOnlyThePerCaseLines) {
    const Outputs loud = run_outputs("ps_loud", "peakscan_threads.ctl", {}, "KORVA_THREADS=3");
    const Outputs quiet =
        run_outputs("ps_quiet", "peakscan_threads.ctl", {"--quiet"}, "KORVA_THREADS=3");
    // each case's empty console line and its "+ Patience!" line
    std::string expected;
    std::istringstream in(loud.all);
    std::string held;
    bool holding = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("+ Patience!", 0) == 0) {
            holding = false;
            continue;
        }
        if (holding) expected += held + "\n";
        holding = line.empty();
        held = line;
        if (!holding) expected += line + "\n";
    }
    if (holding) expected += held + "\n";
    EXPECT_EQ(quiet.all, expected);
}

TEST(PeakscanThreads, AnUnreadableCaseEndsTheRunAfterTheCasesBeforeIt) {
    const Outputs one = run_outputs("ps_bad1", "peakscan_badcase.ctl", {}, "KORVA_THREADS=1");
    EXPECT_NE(one.status, 0);
    ASSERT_EQ(one.col.size(), 3u);  // heading and the two cases before the bad line
    const Outputs seven = run_outputs("ps_bad7", "peakscan_badcase.ctl", {}, "KORVA_THREADS=7");
    EXPECT_EQ(seven.status, one.status);
    EXPECT_EQ(seven.all, one.all);
}

TEST(PeakscanThreads, AnUnknownMomentModeIsAUsageError) {
    const fs::path dir = e2e::scratch_dir("ps_badmode");
    const e2e::RunResult r = e2e::run_program("peakscan", dir, "", 60, {"--rv-moments=fast"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    ASSERT_EQ(r.err.size(), 2u);
    EXPECT_EQ(r.err[0], "peakscan: --rv-moments takes adaptive or grid, not \"fast\"");
    EXPECT_EQ(r.err[1].rfind("usage: peakscan", 0), 0u);
}

}  // namespace
