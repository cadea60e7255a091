// gridsynt end to end: the control-file run with its console, summary file and column
// file line by line (date and time values skipped), the period codes, the column label,
// repeated cases, the empty list, the control-file question, and the runs that must stop
// with a failure status (unreadable case line, missing parameter file). The means agree
// with wavesynt's for the same pair and period.
//
// Fixtures: gridsynt_fast.params is the example parameter file with nsims = 4 (so every
// case takes milliseconds); gridsynt_fast_echo.txt is its echo in a time-domain summary
// file; gridsynt_cases.ctl lists M 6.5 at 20 km with the three period codes, a second
// damping, a second pair and the first case again, with a blank line and a remark.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::read_lines;
using e2e::run_program;
using Lines = std::vector<std::string>;

constexpr int kNsims = 4;  // nsims of gridsynt_fast.params

const std::string kPrompt = " Enter name of control file (cr = gridsynt.ctl; ctl-brk to quit): ";
const std::string kNoFile = " ******* FILE DOES NOT EXIST ******* ";
const std::string kStopPrefix = " perosc, amag, r, kappa, Time Stop: ";
const std::string kBannerLine =
    "   ***************** KORVA, Version  2.200 ************************";

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Writes `text` into `line` from column `col` (counted from 1), blank-filling up to it.
void at(std::string& line, std::size_t col, const std::string& text) {
    if (line.size() < col - 1 + text.size()) line.resize(col - 1 + text.size(), ' ');
    line.replace(col - 1, text.size(), text);
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The ten item lines of a control file and the heading of the list of cases.
std::string control_head(const std::string& params, const std::string& label_line,
                         const std::string& summary = "g.sum",
                         const std::string& column = "g.col") {
    return "title follows\nRun title\nparameter file\n" + params + "\nsummary file\n" + summary +
           "\ncolumn file\n" + column + "\ncolumn label\n" + label_line + "\n damp perosc amag r\n";
}

fs::path run_dir(const std::string& name) {
    const fs::path dir = e2e::scratch_dir(name);
    e2e::copy_fixture("gridsynt_fast.params", dir);
    e2e::copy_fixture("gridsynt_cases.ctl", dir);
    return dir;
}

// The column heading for a cut label, built column by column from the heading's layout
// (T2,A,T8,A,T13,A,T20,A,T31,A,T38,A,T52,A,T64,A).
std::string column_heading(const std::string& label) {
    std::string h;
    at(h, 2, "indx");
    at(h, 8, "damp");
    at(h, 13, "T:" + label);
    at(h, 20, "M:" + label);
    at(h, 31, "R:" + label);
    at(h, 38, "psa(cgs):" + label);
    at(h, 52, "psa(g)" + label);
    at(h, 64, "Arias(cgs):" + label);
    return h;
}

// The fields of a case line (1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,
// E10.3,T69,E10.3) as the texts in their columns.
struct CaseLine {
    std::string lead;  // columns 1-36: index, damp, perosc, amag, r
    std::string psa_cgs, psa_g, arias;
};

CaseLine split_case(const std::string& line) {
    EXPECT_EQ(line.size(), 78u) << line;
    const std::string l = pad(line, 78);
    EXPECT_EQ(l.substr(36, 4), "    ") << line;
    EXPECT_EQ(l.substr(50, 1), " ") << line;
    EXPECT_EQ(l.substr(61, 7), "       ") << line;
    return {l.substr(0, 36), l.substr(40, 10), l.substr(51, 10), l.substr(68, 10)};
}

double num(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

const std::regex kDateLine(R"( Date: \d\d/\d\d/\d\d  )");
const std::regex kTimeText(R"(\d\d:\d\d:\d\d\.\d\d)");

// Checks a " perosc, amag, r, kappa, Time Stop: " line: the four values as written, then
// a time of day.
void expect_stop_line(const std::string& line, const std::string& values) {
    ASSERT_GE(line.size(), kStopPrefix.size() + 44) << line;
    EXPECT_EQ(line.substr(0, kStopPrefix.size() + 44), kStopPrefix + values);
    EXPECT_TRUE(std::regex_match(line.substr(kStopPrefix.size() + 44), kTimeText)) << line;
}

// Checks an " Elapsed time (sec): " line (A,1X,1P,E10.3) and returns its seconds.
double elapsed_of(const std::string& line) {
    const std::string prefix = " Elapsed time (sec): ";
    EXPECT_EQ(line.size(), prefix.size() + 11) << line;
    EXPECT_EQ(line.substr(0, prefix.size() + 1), prefix + " ") << line;
    return num(line.substr(prefix.size()));
}

// Console lines up to the first case: banner, the prompt, the reader's trace of the
// parameter file.
void expect_console_head(const Lines& out, std::size_t& i) {
    ASSERT_GE(out.size(), 9u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], kBannerLine);
    EXPECT_EQ(out[2], "");
    EXPECT_EQ(out[3], kPrompt);
    EXPECT_EQ(out[4], pad("WNA generic rock, single-corner source, 70 bars", 70));
    EXPECT_EQ(out[5], " rho, beta, prtitn, rtp, fs");
    EXPECT_EQ(out[7], " w_fa, w_fb");
    i = 9;
}

// The progress lines of one case: an empty line, then one line per simulation.
void expect_progress(const Lines& out, std::size_t& i) {
    ASSERT_GE(out.size(), i + 1 + kNsims);
    EXPECT_EQ(out[i++], "");
    for (int k = 1; k <= kNsims; ++k) {
        EXPECT_EQ(out[i++], "+ Patience! Computing accelerogram #   " + std::to_string(k) +
                                " of   " + std::to_string(kNsims) + " and rs at   1 periods.");
    }
}

// Summary lines 1 to 9, up to " Time Start: ", for control file `ctl`, summary `sum`.
void expect_summary_head(const Lines& s, const std::string& sum, const std::string& ctl,
                         const std::string& title = "Run title") {
    const Lines echo = read_lines(fs::path(KORVA_FIXTURE_DIR) / "gridsynt_fast_echo.txt");
    ASSERT_EQ(echo.size(), 48u);
    ASSERT_GE(s.size(), 11 + echo.size());
    EXPECT_EQ(s[0], "");
    EXPECT_EQ(s[1], kBannerLine);
    EXPECT_EQ(s[2], "");
    EXPECT_EQ(s[3], pad(title, 80));
    EXPECT_EQ(s[4], " summary file: " + sum);
    EXPECT_EQ(s[5], " parameter file: gridsynt_fast.params");
    EXPECT_EQ(s[6], " control file: " + ctl);
    EXPECT_EQ(s[7], " *** Results computed using GRIDSYNT ***");
    EXPECT_TRUE(std::regex_match(s[8], kDateLine)) << s[8];
    EXPECT_EQ(s[9].substr(0, 7), " Time: ");
    EXPECT_TRUE(std::regex_match(s[9].substr(7), kTimeText)) << s[9];
    EXPECT_EQ(Lines(s.begin() + 10, s.begin() + 10 + echo.size()), echo);
    const std::string& start = s[10 + echo.size()];
    EXPECT_EQ(start.substr(0, 13), " Time Start: ");
    EXPECT_TRUE(std::regex_match(start.substr(13), kTimeText)) << start;
}

constexpr std::size_t kSummaryHead = 59;  // lines up to and including " Time Start: "

// The full run of gridsynt_cases.ctl (the default control-file name): every line of the
// console, the summary file and the column file.
TEST(Gridsynt, CaseListRun) {
    const fs::path dir = run_dir("gridsynt_cases");
    fs::copy_file(dir / "gridsynt_cases.ctl", dir / "gridsynt.ctl");
    const auto r = run_program("gridsynt", dir, "\n");
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_TRUE(r.err.empty());

    // the lead columns of the six cases, and the values of their stop lines
    struct Expected {
        std::string lead;
        std::string stop_values;
    };
    const std::vector<Expected> cases = {
        {"    1 0.050  0.200   6.50  2.000E+01", "  2.000E-01  6.500E+00  2.000E+01  3.500E-02"},
        {"    2 0.050  0.000   6.50  2.000E+01", "  0.000E+00  6.500E+00  2.000E+01  3.500E-02"},
        {"    3 0.050 -1.000   6.50  2.000E+01", " -1.000E+00  6.500E+00  2.000E+01  3.500E-02"},
        {"    4 0.200  0.200   6.50  2.000E+01", "  2.000E-01  6.500E+00  2.000E+01  3.500E-02"},
        {"    5 0.050  0.200   5.00  5.000E+01", "  2.000E-01  5.000E+00  5.000E+01  3.500E-02"},
        {"    6 0.050  0.200   6.50  2.000E+01", "  2.000E-01  6.500E+00  2.000E+01  3.500E-02"},
    };

    std::size_t i = 0;
    expect_console_head(r.out, i);
    for (std::size_t k = 0; k < cases.size(); ++k) expect_progress(r.out, i);
    EXPECT_EQ(r.out.size(), i);

    const Lines s = read_lines(dir / "cases.sum");
    expect_summary_head(s, "cases.sum", "gridsynt.ctl", "Generic rock: psa at 0.2 s, pga, pgv");
    ASSERT_EQ(s.size(), kSummaryHead + 2 * cases.size() + 3);
    // the elapsed times count from the start of the run: they never decrease
    double last = 0.0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        expect_stop_line(s[kSummaryHead + 2 * k], cases[k].stop_values);
        const double e = elapsed_of(s[kSummaryHead + 2 * k + 1]);
        EXPECT_GE(e, last) << "case " << k + 1;
        last = e;
    }
    expect_stop_line(s[s.size() - 3], cases.back().stop_values);
    EXPECT_EQ(s[s.size() - 2], "");
    EXPECT_GE(elapsed_of(s.back()), last);

    const Lines c = read_lines(dir / "cases.col");
    ASSERT_EQ(c.size(), 1 + cases.size());
    EXPECT_EQ(c[0], column_heading("ab"));
    std::vector<CaseLine> v;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        v.push_back(split_case(c[k + 1]));
        EXPECT_EQ(v[k].lead, cases[k].lead);
        EXPECT_GT(num(v[k].psa_cgs), 0.0) << c[k + 1];
        EXPECT_GT(num(v[k].arias), 0.0) << c[k + 1];
    }

    // psa(g) is psa(cgs)/981 for a period and for pga, each printed to 4 digits: they agree
    // to the rounding of the two prints.
    constexpr double kRelTolPrinted = 1.2e-3;  // two E10.3 roundings, half a unit in 1.000 each
    for (std::size_t k : {0u, 1u, 3u, 4u}) {
        EXPECT_NEAR(num(v[k].psa_g), num(v[k].psa_cgs) / 981.0, kRelTolPrinted * num(v[k].psa_g))
            << c[k + 1];
    }
    // pgv stands undivided in both columns
    EXPECT_EQ(v[2].psa_g, v[2].psa_cgs);
    // The same pair draws the same noise whatever the period or damping: Arias intensity
    // is one value; the smaller M 5.0 at 50 km has less.
    for (std::size_t k : {1u, 2u, 3u, 5u}) EXPECT_EQ(v[k].arias, v[0].arias) << c[k + 1];
    EXPECT_LT(num(v[4].arias), num(v[0].arias));
    // More damping, less response at the same period on the same records.
    EXPECT_LT(num(v[3].psa_cgs), num(v[0].psa_cgs));
    // The random stream restarts for every case: the repeated case gives the same line.
    EXPECT_EQ(c[6].substr(5), c[1].substr(5));
}

