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

// Opens in binary mode so bytes reach the disk exactly as given: the CR of a CRLF pair and a NUL
// inside a name both survive. Streaming a std::string writes its full length, whereas a char
// pointer would stop at the first NUL. An existing file of the same name is replaced.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Reads the whole parameter file unformatted through stream-buffer iterators, so blanks and line
// ends stay as they are and the CRLF test can rewrite just the line ends.
std::string example_text() {
    std::ifstream in(e2e::example_params(), std::ios::binary);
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
const char kAccwriteCtl[] =
    "!title:\nt\n!summary:\nacc.sum\n!parameter file:\nwna.params\n!stem:\nrun\n!amag, r:\n";

struct HostileCase {
    const char* what;
    const char* program;
    // Written after the example model is copied in as wna.params, so an entry of that name
    // replaces the model, as the negative density case does.
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    std::string input;
    // Searched for as a substring, so the program may print more text before or after it.
    std::string stderr_part;  // a part of the one line on standard error
};

// Line numbers in the expected texts count from 1 within the input they name. The two texts with a
// NUL byte pass an explicit length of 12, because a std::string built from the bare literal would
// end at the NUL. /dev/zero never delivers a line end, so only a length limit can stop the reader,
// and /dev/full accepts an open but fails writes for lack of space.
std::vector<HostileCase> hostile_cases() {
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
         "\\x00wna.params: cannot open the file for reading"},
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

TEST(HostileInput, RefusedWithOneLineAndStatusOne) {
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.what);
        const fs::path dir = e2e::scratch_dir("hostile");
        // Must come before the case's own files: copy_file throws if the target exists, while
        // write_file overwrites it.
        fs::copy_file(e2e::example_params(), dir / "wna.params");
        for (const auto& [name, text] : c.files) write_file(dir / name, text);
        const e2e::RunResult r = e2e::run_program(c.program, dir, c.input, 30);
        EXPECT_EQ(r.status, 1);
        // Fatal, because the next line indexes err[0]; a case that fails here also ends the loop,
        // leaving the later cases unrun.
        ASSERT_EQ(r.err.size(), 1u) << (r.err.empty() ? "nothing on stderr" : r.err.back());
        EXPECT_NE(r.err[0].find(c.stderr_part), std::string::npos) << r.err[0];
    }
}

// A control file and a parameter file with CRLF line ends run as their LF copies do: the
// files named in them carry no CR, and every output is the same.
TEST(HostileInput, CrlfFilesRunAsLfFiles) {
    // Two cases, one with period 0 and one at 0.2 s, which give the column file two lines below
    // its heading.
    const std::string ctl = std::string(kPeakscanCtl) + " 0.05 0.0 6.0 20.0\n 0.05 0.2 6.0 20.0\n";
    // Puts a CR before each LF, so "a\nb\n" grows from 4 to 6 characters. The input must have
    // plain LF ends, or the CR would be doubled.
    const auto crlf = [](const std::string& text) {
        std::string out;
        for (char ch : text) {
            if (ch == '\n') out.push_back('\r');
            out.push_back(ch);
        }
        return out;
    };
    // Index 0 holds the LF run and index 1 the CRLF run, following the loop order below.
    std::vector<std::vector<std::string>> columns;
    for (bool dos : {false, true}) {
        // Each run has its own directory, so the listing below shows the files of that run alone.
        const fs::path dir = e2e::scratch_dir(dos ? "crlf" : "lf");
        write_file(dir / "wna.params", dos ? crlf(example_text()) : example_text());
        write_file(dir / "ps.ctl", dos ? crlf(ctl) : ctl);
        const e2e::RunResult r = e2e::run_program("peakscan", dir, "ps.ctl\n", 60);
        ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // directory_iterator gives entries in no specified order, so the names are sorted before
        // the comparison.
        std::sort(names.begin(), names.end());
        // Inputs and outputs together. A CR left on a name read from the control file would show
        // up here as a differently named output, such as "ps.col" with a trailing CR.
        EXPECT_EQ(names, (std::vector<std::string>{"ps.col", "ps.ctl", "ps.sum", "wna.params"}));
        columns.push_back(e2e::read_lines(dir / "ps.col"));
    }
    EXPECT_EQ(columns[0], columns[1]);
    // Heading plus two cases; without this check, two equally empty column files would pass the
    // comparison above.
    EXPECT_EQ(columns[0].size(), 3u);
}

// The unusual values that keep their meaning still run: magnitude 9.5 at 2000 km.
TEST(HostileInput, UnusualButMeaningfulValuesRun) {
    const fs::path dir = e2e::scratch_dir("unusual");
    fs::copy_file(e2e::example_params(), dir / "wna.params");
    // Period 0 asks for peak acceleration, so the case runs without an oscillator.
    write_file(dir / "ps.ctl", std::string(kPeakscanCtl) + " 0.05 0.0 9.5 2000.0\n");
    const e2e::RunResult r = e2e::run_program("peakscan", dir, "ps.ctl\n", 60);
    EXPECT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    // Status 0 alone would let a warning through; an empty standard error shows the values were
    // accepted without remark. The computed numbers are not checked here.
    EXPECT_TRUE(r.err.empty());
}

}  // namespace
