// korva-rvt end to end: --help and --version, usage errors, both commands on the example
// files against the engine's response spectrum, KORVA's own CSV spectra as inputs, and the
// refusals of bad input files and of an unreachable target (status 1, nothing written).
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/run_program.hpp"

namespace fs = std::filesystem;

namespace {

// Each test runs a program through the e2e helpers in a scratch directory, then judges the run by
// its exit status, its captured output lines and the files left behind. Inputs are either the
// shipped example files or short CSV texts written on the spot, and results are read back as
// columns by name or as comma-separated fields. Tests that check for nothing written list the
// directory, so they need it to start empty. Where one run reads what another wrote, both share a
// directory and the first must succeed before the second starts.
const std::string kExamples = KORVA_SOURCE_DIR "/examples/";
// Built from kExamples, so it has to stay below it: objects at namespace scope in one file are
// initialised in the order of their definitions.
const std::string kParams = kExamples + "wna-generic-rock.params";

// Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A file that
// can't be opened gives an empty string, not an error.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before a program is started on it.
void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// Plain cutting at commas, with no handling of quotes. An empty line gives no fields at all.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string x;
    while (std::getline(s, x, ',')) f.push_back(x);
    // getline gives no field for the nothing after a last comma, so it is added here. For "pga,,"
    // the loop finds "pga" and "", and this line adds the third field; without it a row with an
    // empty last column would come out one short.
    if (!line.empty() && line.back() == ',') f.push_back("");
    return f;
}

// A CSV file as columns by name.
std::map<std::string, std::vector<std::string>> columns(const fs::path& file) {
    const auto lines = e2e::read_lines(file);
    std::map<std::string, std::vector<std::string>> c;
    // An empty list of lines has no heading to read; the caller then gets a map without columns.
    if (lines.empty()) return c;
    const auto head = split(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = split(lines[i]);
        // The loop runs over the heading, not over the row: a short row is filled up with empty
        // strings and surplus fields are dropped. So every column of a file with distinct headings
        // has one entry per data row, and the same index means the same row in each of them.
        for (std::size_t k = 0; k < head.size(); ++k)
            c[head[k]].push_back(k < f.size() ? f[k] : "");
    }
    return c;
}

// Bare names, without the directory. The order of a directory listing is unspecified, so compare
// the result only with an empty list or a single name, as the tests here do.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());
    return files;
}

// The options that let the program work out the duration from a model, in place of --duration.
// Magnitude 6.5 and distance 20 km belong to the example files named m6.5-r20; changing them here
// would part the duration from the spectra it is used with.
const std::vector<std::string> kModel = {"--params", kParams,      "--magnitude",
                                         "6.5",      "--distance", "20"};

