// gridquot end to end: ratio tables of two peakgrid tables from a control file, the
// console dialogue and lines, the summary file, the stop conditions of the control file,
// the field rules of the control lines and the runs that must stop with a failure status.
//
// Fixtures: tests/programs/fixtures/gridquot_*.tbl, written in peakgrid's table layout by
// the gfortran program gridquot_tables.f90 beside them, which also wrote
// gridquot_wide_rows.txt, the expected rows of the 32-magnitude case (10**(a - b) of the
// printed values, written (T3,F4.2,T9,20(1X,F6.3))).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::read_lines;
using e2e::run_program;

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Copies the fixture gridquot_<fixture> into dir under a name that fits the 12 characters
// gridquot keeps of a table name.
void put(const fs::path& dir, const std::string& fixture, const std::string& name) {
    fs::copy_file(fs::path(KORVA_FIXTURE_DIR) / ("gridquot_" + fixture), dir / name,
                  fs::copy_options::overwrite_existing);
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

fs::path tables_dir(const std::string& name) {
    const fs::path dir = e2e::scratch_dir(name);
    put(dir, "num.tbl", "num.tbl");
    put(dir, "den.tbl", "den.tbl");
    put(dir, "den22.tbl", "den22.tbl");
    put(dir, "badmag.tbl", "badmag.tbl");
    put(dir, "baddist.tbl", "baddist.tbl");
    put(dir, "wide_num.tbl", "wnum.tbl");
    put(dir, "wide_den.tbl", "wden.tbl");
    return dir;
}

// Free-format values are compared as the 32-bit values they stand for: their widths are
// the writer's choice.
std::vector<float> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<float> v;
    std::string word;
    while (in >> word) v.push_back(std::strtof(word.c_str(), nullptr));
    return v;
}

const std::string kPrompt1 = " Enter name of control file (cr = gridquot.ctl; ctl-brk to quit): ";
const std::string kPrompts23 =
    " Enter name of summary file:   Are table values log values? (cr or y=yes)";

// The output table for num.tbl / den.tbl, apart from its rows.
void expect_head(const std::vector<std::string>& t, const std::string& line2_names) {
    ASSERT_GE(t.size(), 9u);
    EXPECT_EQ(t[0], " Arithmetic ratio of ground motions for the parameter given in the next line");
    EXPECT_EQ(t[1], pad(pad(" log pga(cm/s/s)", 40) + " | " + line2_names, 80));
    EXPECT_EQ(t[2], pad(" file with input parameters: params-a.dat", 80));
    EXPECT_EQ(t[3], pad(" file with input parameters: params-b.dat", 80));
    EXPECT_EQ(t[4], " maglow, maghi");
    EXPECT_EQ(numbers(t[5]), (std::vector<float>{5.0f, 6.0f, 0.5f, 3.0f}));
    EXPECT_EQ(t[6], " rlow, rhigh, ");
    EXPECT_EQ(numbers(t[7]), (std::vector<float>{10.0f, 100.0f, 1.0f, 2.0f}));
    EXPECT_EQ(t[8], pad("  logR\\M:  5.00   5.50   6.00", 165));
}

// Cells of num.tbl and den.tbl: (2.0, 1.5, 3.0 / 0.5, -1.0, 2.5) over
// (1.7, 1.5, 1.5 / 0.25, -0.5, 0.0). Log values: 10**0.3 = 1.995, 10**1.5 = 31.623,
// 10**0.25 = 1.778, 10**-0.5 = 0.316, and 10**2.5 = 316.2 is too wide for F6.3. Plain
// values: 2/1.7 = 1.176, 3/1.5 = 2, and 2.5/0 is no ratio: the run ends with status 1 and
// one line naming the output table, the row and the cell, and the table ends before that
// row (no " Processed: " line for it).
const std::vector<std::string> kLogRows = {"  1.00    1.995  1.000 31.623",
                                           "  2.00    1.778  0.316 ******"};
const std::vector<std::string> kPlainRows = {"  1.00    1.176  1.000  2.000"};

