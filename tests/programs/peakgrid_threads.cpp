// peakgrid with 1, 2 and 7 threads: every table file, the summary file and the console
// byte for byte the same (clock lines masked), in the default and the grid moments, and
// --quiet dropping only the per-cell lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/thread_runs.hpp"

namespace {

namespace fs = std::filesystem;

const auto kPrepare = e2e::fixtures_and_params({"peakgrid_gr.ctl"}, "wna-generic-rock.params");

// Every file of the run directory and the console, clock lines masked.
std::string run_outputs(const std::string& name, const std::vector<std::string>& args,
                        const std::string& env) {
    const e2e::RunSnapshot s =
        e2e::snapshot_run("peakgrid", name, kPrepare, "peakgrid_gr.ctl\n", args, env);
    EXPECT_EQ(s.status, 0) << name;
    return e2e::all_outputs(s);
}

TEST(PeakgridThreads, TablesSummaryAndConsoleAreTheSameForOneTwoAndSevenThreads) {
    for (const std::string mode : {"adaptive", "grid"}) {
        const e2e::RunSnapshot one = e2e::expect_same_for_any_thread_count(
            "peakgrid", "pg_" + mode, kPrepare, "peakgrid_gr.ctl\n", {"--rv-moments=" + mode});
        EXPECT_EQ(one.status, 0) << mode;
        EXPECT_EQ(one.files.count("gr__0p10.tbl"), 1u) << mode;
    }
}

TEST(PeakgridThreads, QuietDropsOnlyThePerCellLines) {
    const std::string loud = run_outputs("pg_loud", {}, "KORVA_THREADS=3");
    const std::string quiet = run_outputs("pg_quiet", {"--quiet"}, "KORVA_THREADS=3");
    EXPECT_EQ(quiet, e2e::lines_except(loud, [](const std::string& line) {
                  return line.rfind("+ Patience!", 0) == 0;
              }));
}

// The last period (1e30 s, named in full by --table-names=long) has no peak factor (its
// integral takes too many steps): the run ends at that table's first cell, after the
// tables before it, with the same files and console whatever the thread count.
TEST(PeakgridThreads, AFailingCellEndsTheRunTheSameWayForOneAndSevenThreads) {
    auto run = [](const std::string& name, const std::string& env) {
        const e2e::RunSnapshot s = e2e::snapshot_run(
            "peakgrid", name,
            e2e::fixtures_and_params({"peakgrid_fail.ctl"}, "wna-generic-rock.params"),
            "peakgrid_fail.ctl\n", {"--table-names=long"}, env);
        EXPECT_EQ(s.status, 1) << name;
        EXPECT_FALSE(s.out.empty());
        if (!s.out.empty()) {
            EXPECT_EQ(s.out.back(), " Too many steps in qromb") << name;
        }
        // the failing table, under its unfinished name: its kind line and header, no row
        EXPECT_EQ(
            e2e::read_lines(s.dir / "fl__1000000015047466219876688855040p0.tbl.partial").size(), 9u)
            << name;
        EXPECT_EQ(e2e::read_lines(s.dir / "fl__1p00.tbl").size(), 12u) << name;
        return e2e::all_outputs(s);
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
