// End-to-end tests, for every program, of output files named like an input of the run
// (its parameter file, its control file, a table gridquot reads): the output is refused
// before it is opened and the input keeps its bytes. The names are spelt differently from
// the input's ("./x" for "x"), so the test holds the programs to comparing files, not
// texts. Batch programs stop with status 1 and one line on standard error naming the
// file; the interactive programs say so on the console and ask the question again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

// Matched against whole console lines, so the blanks at both ends are part of the text.
const std::string kInputLine = " ******* FILE IS AN INPUT OF THIS RUN ******* ";

std::string bytes_of(const fs::path& file) { return test_support::read_file(file); }

// Since an empty text selects the copy, a case cannot ask for a file of zero length this way.
struct File {
    std::string name;
    std::string text;  // empty: a copy of the example parameter file
};

// One refused run. The control file reaches the program either through args or, with args empty,
// as a line of input. kept is the plain name the test reads from the run's folder, while refused
// is the output name as the program meets it, so the two may be different spellings of one file.
struct BatchCase {
    const char* what;
    const char* program;
    std::vector<File> files;
    std::vector<std::string> args;
    std::string input;                // standard input
    std::string kept;                 // the input that must keep its bytes
    std::string refused;              // the output name the diagnostic quotes
    std::vector<std::string> absent;  // outputs that must not have been created
};

// The parameter file is fixed as wna.params, so a case built on this text has to list that file
// too. The single data line at the end makes one case.
std::string peakscan_ctl(const std::string& summary, const std::string& column) {
    return "!title\nInputs kept\n!parameter file\nwna.params\n!summary file\n" + summary +
           "\n!column file\n" + column + "\n!stem\n ab\n!damp, per, M, R\n 0.05 0.0 6.0 20.0\n";
}

std::string gridsynt_ctl(const std::string& summary) {
    return "heading\ntitle\nparameter file\nwna.params\nsummary file\n" + summary +
           "\ncolumn file\ncases.col\nlabel\n ab\n damp perosc amag r\n 0.05 0.0 6.5 20.0\n";
}

// The summary name stands before the parameter name, so a program that opens files as it reads has
// not yet met the input when the summary name arrives. The stem run with two simulations starting
// at 1 gives run001.smc and run002.smc, the names the cases rely on.
std::string accwrite_ctl(const std::string& summary, const std::string& params) {
    return "!title:\nTwo records\n!summary file:\n" + summary + "\n!parameter file:\n" + params +
           "\n!stem:\nrun\n!amag, r:\n5.0 20.0\n!nsims_total, nsims_start, nsims:\n2 1 2\n";
}

// The stem gr leads to the table name gr___pgv.tbl, which one case uses as its parameter file to
// make a generated name collide with an input.
std::string peakgrid_ctl(const std::string& summary, const std::string& params) {
    return "title\n" + summary + "\n!3\n!4\n!parameter file:\n" + params +
           "\n!stem:\ngr\n!V1, V2:\n 0 0\n!mag:\n 6 1 1\n"
           "!r:\n 10 20 2\n!g:\n 0\n!itype:\n 2\n!damp, nper:\n 0.05 1\n!periods:\n -1\n";
}

// Has to stay above kBatchCases, which copies it: namespace-scope objects in one source file are
// initialised in order of definition, so below the table it would be used before it was
// constructed.
const std::string kTable = bytes_of(fs::path(KORVA_FIXTURE_DIR) / "gridquot_num.tbl");