// A control file whose cases end at line 11 (or without line 11) has an empty list: a
// column file with its heading only, the closing lines right after " Time Start: ", with
// zeros for the case values (kappa at M 0 is akappa, as dkappadmag = 0).
TEST(Gridsynt, EmptyList) {
    struct Case {
        const char* what;
        std::string ctl;
    };
    const std::string head = control_head("gridsynt_fast.params", " ab");
    const std::vector<Case> cases = {
        {"heading of the cases, no case", head},
        {"heading and blank lines", head + "\n   \n"},
        {"no heading of the cases", head.substr(0, head.rfind(" damp"))},
    };
    for (const Case& k : cases) {
        const fs::path dir = run_dir("gridsynt_empty");
        write_file(dir / "empty.ctl", k.ctl);
        const auto r = run_program("gridsynt", dir, "empty.ctl\n");
        EXPECT_EQ(r.status, 0) << k.what;
        std::size_t i = 0;
        expect_console_head(r.out, i);
        EXPECT_EQ(r.out.size(), i) << k.what;
        EXPECT_EQ(read_lines(dir / "g.col"), Lines{column_heading("ab")}) << k.what;
        const Lines s = read_lines(dir / "g.sum");
        expect_summary_head(s, "g.sum", "empty.ctl");
        ASSERT_EQ(s.size(), kSummaryHead + 3) << k.what;
        expect_stop_line(s[kSummaryHead], "  0.000E+00  0.000E+00  0.000E+00  3.500E-02");
        EXPECT_EQ(s[kSummaryHead + 1], "");
        EXPECT_GE(elapsed_of(s[kSummaryHead + 2]), 0.0);
    }
}

