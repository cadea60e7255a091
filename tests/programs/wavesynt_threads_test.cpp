// wavesynt on several threads: the records of a pair are simulated in parallel, yet every
// file and the console are the same as with one thread; --quiet drops only the progress
// lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/thread_runs.hpp"
#include "wavesynt_e2e_support.hpp"

namespace {

// Two pairs, the second the first again, three simulations at the 91 standard periods;
// simulations 2 and 3 saved.
std::vector<std::string> two_pairs(const std::string& params) {
    return {"",  params,    "sum.out", "y",      "n", "y",       "0.05",    "20",
            "7", "rs1.col", "n",       "y",      "2", "ts1.col", "y",       "20",
            "7", "rs2.col", "y",       "pm.col", "y", "3",       "ts2.col", "n"};
}

TEST(WavesyntThreads, EveryFileAndTheConsoleAsWithOneThread) {
    // exponential window, and the box window
    for (const std::string params : {"spekstat_n3.params", "wavesynt_box3.params"}) {
        const auto one = e2e::expect_same_for_any_thread_count(
            "wavesynt", "wavesynt_threads_" + params.substr(0, 8),
            [&](const std::filesystem::path& dir) { e2e::copy_fixture(params, dir); },
            e2e::script(two_pairs(params)));
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(one.files.count("ts2.col"), 1u);
        EXPECT_EQ(one.files.count("pm.col"), 1u);
    }
}

TEST(WavesyntThreads, QuietDropsOnlyTheProgressLines) {
    const std::string params = "spekstat_n3.params";
    const auto prepare = [&](const std::filesystem::path& dir) { e2e::copy_fixture(params, dir); };
    const std::string input = e2e::script(two_pairs(params));
    const auto loud = e2e::snapshot_run("wavesynt", "wavesynt_loud", prepare, input, {}, "");
    const auto quiet = e2e::snapshot_run("wavesynt", "wavesynt_quiet", prepare, input, {"--quiet"},
                                         "KORVA_THREADS=3");
    ASSERT_EQ(loud.status, 0);
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.files, loud.files);
    std::string expected;
    std::size_t dropped = 0;
    std::size_t from = 0;
    while (from < loud.console.size()) {
        const std::size_t end = loud.console.find('\n', from);
        const std::string line = loud.console.substr(from, end - from + 1);
        if (line.rfind("+ Patience! Computing accelerogram # ", 0) == 0) {
            ++dropped;
        } else {
            expected += line;
        }
        from = end + 1;
    }
    EXPECT_EQ(dropped, 6u);  // three records for each of two pairs
    EXPECT_EQ(quiet.console, expected);
}

}  // namespace
