// wavesynt's guards: a noise window longer than its record and a model without a finite
// motion end the run with one line and the summary's header kept; SIGINT ends a long run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

// The example model with the line `from` replaced by `to`.
fs::path setup(const std::string& name, const std::string& from, const std::string& to) {
    const fs::path dir = e2e::scratch_dir(name);
    std::ofstream params(dir / "m.params");
    for (std::string l : e2e::read_lines(e2e::example_params())) {
        if (l == from) l = to;
        params << l << '\n';
    }
    return dir;
}

// Answers: message, model, summary, no psv, dist 20, amag 6.5, no time series, no more.
const std::string kAnswers = "m\nm.params\nw.sum\nn\n20\n6.5\nn\nn\n";
const std::string kTiming = " 1.3 0.005 10.0 123.0 20 0";

TEST(WavesyntGuard, RunsWithoutMeaningEndWithOneLineAndTheHeaderKept) {
    struct Case {
        const char* what;
        std::string from, to;
        std::vector<std::string> named;  // in the one line on standard error
        std::size_t summary_lines;       // at least: the header, and the echo once read
    };
    const std::vector<Case> cases = {
        // at M 6.5, 20 km the noise ends at nstop = 4651, and T = 12.1 s fits 4096 samples
        {"dur_fctr 0.5: the noise would run past the record",
         kTiming,
         " 0.5 0.005 10.0 123.0 20 0",
         {"dur_fctr = 0.5", "nstop = 4651", "npw2 = 4096"},
         40},
        // refused on its line of the parameter file, before the echo
        {"rho 0: an infinite spectral level",
         " 2.8 3.5 0.707 0.55 2.0",
         " 0.0 3.5 0.707 0.55 2.0",
         {"m.params: line 3: rho = 0 refused"},
         5},
        {"dt 6e-8 s: records of 2^29 samples beyond the memory",
         kTiming,
         " 1.3 6e-8 10.0 123.0 20 0",
         {"the memory limit is", "npw2 = 536870912"},
         40},
    };
    for (const Case& c : cases) {
        const fs::path dir = setup("wavesynt_guard", c.from, c.to);
        const auto r = e2e::run_program("wavesynt", dir, kAnswers, 60);
        EXPECT_EQ(r.status, 1) << c.what;
        ASSERT_EQ(r.err.size(), 1u) << c.what;
        for (const std::string& t : c.named)
            EXPECT_NE(r.err[0].find(t), std::string::npos) << c.what << ": " << r.err[0];
        const auto sum = e2e::read_lines(dir / "w.sum.partial");  // the unfinished summary
        ASSERT_GT(sum.size(), c.summary_lines) << c.what;
        EXPECT_EQ(sum.back(), " *** Run not finished: " + r.err[0]) << c.what;
        for (const std::string& l : sum)
            EXPECT_EQ(l.find("NaN"), std::string::npos) << c.what << ": " << l;
    }
}

TEST(WavesyntGuard, SigintAndSigtermEndTheRunSayingHowFarItGot) {
    for (const auto& [signo, status, name] : std::vector<std::tuple<int, int, std::string>>{
             {SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}}) {
        const fs::path dir = setup("wavesynt_sigint", kTiming, " 1.3 0.005 10.0 123.0 50000 0");
        const auto r = e2e::run_and_signal("wavesynt", dir, kAnswers, {"--threads", "2"},
                                           "+ Patience!", signo);
        EXPECT_EQ(r.status, status) << name;
        ASSERT_EQ(r.err.size(), 1u) << name;
        EXPECT_EQ(r.err[0].rfind("wavesynt stopped by " + name + " after ", 0), 0u) << r.err[0];
        EXPECT_NE(r.err[0].find(" of 50000 records"), std::string::npos) << r.err[0];
        const auto sum = e2e::read_lines(dir / "w.sum.partial");  // the unfinished summary
        ASSERT_GT(sum.size(), 40u) << name;
        EXPECT_EQ(sum.back(), " *** Run not finished: " + r.err[0]) << name;
        EXPECT_NE(std::find(sum.begin(), sum.end(), " *** Results computed using WAVESYNT ***"),
                  sum.end())
            << name;
    }
}

}  // namespace
