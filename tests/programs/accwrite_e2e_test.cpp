// accwrite end to end: the control-file dialogue, the summary file, the SMC files (names by
// the stem's length, headers, the eight comment lines, the samples), the choice of the
// simulations saved, repeatability, and the runs that must stop with a failure status.
//
// The samples are checked against records synthesised in the test itself (get_npts, one
// seeding, acc_ts once per simulation) and against wavesynt's saved simulation when
// wavesynt is built. Every SMC file is read back with smcread.
//
// Fixtures: tests/programs/fixtures/accwrite_run.ctl (simulations 3 and 4 of five, stem
// run) and accwrite_headings.ctl (headings of every kind before the items); the parameter
// file is the bundled example, copied as wna.params.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "gm_td/record_sums.hpp"
#include "korva/parameter_set.hpp"
#include "rvtdsubs/params.hpp"
#include "support/run_program.hpp"
#include "td_subs/smc.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::read_lines;
using e2e::run_program;

// A sample printed as d.dddd E±e is within half a unit of its fourth decimal of the
// 32-bit value, that is within 5e-5 of the value relative to its decade.
constexpr double kRelTolPrinted = 5.0e-5 * (1.0 + 1.0e-6);
// rheader(2) .. (32) are printed E15.7: seven significant digits (5e-7) of a 32-bit value
// that smcwrite formed in single precision (the times dt*(i-1): 6e-8 more).
constexpr double kRelTolHeader = 6.0e-7;
// The peak of text line 7 is printed 1P,E9.3E1: three decimals.
constexpr double kRelTolPeak = 5.0e-4 * (1.0 + 1.0e-6);

constexpr std::size_t kHeaderLines = 27;  // text, integer and real header lines
constexpr std::size_t kComments = 8;
constexpr float kM = 5.0f;
constexpr float kR = 20.0f;

const std::string kPrompt = " Enter name of control file (cr = accwrite.ctl; ctl_brk to quit): ";
const std::string kBanner = "   ***************** KORVA, Version  2.200 ************************";
const std::string kNoFile = " ******* FILE DOES NOT EXIST ******* ";

std::string pad(std::string s, std::size_t n = 80) {
    s.resize(n, ' ');
    return s;
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The example parameter file with one line replaced (none when `from` is empty).
std::string example_params_with(const std::string& from = "", const std::string& to = "") {
    std::string text = slurp(e2e::example_params());
    if (!from.empty()) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// A scratch directory holding wna.params (the example, or the given text).
fs::path run_dir(const std::string& name, const std::string& params = example_params_with()) {
    const fs::path dir = e2e::scratch_dir(name);
    write_file(dir / "wna.params", params);
    return dir;
}

// A control file with one heading line before every item.
std::string control(const std::string& stem, float amag, float r, int total, int start, int nsims,
                    const std::string& params = "wna.params") {
    std::ostringstream s;
    s << "!title\nGenerated run\n!summary\nacc.sum\n!params\n"
      << params << "\n!stem\n"
      << stem << "\n!amag, r\n"
      << amag << ' ' << r << "\n!nsims_total, nsims_start, nsims\n"
      << total << ' ' << start << ' ' << nsims << '\n';
    return s.str();
}

e2e::RunResult run_accwrite(const fs::path& dir, const std::string& ctl_text,
                            const std::string& input = "\n") {
    write_file(dir / "accwrite.ctl", ctl_text);
    return run_program("accwrite", dir, input);
}

// The records of simulations 1..n for the example parameter file at kM, kR, made the way
// accwrite makes them: one layout, one seeding, acc_ts once per simulation.
struct Records {
    int32_t npw2 = 0;
    float te = 0.0f;
    float dt = 0.0f;
    std::vector<std::vector<float>> acc;  // acc[s-1] is simulation s
};

Records synthesise(const fs::path& params, int n) {
    auto p = std::make_unique<korva::ParameterSet>();
    korva::get_params(*p, params.string(), 1);
    p->magdist.amag = kM;
    p->magdist.r = kR;
    p->misc.new_mr = 1;
    Records rec;
    int32_t nstart = 0, nstop = 0;
    korva::get_npts(*p, nstart, nstop, rec.npw2, rec.te);
    korva::restart_random_stream(*p);
    rec.dt = p->tdsim_params.dt;
    for (int s = 1; s <= n; ++s) {
        std::vector<float> a(static_cast<std::size_t>(rec.npw2));
        korva::acc_ts(*p, a.data(), nstart, nstop, rec.npw2, rec.te);
        rec.acc.push_back(std::move(a));
    }
    return rec;
}

// The samples of an SMC file's data lines (fields of 10 columns, 8 to a line).
std::vector<double> smc_samples(const std::vector<std::string>& lines) {
    std::vector<double> y;
    for (std::size_t i = kHeaderLines + kComments; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_EQ(line.size() % 10, 0u) << "line " << i + 1;
        for (std::size_t c = 0; c + 10 <= line.size(); c += 10)
            y.push_back(std::strtod(line.substr(c, 10).c_str(), nullptr));
    }
    return y;
}

// Each printed sample against the 32-bit sample it stands for; samples below 1.0E-9 in
// magnitude are written as zero.
void expect_samples(const std::vector<double>& printed, const std::vector<float>& acc,
                    const std::string& what) {
    ASSERT_EQ(printed.size(), acc.size()) << what;
    int bad = 0;
    for (std::size_t i = 0; i < acc.size() && bad < 5; ++i) {
        const double v = std::fabs(acc[i]) < 1.0e-9f ? 0.0 : static_cast<double>(acc[i]);
        const double decade = v == 0.0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::fabs(v))));
        if (std::fabs(printed[i] - v) > kRelTolPrinted * decade) {
            ADD_FAILURE() << what << " sample " << i + 1 << ": printed " << printed[i]
                          << ", record " << v;
            ++bad;
        }
    }
}

