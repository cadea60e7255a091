// --peak-calculator NAME on peakcalc, peakgrid and peakscan: without it and with clh56 the
// same bytes; another calculator changes the response by a plausible amount and still
// gives the same files on any thread count, close values with the grid moments, and the
// whole run's files from merged shards (with --csv and --oq-table); an unknown name is a
// usage error.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/csv_check.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/thread_runs.hpp"

namespace {

namespace fs = std::filesystem;

// psa (or the logarithm of the value, for peakgrid's tables) of every printed ordinate.
using Extract = std::function<std::vector<double>(const fs::path& dir)>;

std::vector<double> fields_at(const fs::path& file, std::size_t col, std::size_t width) {
    std::vector<double> v;
    const auto lines = e2e::read_lines(file);
    for (std::size_t k = 1; k < lines.size(); ++k)
        v.push_back(std::stod(lines[k].substr(col, width)));
    return v;
}

// The values of a peakgrid table: the rows after its "logR\M:" line, less the log R column.
std::vector<double> table_values(const fs::path& file) {
    std::vector<double> v;
    bool rows = false;
    for (const std::string& line : e2e::read_lines(file)) {
        if (rows) {
            std::istringstream in(line);
            double x = 0.0;
            in >> x;  // log R
            while (in >> x) v.push_back(x);
        }
        if (line.find("logR\\M:") != std::string::npos) rows = true;
    }
    return v;
}

struct ProgramCase {
    std::string program;
    std::function<void(const fs::path&)> prepare;
    std::string input;
    std::vector<std::string> args;  // before the options of a case
    bool logs;                      // values are log10 (peakgrid's tables)
    Extract extract;
};

const std::vector<ProgramCase>& programs() {
    static const std::vector<ProgramCase> cases = {
        // two pairs, 7 periods 0.05-5 s: psa of the psv column files (T47 E10.3)
        {"peakcalc",
         e2e::fixtures_and_params({}, "wna-generic-rock.params"),
         "calculator check\nwna-generic-rock.params\npc.sum\ny\nn\nn\n0.05 0.05 5.0 7\nn\n"
         "20\n6.5\npc1.psv\nn\ny\n80\n5.0\npc2.psv\nn\nn\n",
         {},
         false,
         [](const fs::path& dir) {
             std::vector<double> v = fields_at(dir / "pc1.psv", 46, 10);
             for (double x : fields_at(dir / "pc2.psv", 46, 10)) v.push_back(x);
             return v;
         }},
        // pgv, pga, psa at 0.1, 1 and 10 s over 3 by 3 cells, log10 of g
        {"peakgrid",
         e2e::fixtures_and_params({"peakgrid_gr.ctl"}, "wna-generic-rock.params"),
         "",
         {"peakgrid_gr.ctl"},
         true,
         [](const fs::path& dir) {
             std::vector<double> v;
             for (const char* t :
                  {"gr___pgv.tbl", "gr___pga.tbl", "gr__0p10.tbl", "gr__1p00.tbl", "gr__10p0.tbl"})
                 for (double x : table_values(dir / t)) v.push_back(x);
             return v;
         }},
        // nine cases: psa(cgs) in columns 41-50 (E10.3)
        {"peakscan",
         e2e::fixtures_and_params({"peakscan_threads.ctl"}, "wna-generic-rock.params"),
         "",
         {"peakscan_threads.ctl"},
         false,
         [](const fs::path& dir) { return fields_at(dir / "pst.col", 40, 10); }},
    };
    return cases;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

e2e::RunSnapshot run(const ProgramCase& c, const std::string& name,
                     const std::vector<std::string>& options, const std::string& env = "") {
    return e2e::snapshot_run(c.program, name, c.prepare, c.input, with(c.args, options), env);
}

TEST(PeakCalculatorOption, ClhFiftySixGivenIsTheDefaultByteForByte) {
    for (const ProgramCase& c : programs()) {
        const e2e::RunSnapshot def = run(c, "pco_def_" + c.program, {});
        const e2e::RunSnapshot clh = run(c, "pco_clh_" + c.program, {"--peak-calculator", "clh56"});
        EXPECT_EQ(def.status, 0) << c.program;
        EXPECT_EQ(e2e::all_outputs(clh), e2e::all_outputs(def)) << c.program;
        EXPECT_FALSE(c.extract(def.dir).empty()) << c.program;
    }
}

// Every calculator's response against the default's, as ln(value/default), within bounds
// that the peak factors allow (the rms motion is the same): Davenport's asymptote lies
// above the Cartwright and Longuet-Higgins factor of a band of finite width and is flat at
// 1.33 crossings where that one keeps falling; v75 and dk85 count fewer independent
// crossings for a narrow band, and tm87's build-up factor sqrt(1 - exp(-4 pi damp T/T_osc))
// takes up to a factor 3 off a long-period oscillator in a short excitation (0.34 at 10 s,
// 5 % damping and 2 s). At least one printed value moves.
TEST(PeakCalculatorOption, AnotherCalculatorChangesTheResponseByAPlausibleAmount) {
    struct Bounds {
        std::string calc;
        double lowest, highest;
    };
    const Bounds bounds[] = {
        {"d64", -0.05, 0.35}, {"v75", -0.35, 0.4}, {"dk85", -0.35, 0.35}, {"tm87", -1.1, 0.1}};
    for (const ProgramCase& c : programs()) {
        const std::vector<double> def = c.extract(run(c, "pco_ref_" + c.program, {}).dir);
        for (const Bounds& b : bounds) {
            const std::string name = "pco_" + b.calc + "_" + c.program;
            const e2e::RunSnapshot s = run(c, name, {"--peak-calculator=" + b.calc});
            ASSERT_EQ(s.status, 0) << name;
            const std::vector<double> v = c.extract(s.dir);
            ASSERT_EQ(v.size(), def.size()) << name;
            double largest = 0.0;
            for (std::size_t k = 0; k < v.size(); ++k) {
                const double ln_ratio =
                    c.logs ? (v[k] - def[k]) * std::log(10.0) : std::log(v[k] / def[k]);
                EXPECT_GT(ln_ratio, b.lowest) << name << " value " << k;
                EXPECT_LT(ln_ratio, b.highest) << name << " value " << k;
                largest = std::max(largest, std::abs(ln_ratio));
            }
            EXPECT_GT(largest, 5e-3) << name;
        }
    }
}

TEST(PeakCalculatorOption, ThreadsAndGridMomentsWithAnotherCalculator) {
    for (const ProgramCase& c : programs()) {
        const e2e::RunSnapshot one = e2e::expect_same_for_any_thread_count(
            c.program, "pco_thr_" + c.program, c.prepare, c.input,
            with(c.args, {"--peak-calculator", "v75"}));
        EXPECT_EQ(one.status, 0) << c.program;
        const std::vector<double> a = c.extract(one.dir);
        const std::vector<double> g = c.extract(
            run(c, "pco_grid_" + c.program, {"--peak-calculator", "v75", "--rv-moments=grid"}).dir);
        ASSERT_EQ(g.size(), a.size()) << c.program;
        // the grid mode's stated accuracy, and half a unit of the last printed digit
        constexpr double kRelTolGrid = 3e-4;
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (c.logs)
                EXPECT_NEAR(g[k], a[k], kRelTolGrid / std::log(10.0) + 0.001) << c.program << k;
            else
                EXPECT_NEAR(g[k], a[k], (kRelTolGrid + 5e-4) * a[k]) << c.program << k;
        }
    }
}

// Shards computed with a calculator and merged: the whole run's tables, column file and
// CSV files.
TEST(PeakCalculatorOption, MergedShardsAreTheWholeRun) {
    for (const ProgramCase& c : programs()) {
        if (c.args.empty()) continue;  // peakcalc has no shards
        const fs::path dir = e2e::scratch_dir("pco_shard_" + c.program);
        c.prepare(dir);
        const std::string ctl = c.args[0];
        const std::vector<std::string> calc = {"--peak-calculator", "dk85"};
        ASSERT_EQ(e2e::run_program(c.program, dir, "", 120, with({ctl, "--csv"}, calc)).status, 0);
        const fs::path whole = dir / "whole";
        fs::create_directory(whole);
        std::vector<fs::path> outputs;
        for (const auto& f : fs::directory_iterator(dir))
            if (f.is_regular_file() && f.path().filename() != ctl &&
                f.path().extension() != ".params")
                outputs.push_back(f.path());
        for (const fs::path& f : outputs) fs::rename(f, whole / f.filename());
        for (const char* k : {"1/2", "2/2"})
            ASSERT_EQ(
                e2e::run_program(c.program, dir, "", 120, with({"--csv", "--shard", k, ctl}, calc))
                    .status,
                0)
                << c.program << " " << k;
        ASSERT_EQ(e2e::run_program("korva-merge", dir, "", 120,
                                   {"--csv", "-o", "merged", "shard-1-of-2", "shard-2-of-2"})
                      .status,
                  0)
            << c.program;
        ASSERT_FALSE(outputs.empty());
        for (const fs::path& f : outputs)
            EXPECT_EQ(
                e2e::without_clock_lines(test_support::read_file(dir / "merged" / f.filename())),
                e2e::without_clock_lines(test_support::read_file(whole / f.filename())))
                << c.program << " " << f.filename();
    }
}

// The OpenQuake table of a run with another calculator holds that run's medians: it differs
// from the default run's, and a default run and a clh56 run write the same file.
TEST(PeakCalculatorOption, OqTableFollowsTheCalculator) {
    const ProgramCase& c = programs()[1];
    auto table = [&](const std::string& name, const std::vector<std::string>& calc) {
        const e2e::RunSnapshot s =
            run(c, name, with({"--oq-table", "gr.hdf5", "--sigma", "0.6"}, calc));
        return std::make_pair(s.status, test_support::read_file(s.dir / "gr.hdf5"));
    };
    const auto def = table("pco_oq_def", {});
    if (def.first != 0) GTEST_SKIP() << "peakgrid without HDF5";
    const auto clh = table("pco_oq_clh", {"--peak-calculator", "clh56"});
    const auto v75 = table("pco_oq_v75", {"--peak-calculator", "v75"});
    EXPECT_EQ(v75.first, 0);
    EXPECT_FALSE(v75.second.empty());
    EXPECT_EQ(clh.second, def.second);
    EXPECT_NE(v75.second, def.second);
}

TEST(PeakCalculatorOption, AnUnknownNameIsAUsageError) {
    for (const ProgramCase& c : programs()) {
        for (const std::vector<std::string>& bad :
             {std::vector<std::string>{"--peak-calculator", "rvt"},
              std::vector<std::string>{"--peak-calculator=CLH56"},
              std::vector<std::string>{"--peak-calculator", ""}}) {
            const fs::path dir = e2e::scratch_dir("pco_bad_" + c.program);
            c.prepare(dir);
            std::size_t before = 0;
            for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir)) ++before;
            const e2e::RunResult r =
                e2e::run_program(c.program, dir, c.input, 60, with(c.args, bad));
            EXPECT_EQ(r.status, 2) << c.program << " " << bad.back();
            EXPECT_TRUE(r.out.empty()) << c.program;
            ASSERT_EQ(r.err.size(), 2u) << c.program;
            const std::string given = bad.size() == 2 ? bad[1] : "CLH56";
            EXPECT_EQ(r.err[0], c.program +
                                    ": --peak-calculator takes clh56, d64, v75, dk85 or tm87, "
                                    "not \"" +
                                    given + "\"");
            EXPECT_EQ(r.err[1].rfind("usage: " + c.program, 0), 0u);
            std::size_t after = 0;
            for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir)) ++after;
            EXPECT_EQ(after, before) << c.program << ": nothing written";
        }
    }
}

}  // namespace
