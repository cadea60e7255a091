// accwrite on several threads: the stream is seeded once per run and drawn in order, the
// saved records are shaped in parallel, yet the SMC files, the summary and the console are
// the same as with one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_program.hpp"
#include "support/thread_runs.hpp"

namespace {

TEST(AccwriteThreads, EveryFileAndTheConsoleAsWithOneThread) {
    // five records simulated, records 2 to 5 saved: the first record only moves the stream
    const auto one = e2e::expect_same_for_any_thread_count(
        "accwrite", "accwrite_threads",
        [](const std::filesystem::path& dir) {
            e2e::copy_fixture("accwrite_run.ctl", dir);
            std::filesystem::copy_file(e2e::example_params(), dir / "wna.params");
            std::string ctl;
            {
                std::ifstream in(dir / "accwrite_run.ctl");
                std::ostringstream s;
                s << in.rdbuf();
                ctl = s.str();
            }
            const std::size_t last = ctl.rfind("5 3 2");
            if (last != std::string::npos) ctl.replace(last, 5, "5 2 9");
            std::ofstream(dir / "accwrite_run.ctl") << ctl;
        },
        "accwrite_run.ctl\n");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.files.count("run004.smc"), 1u);
    EXPECT_EQ(one.files.count("run005.smc"), 0u);
}

}  // namespace
