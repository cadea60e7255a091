// gridsynt on several threads: the records of every pair are computed once for all its
// cases, in parallel across records and pairs, yet the column file, the summary and the
// console are the same as with one thread, and the same as case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_program.hpp"
#include "support/thread_runs.hpp"

namespace {

// Pairs repeated and interleaved, a second damping at the same period, the same case
// twice, the period codes 0 and -1.
const char* const kCases =
    "title follows\nThreads\nparameter file\ngridsynt_fast.params\nsummary file\nt.sum\n"
    "column file\nt.col\ncolumn label\n ab\n damp perosc amag r\n"
    " 0.05  0.2  6.5  20.0\n"
    " 0.05  1.0  5.0  50.0\n"
    " 0.20  0.2  6.5  20.0\n"
    " 0.05  0.0  6.5  20.0\n"
    " 0.05 -1.0  5.0  50.0\n"
    " 0.05  0.2  6.5  20.0\n"
    " 0.05  3.0  7.0  10.0\n"
    " 0.05  1.0  5.0  50.0\n";

void prepare(const std::filesystem::path& dir) {
    e2e::copy_fixture("gridsynt_fast.params", dir);
    std::ofstream(dir / "t.ctl") << kCases;
}

TEST(GridsyntThreads, EveryFileAndTheConsoleAsWithOneThread) {
    const auto one =
        e2e::expect_same_for_any_thread_count("gridsynt", "gridsynt_threads", prepare, "t.ctl\n");
    ASSERT_EQ(one.status, 0);
    const std::string& col = one.files.at("t.col");
    // a heading and eight cases; the repeated case gives the line of its first run
    EXPECT_EQ(std::count(col.begin(), col.end(), '\n'), 9);
}

// Each case alone in its own control file gives the line it has in the list: grouping the
// cases by pair changes nothing.
TEST(GridsyntThreads, ListedCasesGiveTheLinesOfCasesRunAlone) {
    const auto all = e2e::snapshot_run("gridsynt", "gridsynt_list", prepare, "t.ctl\n", {}, "");
    ASSERT_EQ(all.status, 0);
    std::istringstream listed(all.files.at("t.col"));
    std::string heading;
    std::getline(listed, heading);
    const std::string text = kCases;
    std::size_t at = 0;
    for (int k = 0; k < 11; ++k) at = text.find('\n', at) + 1;  // the cases begin here
    for (int n = 1; at < text.size(); ++n) {
        const std::size_t end = text.find('\n', at) + 1;
        const std::string one_case = text.substr(0, text.find(" damp perosc")) +
                                     " damp perosc amag r\n" + text.substr(at, end - at);
        at = end;
        const auto alone = e2e::snapshot_run(
            "gridsynt", "gridsynt_alone",
            [&](const std::filesystem::path& dir) {
                e2e::copy_fixture("gridsynt_fast.params", dir);
                std::ofstream(dir / "t.ctl") << one_case;
            },
            "t.ctl\n", {}, "KORVA_THREADS=1");
        ASSERT_EQ(alone.status, 0);
        std::istringstream single(alone.files.at("t.col"));
        std::string line, listed_line;
        std::getline(single, line);
        std::getline(single, line);
        std::getline(listed, listed_line);
        // the case number differs (columns 2 to 5); the rest of the line is the same
        ASSERT_GE(line.size(), 6u);
        EXPECT_EQ(listed_line.substr(6), line.substr(6)) << "case " << n;
    }
}

// --quiet leaves out the progress lines of every case (and the empty line before them),
// and nothing else.
TEST(GridsyntThreads, QuietLeavesOutTheProgressLinesOnly) {
    const auto loud = e2e::snapshot_run("gridsynt", "gridsynt_loud", prepare, "t.ctl\n", {}, "");
    const auto quiet =
        e2e::snapshot_run("gridsynt", "gridsynt_quiet", prepare, "t.ctl\n", {"--quiet"}, "");
    ASSERT_EQ(loud.status, 0);
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.files, loud.files);
    EXPECT_EQ(quiet.console.find("Patience"), std::string::npos);
    // 8 cases of 4 records, each case after an empty line
    EXPECT_EQ(
        loud.console.size() - quiet.console.size(),
        8 * (1 + 4 * std::string(
                         "+ Patience! Computing accelerogram #   1 of   4 and rs at   1 periods.\n")
                         .size()));
}

}  // namespace
