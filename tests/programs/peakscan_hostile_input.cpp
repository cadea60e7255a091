// Hostile and careless inputs across the programs: each must end with status 1 and one
// line on standard error naming the input, the line and what was refused, or run as a
// careful input would (CRLF files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

// Binary mode and the string's own length decide what lands on disk: CR and NUL bytes in the text
// arrive unchanged, which the CRLF and NUL cases depend on. An existing file is truncated, so a
// case can replace a file that is already in the directory. The stream closes on return, before a
// program is started on the file.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string example_text() {
    std::ifstream in(e2e::example_params(), std::ios::binary);
    // istreambuf_iterator takes the raw characters, blanks and line ends included; an
    // istream_iterator would skip white space and join the lines of the parameter file.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// peakcalc's answers up to the distance prompt: no message, the example model, no
// response spectra, fup kept.
std::string peakcalc_answers(const std::string& dist, const std::string& amag) {
    return "\nwna.params\npc.sum\nn\n\n" + dist + "\n" + amag + "\n";
}

const char kGridsyntCtl[] =
    "heading\ntitle\nheading\nwna.params\nheading\ngs.sum\nheading\ngs.col\nheading\n ab\n"
    "damp perosc amag r\n";
const char kPeakscanCtl[] =
    "heading\ntitle\nheading\nwna.params\nheading\nps.sum\nheading\nps.col\nheading\n ab\n"
    "damp per M R\n";
// peakgrid's control file: 3 magnitudes (5, 6, 7) at 3 distances (10 to 100 km), psa in
// g, damp 0.05; `line16` is the g-units line, then `nper` and the period lines from
// line 22.
std::string peakgrid_ctl(const std::string& nper, const std::string& periods,
                         const std::string& params = "wna.params",
                         const std::string& line16 = " 1") {
    return "title\npg.sum\n!3\n!4\n!5\n" + params +
           "\n!7\nfl\n!9\n 0.0 0.0\n!11\n 5.0 1.0 3\n!13\n 10.0 100.0 3\n!15\n" + line16 +
           "\n!17\n 2\n!19\n 0.05 " + nper + "\n!21\n" + periods;
}