int lines_of_samples(int32_t npw2) { return (npw2 + 7) / 8; }

// The parts of one SMC file that accwrite fills, line by line: data type, text lines,
// integer header, the real header apart from the extremes, the comment lines (the date
// and time of comment 3 by pattern), and the line count.
void expect_smc_layout(const std::vector<std::string>& f, const std::string& data_type,
                       int32_t npw2, int k, int nsims, int isim, const std::string& ctl_name,
                       float amag, float r) {
    ASSERT_EQ(f.size(),
              kHeaderLines + kComments + static_cast<std::size_t>(lines_of_samples(npw2)));
    EXPECT_EQ(f[0], data_type);
    for (int i = 1; i < 11; ++i) {
        if (i == 6) continue;
        EXPECT_EQ(f[i], pad("*")) << "text line " << i + 1;
    }
    EXPECT_EQ(f[6].substr(0, 41), pad("*", 33) + "pk mtn =");
    EXPECT_EQ(f[6].substr(50), std::string(30, ' '));
    const std::string m = "    -32768";
    EXPECT_EQ(f[11], m + m + m + m + m + m + m + m);
    EXPECT_EQ(f[12], m + m + m + m + m + m + m + "         8");
    char slot17[16];
    std::snprintf(slot17, sizeof slot17, "%10d", npw2);
    EXPECT_EQ(f[13], std::string(slot17) + m + m + m + m + m + m + m);
    for (int i = 14; i < 17; ++i) EXPECT_EQ(f[i], m + m + m + m + m + m + m + m);
    const std::string u = "  0.1700000E+39";
    EXPECT_EQ(f[17], u + "  0.2000000E+03" + u + u + u);  // 1/dt = 200 samples per second
    for (int i = 18; i < 22; ++i) EXPECT_EQ(f[i], u + u + u + u + u) << "rheader line " << i - 16;
    EXPECT_EQ(f[22].substr(0, 45), u + u + u);
    EXPECT_EQ(f[23].substr(30), u + u + u);
    for (int i = 24; i < 27; ++i) EXPECT_EQ(f[i], u + u + u + u + u) << "rheader line " << i - 16;

    const std::vector<std::string> c(f.begin() + kHeaderLines,
                                     f.begin() + kHeaderLines + kComments);
    EXPECT_EQ(c[0], pad("|"));
    EXPECT_EQ(c[1], pad("| File made using program accwrite"));
    EXPECT_TRUE(std::regex_match(
        c[2], std::regex(R"(\|   on \d\d/\d\d/\d\d   at time \d\d:\d\d:\d\d\.\d\d {43})")))
        << c[2];
    char line[96];
    std::snprintf(line, sizeof line, "|   simulation  %3d of  %3d", k, nsims);
    EXPECT_EQ(c[3], pad(line));
    std::snprintf(line, sizeof line, "|   starting at simulation  %3d", isim);
    EXPECT_EQ(c[4], pad(line));
    EXPECT_EQ(c[5], pad("|    using control file " + ctl_name));
    std::snprintf(line, sizeof line, "|   for M =  %4.2f and R =  %7.2f", amag, r);
    EXPECT_EQ(c[6], pad(line));
    EXPECT_EQ(c[7], pad("|"));
}

