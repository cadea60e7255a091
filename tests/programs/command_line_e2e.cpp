// The command line of the eight programs: --help, --version, usage errors, and the
// control file named as first argument, which must run as the dialogue does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace fs = std::filesystem;

namespace {

// Each name is used as the program to run, as its directory under programs/ and as the prefix of
// its messages, so the three must agree.
const std::vector<std::string> kPrograms = {"peakcalc", "peakgrid", "peakscan", "gridquot",
                                            "wavesynt", "spekstat", "gridsynt", "accwrite"};
// The programs that accept a control file as an argument. The other three of kPrograms, peakcalc,
// wavesynt and spekstat, must refuse one as an unexpected argument.
const std::vector<std::string> kBatch = {"peakgrid", "peakscan", "gridquot", "gridsynt",
                                         "accwrite"};

// Reads in binary mode so that line ends are kept and help texts compare byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool is_batch(const std::string& program) {
    return std::find(kBatch.begin(), kBatch.end(), program) != kBatch.end();
}

// Returns bare names, so listings of two different directories can be compared, and sorts them
// because directory_iterator promises no order. Subdirectories are listed by name but not entered.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// The suite's version as CMakeLists.txt declares it: project(korva VERSION x.y.z ...).
std::string declared_version() {
    const std::string cmake = slurp(fs::path(KORVA_SOURCE_DIR) / "CMakeLists.txt");
    std::smatch m;
    // The match refers into cmake, which therefore has to be a named string that outlives it. If
    // no declaration is found, the text returned makes the --version comparison fail with a
    // readable reason.
    if (!std::regex_search(cmake, m, std::regex(R"(project\(korva VERSION ([0-9.]+))")))
        return "not declared";
    return m[1];
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithStatusZero) {
    const std::string version = declared_version();
    for (const std::string& prog : kPrograms) {
        const fs::path dir = e2e::scratch_dir("cli_help_" + prog);
        const auto help = e2e::run_program(prog, dir, "", 10, {"--help"});
        EXPECT_EQ(help.status, 0) << prog;
        EXPECT_EQ(help.out_text, slurp(fs::path(KORVA_SOURCE_DIR) / "programs" / prog / "help.txt"))
            << prog;
        EXPECT_TRUE(help.err.empty()) << prog;
        // the statuses of a run stopped by SIGINT and SIGTERM (128 + 2, 128 + 15)
        EXPECT_NE(help.out_text.find("130 or 143 stopped by SIGINT or SIGTERM"), std::string::npos)
            << prog;

        const auto ver = e2e::run_program(prog, dir, "", 10, {"--version"});
        EXPECT_EQ(ver.status, 0) << prog;
        // Comparing the whole vector also requires that the version is the only line printed.
        EXPECT_EQ(ver.out, std::vector<std::string>{prog + " (KORVA) " + version}) << prog;
        EXPECT_TRUE(files_in(dir).empty()) << prog << " wrote a file";
    }
}