// The absent lists also hold outputs named before the refused one: with ./wna.params as peakscan's
// column file, ps.sum must not exist either, so the names have to be checked before the first
// output is opened. Where a name is built from a stem, as run001.smc is, the input takes that
// exact spelling because the output cannot carry "./". In the two-line gridquot case num.tbl is
// read by the first line and refused as output of the second, so inputs have to be remembered
// across lines.
const std::vector<BatchCase> kBatchCases = {
    {"peakscan: summary file named like the control file",
     "peakscan",
     {{"ps.ctl", peakscan_ctl("./ps.ctl", "ps.col")}, {"wna.params", ""}},
     {"ps.ctl"},
     "",
     "ps.ctl",
     "./ps.ctl",
     {"ps.col"}},
    {"peakscan: column file named like the parameter file",
     "peakscan",
     {{"ps.ctl", peakscan_ctl("ps.sum", "./wna.params")}, {"wna.params", ""}},
     {},
     "ps.ctl\n",
     "wna.params",
     "./wna.params",
     {"ps.sum"}},
    {"gridsynt: summary file named like the parameter file",
     "gridsynt",
     {{"gs.ctl", gridsynt_ctl("./wna.params")}, {"wna.params", ""}},
     {"gs.ctl"},
     "",
     "wna.params",
     "./wna.params",
     {"cases.col"}},
    {"accwrite: summary file named like the parameter file, read ahead of its item",
     "accwrite",
     {{"aw.ctl", accwrite_ctl("./wna.params", "wna.params")}, {"wna.params", ""}},
     {"aw.ctl"},
     "",
     "wna.params",
     "./wna.params",
     {"run001.smc"}},
    {"accwrite: the first SMC file named like the parameter file",
     "accwrite",
     {{"aw.ctl", accwrite_ctl("aw.sum", "run001.smc")}, {"run001.smc", ""}},
     {"aw.ctl"},
     "",
     "run001.smc",
     "run001.smc",
     {"run002.smc"}},
    {"peakgrid: summary file named like the control file",
     "peakgrid",
     {{"pg.ctl", peakgrid_ctl("./pg.ctl", "wna.params")}, {"wna.params", ""}},
     {"pg.ctl"},
     "",
     "pg.ctl",
     "./pg.ctl",
     {"gr___pgv.tbl"}},
    {"peakgrid: a table named like the parameter file",
     "peakgrid",
     {{"pg.ctl", peakgrid_ctl("pg.sum", "gr___pgv.tbl")}, {"gr___pgv.tbl", ""}},
     {"pg.ctl"},
     "",
     "gr___pgv.tbl",
     "gr___pgv.tbl",
     {}},
    {"gridquot: output table named like its numerator",
     "gridquot",
     {{"gq.ctl", "num.tbl den.tbl ./num.tbl\n"}, {"num.tbl", kTable}, {"den.tbl", kTable}},
     {"gq.ctl", "--summary=gq.sum"},
     "",
     "num.tbl",
     "./num.tbl",
     {}},
    {"gridquot: output table named like a table an earlier line read",
     "gridquot",
     {{"gq.ctl", "num.tbl den.tbl q1.tbl\nq1.tbl q1.tbl ./num.tbl\n"},
      {"num.tbl", kTable},
      {"den.tbl", kTable}},
     {"gq.ctl", "--summary=gq.sum"},
     "",
     "num.tbl",
     "./num.tbl",
     {}},
    {"gridquot: summary file named like a table of the control file",
     "gridquot",
     {{"gq.ctl", "num.tbl den.tbl q.tbl\n"}, {"num.tbl", kTable}, {"den.tbl", kTable}},
     {"gq.ctl", "--summary=./den.tbl"},
     "",
     "den.tbl",
     "./den.tbl",
     {"q.tbl"}},
};