// The label is the text in columns 2 to 5 of line 10, cut of its blanks.
TEST(Gridsynt, ColumnLabel) {
    struct Case {
        std::string line10;
        std::string label;
    };
    const std::vector<Case> cases = {
        {" ab", "ab"},     {" xyzwq", "xyzw"},  // a longer label gives columns 2 to 5
        {"Xab", "ab"},     {"Q  cd", "cd"},     // column 1 is not part of the label
        {"", ""},          {"      ", ""},      // no label
        {"X    tail", ""}, {" a b", "a b"},     // blank columns 2 to 5; an inner blank stays
    };
    for (const Case& k : cases) {
        const fs::path dir = run_dir("gridsynt_label");
        write_file(dir / "label.ctl", control_head("gridsynt_fast.params", k.line10));
        const auto r = run_program("gridsynt", dir, "label.ctl\n");
        EXPECT_EQ(r.status, 0) << "line 10 \"" << k.line10 << "\"";
        EXPECT_EQ(read_lines(dir / "g.col"), Lines{column_heading(k.label)})
            << "line 10 \"" << k.line10 << "\"";
    }
    EXPECT_EQ(column_heading(""),
              " indx  damp T:     M:         R:     psa(cgs):     psa(g)      Arias(cgs):");
}

// The control-file question: a missing name or a directory gives the message and the
// question again; the answer's blanks are cut; the end of standard input ends the run
// with a diagnostic instead of asking forever.
TEST(Gridsynt, ControlFileQuestion) {
    const fs::path dir = run_dir("gridsynt_question");
    write_file(dir / "q.ctl", control_head("gridsynt_fast.params", " ab"));
    fs::create_directory(dir / "adir");

    auto r = run_program("gridsynt", dir, "absent.ctl\nadir\n   q.ctl  \n");
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.out.size(), 8u);
    EXPECT_EQ(Lines(r.out.begin() + 3, r.out.begin() + 8),
              (Lines{kPrompt, kNoFile, kPrompt, kNoFile, kPrompt}));
    EXPECT_EQ(read_lines(dir / "g.col"), Lines{column_heading("ab")});

    // an empty answer names gridsynt.ctl, which is not there
    r = run_program("gridsynt", dir, "\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Lines(r.out.begin() + 3, r.out.end()), (Lines{kPrompt, kNoFile, kPrompt}));
    EXPECT_EQ(r.err.size(), 1u);
}