// A malformed command line: the reason and the usage line on standard error, status 2,
// nothing on standard output, no file written and no answer read.
TEST(CommandLine, UsageErrorsEndWithStatusTwoAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;  // after "PROGRAM: "
        // Set for the error about a second control file: a program that takes none already stops
        // at the first name, with another message, which is checked after the loop.
        bool batch_only = false;
    };
    const std::vector<Case> cases = {
        {{"--no-such-option"}, "unknown option --no-such-option"},
        {{"-x"}, "unknown option -x"},
        {{"--threads", "0"}, "--threads needs a whole number of at least 1, not \"0\""},
        {{"--threads=two"}, "--threads needs a whole number of at least 1, not \"two\""},
        {{"--threads"}, "--threads needs N"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"a.ctl", "b.ctl"}, "more than one control file: b.ctl", true},
    };
    for (const std::string& prog : kPrograms) {
        for (const Case& c : cases) {
            if (c.batch_only && !is_batch(prog)) continue;
            const fs::path dir = e2e::scratch_dir("cli_usage_" + prog);
            // An answer waits on standard input, so a program that went on into its dialogue
            // despite the bad arguments would have something to read and would show it by its
            // output, files or status.
            const auto r = e2e::run_program(prog, dir, "x.params\n", 10, c.args);
            EXPECT_EQ(r.status, 2) << prog << " " << c.reason;
            ASSERT_EQ(r.err.size(), 2u) << prog << " " << c.reason;
            EXPECT_EQ(r.err[0], prog + ": " + c.reason);
            // With position 0, rfind matches only at the start of the line, so the result 0 means
            // that the line begins with this text. What follows may differ between programs.
            EXPECT_EQ(r.err[1].rfind(
                          "usage: " + prog + " [--help] [--version] [--quiet] [--threads N]", 0),
                      0u)
                << r.err[1];
            // The usage line must offer a control file exactly when the program is in kBatch; a
            // mismatch in either direction fails.
            EXPECT_EQ(r.err[1].find("[CONTROL-FILE]") != std::string::npos, is_batch(prog))
                << r.err[1];
            EXPECT_TRUE(r.out.empty()) << prog;
            EXPECT_TRUE(files_in(dir).empty()) << prog;
        }
        // The counterpart of the batch_only case: for these programs a single file name is already
        // one argument too many.
        if (!is_batch(prog)) {
            const fs::path dir = e2e::scratch_dir("cli_usage_" + prog);
            const auto r = e2e::run_program(prog, dir, "", 10, {"answers.txt"});
            EXPECT_EQ(r.status, 2) << prog;
            ASSERT_FALSE(r.err.empty()) << prog;
            EXPECT_EQ(r.err[0], prog + ": unexpected argument answers.txt");
        }
    }
}

TEST(CommandLine, MissingControlFileIsOneLineWithoutAQuestion) {
    for (const std::string& prog : kBatch) {
        const fs::path dir = e2e::scratch_dir("cli_missing_" + prog);
        const auto r = e2e::run_program(prog, dir, "", 10, {"absent.ctl"});
        EXPECT_EQ(r.status, 1) << prog;
        EXPECT_EQ(r.err, std::vector<std::string>{"control file \"absent.ctl\" does not exist"})
            << prog;
        // Other output is allowed before the error, but no line may mention the control file,
        // which would mean that the dialogue had asked for it.
        for (const std::string& line : r.out)
            EXPECT_EQ(line.find("control file"), std::string::npos) << prog << ": " << line;
    }
}

// Every file the run writes, with the lines that carry the clock left out.
std::vector<std::string> masked(const fs::path& file) {
    // Matches a time such as 12:34:56.78, a date such as 01/02/03, or the words for elapsed time.
    // A line with any of them is dropped whole, so the rest of that line is not compared either.
    // Being static, the pattern is compiled once.
    static const std::regex clock(R"(\d\d:\d\d:\d\d\.\d\d|\d\d/\d\d/\d\d|[Ee]lapsed time)");
    std::vector<std::string> kept;
    for (const std::string& line : e2e::read_lines(file))
        if (!std::regex_search(line, clock)) kept.push_back(line);
    return kept;
}