// The first list is taken by value and extended as a copy, so a shared list such as kModel can be
// passed in either place without being altered.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(KorvaRvt, HelpAndVersion) {
    const fs::path dir = e2e::scratch_dir("rvt_help");
    const auto help = e2e::run_program("korva-rvt", dir, "", 10, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Compared as whole text, so any edit of help.txt must reach the program as well, down to the
    // last line end.
    EXPECT_EQ(help.out_text, slurp(fs::path(KORVA_SOURCE_DIR) / "programs/korva-rvt/help.txt"));
    const auto ver = e2e::run_program("korva-rvt", dir, "", 10, {"--version"});
    EXPECT_EQ(ver.status, 0);
    ASSERT_EQ(ver.out.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // version number that follows is left open.
    EXPECT_EQ(ver.out[0].rfind("korva-rvt (KORVA) ", 0), 0u);
    EXPECT_TRUE(files_in(dir).empty());
}

// A malformed command line: the reason and the usage line on standard error, status 2,
// nothing on standard output, nothing written.
TEST(KorvaRvt, UsageErrors) {
    // A file that exists, so that a case fails for its faulty options and not for a missing input.
    const std::string fas = kExamples + "wna-m6.5-r20-fas.csv";
    struct Case {
        std::vector<std::string> args;
        std::string reason;  // after "korva-rvt: "
    };
    // Apart from the cases about missing parts, each command line is complete but for one mistake,
    // so only one reason can be expected. Values are quoted in the message as typed: "1e300" is a
    // readable number and is refused for its range alone.
    const std::vector<Case> cases = {
        {{}, "no command (fa2psa or psa2fa)"},
        {{"psa2fas", fas}, "the command is fa2psa or psa2fa, not \"psa2fas\""},
        {{"fa2psa"}, "no input file"},
        {{"fa2psa", fas},
         "the duration is needed: --duration S or --params FILE --magnitude M "
         "--distance KM"},
        {{"fa2psa", fas, "--duration", "5", "--params", kParams},
         "--duration or --params with --magnitude and --distance, not both"},
        {{"fa2psa", fas, "--params", kParams, "--magnitude", "6"},
         "--params, --magnitude and --distance go together"},
        {{"fa2psa", fas, "--duration"}, "--duration needs a value"},
        {{"fa2psa", fas, "--duration", "-2"},
         "--duration takes a duration in seconds above 0, at most 1e6, not \"-2\""},
        {{"fa2psa", fas, "--duration", "1e300"},
         "--duration takes a duration in seconds above 0, at most 1e6, not \"1e300\""},
        {{"fa2psa", fas, "--params", kParams, "--magnitude", "60", "--distance", "20"},
         "--magnitude takes a moment magnitude from -35 to 14.9, not \"60\""},
        {{"fa2psa", fas, "--params", kParams, "--magnitude", "6", "--distance", "0"},
         "--distance takes a distance in km above 0, at most 20000, not \"0\""},
        {{"fa2psa", fas, "--duration", "5", "--damping", "1.5"},
         "--damping takes a damping 0 < D < 1, not \"1.5\""},
        {{"fa2psa", fas, "--duration", "5", "--peak-calculator", "rp15"},
         "--peak-calculator takes clh56, d64, v75, dk85 or tm87, not \"rp15\""},
        {{"fa2psa", fas, "--duration", "5", "--osc-correction", "bt15"},
         "--osc-correction takes none, bj84 or lp99, not \"bt15\""},
        {{"psa2fa", fas, "--duration", "5", "--periods", "0.1"},
         "--periods is for fa2psa: psa2fa takes the periods of its target"},
        {{"fa2psa", fas, "--duration", "5", "--no-such"}, "unknown option --no-such"},
        {{"fa2psa", fas, "--duration", "5", "--threads", "2.5"},
         "--threads needs a whole number of at least 1, not \"2.5\""},
        {{"fa2psa", fas, "x.csv", "--duration", "5"}, "one input file only (also \"x.csv\")"},
    };
    for (const Case& c : cases) {
        const fs::path dir = e2e::scratch_dir("rvt_usage");
        const auto r = e2e::run_program("korva-rvt", dir, "", 10, c.args);
        EXPECT_EQ(r.status, 2) << c.reason;
        // Stops the test unless there are exactly two lines, because err[0] and err[1] are read
        // next. The EXPECT checks around it let the remaining cases run.
        ASSERT_EQ(r.err.size(), 2u) << c.reason;
        EXPECT_EQ(r.err[0], "korva-rvt: " + c.reason);
        EXPECT_EQ(r.err[1].rfind("usage: korva-rvt ", 0), 0u);
        EXPECT_TRUE(r.out.empty()) << c.reason;
        EXPECT_TRUE(files_in(dir).empty()) << c.reason;
    }
}

// fa2psa on the example's tabulated spectrum (20 points per decade) with the model's
// duration: the pga row, then one row per period of the target file, each psa within 3e-3
// of the engine's response spectrum of the same model (the target file, made by the
// adaptive engine) plus the 6 digits it is printed to.
TEST(KorvaRvt, Fa2psaOnTheExampleSpectrum) {
    const fs::path dir = e2e::scratch_dir("rvt_fa2psa");
    // Used twice: as the list of periods to compute and, further down, as the reference values.
    const std::string target = kExamples + "wna-m6.5-r20-target.csv";
    const auto r = e2e::run_program(
        "korva-rvt", dir, "", 30,
        with({"fa2psa", kExamples + "wna-m6.5-r20-fas.csv", "--periods", target, "-o", "psa.csv"},
             kModel));
    // On failure the first error line is shown; the test for an empty list keeps the message
    // itself from reading past the end.
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(r.out,
              std::vector<std::string>{"korva-rvt fa2psa: pga and 31 periods written to psa.csv"});
    const auto lines = e2e::read_lines(dir / "psa.csv");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "measure,period_s,psa_cm_s2,damping,peak_factor,crossings,"
              "rms_duration_s,duration_s");
    // Not const, since the columns are looked up with operator[], which would add an empty column
    // for an unknown name. The heading check above pins the names.
    auto got = columns(dir / "psa.csv");
    auto want = columns(target);
    // One pga row and 31 periods. All columns have equal length, so this also covers the indexes
    // used on the others.
    ASSERT_EQ(got["measure"].size(), 32u);
    EXPECT_EQ(got["measure"][0], "pga");
    // Peak ground acceleration belongs to no period, so its field is empty and must not go through
    // stod.
    EXPECT_EQ(got["period_s"][0], "");
    // Row 0 of the output is pga while the target starts with its first period, hence j + 1 on one
    // side and j on the other.
    for (std::size_t j = 0; j < 31; ++j) {
        EXPECT_EQ(got["measure"][j + 1], "psa");
        EXPECT_DOUBLE_EQ(std::stod(got["period_s"][j + 1]), std::stod(want["period_s"][j]));
        // The output is in cm/s2 and the target in g; 490.5 cm/s2, for instance, becomes 0.5 g.
        const double psa_g = std::stod(got["psa_cm_s2"][j + 1]) / 981.0;
        // The ratio makes the tolerance relative: 0.99699 to 1.00301 passes at every period,
        // whatever the size of the value.
        EXPECT_NEAR(psa_g / std::stod(want["psa_g"][j]), 1.0, 3e-3 + 1e-5) << j;
        EXPECT_EQ(got["damping"][j + 1], "0.05");
        EXPECT_GT(std::stod(got["peak_factor"][j + 1]), 1.0);
    }
    // the model's duration: source 1/fa plus path 0.05 s/km at 20 km
    EXPECT_NEAR(std::stod(got["duration_s"][0]), 6.6256, 1e-4);

    // the standard 91 periods by default, the same bytes on 1 and on 4 threads
    std::string text[2];
    // The first pass uses one thread, the second four.
    for (int k = 0; k < 2; ++k) {
        const auto t = e2e::run_program(
            "korva-rvt", dir, "", 30,
            with({"fa2psa", kExamples + "wna-m6.5-r20-fas.csv", "--threads", k ? "4" : "1"},
                 kModel));
        ASSERT_EQ(t.status, 0);
        // The heading, the pga row and the 91 periods.
        EXPECT_EQ(t.out.size(), 1u + 1u + 91u);
        text[k] = t.out_text;
    }
    EXPECT_EQ(text[0], text[1]);
}

