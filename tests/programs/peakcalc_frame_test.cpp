// peakcalc driven through standard input: the run frame around its computations (header,
// parameter echo, period dialogue, pair header, timing lines, loop question, the ends of
// the run).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// A scratch directory holding the example model and the numbered test model.
fs::path prepared_dir(const std::string& name) {
    const fs::path dir = e2e::scratch_dir("peakcalc_frame_" + name);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    e2e::copy_fixture("peakcalc_numbers.params", dir);
    return dir;
}

std::vector<std::string> fixture_lines(const std::string& name) {
    return e2e::read_lines(fs::path(KORVA_FIXTURE_DIR) / name);
}

// Compares line by line; an expected line " Date: <date>" or " Time: <time>" only fixes
// the label and the length of the clock text (8 characters and 2 blanks, 11 characters).
void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                  const std::string& what) {
    ASSERT_GE(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] == " Date: <date>") {
            EXPECT_EQ(got[i].substr(0, 7), " Date: ") << what << ", line " << i + 1;
            EXPECT_EQ(got[i].size(), 17u) << what << ", line " << i + 1;
        } else if (want[i] == " Time: <time>") {
            EXPECT_EQ(got[i].substr(0, 7), " Time: ") << what << ", line " << i + 1;
            EXPECT_EQ(got[i].size(), 18u) << what << ", line " << i + 1;
        } else {
            EXPECT_EQ(got[i], want[i]) << what << ", line " << i + 1;
        }
    }
}

const std::string kMessage = "frame check";
const std::string kPadTitle(23, ' ');  // the example's title is 47 characters of 70

// One pair without response spectra (psv n, fup kept), then stop.
const std::vector<std::string> kOnePair = {
    kMessage, "wna-generic-rock.params", "peakcalc.sum", "n", "n", "20", "6.5", "n"};

std::size_t index_of(const std::vector<std::string>& lines, const std::string& line,
                     std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return lines.size();
}

std::size_t count_of(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

const std::string kPairSeparator = " *********** NEW R AND M ********** ";
const std::string kLoopQuestion = " Compute results for another r and M (y/n;cr=quit)? ";

TEST(PeakcalcFrame, SummaryHeaderAndEchoOfTheExampleModel) {
    const fs::path dir = prepared_dir("example");
    const auto r = e2e::run_program("peakcalc", dir, join(kOnePair), 20);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty());

    const auto sum = e2e::read_lines(dir / "peakcalc.sum");
    const auto want = fixture_lines("peakcalc_wna_header_echo.txt");
    ASSERT_EQ(want.size(), 56u);
    expect_lines(sum, want, "header and echo");

    // The pair header block: an empty line, the separator, r, amag and kappa (akappa at
    // any magnitude here, dkappadmag = 0), the start time and an empty column-file name.
    const std::size_t k = index_of(sum, kPairSeparator, want.size());
    ASSERT_LT(k + 6, sum.size());
    EXPECT_EQ(sum[k - 1], "");
    EXPECT_EQ(sum[k + 1], " r, amag, kappa =   2.000E+01  6.500E+00  3.500E-02");
    EXPECT_EQ(sum[k + 2].substr(0, 15), "   Time Start: ");
    EXPECT_EQ(sum[k + 2].size(), 26u);
    EXPECT_EQ(sum[k + 3], "   Column file: ") << "no psv column file in this run";
    EXPECT_EQ(sum[k + 4].substr(0, 10), "   const= ");
    EXPECT_EQ(sum[k + 5].substr(0, 32), "   amag, stress, fa, fb, durex= ");
    EXPECT_EQ(sum[k + 6].substr(0, 19), "   am0, am0b_m0fa= ");

    // The timing lines close the pair.
    ASSERT_GE(sum.size(), 3u);
    const std::size_t n = sum.size();
    EXPECT_EQ(sum[n - 3], "");
    EXPECT_EQ(sum[n - 2].substr(0, 14), "   Time Stop: ");
    EXPECT_EQ(sum[n - 2].size(), 25u);
    EXPECT_EQ(sum[n - 1].substr(0, 24), "   Elapsed time (sec):  ");
    EXPECT_EQ(sum[n - 1].size(), 30u);

    // The console up to the parameter file's trace; then the pair's questions in order,
    // with the program's own lines between them, and the loop question last.
    const std::vector<std::string> console = {
        "",
        "   ***************** KORVA, Version  2.200 ************************",
        "",
        " Enter a message, if desired: ",
        " Enter name of file with parameters (cr to quit): ",
        " Enter name of summary file: ",
        " Compute psv (y/n): ",
        "WNA generic rock, single-corner source, 70 bars" + kPadTitle,
        " rho, beta, prtitn, rtp, fs",
        " 2.8 3.5 0.707 0.55 2",
        " w_fa, w_fb",
        " 1 0",
    };
    ASSERT_GT(r.out.size(), console.size());
    EXPECT_EQ(std::vector<std::string>(r.out.begin(), r.out.begin() + console.size()), console);
    const std::size_t dist = index_of(r.out, " dist: ", console.size());
    const std::size_t amag = index_of(r.out, " amag: ", dist);
    EXPECT_EQ(amag, dist + 1);
    EXPECT_LT(amag, r.out.size());
    EXPECT_EQ(r.out.back(), kLoopQuestion);
    EXPECT_EQ(count_of(r.out, kLoopQuestion), 1u);
}