// smcread's view of a file: counts, rate, comments, and the extremes with their times
// against the record that was written.
void expect_read_back(const fs::path& file, const std::vector<float>& acc, float dt,
                      const std::vector<std::string>& lines) {
    std::vector<float> y;
    std::vector<std::string> text, comments;
    std::array<int32_t, korva::kSmcIntSlots> ih{};
    std::array<float, korva::kSmcRealSlots> rh{};
    korva::smcread(file.string(), 0.0f, -1.0f, y, text, ih, rh, comments);
    ASSERT_EQ(ih[15], 8);
    ASSERT_EQ(ih[16], static_cast<int32_t>(acc.size()));
    EXPECT_EQ(rh[0], 1.7e+38f);
    EXPECT_NEAR(rh[1], 1.0 / dt, kRelTolHeader / dt);
    ASSERT_EQ(comments.size(), kComments);
    for (std::size_t i = 0; i < kComments; ++i) EXPECT_EQ(comments[i], lines[kHeaderLines + i]);

    const auto imax = std::max_element(acc.begin(), acc.end()) - acc.begin();  // first of ties
    const auto imin = std::min_element(acc.begin(), acc.end()) - acc.begin();
    const double vmax = acc[static_cast<std::size_t>(imax)];
    const double vmin = acc[static_cast<std::size_t>(imin)];
    EXPECT_NEAR(rh[28], dt * static_cast<double>(imax),
                kRelTolHeader * dt * static_cast<double>(imax));
    EXPECT_NEAR(rh[29], vmax, kRelTolHeader * std::fabs(vmax));
    EXPECT_NEAR(rh[30], dt * static_cast<double>(imin),
                kRelTolHeader * dt * static_cast<double>(imin));
    EXPECT_NEAR(rh[31], vmin, kRelTolHeader * std::fabs(vmin));
    // the peak of text line 7 is the extreme of larger magnitude, printed 1P,E9.3E1
    const double peak = std::fabs(vmin) > std::fabs(vmax) ? vmin : vmax;
    EXPECT_NEAR(std::strtod(text[6].substr(41, 9).c_str(), nullptr), peak,
                kRelTolPeak * std::fabs(peak));
}

std::vector<std::string> smc_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".smc") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// --- the main case -------------------------------------------------------------------