// A fixture's text (tests/programs/fixtures/NAME).
std::string fixture_text(const std::string& name) {
    std::ifstream in(fs::path(KORVA_FIXTURE_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The example parameter file with line 41 (fm, akappa, dkappadmag, amagkref) replaced.
std::string params_with_diminution(const std::string& line41) {
    // Works on a copy of the example text, so the bundled file stays as it is.
    std::string text = example_text();
    const std::string old = " 100.0 0.035 0.0 6.0";
    // The replacement may have another length than the old text; the lines after it keep their
    // numbers as long as it holds no line end. If the example file no longer contains these four
    // numbers, find returns npos and replace throws std::out_of_range, so the test fails instead
    // of running on an unchanged file.
    text.replace(text.find(old), old.size(), line41);
    return text;
}

const char kAccwriteCtl[] =
    "!title:\nt\n!summary:\nacc.sum\n!parameter file:\nwna.params\n!stem:\nrun\n!amag, r:\n";

// One refused input: the files to lay out, the text typed, and what standard error must say. The
// program runs in a directory that already holds the example parameter file as wna.params.
struct HostileCase {
    const char* what;
    const char* program;
    // Written after the example parameter file, so an entry named "wna.params" takes its place. An
    // empty list means the whole input is typed at the prompts.
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    // Standard input in full; each line end closes one answer, and an empty line is an empty
    // answer. Where the text stops early, the program meets the end of input at its next prompt.
    std::string input;
    std::string stderr_part;  // a part of the one line on standard error
};

// Builds the table anew on each call. The helpers that read files or replace text therefore run
// inside the test body, where an exception they throw is reported as a failure of that test.
std::vector<HostileCase> hostile_cases() {
    // Strings with a NUL byte are built with an explicit length, because a plain literal would end
    // at the NUL: "\0wna.params\n" is 1 + 10 + 1 = 12 characters, and "num den\0x q\n" is 12 as
    // well. The messages show that byte as the four characters \x00. After an edit of such a
    // literal its length must be counted again.
    return {
        {"distance 0 at the prompt",
         "peakcalc",
         {},
         peakcalc_answers("0", "6"),
         "standard input: line 6: dist = 0 refused: a distance must be positive"},
        {"NaN distance at the prompt",
         "peakcalc",
         {},
         peakcalc_answers("NaN", "6"),
         "standard input: line 6: \"NaN\" is not a finite number"},
        {"magnitude too large for the moment",
         "peakcalc",
         {},
         peakcalc_answers("10", "16"),
         "standard input: line 7: amag = 16 refused"},
        {"damping of 0 typed for the standard periods",
         "peakcalc",
         {},
         "\nwna.params\npc.sum\ny\nn\ny\n0\n",
         "standard input: line 7: damp = 0 refused: the fractional damping"},
        {"period of 0 typed one by one",
         "peakcalc",
         {},
         "\nwna.params\npc.sum\ny\ny\n0.05 1\n0\n",
         "standard input: line 7: period = 0 refused: an oscillator period (s) must be positive"},
        {"fup of 0 typed at peakcalc's override",
         "peakcalc",
         {},
         "\nwna.params\npc.sum\nn\ny\n0\n",
         "standard input: line 6: fup = 0 refused"},
        {"endless line as the parameter file",
         "peakcalc",
         {},
         "\n/dev/zero\npc.sum\nn\n",
         "/dev/zero: line 1: longer than 1048576 characters"},
        {"end of input after a missing parameter file",
         "peakcalc",
         {},
         "\nno-such.params\n",
         "standard input ended after the parameter file \"no-such.params\" was not found"},
        {"end of input after a missing control file",
         "gridsynt",
         {},
         "no-such.ctl\n",
         "standard input ended after the file \"no-such.ctl\" was not found"},
        {"case at distance 0 (Arias NaN)",
         "gridsynt",
         {{"gs.ctl", std::string(kGridsyntCtl) + " 0.05 0.2 6.5 0.0\n"}},
         "gs.ctl\n",
         "gs.ctl: line 12: r = 0 refused"},
        {"case with a damping of 1",
         "gridsynt",
         {{"gs.ctl", std::string(kGridsyntCtl) + " 0.05 0.0 6.5 10\n 1.0 0.2 6.5 10\n"}},
         "gs.ctl\n",
         "gs.ctl: line 13: damp = 1 refused"},
        {"NaN distance in a case",
         "peakscan",
         {{"ps.ctl", std::string(kPeakscanCtl) + " 0.05 0.0 6.0 nan\n"}},
         "ps.ctl\n",
         "ps.ctl: line 12: \"nan\" is not a finite number"},
        {"record at distance 0 (every SMC sample NaN)",
         "accwrite",
         {{"acc.ctl", std::string(kAccwriteCtl) + " 5.0 0.0\n!counts:\n 1 1 1\n"}},
         "acc.ctl\n",
         "acc.ctl: line 10: r = 0 refused"},
        {"negative density in the parameter file",
         "peakscan",
         {{"ps.ctl", std::string(kPeakscanCtl) + " 0.05 0.0 6.0 10\n"},
          {"wna.params", "title\n!\n -2.8 3.5 0.707 0.55 2.0\n"}},
         "ps.ctl\n",
         "wna.params: line 3: rho = -2.8 refused: a density (g/cm^3) must be positive"},
        {"NUL byte on the parameter-file line",
         "peakscan",
         {{"ps.ctl", "heading\ntitle\nheading\n" + std::string("\0wna.params\n", 12) +
                         "heading\nps.sum\nheading\nps.col\nheading\n ab\ndamp per M R\n"}},
         "ps.ctl\n",
         "ps.ctl: line 4: parameter file \"\\x00wna.params\": cannot open the file for reading"},
        // The three inputs whose integrals fail, refused where they are read. The far field
        // of the example: fup = -ln(0.001) / (pi 0.035) = 62.8 Hz, beta/fup = 3.5/62.8 km.
        {"period of 1e-45 s in peakgrid's list",
         "peakgrid",
         {{"pg.ctl", peakgrid_ctl("1", " 1e-45\n")}},
         "pg.ctl\n",
         "pg.ctl: line 22: period = 1e-45 refused: an oscillator period must be at least 1e-9 s"},
        {"distance of 1e-38 km at peakcalc's prompt",
         "peakcalc",
         {},
         peakcalc_answers("1e-38", "6.5"),
         "standard input: line 6: dist = 1e-38 refused: the point source's spectrum holds in "
         "the far field, beyond one wavelength beta/fup = 0.0557"},
        {"distance of 0.05 km, just inside the far field",
         "peakscan",
         {{"ps.ctl", std::string(kPeakscanCtl) + " 0.05 0.0 6.0 0.05\n"}},
         "ps.ctl\n",
         "ps.ctl: line 12: r = 0.05 refused: the point source's spectrum holds in the far field"},
        {"dkappadmag = 1e6 in the parameter file",
         "peakcalc",
         {{"wna.params", params_with_diminution(" 100.0 0.035 1e6 6.0")}},
         peakcalc_answers("20", "6.5"),
         // 0.035 + 1e6 (-35 - 6) s
         "wna.params: line 41: dkappadmag = 1e+06 refused: kappa = akappa + dkappadmag (amag - "
         "amagkref) reaches -4.1e+07 s at amag = -35"},
        // Counts where they are read.
        {"negative number of periods at wavesynt's dialogue",
         "wavesynt",
         {},
         "\nwna.params\nws.sum\ny\ny\n0.05 -99\n",
         "standard input: line 6: nper = -99 refused: a number of oscillator periods must not be "
         "negative"},
        {"negative number of tables in peakgrid's control file",
         "peakgrid",
         {{"pg.ctl", peakgrid_ctl("-1", "")}},
         "pg.ctl\n",
         "pg.ctl: line 20: nper = -1 refused"},
        // Two outputs of one run never share a name.
        {"column file named like the summary file",
         "peakscan",
         {{"ps.ctl",
           "heading\ntitle\nheading\nwna.params\nheading\nps.sum\nheading\nps.sum\n"
           "heading\n ab\ndamp per M R\n 0.05 0.0 6.0 20.0\n"}},
         "ps.ctl\n",
         "column file \"ps.sum\" is the summary file \"ps.sum\" of this run: two outputs of one "
         "run never share a name"},
        {"table file named like the summary file",
         "peakgrid",
         {{"pg.ctl",
           [] {
               std::string t = peakgrid_ctl("1", " 0.0\n");
               // The 6 is the length of "pg.sum". replace returns a reference to the local string,
               // but the lambda's deduced return type is a plain std::string, so the caller gets a
               // copy and not a dangling reference.
               return t.replace(t.find("pg.sum"), 6, "fl___pga.tbl");
           }()}},
         "pg.ctl\n",
         "table file \"fl___pga.tbl\" is the summary file \"fl___pga.tbl\" of this run: two "
         "outputs of one run never share a name"},
        {"the same output table on two division lines",
         "gridquot",
         {{"q.ctl", "n.tbl d.tbl q.tbl\nn.tbl d.tbl q.tbl\n"},
          {"n.tbl", fixture_text("gridquot_num.tbl")},
          {"d.tbl", fixture_text("gridquot_den.tbl")}},
         "q.ctl\nq.sum\n\n",
         "output table \"q.tbl\" is the output table \"q.tbl\" of this run: two outputs of one run "
         "never share a name"},
        // Messages that name the right place.
        {"end of input after a missing parameter file and the answers tried after it",
         "peakcalc",
         {},
         "\nwna.param\npc.sum\nn\n",
         "standard input ended after the parameter file \"wna.param\" was not found (tried after "
         "it: \"pc.sum\", \"n\"); nothing computed"},
        {"parameter file of a control file that cannot be opened",
         "peakgrid",
         {{"pg.ctl", peakgrid_ctl("1", " 0.0\n", "wna.param")}},
         "pg.ctl\n",
         "pg.ctl: line 6: parameter file \"wna.param\": cannot open the file for reading"},
        {"empty parameter-file line of a control file",
         "peakscan",
         {{"ps.ctl",
           "heading\ntitle\nheading\n\nheading\nps.sum\nheading\nps.col\nheading\n ab\n"
           "damp per M R\n 0.05 0.0 6.0 20.0\n"}},
         "ps.ctl\n",
         "ps.ctl: line 4: parameter file: the name is empty, no file to open"},
        {"summary file answered at the dialogue that cannot be opened",
         "peakcalc",
         {},
         "\nwna.params\nno-dir/pc.sum\n",
         "standard input: line 3: summary file \"no-dir/pc.sum\": cannot open the file for "
         "writing"},
        {"table named on a division line that cannot be opened",
         "gridquot",
         {{"q.ctl", "num.tbl den.tbl q.tbl\n"}},
         "q.ctl\nq.sum\n\n",
         "q.ctl: line 1: numerator table \"num.tbl\": cannot open the file for reading"},
        {"missing parameter file of accwrite",
         "accwrite",
         {{"acc.ctl",
           "!title:\nt\n!summary:\nacc.sum\n!parameter file:\nnope.params\n!stem:\nrun\n"
           "!amag, r:\n 6.0 20.0\n!counts:\n 1 1 1\n"}},
         "acc.ctl\n",
         "acc.ctl: line 6: parameter file \"nope.params\" does not exist"},
        {"summary file of a control file that cannot be opened",
         "gridsynt",
         {{"gs.ctl",
           "heading\ntitle\nheading\nwna.params\nheading\nno-dir/gs.sum\nheading\n"
           "gs.col\nheading\n ab\ndamp perosc amag r\n 0.05 0.0 6.5 20\n"}},
         "gs.ctl\n",
         "gs.ctl: line 6: summary file \"no-dir/gs.sum\": cannot open the file for writing"},
        {"summary file on a full device",
         "peakscan",
         {{"ps.ctl",
           "heading\ntitle\nheading\nwna.params\nheading\n/dev/full\nheading\nps.col\n"
           "heading\n ab\ndamp per M R\n 0.05 0.0 6.0 20.0\n"}},
         "ps.ctl\n",
         "summary file \"/dev/full\""},
        {"a table claiming two billion magnitudes",
         "gridquot",
         {{"q.ctl", "num.tbl num.tbl q.tbl\n"},
          {"num.tbl",
           " log pga(cm/s/s)\n Date: 05/06/24\n Time: 10:11:12.13\n file\n"
           " maglow, maghigh, dmag, nmag:\n    5.00  6.00  0.50 2000000000\n"}},
         "q.ctl\nq.sum\n\n",
         "num.tbl: line 6: count = 2000000000 refused"},
        {"NUL byte in a table name",
         "gridquot",
         {{"q.ctl", std::string("num den\0x q\n", 12)}, {"num", "x\n"}},
         "q.ctl\nq.sum\n\n",
         "den\\x00x"},
    };
}

// Runs each case in its own working directory and checks three things: the status, the number of
// lines on standard error, and the text of that line. An extra line fails the case even when the
// expected one is there.
TEST(HostileInput, RefusedWithOneLineAndStatusOne) {
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.what);
        const fs::path dir = e2e::scratch_dir("hostile");
        // copy_file without options throws when the target exists, so this needs a directory
        // without a wna.params from the case before. It must also come before the case's own
        // files: in the other order a case that brings its own wna.params would make the copy
        // throw.
        fs::copy_file(e2e::example_params(), dir / "wna.params");
        for (const auto& [name, text] : c.files) write_file(dir / name, text);
        const e2e::RunResult r = e2e::run_program(c.program, dir, c.input, 30);
        EXPECT_EQ(r.status, 1);
        // ASSERT because the next check reads err[0]. A failure here leaves the test function, so
        // the cases after this one are not run. The message tests for an empty list first, since
        // back() on an empty vector is undefined.
        ASSERT_EQ(r.err.size(), 1u) << (r.err.empty() ? "nothing on stderr" : r.err.back());
        // A part is enough: several cases stop after "refused" and leave the reason open, so that
        // its wording can change without touching them.
        EXPECT_NE(r.err[0].find(c.stderr_part), std::string::npos) << r.err[0];
    }
}

// Fatal numerical failures that no input rule can refuse where the value is read (they
// come from two values together, or from a value whose integral alone fails): the
// console keeps the system's message as the last line of standard output, and standard
// error gets one line naming the program, the files and the item with its value, as the
// inputs state them.
struct NumericalCase {
    // Unlike the refused inputs, both texts here are compared whole, so `console` and `err` must
    // match to the last character, including the blank that starts the system's message.
    const char* what;
    const char* program;
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    std::string input;
    // Command-line options; peakgrid gets --quiet here, the other cases none.
    std::vector<std::string> args;
    std::string console;  // the last line of standard output
    std::string err;      // the one line of standard error
};

// The failing values pass the reading stage, so each case must reach the computation: it supplies
// all answers up to that point, and its expected line names the quantity being computed as well as
// the input.
std::vector<NumericalCase> numerical_cases() {
    // dkappadmag = -1: kappa(M) = 0.035 - (M - 6) s is negative above M 6.035, and the
    // diminution exp(-pi kappa f) overflows within the band.
    const std::string negative_kappa = params_with_diminution(" 100.0 0.035 -1.0 6.0");
    return {
        {"negative kappa at M 6.5 in peakcalc (pgd, the first peak)",
         "peakcalc",
         {{"wna.params", negative_kappa}},
         peakcalc_answers("20", "6.5"),
         {},
         " Too many steps in qromb",
         "peakcalc: \" Too many steps in qromb\" computing pgd at dist = 20 km (standard input, "
         "line 6), amag = 6.5 (line 7); parameter file \"wna.params\""},
        {"damping of 1e-10 at peakcalc's one period of 1 s",
         "peakcalc",
         {},
         "\nwna.params\npc.sum\ny\ny\n1e-10 1\n1\n\n20\n6.5\npc.psv\n",
         {},
         " stepsize underflow in rkqs",
         "peakcalc: \" stepsize underflow in rkqs\" computing the psv of period 1 (1 s) at dist = "
         "20 km (standard input, line 9), amag = 6.5 (line 10); parameter file \"wna.params\""},
        {"negative kappa at M 7 in peakgrid's pga table (row 10 km, third magnitude)",
         "peakgrid",
         {{"wna.params", negative_kappa}, {"pg.ctl", peakgrid_ctl("1", " 0.0\n")}},
         "pg.ctl\n",
         {"--quiet"},
         " Too many steps in qromb",
         "peakgrid: \" Too many steps in qromb\" computing the pga table at period = 0 s (line "
         "22), r = 10 km, amag = 7; parameter file \"wna.params\", control file \"pg.ctl\""},
        {"damping of 1e-10 in a peakscan case",
         "peakscan",
         {{"ps.ctl", std::string(kPeakscanCtl) + " 0.05 0.0 6.5 20.0\n 1e-10 1.0 6.5 20.0\n"}},
         "ps.ctl\n",
         {},
         " stepsize underflow in rkqs",
         "peakscan: \" stepsize underflow in rkqs\" computing psa at case line 13: damp = 1e-10, "
         "perosc = 1 s, amag = 6.5, r = 20 km; parameter file \"wna.params\", control file "
         "\"ps.ctl\""},
        {"period of 1e30 s in a peakscan case",
         "peakscan",
         {{"ps.ctl", std::string(kPeakscanCtl) + " 0.05 1.0e30 6.5 20.0\n"}},
         "ps.ctl\n",
         {},
         " Too many steps in qromb",
         "peakscan: \" Too many steps in qromb\" computing psa at case line 12: damp = 0.05, "
         "perosc = 1e+30 s, amag = 6.5, r = 20 km; parameter file \"wna.params\", control file "
         "\"ps.ctl\""},
    };
}

TEST(HostileInput, NumericalFailuresNameTheirInput) {
    for (const NumericalCase& c : numerical_cases()) {
        SCOPED_TRACE(c.what);
        // Made once per case, outside the thread loop: the run with 7 threads starts among the
        // files the run with 1 thread left behind, and must still end the same way.
        const fs::path dir = e2e::scratch_dir("numerical");
        fs::copy_file(e2e::example_params(), dir / "wna.params");
        for (const auto& [name, text] : c.files) write_file(dir / name, text);
        // the failing item is the first in the items' order, whatever the thread count
        for (const char* threads : {"KORVA_THREADS=1", "KORVA_THREADS=7"}) {
            SCOPED_TRACE(threads);
            // The last argument is an environment setting in the form NAME=value; it is the one
            // thing that differs between the two runs.
            const e2e::RunResult r =
                e2e::run_program(c.program, dir, c.input, 60, c.args, std::string(threads));
            EXPECT_EQ(r.status, 1);
            // back() on the next line needs at least one line of output.
            ASSERT_FALSE(r.out.empty());
            EXPECT_EQ(r.out.back(), c.console);
            ASSERT_EQ(r.err.size(), 1u) << (r.err.empty() ? "nothing on stderr" : r.err.back());
            // The same full line is expected for both thread counts, which is what shows that the
            // reported item does not depend on which thread fails first.
            EXPECT_EQ(r.err[0], c.err);
        }
    }
}

// A number followed by a comma and digits where one value is read: a warning on standard
// error naming the input, the line and what was read; the run goes on as with the number
// before the comma, its outputs unchanged.
TEST(HostileInput, ADecimalCommaIsWarnedOf) {
    // Each case runs twice, once with the comma and once with the number before it, and compares
    // one output file of the two runs.
    struct CommaCase {
        const char* what;
        const char* program;
        // With a control file the two texts differ and the typed input is the same; with an empty
        // name the two inputs differ and the texts are unused.
        std::string file, with_comma, without;  // a control file, or "" for the answers
        std::string input_with, input_without;
        std::string output;  // compared without its clock lines
        std::string err;
    };
    const std::vector<CommaCase> cases = {
        {"magnitude 6,5 at peakcalc's prompt", "peakcalc", "", "", "",
         peakcalc_answers("20", "6,5"), peakcalc_answers("20", "6"), "pc.sum",
         "standard input: line 7: warning: \"6,5\" read as 6: a comma separates values and one "
         "value is read here; a decimal fraction is written with a point"},
        {"g-units flag 1,5 in peakgrid's control file", "peakgrid", "pg.ctl",
         peakgrid_ctl("1", " 0.0\n", "wna.params", " 1,5"), peakgrid_ctl("1", " 0.0\n"), "pg.ctl\n",
         "pg.ctl\n", "fl___pga.tbl",
         "pg.ctl: line 16: warning: \"1,5\" read as 1: a comma separates values and one value is "
         "read here; a decimal fraction is written with a point"},
    };
    // Takes its lines by value and returns the shortened copy. "Time" is matched without a colon
    // so that "Time Start:" and "Time Stop:" go as well as "Time:". A line that holds one of these
    // words for another reason is dropped too and takes no part in the comparison.
    const auto without_clock = [](std::vector<std::string> lines) {
        std::erase_if(lines, [](const std::string& l) {
            return l.find("Date:") != std::string::npos || l.find("Time") != std::string::npos ||
                   l.find("Elapsed") != std::string::npos;
        });
        return lines;
    };
    for (const CommaCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> outputs;
        // The run with the comma comes first, so outputs[0] belongs to it and outputs[1] to the
        // run without.
        for (const bool comma : {true, false}) {
            const fs::path dir = e2e::scratch_dir(comma ? "comma" : "point");
            fs::copy_file(e2e::example_params(), dir / "wna.params");
            // An empty name would make the path the directory itself, so the typed cases write
            // nothing.
            if (!c.file.empty()) write_file(dir / c.file, comma ? c.with_comma : c.without);
            const e2e::RunResult r =
                e2e::run_program(c.program, dir, comma ? c.input_with : c.input_without, 60);
            EXPECT_EQ(r.status, 0);
            if (comma) {
                // One line exactly: the warning is given once for the value, and the status above
                // is still 0.
                ASSERT_EQ(r.err.size(), 1u);
                EXPECT_EQ(r.err[0], c.err);
            } else {
                EXPECT_TRUE(r.err.empty());
            }
            outputs.push_back(without_clock(e2e::read_lines(dir / c.output)));
        }
        // Two empty lists would compare equal below; this makes sure there was something to
        // compare.
        EXPECT_FALSE(outputs[0].empty());
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

// An interactive program asks again for an output named like another output of the run,
// with one line on standard error; the run then goes on as with the second answer.
TEST(HostileInput, AnOutputNamedLikeAnotherIsAskedAgain) {
    // The typed input holds the clashing name and, as the next answer, the name that is accepted.
    struct AgainCase {
        const char* what;
        std::string input;
        std::string err;
        std::string written;  // the file written under the second answer
    };
    // In both inputs the first ten answers lead up to the psv column file, with damping 0.05,
    // distance 20 and magnitude 6.5. The first case answers it with pc.sum, already the summary
    // file, then pc.psv. The second accepts pc.psv there, says "y" to a peak-motion file, offers
    // pc.psv again and then pc.pk. If the name were not asked for again, the second name would be
    // taken as the answer to a later question.
    const std::vector<AgainCase> cases = {
        {"psv column file named like the summary file",
         "\nwna.params\npc.sum\ny\nn\ny\n0.05\n\n20\n6.5\npc.sum\npc.psv\nn\nn\n",
         "psv column file \"pc.sum\" is the summary file \"pc.sum\" of this run: two outputs of "
         "one run never share a name",
         "pc.psv"},
        {"peak-motion file named like the psv column file",
         "\nwna.params\npc.sum\ny\nn\ny\n0.05\n\n20\n6.5\npc.psv\ny\npc.psv\npc.pk\nn\n",
         "peak-motion column file \"pc.psv\" is the psv column file \"pc.psv\" of this run: two "
         "outputs of one run never share a name",
         "pc.pk"},
    };
    for (const AgainCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = e2e::scratch_dir("again");
        fs::copy_file(e2e::example_params(), dir / "wna.params");
        const e2e::RunResult r = e2e::run_program("peakcalc", dir, c.input, 60);
        // A clash at a prompt is not fatal, unlike the same clash in a control file, which ends
        // the run with status 1.
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.err.size(), 1u);
        EXPECT_EQ(r.err[0], c.err);
        // Exactly one such line on the console: the first name is refused once and the second is
        // accepted at the next prompt.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(),
                             " ******* FILE IS ANOTHER OUTPUT OF THIS RUN ******* "),
                  1);
        // Shows that the output went to the second name and has content.
        EXPECT_FALSE(e2e::read_lines(dir / c.written).empty());
    }
}

