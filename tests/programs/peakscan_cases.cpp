// End-to-end tests of peakscan: the column file (heading with the stem, one line per
// case), the summary's timing lines, the console, a control file without cases, blank
// and incomplete case lines, and the control-file prompt.
//
// Reference values: each case is recomputed here with the random-vibration engine on the
// bundled generic-rock parameter file: the ground-acceleration call for the Arias
// intensity, then pgv (idisvelacc 1), pga (idisvelacc 2) or the oscillator's pseudo-
// velocity times 2 pi/period, written in the column file's E10.3 fields. The same
// computation is what an interactive peakcalc run reports for the same pair and period.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rvtdsubs/params.hpp"
#include "support/run_program.hpp"
#include "textio/layout.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kPrompt = " Enter name of control file (cr = peakscan.ctl; ctl-brk to quit): ";
const std::string kBanner = "   ***************** KORVA, Version  2.200 ************************";
const std::string kTime = R"(\d\d:\d\d:\d\d\.\d\d)";

struct Case {
    float damp, perosc, amag, r;
};

// The column line of one case, from the engine.
std::string expected_column_line(int indx, const Case& c) {
    static const auto p = [] {
        auto q = std::make_unique<korva::ParameterSet>();
        korva::get_params(*q, e2e::example_params().string(), 0);
        return q;
    }();
    p->magdist.amag = c.amag;
    p->magdist.r = c.r;
    p->rs.damp = c.damp;
    p->rs.perosc = c.perosc;
    p->const_params.igm_or_osc = 1;
    p->const_params.idisvelacc = 2;
    float value = 0.0f;
    korva::gm_rv(*p, value);
    const float arias = p->rv.arias;
    if (c.perosc < 0.0f) {
        p->const_params.idisvelacc = 1;
        korva::gm_rv(*p, value);
    } else if (c.perosc > 0.0f) {
        p->const_params.igm_or_osc = 2;
        float psv = 0.0f;
        korva::gm_rv(*p, psv);
        value = (p->const_params.twopi / c.perosc) * psv;
    }
    const float value_g = c.perosc < 0.0f ? value : value * 0.0010193679f;  // 1/981 g per cm/s^2
    const auto e = [](float v) { return textio::format("1P,E10.3", v); };
    return " " + textio::format("I4", indx) + " " + textio::format("F5.3", c.damp) + " " +
           textio::format("F6.3", c.perosc) + "  " + textio::format("F5.2", c.amag) + " " + e(c.r) +
           "    " + e(value) + " " + e(value_g) + "       " + e(arias);
}

std::string control_text(const std::string& stem_line, const std::string& cases) {
    return "!Title:\nScan test\n!parameter file:\nwna-generic-rock.params\n!summary file:\n"
           "scan.sum\n!column file:\nscan.col\n!stem:\n" +
           stem_line + "\n!damp, per, M, R:\n" + cases;
}

fs::path prepare(const std::string& name, const std::string& ctl_text,
                 const std::string& ctl_name = "peakscan.ctl") {
    const fs::path dir = e2e::scratch_dir(name);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    std::ofstream(dir / ctl_name) << ctl_text;
    return dir;
}

std::string stop_line(const char* values) {
    return " perosc, amag, r, kappa, Time Stop: " + std::string(values) + kTime;
}

