// gridsynt's guards: a case whose motion is no number ends the run after the cases before
// it, naming the case; records beyond the memory limit are refused before they are
// obtained; SIGINT ends a long run with its written lines kept.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

// The fixture's model with `timing` as its last line (dur_fctr, dt, tshift, seed, nsims,
// iran_type), and a control file of the given case lines.
fs::path setup(const std::string& name, const std::string& timing,
               const std::vector<std::string>& cases) {
    const fs::path dir = e2e::scratch_dir(name);
    std::vector<std::string> model =
        e2e::read_lines(fs::path(KORVA_FIXTURE_DIR) / "gridsynt_fast.params");
    model.back() = timing;
    std::ofstream params(dir / "m.params");
    for (const std::string& l : model) params << l << '\n';
    std::ofstream ctl(dir / "g.ctl");
    ctl << "title\nT\nparams\nm.params\nsummary\ng.sum\ncolumns\ng.col\nlabel\n ab\ncases\n";
    for (const std::string& c : cases) ctl << c << '\n';
    return dir;
}

const std::string kTiming = " 1.3 0.005 10.0 123.0 4 0";

// A case at distance 0 (an infinite geometric spreading) is refused on its control-file
// line: its line is not written, and the case before it is kept.
TEST(GridsyntGuard, CaseWithoutAFiniteMotionEndsTheRunNamingIt) {
    const fs::path dir = setup("guard_r0", kTiming, {" 0.05 0.2 6.5 20.0", " 0.05 0.2 6.5 0.0"});
    const auto r = e2e::run_program("gridsynt", dir, "g.ctl\n", 60, {"--quiet"});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0].rfind("g.ctl: line 13: r = 0 refused: a distance must be positive", 0), 0u)
        << r.err[0];
    const auto col = e2e::read_lines(dir / "g.col.partial");  // the unfinished name
    ASSERT_EQ(col.size(), 2u);                                // heading and case 1
    EXPECT_EQ(col[1].substr(0, 5), "    1");
    for (const char* f : {"g.col.partial", "g.sum.partial"}) {
        for (const std::string& l : e2e::read_lines(dir / f))
            EXPECT_FALSE(std::regex_search(l, std::regex("nan|inf|NaN|Inf"))) << f << ": " << l;
    }
}

// dt = 1e-7 s gives records of 2^27 samples: far beyond a limit of 64 MiB, refused before
// any is obtained with the need and the limit; a malformed limit is a usage error.
TEST(GridsyntGuard, RecordsBeyondTheMemoryLimitAreRefused) {
    const fs::path dir = setup("guard_mem", " 1.3 1e-7 10.0 123.0 4 0", {" 0.05 0.2 6.5 20.0"});
    const auto r = e2e::run_program("gridsynt", dir, "g.ctl\n", 60, {"--memory-limit", "64M"});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("the memory limit is 64.0 MiB (--memory-limit)"), std::string::npos)
        << r.err[0];
    EXPECT_NE(r.err[0].find("r = 20 km, amag = 6.5"), std::string::npos) << r.err[0];
    for (const auto& [args, env] :
         std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"--memory-limit", "4X"}, {}}, {{}, {"KORVA_MEMORY_LIMIT=lots"}}}) {
        const auto u = e2e::run_program("gridsynt", dir, "g.ctl\n", 60, args, env);
        EXPECT_EQ(u.status, 2);
    }
}

// SIGINT after the first progress lines of a long run (those of case 1, written with its
// results): status 130, one line saying how far it got, and the files keep case 1.
TEST(GridsyntGuard, SigintEndsTheRunKeepingItsLines) {
    const fs::path dir = setup("guard_sigint", " 1.3 0.005 10.0 123.0 5000 0",
                               {" 0.05 0.2 6.5 20.0", " 0.05 0.2 6.5 40.0"});
    const auto r =
        e2e::run_and_signal("gridsynt", dir, "g.ctl\n", {"--threads", "2"}, "+ Patience!", SIGINT);
    EXPECT_EQ(r.status, 130);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(r.err[0], std::regex("gridsynt stopped by SIGINT after 1 of 2 cases")))
        << r.err[0];
    // the unfinished files: the summary ends with the reason after case 1's lines
    const auto sum = e2e::read_lines(dir / "g.sum.partial");
    ASSERT_GE(sum.size(), 2u);
    EXPECT_EQ(sum[sum.size() - 2].rfind(" Elapsed time (sec): ", 0), 0u) << sum[sum.size() - 2];
    EXPECT_EQ(sum.back(), " *** Run not finished: " + r.err[0]);
    EXPECT_EQ(e2e::read_lines(dir / "g.col.partial").size(), 2u);  // the heading and case 1
}

}  // namespace