// psa2fa on the example target, then fa2psa on the spectrum it wrote: every psa within 1 %
// of the target, the by-product file beside it, the record of iterations on standard
// output.
TEST(KorvaRvt, Psa2faRoundTripThroughTheFiles) {
    // Both runs share this directory, as the second reads the fas.csv that the first writes.
    const fs::path dir = e2e::scratch_dir("rvt_psa2fa");
    const std::string target = kExamples + "wna-m6.5-r20-target.csv";
    const auto r = e2e::run_program("korva-rvt", dir, "", 30,
                                    with({"psa2fa", target, "-o", "fas.csv"}, kModel));
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    ASSERT_GE(r.out.size(), 2u);
    EXPECT_EQ(r.out[0].rfind(" iteration  0: largest misfit ", 0), 0u);
    EXPECT_EQ(r.out.back().rfind("korva-rvt psa2fa: accepted after ", 0), 0u) << r.out.back();
    // The unit follows the target: psa in g gives a Fourier spectrum in g s, and from that fa2psa
    // gives psa_g again below.
    EXPECT_EQ(e2e::read_lines(dir / "fas.csv")[0], "freq_hz,fas_g_s");
    // The by-product takes its name from the -o file: fas.csv gives fas.psa.csv.
    auto check = columns(dir / "fas.psa.csv");
    ASSERT_EQ(check["misfit"].size(), 32u);
    // Starts at 1: the 31 periods fill rows 1 to 31, and the first row is not held to the 1 %
    // limit.
    for (std::size_t j = 1; j < 32; ++j) EXPECT_LE(std::fabs(std::stod(check["misfit"][j])), 0.01);

    const auto back = e2e::run_program("korva-rvt", dir, "", 30,
                                       with({"fa2psa", "fas.csv", "--periods", target}, kModel));
    ASSERT_EQ(back.status, 0);
    // without -o the CSV goes to standard output
    ASSERT_EQ(back.out.size(), 33u);
    EXPECT_EQ(back.out[0],
              "measure,period_s,psa_g,damping,peak_factor,crossings,"
              "rms_duration_s,duration_s");
    auto want = columns(target);
    for (std::size_t j = 0; j < 31; ++j) {
        // Two lines come before the first period, the heading and pga, so j = 0 reads out[2].
        // Field 2 is psa_g, the third name in the heading checked above.
        const auto f = split(back.out[j + 2]);
        EXPECT_NEAR(std::stod(f[2]) / std::stod(want["psa_g"][j]), 1.0, 0.01) << j;
    }
}