// nsims_start = 3, nsims = 2, stem run: simulations 3 and 4 of five go to run001.smc and
// run002.smc; the console, the summary file and both files line by line.
TEST(AccwriteE2E, SavesSimulationsThreeAndFourOfFive) {
    const fs::path dir = run_dir("accwrite_main");
    e2e::copy_fixture("accwrite_run.ctl", dir);
    const e2e::RunResult res = run_program("accwrite", dir, "accwrite_run.ctl\n");
    ASSERT_EQ(res.status, 0) << (res.err.empty() ? "" : res.err[0]);
    EXPECT_TRUE(res.err.empty());

    const Records rec = synthesise(dir / "wna.params", 5);
    ASSERT_EQ(rec.npw2, 4096);

    // console
    ASSERT_GE(res.out.size(), 4u);
    EXPECT_EQ(res.out_text.substr(0, 1 + kBanner.size() + 2 + kPrompt.size()),
              "\n" + kBanner + "\n\n" + kPrompt);
    const auto amag_at = std::find(res.out.begin(), res.out.end(), " amag    r =");
    ASSERT_NE(amag_at, res.out.end());
    const std::vector<std::string> tail(amag_at, res.out.end());
    const std::vector<std::string> expected_tail = {
        " amag    r =",
        "  5.00   20.00",
        "",
        "+ Patience! Computing accelerogram #   1 of   5",
        "+ Patience! Computing accelerogram #   2 of   5",
        "+ Patience! Computing accelerogram #   3 of   5",
        "   Output file name: ",
        "  run001.smc",
        "+ Patience! Computing accelerogram #   4 of   5",
        "   Output file name: ",
        "  run002.smc",
        "+ Patience! Computing accelerogram #   5 of   5",
    };
    EXPECT_EQ(tail, expected_tail);

    // summary file: head, the echo of write_params, the run's values, the stop lines
    const std::vector<std::string> s = read_lines(dir / "acc.sum");
    auto p = std::make_unique<korva::ParameterSet>();
    korva::get_params(*p, (dir / "wna.params").string(), 1);
    std::ostringstream echo_text;
    korva::write_params(*p, echo_text, 1);
    std::vector<std::string> echo;
    {
        std::istringstream in(echo_text.str());
        for (std::string l; std::getline(in, l);) echo.push_back(l);
    }
    ASSERT_EQ(s.size(), 10 + echo.size() + 9);
    EXPECT_EQ(s[0], " Summary file for program accwrite");
    EXPECT_EQ(s[1], "   Using control file: " + pad("accwrite_run.ctl"));
    EXPECT_EQ(s[1].size(), 103u);
    EXPECT_EQ(s[2], " *** Results computed using ACCWRITE ***");
    EXPECT_EQ(s[3], "");
    EXPECT_EQ(s[4], kBanner);
    EXPECT_EQ(s[5], "");
    EXPECT_EQ(s[6], pad("Five records at M 5, R 20 km, generic rock"));
    EXPECT_TRUE(std::regex_match(s[7], std::regex(R"( Date: \d\d/\d\d/\d\d  )"))) << s[7];
    EXPECT_TRUE(std::regex_match(s[8], std::regex(R"( Time: \d\d:\d\d:\d\d\.\d\d)"))) << s[8];
    EXPECT_EQ(s[9], " file with parameters: wna.params");
    for (std::size_t i = 0; i < echo.size(); ++i)
        EXPECT_EQ(s[10 + i], echo[i]) << "echo line " << i + 1;
    const std::size_t e = 10 + echo.size();
    EXPECT_EQ(s[e], " Stem = run");
    EXPECT_EQ(s[e + 1], " amag    r =");
    EXPECT_EQ(s[e + 2], "  5.00   20.00");
    EXPECT_EQ(s[e + 3], " nsims_total, nsims_start, nsims = ");
    {
        std::istringstream in(s[e + 4]);
        int a = 0, b = 0, c = 0;
        in >> a >> b >> c;
        EXPECT_TRUE(in && a == 5 && b == 3 && c == 2) << s[e + 4];
    }
    char npw2_line[64];
    std::snprintf(npw2_line, sizeof npw2_line, " npw2, te =  %6d %8.2f", rec.npw2, rec.te);
    EXPECT_EQ(s[e + 5], npw2_line);
    EXPECT_EQ(s[e + 6], "");
    EXPECT_TRUE(std::regex_match(s[e + 7], std::regex(R"(   Time Stop: \d\d:\d\d:\d\d\.\d\d)")))
        << s[e + 7];
    EXPECT_TRUE(std::regex_match(s[e + 8], std::regex(R"(   Elapsed time \(sec\):  [ \d]{4}\.\d)")))
        << s[e + 8];

    // the two files: simulations 3 and 4
    EXPECT_EQ(smc_files(dir), (std::vector<std::string>{"run001.smc", "run002.smc"}));
    for (int k = 1; k <= 2; ++k) {
        const fs::path file = dir / (k == 1 ? "run001.smc" : "run002.smc");
        const std::vector<std::string> f = read_lines(file);
        SCOPED_TRACE(file.filename().string());
        expect_smc_layout(f, "1 UNCORRECTED ACCELEROGRAM", rec.npw2, k, 2, k + 2,
                          "accwrite_run.ctl", kM, kR);
        expect_samples(smc_samples(f), rec.acc[static_cast<std::size_t>(k + 1)],
                       file.filename().string());
        expect_read_back(file, rec.acc[static_cast<std::size_t>(k + 1)], rec.dt, f);
        EXPECT_EQ(slurp(file).back(), '\n');  // the last data line ends; no empty line follows
    }
}