TEST(Gridquot, LogAndPlainQuotients) {
    struct Case {
        const char* what;
        std::string answer;  // to "Are table values log values?"
        const std::vector<std::string>* rows;
    };
    const std::vector<Case> cases = {
        {"empty answer: log values", "", &kLogRows},
        {"y: log values", "y", &kLogRows},
        {"n: plain values", "n", &kPlainRows},
        {"any other answer: plain values", "x", &kPlainRows},
    };
    for (const Case& c : cases) {
        const fs::path dir = tables_dir("gridquot_modes");
        write_file(dir / "gridquot.ctl", "num.tbl den.tbl q.tbl\n");
        // empty answer to the first prompt: the default control file gridquot.ctl
        const auto r = run_program("gridquot", dir, "\nq.sum\n" + c.answer + "\n");
        const bool plain = c.rows == &kPlainRows;
        EXPECT_EQ(r.status, plain ? 1 : 0) << c.what;
        EXPECT_EQ(r.out,
                  (std::vector<std::string>{kPrompt1, kPrompts23 + "  Table1 = num.tbl     ",
                                            "  Table2 = den.tbl     ", "  Table3 = q.tbl       "}))
            << c.what;
        // a failed run's files stay under their unfinished names
        const auto t = read_lines(dir / (plain ? "q.tbl.partial" : "q.tbl"));
        expect_head(t, "num.tbl divided by den.tbl = q.tbl");
        EXPECT_EQ(std::vector<std::string>(t.begin() + 9, t.end()), *c.rows) << c.what;
        ASSERT_FALSE(r.err.empty() && plain);
        EXPECT_EQ(
            read_lines(dir / (plain ? "q.sum.partial" : "q.sum")),
            plain
                ? std::vector<std::string>{" *** Run not finished: " + r.err[0]}
                : std::vector<std::string>{"  Processed:  num.tbl      den.tbl      q.tbl       "})
            << c.what;
        // the zero denominator cell of plain mode: one line naming file, row and cell
        if (plain) {
            ASSERT_EQ(r.err.size(), 1u) << c.what;
            EXPECT_EQ(r.err[0].rfind(
                          "q.tbl: row 2, magnitude 3 of num.tbl over den.tbl (cells 2.5 0)", 0),
                      0u)
                << r.err[0];
        } else {
            EXPECT_TRUE(r.err.empty()) << c.what;
        }
    }
}

TEST(Gridquot, StopsAtTheEndOfTheControlList) {
    // Each control file: one triple, the line under test, then a triple that must not run.
    struct Case {
        const char* what;
        std::string line;
        int triples_shown;  // console "  Table1 = " lines
    };
    const std::vector<Case> cases = {
        {"stop", "stop", 1},
        {"STOP with leading blanks and a remark", "   STOP here", 1},
        {"Stop", "Stop", 1},
        {"empty line", "", 1},
        {"blank line", "      ", 1},
        {"empty first field", ",den.tbl,never.tbl", 2},
        {"empty first field after '='", "ratio = , den.tbl never.tbl", 2},
    };
    for (const Case& c : cases) {
        const fs::path dir = tables_dir("gridquot_stop");
        write_file(dir / "q.ctl",
                   "num.tbl den.tbl first.tbl\n" + c.line + "\nnum.tbl den.tbl never.tbl\n");
        const auto r = run_program("gridquot", dir, "q.ctl\nq.sum\n\n");
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_TRUE(fs::exists(dir / "first.tbl")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "never.tbl")) << c.what;
        EXPECT_EQ(read_lines(dir / "q.sum").size(), 1u) << c.what;
        int shown = 0;
        for (const auto& l : r.out)
            if (l.find("  Table1 = ") != std::string::npos) ++shown;
        EXPECT_EQ(shown, c.triples_shown) << c.what;
        // the triple of an empty first field is shown, then the run stops
        if (c.triples_shown == 2) {
            EXPECT_EQ(r.out[r.out.size() - 3], "  Table1 =             ") << c.what;
        }
    }
    // the end of the file stops as well
    const fs::path dir = tables_dir("gridquot_stop_eof");
    write_file(dir / "q.ctl", "num.tbl den.tbl first.tbl");
    const auto r = run_program("gridquot", dir, "q.ctl\nq.sum\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_lines(dir / "q.sum").size(), 1u);
}