// KORVA's own CSV files as they are: peakcalc's response-spectrum CSV (period_s ... psa_cm_s2)
// as a target, and a Fourier spectrum in spekstat's columns, from 0 Hz.
TEST(KorvaRvt, OwnCsvFilesAreAccepted) {
    const fs::path dir = e2e::scratch_dir("rvt_own");
    std::string answers = slurp(kExamples + "peakcalc.answers");
    // The answers name files relative to their own place, which would not be found from the
    // scratch directory. Twelve is the length of "../examples/". Each pass searches from the start
    // again, so the loop ends only if kExamples does not itself contain that text.
    for (std::size_t at; (at = answers.find("../examples/")) != std::string::npos;)
        answers.replace(at, 12, kExamples);
    // Must succeed first: it writes the peakcalc.psv.csv that the next run takes as its target.
    ASSERT_EQ(e2e::run_program("peakcalc", dir, answers, 60, {"--csv"}).status, 0);
    const auto r = e2e::run_program("korva-rvt", dir, "", 60,
                                    with({"psa2fa", "peakcalc.psv.csv", "-o", "fas.csv"}, kModel));
    EXPECT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(e2e::read_lines(dir / "fas.csv")[0], "freq_hz,fas_cm_s");

    // The first row, with zero frequency and zero amplitude, has to be accepted here, although a
    // zero further down a file is refused in the test of bad files. The value column is found by
    // its name, model_fas_cm_s, among others.
    write(dir / "fstd.csv",
          "frequency_hz,model_fas_cm_s,last_fas_cm_s,rms_fas_cm_s,mean_fas_cm_s,rms_to_mean\n"
          "0,0,0,0,0,-1\n0.5,10,9,10,9,1.1\n1,20,19,20,19,1.1\n2,30,29,30,29,1.1\n"
          "5,25,24,25,24,1.1\n10,12,11,12,11,1.1\n");
    const auto f = e2e::run_program(
        "korva-rvt", dir, "", 30, {"fa2psa", "fstd.csv", "--duration", "5", "--periods", "0.2,1"});
    EXPECT_EQ(f.status, 0) << (f.err.empty() ? "" : f.err[0]);
    // The heading, pga and the two periods given directly as a list instead of a file.
    EXPECT_EQ(f.out.size(), 4u);
}