// A case is four numbers, read in free format over as many lines as they take (the
// golden case gridsynt/case_over_two_lines runs one written over two lines): a word, a
// null value, a "/" or a number that is not finite before the fourth number, or the end
// of the file inside a case, stops the run with a failure status and a diagnostic naming
// the control file and the line, after the cases before it were written; the summary
// gets no closing lines. Blank lines and a remark after the four numbers are fine.
TEST(Gridsynt, CaseLineNotFourNumbers) {
    const std::string next_case = "\n 0.05 0.0 6.5 20\n";
    const std::vector<std::pair<std::string, std::string>> bad = {
        {" 0.05 0.2 6.5", "\n"},           // three numbers, and the file ends inside the case
        {" 0.05 abc 6.5 20", next_case},   // a word
        {" 0.05,,6.5,20", next_case},      // a null value would keep the previous case's period
        {" 0.05 0.2 / 20", next_case},     // "/" ends the read early
        {" 0.05 0.2 6.5 nan", next_case},  // not a finite number
        {"end of cases", next_case},
    };
    for (const auto& [line, after] : bad) {
        const fs::path dir = run_dir("gridsynt_badcase");
        write_file(dir / "bad.ctl", control_head("gridsynt_fast.params", " ab") +
                                        " 0.05 0.0 6.5 20 ! pga\n\n" + line + after);
        const auto r = run_program("gridsynt", dir, "bad.ctl\n");
        EXPECT_NE(r.status, 0) << line;
        ASSERT_EQ(r.err.size(), 1u) << line;
        EXPECT_NE(r.err[0].find("bad.ctl: line 14"), std::string::npos) << r.err[0];
        EXPECT_NE(r.err[0].find("four numbers"), std::string::npos) << r.err[0];
        // the failed run's files, under their unfinished names
        const Lines c = read_lines(dir / "g.col.partial");
        ASSERT_EQ(c.size(), 2u) << line;
        EXPECT_EQ(split_case(c[1]).lead, "    1 0.050  0.000   6.50  2.000E+01");
        const Lines s = read_lines(dir / "g.sum.partial");
        ASSERT_EQ(s.size(), kSummaryHead + 3) << line;
        expect_stop_line(s[kSummaryHead], "  0.000E+00  6.500E+00  2.000E+01  3.500E-02");
        EXPECT_EQ(s.back(), " *** Run not finished: " + r.err[0]) << line;
    }
}