// The samples of accwrite's record k equal wavesynt's saved simulation k (the time-series
// column A, 1P,E11.4) for the same parameter file, magnitude and distance: both print the
// same 32-bit samples with four decimals.
TEST(AccwriteE2E, RecordsEqualWavesyntSavedSimulations) {
    if (!fs::exists(fs::path(KORVA_BIN_DIR) / "wavesynt")) GTEST_SKIP() << "wavesynt is not built";
    const fs::path dir = run_dir("accwrite_wavesynt");
    const e2e::RunResult acc = run_accwrite(dir, control("run", kM, kR, 4, 3, 2));
    ASSERT_EQ(acc.status, 0);

    // two pairs of the same M and R: simulation 3, then simulation 4, each saved
    const std::string input =
        "\nwna.params\nws.sum\nn\n20\n5.0\ny\n3\nts3.col\ny\n20\n5.0\ny\n4\nts4.col\nn\n";
    const e2e::RunResult ws = run_program("wavesynt", dir, input);
    ASSERT_EQ(ws.status, 0) << (ws.err.empty() ? "" : ws.err[0]);
    for (int k = 1; k <= 2; ++k) {
        const std::vector<std::string> f = read_lines(dir / (k == 1 ? "run001.smc" : "run002.smc"));
        const std::vector<double> smc = smc_samples(f);
        const std::vector<std::string> col = read_lines(dir / (k == 1 ? "ts3.col" : "ts4.col"));
        ASSERT_EQ(col.size(), smc.size() + 1);
        int bad = 0;
        for (std::size_t i = 0; i < smc.size() && bad < 5; ++i) {
            const double a = std::strtod(col[i + 1].substr(13, 11).c_str(), nullptr);
            // samples below 1.0E-9 in magnitude are zero in the SMC file
            const bool same = smc[i] == a || (smc[i] == 0.0 && std::fabs(a) <= 1.0e-9);
            if (!same) {
                ADD_FAILURE() << "file " << k << " sample " << i + 1 << ": smc " << smc[i]
                              << ", wavesynt " << a;
                ++bad;
            }
        }
    }
}

// --- which simulations are saved, and how the files are named ------------------------

struct SaveCase {
    const char* what;
    std::string stem;
    int total, start, nsims;
    std::vector<std::string> names;  // files written, in order
    std::vector<int> simulations;    // the simulation each holds
};

