// spekstat on several threads: the records and their Fourier spectra are computed in
// parallel, yet every file (the fstd column files included) and the console are the same
// as with one thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/thread_runs.hpp"
#include "wavesynt_e2e_support.hpp"

namespace {

TEST(SpekstatThreads, EveryFileAndTheConsoleAsWithOneThread) {
    // two pairs, the second the first again, each with its own fstd file
    const std::vector<std::string> answers = {"",          "spekstat_n3.params",
                                              "sum.out",   "y",
                                              "n",         "y",
                                              "0.05",      "20",
                                              "7",         "rs1.col",
                                              "n",         "y",
                                              "2",         "ts1.col",
                                              "fstd1.col", "y",
                                              "20",        "7",
                                              "rs2.col",   "n",
                                              "n",         "fstd2.col",
                                              "n"};
    const auto one = e2e::expect_same_for_any_thread_count(
        "spekstat", "spekstat_threads",
        [](const std::filesystem::path& dir) { e2e::copy_fixture("spekstat_n3.params", dir); },
        e2e::script(answers));
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.files.count("fstd1.col"), 1u);
    EXPECT_EQ(one.files.count("fstd2.col"), 1u);
}

}  // namespace
