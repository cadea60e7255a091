// accwrite's last guard: a record at distance 0 (infinite geometric spreading) is not
// written as an SMC file of NaN; the run ends with one line naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

// A distance of 0 (an infinite geometric spreading) is refused on its control-file line,
// before any record is drawn; no SMC file is written.
TEST(AccwriteGuard, RecordWithoutAFiniteMotionIsNotWritten) {
    const fs::path dir = e2e::scratch_dir("accwrite_guard_r0");
    fs::copy_file(e2e::example_params(), dir / "wna.params");
    std::ofstream(dir / "r0.ctl") << "!title\nT\n!summary\nacc.sum\n!params\nwna.params\n!stem\n"
                                     "run\n!amag, r\n5.0 0.0\n!counts\n2 1 2\n";
    const auto r = e2e::run_program("accwrite", dir, "", 60, {"--quiet", "r0.ctl"});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0].rfind("r0.ctl: line 10: r = 0 refused: a distance must be positive", 0), 0u)
        << r.err[0];
    EXPECT_FALSE(fs::exists(dir / "run001.smc"));
}

}  // namespace