// Four cases: pgv (value and g column both pgv), pga (the same acceleration twice, same
// Arias as the pgv case of the same pair), psa at 0.2 s and psa at 1 s with another
// damping and pair. Timing lines: a stop line after pgv and pga cases only, the last
// case's stop line at the end of the run.
TEST(PeakscanCases, ColumnSummaryAndConsoleOfFourCases) {
    const fs::path dir = e2e::scratch_dir("peakscan_cases");
    e2e::copy_fixture("peakscan_cases.ctl", dir);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    const auto run = e2e::run_program("peakscan", dir, "peakscan_cases.ctl\n");
    ASSERT_EQ(run.status, 0) << run.out_text;
    EXPECT_TRUE(run.err.empty());

    const std::vector<Case> cases = {{0.05f, -1.0f, 6.0f, 20.0f},
                                     {0.05f, 0.0f, 6.0f, 20.0f},
                                     {0.05f, 0.2f, 6.0f, 20.0f},
                                     {0.02f, 1.0f, 7.0f, 50.0f}};
    const auto col = e2e::read_lines(dir / "peakscan_cases.col");
    ASSERT_EQ(col.size(), 1 + cases.size());
    EXPECT_EQ(col[0],
              " indx  damp T:ab   M:ab       R:ab   psa(cgs):ab   psa(g)ab    Arias(cgs):ab");
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(col[k + 1], expected_column_line(static_cast<int>(k + 1), cases[k]))
            << "case " << k + 1;
    // pgv in both value columns; the Arias intensity depends on the pair only.
    EXPECT_EQ(col[1].substr(40, 10), col[1].substr(51, 10));
    EXPECT_EQ(col[1].substr(68), col[2].substr(68));
    EXPECT_EQ(col[1].substr(68), col[3].substr(68));

    const auto sum = e2e::read_lines(dir / "peakscan_cases.sum");
    std::string title = "Cases of the generic rock model";
    title.resize(80, ' ');
    const std::vector<std::string> head = {"",
                                           kBanner,
                                           "",
                                           title,
                                           " summary file: peakscan_cases.sum",
                                           " parameter file: wna-generic-rock.params",
                                           " control file: peakscan_cases.ctl",
                                           " *** Results computed using PEAKSCAN ***"};
    ASSERT_GT(sum.size(), head.size() + 3);
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(sum[k], head[k]) << "line " << k + 1;
    EXPECT_TRUE(std::regex_match(sum[8], std::regex(R"( Date: \d\d/\d\d/\d\d  )"))) << sum[8];
    EXPECT_TRUE(std::regex_match(sum[9], std::regex(" Time: " + kTime))) << sum[9];
    EXPECT_EQ(sum[10], " Title:");

    const auto fup = std::find(sum.begin(), sum.end(), " fup calculated in driver =  6.282E+01");
    ASSERT_NE(fup, sum.end());
    const std::vector<std::string> tail(fup + 1, sum.end());
    const std::string start = " Time Start: " + kTime;
    const std::string elapsed = R"( Elapsed time \(sec\): +\d\.\d{3}E[+-]\d\d)";
    const std::vector<std::string> tail_patterns = {
        start,
        stop_line(R"( -1\.000E\+00  6\.000E\+00  2\.000E\+01  3\.500E-02)"),
        elapsed,
        start,
        stop_line(R"(  0\.000E\+00  6\.000E\+00  2\.000E\+01  3\.500E-02)"),
        elapsed,
        start,
        start,
        stop_line(R"(  1\.000E\+00  7\.000E\+00  5\.000E\+01  3\.500E-02)"),
        elapsed};
    ASSERT_EQ(tail.size(), tail_patterns.size());
    for (std::size_t k = 0; k < tail.size(); ++k)
        EXPECT_TRUE(std::regex_match(tail[k], std::regex(tail_patterns[k]))) << tail[k];

    // Console: banner, prompt, the parameter file's trace, then an empty line and a
    // progress line per case.
    ASSERT_GT(run.out.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(run.out.begin(), run.out.begin() + 4),
              (std::vector<std::string>{"", kBanner, "", kPrompt}));
    const std::vector<std::string> progress = {
        "", "+ Patience! Computing pgv for perosc, r, m =  -1.00   20.0  6.00",
        "", "+ Patience! Computing pga for perosc, r, m =   0.00   20.0  6.00",
        "", "+ Patience! Computing psa for perosc, r, m =   0.20   20.0  6.00",
        "", "+ Patience! Computing psa for perosc, r, m =   1.00   50.0  7.00"};
    ASSERT_GE(run.out.size(), progress.size());
    EXPECT_EQ(
        std::vector<std::string>(run.out.end() - static_cast<long>(progress.size()), run.out.end()),
        progress);
}

// A control file without case lines ends normally with complete files: the column
// heading alone, a summary that ends with the fup line and no undefined values, and a
// note on standard error. The first character of the stem line is never part of the stem.
TEST(PeakscanCases, NoCaseLines) {
    for (const char* cases : {"", "\n   \n"}) {
        SCOPED_TRACE(std::string("cases text \"") + cases + "\"");
        const fs::path dir = prepare("peakscan_nocase", control_text("Xabcdef", cases));
        const auto run = e2e::run_program("peakscan", dir, "\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(
            e2e::read_lines(dir / "scan.col"),
            std::vector<std::string>{
                " indx  damp T:abcd M:abcd     R:abcd psa(cgs):abcd psa(g)abcd  Arias(cgs):abcd"});
        const auto sum = e2e::read_lines(dir / "scan.sum");
        ASSERT_FALSE(sum.empty());
        EXPECT_EQ(sum.back(), " fup calculated in driver =  6.282E+01");
        for (const auto& l : sum) EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
        ASSERT_EQ(run.err.size(), 1u);
        EXPECT_NE(run.err[0].find("no case lines"), std::string::npos) << run.err[0];
    }
}