TEST(PeakcalcFrame, EchoOfAModelWithNumbersOnSkippedLinesAndRemarks) {
    const fs::path dir = prepared_dir("numbers");
    auto script = kOnePair;
    script[1] = "peakcalc_numbers.params";
    const auto r = e2e::run_program("peakcalc", dir, join(script), 20);
    EXPECT_EQ(r.status, 0);
    const auto want = fixture_lines("peakcalc_numbers_header_echo.txt");
    ASSERT_EQ(want.size(), 50u);
    const auto sum = e2e::read_lines(dir / "peakcalc.sum");
    expect_lines(sum, want, "header and echo");
    EXPECT_EQ(count_of(sum, kPairSeparator), 1u);
}

TEST(PeakcalcFrame, MissingParameterFileIsAskedForAgain) {
    const fs::path dir = prepared_dir("missing");
    auto script = kOnePair;
    // a name that does not exist, a directory, then the example
    script.insert(script.begin() + 1, {"no-such.params", "."});
    const auto r = e2e::run_program("peakcalc", dir, join(script), 20);
    EXPECT_EQ(r.status, 0);
    const std::string ask = " Enter name of file with parameters (cr to quit): ";
    const std::string no = " ******* FILE DOES NOT EXIST ******* ";
    ASSERT_GE(r.out.size(), 10u);
    const std::vector<std::string> got(r.out.begin() + 4, r.out.begin() + 10);
    EXPECT_EQ(got,
              (std::vector<std::string>{ask, no, ask, no, ask, " Enter name of summary file: "}));
    EXPECT_TRUE(fs::exists(dir / "peakcalc.sum"));
}

TEST(PeakcalcFrame, EmptyParameterFileAnswerEndsWithoutASummaryFile) {
    for (const char* answer : {"", "    wna-generic-rock.params"}) {
        const fs::path dir = prepared_dir("empty");
        const auto r =
            e2e::run_program("peakcalc", dir, kMessage + "\n" + answer + "\npeakcalc.sum\n", 20);
        EXPECT_EQ(r.status, 0) << '"' << answer << '"';
        EXPECT_TRUE(r.err.empty());
        EXPECT_FALSE(fs::exists(dir / "peakcalc.sum"));
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), " Enter name of file with parameters (cr to quit): ");
    }
}