TEST(AccwriteE2E, SimulationsSavedAndFileNames) {
    const std::vector<SaveCase> cases = {
        {"stem of 3 characters: I3.3", "acc", 2, 1, 2, {"acc001.smc", "acc002.smc"}, {1, 2}},
        {"empty stem", "", 2, 1, 2, {"001.smc", "002.smc"}, {1, 2}},
        {"stem of 5 characters", "abcde", 1, 1, 1, {"abcde001.smc"}, {1}},
        {"stem of 6 characters: I2.2", "record", 2, 1, 2, {"record01.smc", "record02.smc"}, {1, 2}},
        {"stem of 8 characters: first 7, I1",
         "station1",
         2,
         1,
         2,
         {"station1.smc", "station2.smc"},
         {1, 2}},
        {"stem longer than 20 characters: cut at 20, then 7",
         "abcdefghijklmnopqrstuvwxyz",
         1,
         1,
         1,
         {"abcdefg1.smc"},
         {1}},
        {"nsims beyond nsims_total: up to the last simulation",
         "run",
         4,
         3,
         5,
         {"run001.smc", "run002.smc"},
         {3, 4}},
        {"nsims_start beyond nsims_total: no file", "run", 2, 3, 1, {}, {}},
        {"nsims_total 0: no file", "run", 0, 1, 1, {}, {}},
        {"nsims 0: no file", "run", 2, 1, 0, {}, {}},
    };
    const Records rec = synthesise(e2e::example_params(), 4);
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = run_dir("accwrite_save");
        const e2e::RunResult res =
            run_accwrite(dir, control(c.stem, kM, kR, c.total, c.start, c.nsims));
        ASSERT_EQ(res.status, 0) << (res.err.empty() ? "" : res.err[0]);
        std::vector<std::string> sorted = c.names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(smc_files(dir), sorted);
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            const std::vector<std::string> f = read_lines(dir / c.names[k]);
            const int isim = c.simulations[k];
            expect_smc_layout(f, "1 UNCORRECTED ACCELEROGRAM", rec.npw2, static_cast<int>(k + 1),
                              c.nsims, isim, "accwrite.ctl", kM, kR);
            expect_samples(smc_samples(f), rec.acc[static_cast<std::size_t>(isim - 1)], c.names[k]);
        }
        // the summary file is complete whatever was saved
        const std::vector<std::string> s = read_lines(dir / "acc.sum");
        ASSERT_GE(s.size(), 2u);
        EXPECT_TRUE(
            std::regex_match(s.back(), std::regex(R"(   Elapsed time \(sec\):  [ \d]{4}\.\d)")));
        // every simulation is computed, saved or not
        int progress = 0;
        for (const std::string& l : res.out)
            if (l.rfind("+ Patience! Computing accelerogram # ", 0) == 0) ++progress;
        EXPECT_EQ(progress, std::max(c.total, 0));
    }
}

// Headings: the first line before an item is passed over whatever it holds, then every
// line that begins with "!" or "|"; an item written directly after the previous one is
// itself taken as a heading. Blanks around names and the stem are cut; a value line may
// carry a remark.
TEST(AccwriteE2E, HeadingLinesBeforeEveryItem) {
    const fs::path dir = run_dir("accwrite_headings");
    e2e::copy_fixture("accwrite_headings.ctl", dir);
    const e2e::RunResult res = run_program("accwrite", dir, "  accwrite_headings.ctl  \n");
    ASSERT_EQ(res.status, 0) << (res.err.empty() ? "" : res.err[0]);
    EXPECT_FALSE(fs::exists(dir / "wrong.sum"));
    const std::vector<std::string> s = read_lines(dir / "acc.sum");
    ASSERT_GT(s.size(), 10u);
    EXPECT_EQ(s[1], "   Using control file: " + pad("accwrite_headings.ctl"));
    EXPECT_EQ(s[6], pad("Headings of every kind"));
    EXPECT_NE(std::find(s.begin(), s.end(), " Stem = hd"), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), "  5.00   20.00"), s.end());
    EXPECT_EQ(smc_files(dir), (std::vector<std::string>{"hd001.smc"}));
    const std::vector<std::string> f = read_lines(dir / "hd001.smc");
    expect_smc_layout(f, "1 UNCORRECTED ACCELEROGRAM", synthesise(e2e::example_params(), 1).npw2, 1,
                      1, 1, "accwrite_headings.ctl", kM, kR);
}