// Blank lines between and after cases carry no case and are passed over; a case line
// that cannot be read stops the run with a diagnostic naming the line and a non-zero
// status, and the column file keeps the complete lines of the cases before it.
TEST(PeakscanCases, BlankAndUnreadableCaseLines) {
    const Case first{0.05f, 0.0f, 5.5f, 15.0f};
    const Case second{0.05f, 0.5f, 6.5f, 80.0f};
    auto dir =
        prepare("peakscan_blank",
                control_text(" s", "0.05 0.0 5.5 15.0\n\n  \n0.05, 0.5, 6.5, 80.0 ! remark\n\n"));
    auto run = e2e::run_program("peakscan", dir, "\n");
    EXPECT_EQ(run.status, 0) << run.out_text;
    EXPECT_EQ(e2e::read_lines(dir / "scan.col"),
              (std::vector<std::string>{
                  " indx  damp T:s    M:s        R:s    psa(cgs):s    psa(g)s     Arias(cgs):s",
                  expected_column_line(1, first), expected_column_line(2, second)}));

    dir =
        prepare("peakscan_unreadable", control_text(" s", "0.05 0.0 5.5 15.0\n0.05 0.5 six 80\n"));
    run = e2e::run_program("peakscan", dir, "\n");
    EXPECT_NE(run.status, 0);
    ASSERT_EQ(run.err.size(), 1u);
    EXPECT_NE(run.err[0].find("13"), std::string::npos) << run.err[0];
    const auto col = e2e::read_lines(dir / "scan.col.partial");  // the unfinished name
    ASSERT_EQ(col.size(), 2u);
    EXPECT_EQ(col[1], expected_column_line(1, first));
}

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    return f;
}

// peakscan's pgv, pga and psa for a pair equal peakcalc's for the same pair, periods and
// damping: peakcalc's peak-motion column file holds pgv and pga in E10.3, its response-
// spectrum column file psa in E10.3, the same fields as peakscan's column file.
TEST(PeakscanCases, SameValuesAsPeakcalc) {
    if (!fs::exists(fs::path(KORVA_BIN_DIR) / "peakcalc")) GTEST_SKIP() << "peakcalc is not built";
    const fs::path dir =
        prepare("peakscan_vs_peakcalc",
                control_text(" s", "0.05 -1 6 20\n0.05 0 6 20\n0.05 0.2 6 20\n0.05 1 6 20\n"));
    // Response spectra over the range 0.2 to 1 s in two periods, fup kept, r = 20, M = 6.
    const auto calc = e2e::run_program("peakcalc", dir,
                                       "check\nwna-generic-rock.params\npc.sum\ny\nn\nn\n0.05 0.2 "
                                       "1.0 2\nn\n20\n6\npc.col\ny\npm.col\nn\n");
    ASSERT_EQ(calc.status, 0) << calc.out_text;
    const auto rs = e2e::read_lines(dir / "pc.col");
    const auto pm = e2e::read_lines(dir / "pm.col");
    ASSERT_EQ(rs.size(), 3u);
    ASSERT_EQ(pm.size(), 3u);
    const auto pm1 = fields(pm[1]);
    const auto rs1 = fields(rs[1]);
    const auto rs2 = fields(rs[2]);
    ASSERT_EQ(pm1.size(), 12u);
    ASSERT_EQ(rs1.size(), 7u);
    ASSERT_EQ(rs2.size(), 7u);
    EXPECT_EQ(rs1[0], "0.2000");
    EXPECT_EQ(rs2[0], "1.0000");

    const auto scan = e2e::run_program("peakscan", dir, "\n");
    ASSERT_EQ(scan.status, 0) << scan.out_text;
    const auto col = e2e::read_lines(dir / "scan.col");
    ASSERT_EQ(col.size(), 5u);
    const auto value = [&](std::size_t k) { return fields(col[k])[5]; };
    EXPECT_EQ(value(1), pm1[6]);   // pgv
    EXPECT_EQ(value(2), pm1[11]);  // pga
    EXPECT_EQ(value(3), rs1[4]);   // psa at 0.2 s
    EXPECT_EQ(value(4), rs2[4]);   // psa at 1 s
}

// The control-file prompt: an empty answer takes peakscan.ctl; a missing file gives the
// message and the prompt again; the end of standard input ends the run with a diagnostic.
TEST(PeakscanCases, ControlFilePrompt) {
    const fs::path dir = prepare("peakscan_prompt", control_text(" s", "0.05 -1 6 20\n"));
    const std::string missing = " ******* FILE DOES NOT EXIST ******* ";

    auto run = e2e::run_program("peakscan", dir, "nosuch.ctl\n\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(run.out.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(run.out.begin(), run.out.begin() + 6),
              (std::vector<std::string>{"", kBanner, "", kPrompt, missing, kPrompt}));
    EXPECT_EQ(e2e::read_lines(dir / "scan.col").size(), 2u);

    run = e2e::run_program("peakscan", dir, "nosuch.ctl\n", 10);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, (std::vector<std::string>{"", kBanner, "", kPrompt, missing, kPrompt}));
    EXPECT_EQ(run.err.size(), 1u);
}

}  // namespace