// Bad input files: status 1, one line on standard error naming the file and the line,
// nothing written.
TEST(KorvaRvt, BadInputFilesAreRefusedWithTheirLine) {
    struct Case {
        std::string command;
        std::string text;
        std::string message;  // after "korva-rvt: in.csv: "
    };
    const std::string h = "freq_hz,fas_cm_s\n";
    const std::string t = "period_s,psa_g\n";
    const std::vector<Case> cases = {
        {"fa2psa", h + "0.1,1\n0.2,2\n0.2,3\n1,1\n",
         "line 4: freq_hz = 0.2 does not increase on the line before"},
        {"fa2psa", h + "0.1,1\n0.05,2\n1,1\n",
         "line 3: freq_hz = 0.05 does not increase on the line before"},
        {"fa2psa", h + "0.1,1\n0.2,0\n1,1\n", "line 3: fas_cm_s = 0 is not positive"},
        {"fa2psa", h + "0.1,1\n0.2,-2\n1,1\n", "line 3: fas_cm_s = -2 is not positive"},
        {"fa2psa", h + "0.1,1\n0,2\n1,1\n", "line 3: freq_hz = 0 is not positive"},
        {"fa2psa", h + "0.1,1\n0.2,nan\n1,1\n", "line 3: fas_cm_s = nan is not a finite number"},
        {"fa2psa", h + "0.1,1\ninf,2\n", "line 3: freq_hz = inf is not a finite number"},
        {"fa2psa", h + "0.1,1\n0.2,x\n1,1\n", "line 3: fas_cm_s \"x\" is not a number"},
        {"fa2psa", h + "0.1,1\n0.2\n1,1\n", "line 3: has 1 field, 2 expected"},
        {"fa2psa", h + "0.1,1\n0.2,2\n", "line 3: 2 frequencies, at least 3 needed"},
        {"fa2psa", "f,a\n0.1,1\n0.2,2\n1,1\n",
         "line 1: no column \"freq_hz\", \"frequency_hz\" in the header row"},
        {"fa2psa", "freq_hz,fas\n0.1,1\n0.2,2\n1,1\n",
         "line 1: no column \"fas_cm_s\", \"fas_g_s\", \"model_fas_cm_s\" in the header row"},
        {"psa2fa", t + "0.1,0.2\n", "line 2: 1 target period, at least 2 needed"},
        {"psa2fa", t + "0.1,0.2\n0.2,0.3\n0.2,0.3\n",
         "line 4: period_s = 0.2 does not increase on the line before"},
        {"psa2fa", t + "1,0.2\n0.5,0.3\n0.7,0.3\n",
         "line 4: period_s = 0.7 does not decrease on the line before"},
        {"psa2fa", t + "0.1,0.2\n0,0.3\n", "line 3: period_s = 0 is not positive"},
        {"psa2fa", t + "0.1,0.2\n0.2,-0.3\n", "line 3: psa_g = -0.3 is not positive"},
        {"psa2fa", "period_s,sa\n0.1,0.2\n0.2,0.3\n",
         "line 1: no column \"psa_g\", \"psa_cm_s2\" in the header row"},
    };
    for (const Case& c : cases) {
        const fs::path dir = e2e::scratch_dir("rvt_bad");
        write(dir / "in.csv", c.text);
        const auto r = e2e::run_program("korva-rvt", dir, "", 10,
                                        {c.command, "in.csv", "--duration", "5", "-o", "out.csv"});
        EXPECT_EQ(r.status, 1) << c.message;
        // Comparing the whole list also proves that there is exactly one line.
        EXPECT_EQ(r.err, std::vector<std::string>{"korva-rvt: in.csv: " + c.message});
        // Only the input is left: out.csv must not appear, not even empty.
        EXPECT_EQ(files_in(dir), std::vector<fs::path>{"in.csv"}) << c.message;
    }
}

