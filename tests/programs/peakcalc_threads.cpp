// peakcalc with 1, 2 and 7 threads: the summary file, both column files of every pair and
// the console byte for byte the same (clock lines masked), over two pairs of several
// periods, in the default and the grid moments; --quiet dropping only the "Patience!"
// lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/thread_runs.hpp"

namespace {

// Two pairs, 7 log-spaced periods from 0.05 to 5 s at 5 % damping, the psv and the
// peak-motion column file of each.
const char* const kAnswers =
    "threads check\nwna-generic-rock.params\npc.sum\ny\nn\nn\n0.05 0.05 5.0 7\nn\n"
    "20\n6.5\npc1.psv\ny\npc1.pk\ny\n"
    "80\n5.0\npc2.psv\ny\npc2.pk\nn\n";

const auto kPrepare = e2e::fixtures_and_params({}, "wna-generic-rock.params");

// Every file of the run directory and the console, clock lines masked.
std::string run_outputs(const std::string& name, const std::vector<std::string>& args,
                        const std::string& env) {
    const e2e::RunSnapshot s = e2e::snapshot_run("peakcalc", name, kPrepare, kAnswers, args, env);
    EXPECT_EQ(s.status, 0) << name;
    return e2e::all_outputs(s);
}

TEST(PeakcalcThreads, SummaryColumnFilesAndConsoleAreTheSameForOneTwoAndSevenThreads) {
    for (const std::string mode : {"adaptive", "grid"}) {
        const e2e::RunSnapshot one = e2e::expect_same_for_any_thread_count(
            "peakcalc", "pc_" + mode, kPrepare, kAnswers, {"--rv-moments=" + mode});
        EXPECT_EQ(one.status, 0) << mode;
        EXPECT_EQ(one.files.count("pc2.psv"), 1u) << mode;
        EXPECT_NE(e2e::all_outputs(one).find("response spectra number   7 out of   7"),
                  std::string::npos);
    }
}

TEST(PeakcalcThreads, GridMomentsAgreeWithTheAdaptiveMomentsOnEveryPrintedPsa) {
    const auto psa = [](const std::string& name, const std::vector<std::string>& args) {
        const e2e::RunSnapshot s =
            e2e::snapshot_run("peakcalc", name, kPrepare, kAnswers, args, "");
        std::vector<double> v;
        for (const char* f : {"pc1.psv", "pc2.psv"}) {
            const auto lines = e2e::read_lines(s.dir / f);
            for (std::size_t k = 1; k < lines.size(); ++k)
                v.push_back(std::stod(lines[k].substr(46, 10)));  // psa, T47 E10.3
        }
        return v;
    };
    const std::vector<double> a = psa("pc_acc_a", {});
    const std::vector<double> g = psa("pc_acc_g", {"--rv-moments=grid"});
    ASSERT_EQ(a.size(), 14u);
    ASSERT_EQ(g.size(), a.size());
    // the grid mode's stated accuracy, and half a unit of the fourth printed digit
    constexpr double kRelTolGrid = 3e-4;
    constexpr double kRelPrintRounding = 5e-4;
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(g[k], a[k], (kRelTolGrid + kRelPrintRounding) * a[k]) << k;
}

TEST(PeakcalcThreads, QuietDropsOnlyThePatienceLines) {
    const std::string loud = run_outputs("pc_loud", {}, "KORVA_THREADS=3");
    const std::string quiet = run_outputs("pc_quiet", {"--quiet"}, "KORVA_THREADS=3");
    EXPECT_EQ(quiet, e2e::lines_except(loud, [](const std::string& line) {
                  return line.find("Patience!") != std::string::npos;
              }));
}

// The second of four periods typed one by one (1e30 s) has no peak factor (its integral
// takes too many steps): the run ends there, after the first period's lines, with the same
// files and console whatever the thread count.
TEST(PeakcalcThreads, AFailingPeriodEndsTheRunAfterThePeriodsBeforeIt) {
    const char* const answers =
        "failing period\nwna-generic-rock.params\npc.sum\ny\ny\n0.05 4\n0.1\n1.0e30\n1.0\n2.0\n"
        "n\n20\n6.5\npc1.psv\nn\n";
    auto run = [answers](const std::string& name, const std::string& env) {
        const e2e::RunSnapshot s = e2e::snapshot_run("peakcalc", name, kPrepare, answers, {}, env);
        EXPECT_EQ(s.status, 1) << name;
        EXPECT_FALSE(s.out.empty());
        if (!s.out.empty()) {
            EXPECT_EQ(s.out.back(), " Too many steps in qromb") << name;
        }
        // heading, 0.1 s, under the unfinished name
        EXPECT_EQ(e2e::read_lines(s.dir / "pc1.psv.partial").size(), 2u) << name;
        return e2e::all_outputs(s);
    };
    EXPECT_EQ(run("pc_fail7", "KORVA_THREADS=7"), run("pc_fail1", "KORVA_THREADS=1"));
}

}  // namespace