// Files the run cannot read or write end it with a failure status and one diagnostic:
// a missing parameter file after the summary head and the column heading are written;
// a control file that ends before its items; a summary file that cannot be created.
TEST(Gridsynt, FailuresEndTheRun) {
    const fs::path dir = run_dir("gridsynt_failures");

    write_file(dir / "a.ctl", control_head("absent.params", " ab") + " 0.05 0.0 6.5 20\n");
    auto r = run_program("gridsynt", dir, "a.ctl\n");
    EXPECT_NE(r.status, 0);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("absent.params"), std::string::npos) << r.err[0];
    // the failed run's files, under their unfinished names
    const Lines s = read_lines(dir / "g.sum.partial");
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(s[5], " parameter file: absent.params");
    EXPECT_EQ(s[7], " *** Results computed using GRIDSYNT ***");
    EXPECT_EQ(s[10], " *** Run not finished: " + r.err[0]);
    EXPECT_EQ(read_lines(dir / "g.col.partial"), Lines{column_heading("ab")});

    write_file(dir / "short.ctl", "title follows\nRun title\nparameter file\n");
    r = run_program("gridsynt", dir, "short.ctl\n");
    EXPECT_NE(r.status, 0);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("short.ctl"), std::string::npos) << r.err[0];

    write_file(dir / "nosum.ctl",
               control_head("gridsynt_fast.params", " ab", "no/such/dir/x.sum", "n.col"));
    r = run_program("gridsynt", dir, "nosum.ctl\n");
    EXPECT_NE(r.status, 0);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("no/such/dir/x.sum"), std::string::npos) << r.err[0];
    EXPECT_FALSE(fs::exists(dir / "n.col"));
}