// A control file and a parameter file with CRLF line ends run as their LF copies do: the
// files named in them carry no CR, and every output is the same.
TEST(HostileInput, CrlfFilesRunAsLfFiles) {
    const std::string ctl = std::string(kPeakscanCtl) + " 0.05 0.0 6.0 20.0\n 0.05 0.2 6.0 20.0\n";
    // Puts a CR before each LF, so "a\nb\n" becomes "a\r\nb\r\n". The text must have plain LF
    // ends: one that already had CRLF would get a second CR.
    const auto crlf = [](const std::string& text) {
        std::string out;
        for (char ch : text) {
            if (ch == '\n') out.push_back('\r');
            out.push_back(ch);
        }
        return out;
    };
    std::vector<std::vector<std::string>> columns;
    // LF first, so columns[0] is the reference and columns[1] the CRLF run.
    for (bool dos : {false, true}) {
        const fs::path dir = e2e::scratch_dir(dos ? "crlf" : "lf");
        // Both variants go through write_file, so the two directories differ in line ends alone.
        write_file(dir / "wna.params", dos ? crlf(example_text()) : example_text());
        write_file(dir / "ps.ctl", dos ? crlf(ctl) : ctl);
        const e2e::RunResult r = e2e::run_program("peakscan", dir, "ps.ctl\n", 60);
        // Leaving the test here also protects the comparison after the loop, which needs one entry
        // in `columns` from each run.
        ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // A directory iterator gives its entries in no specified order, so the names are sorted
        // before they are compared.
        std::sort(names.begin(), names.end());
        // The complete list is compared because a CR kept from a control-file line would show up
        // as a file such as "ps.col\r". It also rules out a leftover under an unfinished
        // ".partial" name.
        EXPECT_EQ(names, (std::vector<std::string>{"ps.col", "ps.ctl", "ps.sum", "wna.params"}));
        columns.push_back(e2e::read_lines(dir / "ps.col"));
    }
    EXPECT_EQ(columns[0], columns[1]);
    // The heading and one line for each of the two cases; without this check two equally
    // incomplete files would pass.
    EXPECT_EQ(columns[0].size(), 3u);
}

// The unusual values that keep their meaning still run: magnitude 9.5 at 2000 km.
TEST(HostileInput, UnusualButMeaningfulValuesRun) {
    const fs::path dir = e2e::scratch_dir("unusual");
    fs::copy_file(e2e::example_params(), dir / "wna.params");
    // Period 0 asks for pga. The pair lies far from the refused ranges above: 2000 km against the
    // far-field limit of 0.0557 km, and magnitude 9.5 against the refused 16.
    write_file(dir / "ps.ctl", std::string(kPeakscanCtl) + " 0.05 0.0 9.5 2000.0\n");
    const e2e::RunResult r = e2e::run_program("peakscan", dir, "ps.ctl\n", 60);
    EXPECT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    // Status 0 is not enough: such a value must not raise a warning either.
    EXPECT_TRUE(r.err.empty());
}

}  // namespace