// A low-cut filter (fcut = 0.1 Hz, order 4) marks the records corrected; its 30 s lead
// raises tshift, so the record is longer.
TEST(AccwriteE2E, LowCutFilterGivesCorrectedAccelerogram) {
    const std::string params = example_params_with(" 0.0 2\n", " 0.1 4\n");
    const fs::path dir = run_dir("accwrite_lowcut", params);
    const e2e::RunResult res = run_accwrite(dir, control("lc", kM, kR, 1, 1, 1));
    ASSERT_EQ(res.status, 0) << (res.err.empty() ? "" : res.err[0]);
    const Records rec = synthesise(dir / "wna.params", 1);
    EXPECT_GT(rec.npw2, 4096);
    const std::vector<std::string> f = read_lines(dir / "lc001.smc");
    expect_smc_layout(f, "2 CORRECTED ACCELEROGRAM  ", rec.npw2, 1, 1, 1, "accwrite.ctl", kM, kR);
    expect_samples(smc_samples(f), rec.acc[0], "lc001.smc");
}

// The same control file run twice gives the same files but for comment line 3 (date and
// time of the run).
TEST(AccwriteE2E, RepeatedRunDiffersOnlyInCommentThree) {
    const fs::path dir = run_dir("accwrite_repeat");
    const std::string ctl = control("rep", 6.5f, 35.5f, 3, 2, 2);
    ASSERT_EQ(run_accwrite(dir, ctl).status, 0);
    const std::string first1 = slurp(dir / "rep001.smc");
    const std::string first2 = slurp(dir / "rep002.smc");
    ASSERT_EQ(run_accwrite(dir, ctl).status, 0);
    for (const auto& [name, before] :
         {std::pair{"rep001.smc", first1}, std::pair{"rep002.smc", first2}}) {
        std::vector<std::string> a, b = read_lines(dir / name);
        std::istringstream in(before);
        for (std::string l; std::getline(in, l);) a.push_back(l);
        ASSERT_EQ(a.size(), b.size()) << name;
        ASSERT_GT(a.size(), kHeaderLines + 2);
        a[kHeaderLines + 2] = b[kHeaderLines + 2] = "";
        EXPECT_EQ(a, b) << name;
    }
    // M and R of comment 7 in F4.2 and F7.2
    const std::vector<std::string> f = read_lines(dir / "rep001.smc");
    EXPECT_EQ(f[kHeaderLines + 6], pad("|   for M =  6.50 and R =    35.50"));
}

// --- the dialogue and the runs that stop ---------------------------------------------

// A missing control file gives the message and the prompt again; an empty answer takes
// accwrite.ctl.
TEST(AccwriteE2E, ControlFilePromptRepeatsUntilFileExists) {
    const fs::path dir = run_dir("accwrite_prompt");
    const e2e::RunResult res = run_accwrite(dir, control("p", kM, kR, 1, 1, 1), "nosuch.ctl\n\n");
    ASSERT_EQ(res.status, 0);
    const std::string expected = "\n" + kBanner + "\n\n" + kPrompt + kNoFile + "\n" + kPrompt;
    EXPECT_EQ(res.out_text.substr(0, expected.size()), expected);
    EXPECT_TRUE(fs::exists(dir / "p001.smc"));
    EXPECT_EQ(read_lines(dir / "acc.sum")[1], "   Using control file: " + pad("accwrite.ctl"));
}

// Runs that must fail: each ends with a non-zero status and a diagnostic (or the
// program's own message), without hanging.
TEST(AccwriteE2E, FailingRunsStopWithStatus) {
    {
        SCOPED_TRACE("standard input ends while asking for the control file");
        const fs::path dir = run_dir("accwrite_eof");
        const e2e::RunResult res = run_program("accwrite", dir, "nosuch.ctl\n");
        EXPECT_NE(res.status, 0);
        EXPECT_FALSE(res.err.empty());
        EXPECT_FALSE(fs::exists(dir / "acc.sum"));
    }
    {
        SCOPED_TRACE("control file ending before item 6");
        const fs::path dir = run_dir("accwrite_short");
        const std::string ctl = control("s", kM, kR, 1, 1, 1);
        const e2e::RunResult res = run_accwrite(dir, ctl.substr(0, ctl.find("!nsims_total")));
        EXPECT_NE(res.status, 0);
        ASSERT_FALSE(res.err.empty());
        EXPECT_NE(res.err[0].find("accwrite.ctl"), std::string::npos) << res.err[0];
        EXPECT_TRUE(smc_files(dir).empty());
    }
    {
        SCOPED_TRACE("a value that cannot be read");
        const fs::path dir = run_dir("accwrite_badvalue");
        std::string ctl = control("s", kM, kR, 1, 1, 1);
        ctl.replace(ctl.find("1 1 1"), 5, "one 1 1");
        const e2e::RunResult res = run_accwrite(dir, ctl);
        EXPECT_NE(res.status, 0);
        ASSERT_FALSE(res.err.empty());
        EXPECT_NE(res.err[0].find("one"), std::string::npos) << res.err[0];
    }
}