// The line of a case holds wavesynt's means for the same pair, damping and period: both
// restart the random stream from the seed for every pair, so they simulate the same
// records. wavesynt runs two pairs with the one period 0.2 s (a range of one period, so
// that its peak-motion column file is offered); its response-spectrum column file holds
// psa and its peak-motion column file pga and pgv in the same E10.3 fields as gridsynt's
// column file, so these agree to the last printed digit. Arias intensity is printed to
// three digits (E10.2) in wavesynt's summary.
TEST(Gridsynt, SameMeansAsWavesynt) {
    if (!fs::exists(fs::path(KORVA_BIN_DIR) / "wavesynt")) GTEST_SKIP() << "wavesynt is not built";
    const fs::path dir = run_dir("gridsynt_wavesynt");
    std::string ctl = control_head("gridsynt_fast.params", " ab");
    struct Pair {
        const char* r;
        const char* amag;
    };
    const std::vector<Pair> pairs = {{"20", "6.5"}, {"50", "5.0"}};
    for (const Pair& p : pairs)
        for (const char* perosc : {"0.2", "0.0", "-1.0"})
            ctl += std::string(" 0.05 ") + perosc + " " + p.amag + " " + p.r + "\n";
    write_file(dir / "g.ctl", ctl);
    ASSERT_EQ(run_program("gridsynt", dir, "g.ctl\n").status, 0);
    const Lines c = read_lines(dir / "g.col");
    ASSERT_EQ(c.size(), 1 + 3 * pairs.size());

    // wavesynt: no message, the parameter file, the summary file, response spectra at a
    // range of one period (damping 0.05, 0.2 s to 0.2 s), then per pair the distance, the
    // magnitude, the two column files and no saved series.
    std::string input = "\ngridsynt_fast.params\nw.sum\ny\nn\nn\n0.05 0.2 0.2 1\n";
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        input += std::string(pairs[k].r) + "\n" + pairs[k].amag + "\nrs" + n + ".col\ny\npm" + n +
                 ".col\nn\n" + (k + 1 < pairs.size() ? "y\n" : "n\n");
    }
    const auto w = run_program("wavesynt", dir, input);
    ASSERT_EQ(w.status, 0) << (w.err.empty() ? "" : w.err[0]);

    const Lines ws = read_lines(dir / "w.sum");
    std::vector<double> w_arias;
    for (std::size_t i = 0; i + 1 < ws.size(); ++i)
        if (ws[i].find("Arias intensity(cm/s)") != std::string::npos)
            w_arias.push_back(num(ws[i + 1]));
    ASSERT_EQ(w_arias.size(), pairs.size());

    constexpr double kRelTolAriasPrint =
        6e-3;  // E10.2 against E10.3: half a unit in 1.00 and in 1.000
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        const Lines rs = read_lines(dir / ("rs" + n + ".col"));
        const Lines pm = read_lines(dir / ("pm" + n + ".col"));
        ASSERT_EQ(rs.size(), 2u);
        ASSERT_EQ(pm.size(), 3u);
        // rs: 1X,F6.3,1X,F8.3,1P,T19,E10.3,T32,E10.3,T45,E10.3,T62,E10.3 (psa at T45);
        // pm: 3(0P,1X,F7.3,1P,3(1X,E10.3)): pgv in columns 62-71, pga in 114-123
        const std::string w_psa = rs[1].substr(44, 10);
        const std::string w_pgv = pm[1].substr(61, 10);
        const std::string w_pga = pm[1].substr(113, 10);
        const CaseLine psa = split_case(c[1 + 3 * k]);
        const CaseLine pga = split_case(c[2 + 3 * k]);
        const CaseLine pgv = split_case(c[3 + 3 * k]);
        EXPECT_EQ(psa.psa_cgs, w_psa) << "pair " << n;
        EXPECT_EQ(pga.psa_cgs, w_pga) << "pair " << n;
        EXPECT_EQ(pgv.psa_cgs, w_pgv) << "pair " << n;
        for (const CaseLine* l : {&psa, &pga, &pgv})
            EXPECT_NEAR(num(l->arias), w_arias[k], kRelTolAriasPrint * w_arias[k]) << "pair " << n;
    }
}

}  // namespace