TEST(Gridquot, FieldsOfTheControlLines) {
    // The names as the console and the summary show them (12 characters each).
    struct Case {
        std::string line;
        std::string num, den, out;
    };
    const std::vector<Case> cases = {
        {"num.tbl den.tbl o1.tbl", "num.tbl", "den.tbl", "o1.tbl"},
        {"ratio = num.tbl den.tbl o2.tbl", "num.tbl", "den.tbl", "o2.tbl"},
        {"num.tbl,den.tbl,o3.tbl", "num.tbl", "den.tbl", "o3.tbl"},
        {"  num.tbl , den.tbl ,o4.tbl", "num.tbl", "den.tbl", "o4.tbl"},
        {"\tnum.tbl\tden.tbl\t\to5.tbl", "num.tbl", "den.tbl", "o5.tbl"},
        {"x>num.tbl den.tbl o6.tbl", "num.tbl", "den.tbl", "o6.tbl"},
        {"num.tbl den.tbl o7.tbl  remark after the names", "num.tbl", "den.tbl", "o7.tbl"},
        // names are cut to 12 characters: the cut name is the file written
        {"num.tbl den.tbl abcdefghijklmnop.tbl", "num.tbl", "den.tbl", "abcdefghijkl"},
    };
    const fs::path dir = tables_dir("gridquot_fields");
    std::string ctl;
    for (const Case& c : cases) ctl += c.line + "\n";
    write_file(dir / "f.ctl", ctl);
    const auto r = run_program("gridquot", dir, "f.ctl\nf.sum\ny\n");
    ASSERT_EQ(r.status, 0);
    // the first Table1 line shares its line with the prompts that keep the cursor
    ASSERT_EQ(r.out.size(), 1 + 3 * cases.size());
    const auto sum = read_lines(dir / "f.sum");
    ASSERT_EQ(sum.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string t1 = (i == 0 ? kPrompts23 : "") + "  Table1 = " + pad(c.num, 12);
        EXPECT_EQ(r.out[1 + 3 * i], t1) << c.line;
        EXPECT_EQ(r.out[2 + 3 * i], "  Table2 = " + pad(c.den, 12)) << c.line;
        EXPECT_EQ(r.out[3 + 3 * i], "  Table3 = " + pad(c.out, 12)) << c.line;
        EXPECT_EQ(sum[i],
                  "  Processed:  " + pad(c.num, 12) + " " + pad(c.den, 12) + " " + pad(c.out, 12))
            << c.line;
        EXPECT_EQ(read_lines(dir / c.out).size(), 11u) << c.line;
    }
    // line 2 of the output table: the text after " | " is cut at 37 characters
    EXPECT_EQ(read_lines(dir / "abcdefghijkl")[1].substr(40),
              " | num.tbl divided by den.tbl = abcdefgh");
}

TEST(Gridquot, WideTablesKeepTheirShape) {
    // 32 magnitudes: the heading takes two lines (20 + 12 magnitudes), every row two lines
    // (20 + 12 quotients).
    const fs::path dir = tables_dir("gridquot_wide");
    write_file(dir / "w.ctl", "wnum.tbl wden.tbl w.tbl\n");
    const auto r = run_program("gridquot", dir, "w.ctl\nw.sum\n\n");
    ASSERT_EQ(r.status, 0);
    const auto t = read_lines(dir / "w.tbl");
    const auto in = read_lines(dir / "wnum.tbl");
    const auto rows = read_lines(fs::path(KORVA_FIXTURE_DIR) / "gridquot_wide_rows.txt");
    ASSERT_EQ(t.size(), 10u + rows.size());
    EXPECT_EQ(t[1], pad(pad(" log psa(cm/s/s), T, damp =   1.0000  0.05", 40) +
                            " | wnum.tbl divided by wden.tbl = w.tbl",
                        80));
    EXPECT_EQ(numbers(t[5]), (std::vector<float>{4.0f, 7.1f, 0.1f, 32.0f}));
    EXPECT_EQ(t[8], pad(in[8], 165));
    EXPECT_EQ(t[9], pad(in[9], 165));
    EXPECT_EQ(std::vector<std::string>(t.begin() + 10, t.end()), rows);
}

TEST(Gridquot, DenominatorWithMoreMagnitudes) {
    // den22.tbl repeats the 3-magnitude grid in its header but holds 22 columns (rows of
    // two lines); its first three columns are those of den.tbl, so the quotients are too.
    const fs::path dir = tables_dir("gridquot_den22");
    write_file(dir / "d.ctl", "num.tbl den22.tbl d.tbl\n");
    const auto r = run_program("gridquot", dir, "d.ctl\nd.sum\n\n");
    ASSERT_EQ(r.status, 0);
    const auto t = read_lines(dir / "d.tbl");
    expect_head(t, "num.tbl divided by den22.tbl = d.tbl");
    EXPECT_EQ(std::vector<std::string>(t.begin() + 9, t.end()), kLogRows);
}

