// peakgrid with 1, 2 and 7 threads: every table file, the summary file and the console
// byte for byte the same (clock lines masked), in the default and the grid moments, and
// --quiet dropping only the per-cell lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

// Lines that carry the clock, as the frozen comparison masks them.
const std::regex kClock(R"(\d\d:\d\d:\d\d\.\d\d|\d\d/\d\d/\d\d|[Ee]lapsed time)");

std::string masked(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        if (!std::regex_search(l, kClock)) s += l + "\n";
    return s;
}

// Every file of the run directory and the console, clock lines masked.
std::string run_outputs(const std::string& name, const std::vector<std::string>& args,
                        const std::string& env) {
    const fs::path dir = e2e::scratch_dir(name);
    e2e::copy_fixture("peakgrid_gr.ctl", dir);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    const e2e::RunResult r = e2e::run_program("peakgrid", dir, "peakgrid_gr.ctl\n", 120, args,
                                                  env.empty() ? std::vector<std::string>{} : std::vector<std::string>{env});
    EXPECT_EQ(r.status, 0) << name;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string all = "console:\n" + masked(r.out);
    for (const auto& f : files) all += f.filename().string() + ":\n" + masked(e2e::read_lines(f));
    return all;
}

TEST(PeakgridThreads, TablesSummaryAndConsoleAreTheSameForOneTwoAndSevenThreads) {
    for (const std::string mode : {"adaptive", "grid"}) {
        const std::vector<std::string> args = {"--rv-moments=" + mode};
        const std::string one = run_outputs("pg_t1_" + mode, args, "KORVA_THREADS=1");
        EXPECT_NE(one.find("gr__0p10.tbl"), std::string::npos);
        EXPECT_EQ(run_outputs("pg_t2_" + mode, args, "KORVA_THREADS=2"), one) << mode;
        std::vector<std::string> seven = args;
        seven.push_back("--threads");
        seven.push_back("7");
        EXPECT_EQ(run_outputs("pg_t7_" + mode, seven, ""), one) << mode;
    }
}

TEST(PeakgridThreads, QuietDropsOnlyThePerCellLines) {
    const std::string loud = run_outputs("pg_loud", {}, "KORVA_THREADS=3");
    const std::string quiet = run_outputs("pg_quiet", {"--quiet"}, "KORVA_THREADS=3");
    std::string expected;
    std::istringstream in(loud);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("+ Patience!", 0) != 0) expected += line + "\n";
    EXPECT_EQ(quiet, expected);
}

// The last period (1e-30 s) has no peak factor (its integral takes too many steps): the
// run ends at that table's first cell, after the tables before it, with the same files and
// console whatever the thread count.
TEST(PeakgridThreads, AFailingCellEndsTheRunTheSameWayForOneAndSevenThreads) {
    auto run = [](const std::string& name, const std::string& env) {
        const fs::path dir = e2e::scratch_dir(name);
        e2e::copy_fixture("peakgrid_fail.ctl", dir);
        fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
        const e2e::RunResult r =
            e2e::run_program("peakgrid", dir, "peakgrid_fail.ctl\n", 120, {}, {env});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_FALSE(r.out.empty());
        if (!r.out.empty()) EXPECT_EQ(r.out.back(), " Too many steps in qromb") << name;
        // the failing table: its kind line and header, no row
        EXPECT_EQ(e2e::read_lines(dir / "fl__0p00.tbl").size(), 9u) << name;
        EXPECT_EQ(e2e::read_lines(dir / "fl__1p00.tbl").size(), 12u) << name;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::string all = "console:\n" + masked(r.out);
        for (const auto& f : files)
            all += f.filename().string() + ":\n" + masked(e2e::read_lines(f));
        return all;
    };
    EXPECT_EQ(run("pg_fail7", "KORVA_THREADS=7"), run("pg_fail1", "KORVA_THREADS=1"));
}

TEST(PeakgridThreads, AnUnknownMomentModeIsAUsageError) {
    const fs::path dir = e2e::scratch_dir("pg_badmode");
    const e2e::RunResult r = e2e::run_program("peakgrid", dir, "", 60, {"--rv-moments=fast"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    ASSERT_FALSE(r.err.empty());
    EXPECT_NE(r.err[0].find("fast"), std::string::npos);
}

}  // namespace