// The control file given as the first argument answers the control-file question: the
// run reads nothing from standard input and writes the same files as the dialogue.
TEST(CommandLine, ControlFileArgumentWritesWhatTheDialogueWrites) {
    // One case describes two runs that must agree: the dialogue run is fed the answers, the other
    // gets args followed by the control file. Where the dialogue has further answers, args must
    // say the same, as "ratios.sum" and "n" correspond to --summary ratios.sum and --plain.
    struct Case {
        std::string program;
        std::vector<std::string> fixtures;
        std::string control;
        std::string params_as;          // the bundled model copied under this name ("" = none)
        std::string dialogue;           // the answers of the dialogue run
        std::vector<std::string> args;  // beside the control file
        int status = 0;
    };
    const std::vector<Case> cases = {
        {"peakgrid",
         {"peakgrid_gr.ctl"},
         "peakgrid_gr.ctl",
         "wna-generic-rock.params",
         "peakgrid_gr.ctl\n",
         {}},
        {"peakscan",
         {"peakscan_cases.ctl"},
         "peakscan_cases.ctl",
         "wna-generic-rock.params",
         "peakscan_cases.ctl\n",
         {}},
        {"gridsynt",
         {"gridsynt_cases.ctl", "gridsynt_fast.params"},
         "gridsynt_cases.ctl",
         "",
         "gridsynt_cases.ctl\n",
         {}},
        {"accwrite",
         {"accwrite_run.ctl"},
         "accwrite_run.ctl",
         "wna.params",
         "accwrite_run.ctl\n",
         {}},
        // gridquot's two further answers: the summary name and "log values?" (empty: yes).
        {"gridquot",
         {"gridquot_num.tbl", "gridquot_den.tbl"},
         "gridquot.ctl",
         "",
         "gridquot.ctl\n\n\n",
         {}},
        // plain values: the zero denominator cell ends both runs alike, with status 1
        {"gridquot",
         {"gridquot_num.tbl", "gridquot_den.tbl"},
         "gridquot.ctl",
         "",
         "gridquot.ctl\nratios.sum\nn\n",
         {"--summary", "ratios.sum", "--plain"},
         1},
    };
    for (const Case& c : cases) {
        // In these three vectors index 0 is the dialogue run and index 1 the run with arguments.
        std::vector<std::vector<fs::path>> listing;
        std::vector<std::map<fs::path, std::vector<std::string>>> contents;
        std::vector<std::vector<std::string>> errs;
        for (int run = 0; run < 2; ++run) {
            const fs::path dir = e2e::scratch_dir("cli_ctl_" + c.program + std::to_string(run));
            for (const std::string& f : c.fixtures) e2e::copy_fixture(f, dir);
            if (!c.params_as.empty()) fs::copy_file(e2e::example_params(), dir / c.params_as);
            // The fixtures are renamed to short names, and the control file written here refers to
            // those, so the names in both places must be changed together.
            if (c.program == "gridquot") {  // table names count 12 characters at most
                fs::rename(dir / "gridquot_num.tbl", dir / "num.tbl");
                fs::rename(dir / "gridquot_den.tbl", dir / "den.tbl");
                std::ofstream(dir / "gridquot.ctl") << "num.tbl den.tbl q.tbl\n";
            }
            // Taken before the run, so that the files it adds can be told apart from those it was
            // given.
            const std::vector<fs::path> inputs = files_in(dir);
            std::vector<std::string> args = c.args;
            args.push_back(c.control);
            // The second run gets empty standard input, so a question still asked there would find
            // no answer.
            const auto r = run == 0 ? e2e::run_program(c.program, dir, c.dialogue, 60)
                                    : e2e::run_program(c.program, dir, "", 60, args);
            // Ends the test on a wrong status, so the comparisons after the loop can rely on both
            // entries being present.
            ASSERT_EQ(r.status, c.status) << c.program << " run " << run << "\n" << r.out_text;
            errs.push_back(r.err);
            listing.push_back(files_in(dir));
            std::map<fs::path, std::vector<std::string>> m;
            // Only files that were not there before the run are read, with their clock lines
            // masked. Inputs still count in the listing, where they are the same for both runs.
            for (const fs::path& f : listing.back())
                if (std::find(inputs.begin(), inputs.end(), f) == inputs.end())
                    m[f] = masked(dir / f);
            // Two empty maps would compare equal, so each run must have written at least one file,
            // including the gridquot case that ends with status 1.
            EXPECT_FALSE(m.empty()) << c.program << " wrote nothing";
            contents.push_back(m);
        }
        // File names are compared first, then the masked contents, then standard error in full.
        // Standard output is not compared, since only the dialogue run has its questions answered
        // there.
        EXPECT_EQ(listing[0], listing[1]) << c.program;
        EXPECT_EQ(contents[0], contents[1]) << c.program;
        EXPECT_EQ(errs[0], errs[1]) << c.program;
    }
}

}  // namespace