TEST(Gridquot, GridsThatDifferStopTheRun) {
    struct Case {
        const char* what;
        std::string den;
        std::string abort_line;
    };
    // E11.3 of the denominator's and the numerator's values in turn
    const std::vector<Case> cases = {
        {"magnitudes", "badmag.tbl",
         " ABORT! amaglow, amaghigh, damag .ne.;    0.550E+01  0.500E+01  0.650E+01  0.600E+01  "
         "0.500E+00  0.500E+00"},
        {"distances", "baddist.tbl",
         " ABORT! rlow, rhigh, dlogr .ne.;    0.200E+02  0.100E+02  0.100E+03  0.100E+03  "
         "0.700E+00  0.100E+01"},
    };
    for (const Case& c : cases) {
        const fs::path dir = tables_dir("gridquot_abort");
        write_file(dir / "a.ctl", "num.tbl " + c.den + " a.tbl\nnum.tbl den.tbl never.tbl\n");
        const auto r = run_program("gridquot", dir, "a.ctl\na.sum\n\n");
        EXPECT_NE(r.status, 0) << c.what;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), c.abort_line) << c.what;
        // the failed run's files stay under their unfinished names
        EXPECT_EQ(read_lines(dir / "a.tbl.partial").size(), 4u)
            << c.what << ": the table keeps its first four lines";
        EXPECT_EQ(read_lines(dir / "a.sum.partial"),
                  std::vector<std::string>{" *** Run not finished: " +
                                           (r.err.empty() ? std::string() : r.err[0])})
            << c.what;
        EXPECT_FALSE(fs::exists(dir / "never.tbl")) << c.what;
    }
}

TEST(Gridquot, FailuresEndWithNonZeroStatus) {
    struct Case {
        const char* what;
        std::string ctl;
    };
    const std::vector<Case> cases = {
        {"missing numerator", "nosuch.tbl den.tbl o.tbl\n"},
        {"missing denominator", "num.tbl nosuch.tbl o.tbl\n"},
        {"empty denominator field", "num.tbl,,o.tbl\n"},
        {"no output field", "num.tbl den.tbl\n"},
        {"short numerator", "short.tbl den.tbl o.tbl\n"},
        {"denominator with fewer magnitudes than the numerator", "den22.tbl num.tbl o.tbl\n"},
    };
    for (const Case& c : cases) {
        const fs::path dir = tables_dir("gridquot_fail");
        {
            auto lines = read_lines(dir / "num.tbl");
            lines.pop_back();  // the last row
            std::string text;
            for (const auto& l : lines) text += l + "\n";
            write_file(dir / "short.tbl", text);
        }
        write_file(dir / "x.ctl", c.ctl);
        const auto r = run_program("gridquot", dir, "x.ctl\nx.sum\n\n");
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_FALSE(r.err.empty()) << c.what << ": a diagnostic on standard error";
        EXPECT_TRUE(read_lines(dir / "x.sum").empty()) << c.what;
    }
}

TEST(Gridquot, DialogueEdges) {
    // a missing control file is asked for again; the end of the input then ends the run
    // with a failure status instead of hanging
    {
        const fs::path dir = tables_dir("gridquot_noctl");
        const auto r = run_program("gridquot", dir, "nosuch.ctl\nnosuch2.ctl\n", 10);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, (std::vector<std::string>{
                             kPrompt1, " ******* CONTROL FILE DOES NOT EXIST ******* ", kPrompt1,
                             " ******* CONTROL FILE DOES NOT EXIST ******* ", kPrompt1}));
    }
    // an empty summary-file name writes the summary to gridquot.sum
    {
        const fs::path dir = tables_dir("gridquot_nosum");
        write_file(dir / "s.ctl", "num.tbl den.tbl q.tbl\n");
        const auto r = run_program("gridquot", dir, "s.ctl\n\n\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_lines(dir / "gridquot.sum").size(), 1u);
    }
}

}  // namespace
