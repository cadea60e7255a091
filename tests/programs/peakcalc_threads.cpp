// peakcalc with 1, 2 and 7 threads: the summary file, both column files of every pair and
// the console byte for byte the same (clock lines masked), over two pairs of several
// periods, in the default and the grid moments; --quiet dropping only the "Patience!"
// lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

// Two pairs, 7 log-spaced periods from 0.05 to 5 s at 5 % damping, the psv and the
// peak-motion column file of each.
const char* const kAnswers =
    "threads check\nwna-generic-rock.params\npc.sum\ny\nn\nn\n0.05 0.05 5.0 7\nn\n"
    "20\n6.5\npc1.psv\ny\npc1.pk\ny\n"
    "80\n5.0\npc2.psv\ny\npc2.pk\nn\n";

std::string run_outputs(const std::string& name, const std::vector<std::string>& args,
                        const std::string& env) {
    const fs::path dir = e2e::scratch_dir(name);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    const e2e::RunResult r =
        e2e::run_program("peakcalc", dir, kAnswers, 120, args,
                         env.empty() ? std::vector<std::string>{} : std::vector<std::string>{env});
    EXPECT_EQ(r.status, 0) << name;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string all = "console:\n" + masked(r.out);
    for (const auto& f : files) all += f.filename().string() + ":\n" + masked(e2e::read_lines(f));
    return all;
}

TEST(PeakcalcThreads, SummaryColumnFilesAndConsoleAreTheSameForOneTwoAndSevenThreads) {
    for (const std::string mode : {"adaptive", "grid"}) {
        const std::vector<std::string> args = {"--rv-moments=" + mode};
        const std::string one = run_outputs("pc_t1_" + mode, args, "KORVA_THREADS=1");
        EXPECT_NE(one.find("pc2.psv:"), std::string::npos) << mode;
        EXPECT_NE(one.find("response spectra number   7 out of   7"), std::string::npos);
        EXPECT_EQ(run_outputs("pc_t2_" + mode, args, "KORVA_THREADS=2"), one) << mode;
        std::vector<std::string> seven = args;
        seven.insert(seven.end(), {"--threads", "7"});
        EXPECT_EQ(run_outputs("pc_t7_" + mode, seven, ""), one) << mode;
    }
}

TEST(PeakcalcThreads, GridMomentsAgreeWithTheAdaptiveMomentsOnEveryPrintedPsa) {
    const auto psa = [](const std::string& name, const std::vector<std::string>& args) {
        const fs::path dir = e2e::scratch_dir(name);
        fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
        e2e::run_program("peakcalc", dir, kAnswers, 120, args);
        std::vector<double> v;
        for (const char* f : {"pc1.psv", "pc2.psv"}) {
            const auto lines = e2e::read_lines(dir / f);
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
    std::string expected;
    std::istringstream in(loud);
    for (std::string line; std::getline(in, line);)
        if (line.find("Patience!") == std::string::npos) expected += line + "\n";
    EXPECT_EQ(quiet, expected);
}

// The second of four periods typed one by one (1e-30 s) has no peak factor (its integral
// takes too many steps): the run ends there, after the first period's lines, with the same
// files and console whatever the thread count.
TEST(PeakcalcThreads, AFailingPeriodEndsTheRunAfterThePeriodsBeforeIt) {
    const char* const answers =
        "failing period\nwna-generic-rock.params\npc.sum\ny\ny\n0.05 4\n0.1\n1.0e-30\n1.0\n2.0\n"
        "n\n20\n6.5\npc1.psv\nn\n";
    auto run = [answers](const std::string& name, const std::string& env) {
        const fs::path dir = e2e::scratch_dir(name);
        fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
        const e2e::RunResult r = e2e::run_program("peakcalc", dir, answers, 120, {}, {env});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_FALSE(r.out.empty());
        if (!r.out.empty()) EXPECT_EQ(r.out.back(), " Too many steps in qromb") << name;
        EXPECT_EQ(e2e::read_lines(dir / "pc1.psv").size(), 2u) << name;  // heading, 0.1 s
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::string all = "console:\n" + masked(r.out);
        for (const auto& f : files)
            all += f.filename().string() + ":\n" + masked(e2e::read_lines(f));
        return all;
    };
    EXPECT_EQ(run("pc_fail7", "KORVA_THREADS=7"), run("pc_fail1", "KORVA_THREADS=1"));
}

}  // namespace