TEST(InputFiles, BatchProgramsRefuseAnOutputNamedLikeAnInput) {
    for (const BatchCase& c : kBatchCases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder name and need it empty at the start: copy_file throws if its
        // target exists, and files left by an earlier case would upset the checks for absent
        // outputs.
        const fs::path dir = e2e::scratch_dir("input_files");
        for (const File& f : c.files) {
            if (f.text.empty()) {
                fs::copy_file(e2e::example_params(), dir / f.name);
            } else {
                // The temporary stream is destroyed at the end of this statement, which flushes
                // and closes the file before the program starts. Binary mode keeps the table bytes
                // as they were read.
                std::ofstream(dir / f.name, std::ios::binary) << f.text;
            }
        }
        const std::string before = bytes_of(dir / c.kept);
        const auto run = e2e::run_program(c.program, c.args, dir, c.input);
        EXPECT_EQ(run.status, 1);
        // Guards the err[0] accesses below. A failure here leaves the test function, so the
        // remaining cases are not run.
        ASSERT_EQ(run.err.size(), 1u);
        // The quotes are part of the search, so the message must give the name exactly as it was
        // requested: "ps.ctl" does not satisfy a case that expects "./ps.ctl".
        EXPECT_NE(run.err[0].find('"' + c.refused + '"'), std::string::npos) << run.err[0];
        EXPECT_NE(run.err[0].find("not overwritten"), std::string::npos) << run.err[0];
        EXPECT_EQ(bytes_of(dir / c.kept), before);
        for (const std::string& name : c.absent) EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

// Turns answers into standard input, one line per answer. An empty answer becomes a bare newline,
// as if Enter alone were pressed: {"", "a"} gives "\na\n".
std::string lines(const std::vector<std::string>& answers) {
    std::string s;
    for (const auto& a : answers) s += a + "\n";
    return s;
}

// The console line of a refusal, followed by the question asked again.
int refusals_followed_by(const std::vector<std::string>& out, const std::string& prompt) {
    int n = 0;
    // Writing the bound as i + 1 < size keeps it correct for an empty console, where size() - 1
    // would wrap round to a huge unsigned value.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == kInputLine && out[i + 1] == prompt) ++n;
    return n;
}

// The prompts of a case must differ from one another, because the test expects exactly one refusal
// in front of each; a prompt listed twice would be counted twice and fail.
struct DialogueCase {
    const char* what;
    const char* program;
    const char* params;  // fixture copied into the run's folder
    std::vector<std::string> answers;
    std::vector<std::string> prompts;  // each refused once, then asked again
    std::vector<std::string> written;  // files the run then writes
};

// Answers are consumed in order, so a refused name is followed directly by the name that replaces
// it. For peakcalc, ./peakcalc_numbers.params is refused and pc.sum answers the repeated question;
// the same happens before pc.col and pc.pk, giving three refusals for three prompts. A program
// that did not ask again would take the replacement as the answer to its next question. Both
// spellings of the input occur among the refused names.
const std::vector<DialogueCase> kDialogueCases = {
    {"peakcalc: summary, psv and peak-motion files",
     "peakcalc",
     "peakcalc_numbers.params",
     {"", "peakcalc_numbers.params", "./peakcalc_numbers.params", "pc.sum", "y", "n", "n",
      "0.05 0.1 1 3", "n", "10", "6", "peakcalc_numbers.params", "pc.col", "y",
      "./peakcalc_numbers.params", "pc.pk", "n"},
     {" Enter name of summary file: ", " Enter name of column file for psv results: ",
      " Enter name of column file to contain pga, pgv, pgd: "},
     {"pc.sum", "pc.col", "pc.pk"}},
    {"wavesynt: response-spectrum and time-series files",
     "wavesynt",
     "spekstat_n3.params",
     {"", "spekstat_n3.params", "ws.sum", "y", "n", "n", "0.05 0.1 1 2", "10", "6",
      "./spekstat_n3.params", "ws.col", "n", "y", "1", "spekstat_n3.params", "ts.col", "n"},
     {" Enter name of column file to contain response spectra: ",
      "    Enter file name for time series (cr=avd.col): "},
     {"ws.sum", "ws.col", "ts.col"}},
    {"spekstat: the fstd column file that the engine asks for",
     "spekstat",
     "spekstat_n3.params",
     {"", "spekstat_n3.params", "ss.sum", "n", "10", "6", "n", "./spekstat_n3.params", "fs.col",
      "n"},
     {" Enter name of fstd column file: "},
     {"ss.sum", "fs.col"}},
};

TEST(InputFiles, InteractiveProgramsAskAgainForAnOutputNamedLikeAnInput) {
    for (const DialogueCase& c : kDialogueCases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = e2e::scratch_dir("input_files_dialogue");
        e2e::copy_fixture(c.params, dir);
        const std::string before = bytes_of(dir / c.params);
        const auto run = e2e::run_program(c.program, dir, lines(c.answers));
        // A refusal is not a failure in an interactive run: once a usable name is given the
        // program must finish with status 0.
        EXPECT_EQ(run.status, 0) << (run.err.empty() ? "" : run.err[0]);
        EXPECT_EQ(bytes_of(dir / c.params), before);
        for (const std::string& prompt : c.prompts)
            EXPECT_EQ(refusals_followed_by(run.out, prompt), 1) << prompt;
        // The loop above finds the expected refusals; this total rules out further ones at other
        // questions. The cast matches the signed type that std::count returns.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), kInputLine),
                  static_cast<long>(c.prompts.size()));
        ASSERT_EQ(run.err.size(), c.prompts.size());
        // The search starts at the file name and runs through the closing quote, so it matches
        // with or without a leading "./". The std::string is needed because c.params is a plain
        // pointer and two character pointers cannot be added.
        for (const std::string& e : run.err)
            EXPECT_NE(e.find(c.params + std::string("\" of this run: not overwritten")),
                      std::string::npos)
                << e;
        // Shows that the replacement names were really used after the refusals.
        for (const std::string& name : c.written) EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// File names longer than 80 characters (absolute paths into a folder whose path alone
// is longer) are opened whole, at the console and in control files; the summary lines
// that print a name keep its 80-character field.
namespace long_names {

// The two literals join into one folder name of 96 characters, enough to pass 80 by itself while
// staying under the usual 255 limit for a path component. Its parent is the scratch folder, which
// the tests use as a working directory.
fs::path long_folder(const std::string& name) {
    const fs::path dir = e2e::scratch_dir(name) /
                         ("a-folder-whose-name-makes-every-file-name-below-it-longer-than-the-"
                          "eighty-columns-of-a-text-line");
    fs::create_directories(dir);
    return dir;
}

// A path shorter than 80 characters comes back whole and unpadded. For files in long_folder the
// cut falls before the file name, so names from the same folder give the same 80 characters.
std::string first80(const fs::path& p) { return p.string().substr(0, 80); }

TEST(LongFileNames, ControlFileNamesAreOpenedWhole) {
    const fs::path dir = long_folder("long_names_peakscan");
    const fs::path params = dir / "wna.params", sum = dir / "ps.sum", col = dir / "ps.col",
                   ctl = dir / "ps.ctl";
    // Checks the premise of the test: a name cut at 80 characters would lose a large part of its
    // path and could not lead to the file.
    ASSERT_GT(params.string().size(), 120u);
    fs::copy_file(e2e::example_params(), params);
    std::ofstream(ctl) << "!title\nLong names\n!parameter file\n" + params.string() +
                              "\n!summary file\n" + sum.string() + "\n!column file\n" +
                              col.string() + "\n!stem\n ab\n!damp, per, M, R\n 0.05 0.0 6.0 20.0\n";
    const auto run = e2e::run_program("peakscan", dir.parent_path(), ctl.string() + "\n");
    ASSERT_EQ(run.status, 0) << (run.err.empty() ? "" : run.err[0]);
    // The heading and the one case of the control file.
    EXPECT_EQ(e2e::read_lines(col).size(), 2u);
    // This local variable hides the function lines for the rest of the test.
    const auto lines = e2e::read_lines(sum);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[4], " summary file: " + first80(sum));
    EXPECT_EQ(lines[5], " parameter file: " + first80(params));
    EXPECT_EQ(lines[6], " control file: " + first80(ctl));
}

TEST(LongFileNames, ConsoleAnswersAreOpenedWhole) {
    const fs::path dir = long_folder("long_names_peakcalc");
    const fs::path params = dir / "peakcalc_numbers.params", sum = dir / "pc.sum";
    e2e::copy_fixture("peakcalc_numbers.params", dir);
    const auto run =
        e2e::run_program("peakcalc", dir.parent_path(),
                         lines({"", params.string(), sum.string(), "n", "n", "10", "6", "n"}));
    ASSERT_EQ(run.status, 0) << (run.err.empty() ? "" : run.err[0]);
    // A shortened parameter name would bring up this message and shift the later answers by one
    // question, so its absence shows that the name was accepted the first time.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), " ******* FILE DOES NOT EXIST ******* "),
              0);
    const auto header = e2e::read_lines(sum);
    ASSERT_GE(header.size(), 9u);
    EXPECT_EQ(header[4], " output file: " + first80(sum));
    // This summary line keeps 20 characters of the parameter name, not 80.
    EXPECT_EQ(header[8], " file with parameters: " + params.string().substr(0, 20));

    // accwrite's summary line 2 holds the control-file name in 80 columns, blanks included
    const fs::path adir = long_folder("long_names_accwrite");
    const fs::path actl = adir / "aw.ctl", asum = adir / "aw.sum";
    fs::copy_file(e2e::example_params(), adir / "wna.params");
    std::ofstream(actl) << accwrite_ctl(asum.string(), (adir / "wna.params").string());
    // Runs inside the long folder itself, because the stem run is relative and the SMC files are
    // looked for in adir.
    const auto arun = e2e::run_program("accwrite", adir, actl.string() + "\n");
    ASSERT_EQ(arun.status, 0) << (arun.err.empty() ? "" : arun.err[0]);
    const auto asummary = e2e::read_lines(asum);
    ASSERT_GE(asummary.size(), 2u);
    EXPECT_EQ(asummary[1], "   Using control file: " + first80(actl));
    // The second and last record, so the run got through both simulations.
    EXPECT_TRUE(fs::exists(adir / "run002.smc"));
}

}  // namespace long_names

}  // namespace