// The end of standard input after each answer of a two-pair run with a range of periods.
// Where an empty answer would end the run (parameter file, loop question) it ends
// normally; anywhere else it is an error with one line on standard error. Lines written
// to the summary file before the end are kept.
TEST(PeakcalcFrame, EndOfInputAtEveryPromptEndsTheRun) {
    struct Answer {
        std::string text;
        bool normal_end;  // the end of input at this question ends the run normally
    };
    const std::vector<Answer> script = {
        {kMessage, false},
        {"wna-generic-rock.params", true},
        {"peakcalc.sum", false},
        {"y", false},              // psv
        {"n", false},              // individual periods
        {"n", false},              // standard set
        {"0.05 0.1 10 5", false},  // damping and range
        {"n", false},              // fup override
        {"20", false},             // dist
        {"6.5", false},            // amag
        {"m65r20.col", false},     // psv column file
        {"n", false},              // peak-motion column file
        {" n", true},              // loop: a blank before n goes on
        {"30", false},
        {"7", false},
        {"m7r30.col", false},
        {"n", false},
        {"n", true},
    };
    const std::size_t kHeaderAnswers = 3;  // summary header written after these
    const std::size_t kEchoAnswers = 7;    // parameter echo written after these
    for (std::size_t k = 0; k <= script.size(); ++k) {
        const fs::path dir = prepared_dir("eof");
        std::string input;
        for (std::size_t i = 0; i < k; ++i) input += script[i].text + "\n";
        const auto r = e2e::run_program("peakcalc", dir, input, 20);
        const bool normal = k == script.size() || script[k].normal_end;
        if (normal) {
            EXPECT_EQ(r.status, 0) << "end of input after " << k << " answers";
            EXPECT_TRUE(r.err.empty()) << k;
        } else {
            EXPECT_NE(r.status, 0) << "end of input after " << k << " answers";
            EXPECT_NE(r.status, -1) << "ended by the timeout after " << k << " answers";
            ASSERT_EQ(r.err.size(), 1u) << k;
            EXPECT_NE(r.err[0].find("end of input"), std::string::npos) << r.err[0];
        }
        // a run that failed keeps its summary under the unfinished name, the reason last
        const auto sum = e2e::read_lines(dir / (normal ? "peakcalc.sum" : "peakcalc.sum.partial"));
        if (!normal && k >= kHeaderAnswers) {
            ASSERT_FALSE(sum.empty()) << k;
            EXPECT_EQ(sum.back(), " *** Run not finished: " + r.err[0]) << k;
        }
        if (k >= kHeaderAnswers) {
            EXPECT_GE(sum.size(), 9u) << "header kept, " << k << " answers";
        }
        if (k >= kEchoAnswers) {
            EXPECT_GE(sum.size(), 56u) << "echo kept, " << k << " answers";
        }
        EXPECT_EQ(count_of(sum, kPairSeparator), k >= 17 ? 2u : k >= 12 ? 1u : 0u) << k;
    }
}

struct LoopCase {
    const char* answer;
    std::size_t pairs;
    const char* what;
};

const LoopCase kLoopCases[] = {
    {" n", 2, "a blank before n continues"},
    {"y", 2, "y continues"},
    {"x", 2, "any other first character continues"},
    {"n", 1, "n ends"},
    {"N", 1, "N ends"},
    {"no", 1, "no ends"},
    {"", 1, "an empty line ends"},
    {"    y", 1, "first four characters blank: ends"},
};

TEST(PeakcalcFrame, LoopAnswers) {
    for (const auto& c : kLoopCases) {
        const fs::path dir = prepared_dir("loop");
        // psv n, fup kept, pair 1, the answer, pair 2, stop
        const std::vector<std::string> script = {kMessage,
                                                 "wna-generic-rock.params",
                                                 "peakcalc.sum",
                                                 "n",
                                                 "n",
                                                 "20",
                                                 "6.5",
                                                 c.answer,
                                                 "30",
                                                 "7",
                                                 "n"};
        const auto r = e2e::run_program("peakcalc", dir, join(script), 20);
        EXPECT_EQ(r.status, 0) << c.what;
        const auto sum = e2e::read_lines(dir / "peakcalc.sum");
        EXPECT_EQ(count_of(sum, kPairSeparator), c.pairs) << c.what;
    }
}

struct FailureCase {
    std::vector<std::string> script;
    const char* in_diagnostic;
    const char* what;
};

TEST(PeakcalcFrame, FailuresEndWithANonZeroStatusAndOneDiagnostic) {
    const std::vector<FailureCase> cases = {
        {{kMessage, "wna-generic-rock.params", "peakcalc.sum", "n", "n", "twenty", "6.5", "n"},
         "standard input",
         "distance that is not a number"},
        {{kMessage, "wna-generic-rock.params", "no-dir/peakcalc.sum", "n", "n", "20", "6.5", "n"},
         "no-dir/peakcalc.sum",
         "summary file that cannot be opened"},
        {{kMessage, "wna-generic-rock.params", "peakcalc.sum", "y", "y", "0.05 401"},
         "400",
         "more periods than the list holds"},
    };
    for (const auto& c : cases) {
        const fs::path dir = prepared_dir("fail");
        const auto r = e2e::run_program("peakcalc", dir, join(c.script), 20);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.status, -1) << c.what;
        ASSERT_EQ(r.err.size(), 1u) << c.what;
        EXPECT_NE(r.err[0].find(c.in_diagnostic), std::string::npos) << c.what << ": " << r.err[0];
    }
}

}  // namespace