// A missing parameter file: the QUITTING line on the console, a failure status, and the
// summary file with the lines written before it.
TEST(AccwriteE2E, MissingParameterFileQuits) {
    const fs::path dir = run_dir("accwrite_noparams");
    const e2e::RunResult res =
        run_accwrite(dir, control("x", kM, kR, 1, 1, 1, "  nosuch.params  "));
    EXPECT_NE(res.status, 0);
    ASSERT_FALSE(res.out.empty());
    // the prompt keeps the cursor on its line, so the message follows it
    EXPECT_EQ(
        res.out.back(),
        kPrompt + " ******* Parameter file nosuch.params does not exist; QUITTING!!! ******* ");
    // the unfinished summary, its last line saying why
    const std::vector<std::string> s = read_lines(dir / "acc.sum.partial");
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s[0], " Summary file for program accwrite");
    EXPECT_EQ(s[6], pad("Generated run"));
    EXPECT_EQ(s[8].substr(0, 7), " Time: ");
    // the place of the name, as on standard error
    EXPECT_EQ(s[9],
              " *** Run not finished: accwrite.ctl: line 6: parameter file \"nosuch.params\" "
              "does not exist");
    EXPECT_TRUE(smc_files(dir).empty());
}

// When the next file number no longer fits the name (9 files after a stem of 7 or more
// characters, 99 after one of 6), the run stops with a diagnostic and a failure status
// before a name with asterisks is written; the files written before are complete.
TEST(AccwriteE2E, FileNumberBeyondItsFieldStopsTheRun) {
    struct Case {
        std::string stem;
        int capacity;
        std::string last_name;
    };
    const Records rec = synthesise(e2e::example_params(), 1);
    for (const Case& c :
         {Case{"station1", 9, "station9.smc"}, Case{"record", 99, "record99.smc"}}) {
        SCOPED_TRACE(c.stem);
        const fs::path dir = run_dir("accwrite_overflow");
        const e2e::RunResult res =
            run_accwrite(dir, control(c.stem, kM, kR, c.capacity + 2, 1, c.capacity + 2));
        EXPECT_NE(res.status, 0);
        ASSERT_FALSE(res.err.empty());
        EXPECT_NE(res.err[0].find("file number " + std::to_string(c.capacity + 1)),
                  std::string::npos)
            << res.err[0];
        const std::vector<std::string> names = smc_files(dir);
        EXPECT_EQ(names.size(), static_cast<std::size_t>(c.capacity));
        for (const std::string& n : names) EXPECT_EQ(n.find('*'), std::string::npos) << n;
        const std::vector<std::string> f = read_lines(dir / c.last_name);
        expect_smc_layout(f, "1 UNCORRECTED ACCELEROGRAM", rec.npw2, c.capacity, c.capacity + 2,
                          c.capacity, "accwrite.ctl", kM, kR);
        // the unfinished summary keeps the lines written so far, then the reason; the stop
        // lines are not among them
        const std::vector<std::string> s = read_lines(dir / "acc.sum.partial");
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[s.size() - 2].substr(0, 12), " npw2, te = ");
        EXPECT_EQ(s.back(), " *** Run not finished: " + res.err[0]);
    }
}

}  // namespace