// A target no spectrum meets (a spike of ten times its neighbours): refused after 50
// iterations with the largest misfit and its period, status 1, nothing written.
TEST(KorvaRvt, AnUnreachableTargetWritesNothing) {
    const fs::path dir = e2e::scratch_dir("rvt_refused");
    // 2.5 g at 0.2 s stands between two values of 0.25 g.
    write(dir / "spike.csv", "period_s,psa_g\n0.05,0.2\n0.1,0.25\n0.2,2.5\n0.4,0.25\n1,0.12\n");
    const auto r = e2e::run_program("korva-rvt", dir, "", 30,
                                    {"psa2fa", "spike.csv", "--duration", "8", "-o", "fas.csv"});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.size(), 1u);
    // Only the start is compared, as the misfit and its period are computed values. Iterations
    // count from 0, so the fiftieth is number 49.
    EXPECT_EQ(r.err[0].rfind("korva-rvt psa2fa: spike.csv: no spectrum within 1 % of the target "
                             "after 49 iterations: largest misfit ",
                             0),
              0u)
        << r.err[0];
    EXPECT_NE(r.err[0].find("; nothing written"), std::string::npos);
    EXPECT_EQ(files_in(dir), std::vector<fs::path>{"spike.csv"});
}

}  // namespace

namespace {

// The output named like the input is refused before anything is read or written.
TEST(KorvaRvt, TheInputIsNeverTheOutput) {
    const fs::path dir = e2e::scratch_dir("rvt_same");
    write(dir / "t.csv", "period_s,psa_g\n0.1,0.2\n1,0.1\n");
    // "./t.csv" and "t.csv" differ as text but name the same file, so comparing the two arguments
    // as strings would not be enough to pass.
    const auto r = e2e::run_program("korva-rvt", dir, "", 10,
                                    {"psa2fa", "t.csv", "--duration", "5", "-o", "./t.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::vector<std::string>{"korva-rvt: output file \"./t.csv\" is the input "
                                              "file of this run: not overwritten"});
    // The message alone would not show that the input survived; its content must be unchanged too.
    EXPECT_EQ(slurp(dir / "t.csv"), "period_s,psa_g\n0.1,0.2\n1,0.1\n");
}

// SIGINT and SIGTERM end psa2fa at the next iteration: status 128 + the signal, one line on
// standard error, nothing written (an unreachable target of 400 periods keeps it busy).
TEST(KorvaRvt, ASignalEndsTheIterationAndWritesNothing) {
    std::string target = "period_s,psa_g\n";
    for (int i = 0; i < 400; ++i) {
        // Periods evenly spaced in logarithm, from 0.02 s at i = 0 to 0.02 * 250 = 5 s at i = 399.
        // The divisor is 399.0 to avoid integer division. The smallest step is near 0.0003 s, so
        // the six decimals of to_string keep the periods strictly increasing, as a target must be.
        const double t = 0.02 * std::pow(250.0, i / 399.0);
        // One period of 400 is set to 25 times the others, which puts the target out of reach.
        target += std::to_string(t) + "," + (i == 200 ? "5" : "0.2") + "\n";
    }
    // The statuses are 128 + 2 for SIGINT and 128 + 15 for SIGTERM.
    for (const auto& [signo, status, name] :
         {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}}) {
        const fs::path dir = e2e::scratch_dir(std::string("rvt_signal_") + name);
        write(dir / "t.csv", target);
        // The text handed over is the start of the first progress line, which ties the signal to a
        // run that is already iterating. One thread keeps the work slow.
        const auto r = e2e::run_and_signal(
            "korva-rvt", dir, "",
            {"psa2fa", "t.csv", "--duration", "8", "--threads", "1", "-o", "fas.csv"},
            " iteration  0:", signo);
        EXPECT_EQ(r.status, status) << name;
        ASSERT_EQ(r.err.size(), 1u) << name;
        // How far the run gets before the signal depends on timing, so what follows "after" is not
        // compared.
        EXPECT_EQ(r.err[0].rfind(std::string("korva-rvt stopped by ") + name + " after ", 0), 0u)
            << r.err[0];
        EXPECT_EQ(files_in(dir), std::vector<fs::path>{"t.csv"}) << name;
    }
}

}  // namespace
