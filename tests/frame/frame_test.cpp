/*
 * Drives the shared program frame with scripted console answers and compares its prompts, state
 * and written files with expected values and literal text. A Dialogue ties the script and captured
 * output to a console and a FrameState, which the frame functions then fill in. Order matters:
 * choose_periods runs first because its outcome decides whether peak_motion_dialogue asks
 * anything, and the latter opens the file that finish_peak_motion_file writes and closes. The last
 * tests pass run_frame a RecordingSteps object, whose event list shows when the hooks run, and
 * then read back the files left on disk.
 */
#include "programs/frame/frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/console.hpp"
#include "support/files.hpp"
#include "textio/fatal.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::lines_of;
using test_support::lines_of_file;

// Tests that write files pass different names, so their files stay apart under the common "frame"
// directory.
fs::path scratch(const std::string& name) {
    return test_support::scratch_dir(fs::path("frame") / name);
}

// A console fed from a script, with its output kept, and the frame state around it.
struct Dialogue {
    // st is built from the member opt and not from the parameter o, which has already been moved
    // from by then.
    explicit Dialogue(const std::string& script,
                      korva::FrameOptions o = korva::peakcalc_frame_options())
        : in(script), con(in, out), opt(std::move(o)), st(con, opt) {}
    // The declaration order below is needed: members are initialised in that order, con takes the
    // two streams and st takes con and opt, so neither may move above what it is built from.
    std::istringstream in;
    std::ostringstream out;
    textio::Console con;
    korva::FrameOptions opt;
    korva::FrameState st;
    // Splits the output printed so far, from the start of the dialogue. A test interested in one
    // later call must subtract what was there before it, or look at the last lines.
    std::vector<std::string> console() const { return lines_of(out.str()); }
};

// ---------------------------------------------------------------------------------------
// Periods

// The standard set from its runs of equal steps, each value formed in double from
// integers (thousandths of a second) and rounded once to float: the nearest float to the
// decimal value.
std::vector<float> standard_set_from_runs() {
    // Both ends belong to the run, so a run gives (to - from) / step + 1 periods.
    struct Run {
        int from, to, step;
    };  // ms
    // The runs give 6, 10, 10, 15, 10, 10, 15, 10 and 5 values, 91 together. No value occurs twice
    // because each run starts one of its own steps above the end of the run before: 50 is followed
    // by 55, 100 by 110.
    const Run runs[] = {{40, 50, 2},       {55, 100, 5},       {110, 200, 10},
                        {220, 500, 20},    {550, 1000, 50},    {1100, 2000, 100},
                        {2200, 5000, 200}, {5500, 10000, 500}, {11000, 15000, 1000}};
    std::vector<float> per;
    for (const auto& r : runs)
        for (int ms = r.from; ms <= r.to; ms += r.step)
            per.push_back(static_cast<float>(ms / 1000.0));
    return per;
}

TEST(StandardPeriods, NinetyOneNearestFloatsOfTheDecimalRuns) {
    const auto want = standard_set_from_runs();
    // Fatal on purpose: the loop uses want.size() to index kStandardPeriods, so a longer list
    // would read past the 91 values expected there.
    ASSERT_EQ(want.size(), 91u);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(korva::kStandardPeriods[i], want[i]) << i;
}

// Log-spaced periods: closed form perlow * (perhigh/perlow)^((i-1)/(nper-1)) in double.
constexpr double kRelTolPeriod = 4e-7;  // a few float roundings of pow and the product

struct PeriodCase {
    // The whole console input, one answer per line, in the order in which the questions are asked.
    const char* script;
    int32_t nper;
    std::vector<double> per;  // expected periods (s); empty = the standard set
    // Compared without a tolerance, so the literal must be the float nearest to the decimal typed
    // in the script.
    float damp;
    const char* what;
};

// In the first case perhigh/perlow is 100 over 4 intervals, so neighbouring periods differ by the
// factor 100^(1/4) = sqrt(10): 0.1, 0.316, 1, 3.16, 10. With nper 1 the exponent of the closed
// form would be 0/0, and perlow alone is expected.
const std::vector<PeriodCase> kPeriodCases = {
    {"y\nn\nn\n0.05 0.1 10 5\n",
     5,
     {0.1, 0.1 * std::sqrt(10.0), 1.0, std::sqrt(10.0), 10.0},
     0.05f,
     "range 0.1..10 s in 5 log steps"},
    {"y\nn\nn\n0.02, 0.1, 10, 1\n", 1, {0.1}, 0.02f, "range with nper 1 gives perlow"},
    {"y\nn\ny\n0.05\n", 91, {}, 0.05f, "the standard set"},
    {"Y\nY\n0.07 3\n0.3\n1.5\n4\n", 3, {0.3, 1.5, 4.0}, 0.07f, "periods typed one by one"},
    {"\n", 0, {}, 0.0f, "empty psv answer: no response spectra"},
    {"no\n", 0, {}, 0.0f, "psv answer n"},
};

TEST(ChoosePeriods, TheThreeChoices) {
    for (const auto& c : kPeriodCases) {
        korva::ParameterSet p;
        Dialogue d(c.script);
        korva::choose_periods(p, d.st);
        EXPECT_EQ(d.st.nper, c.nper) << c.what;
        EXPECT_EQ(p.rs.damp, c.damp) << c.what;
        // An empty list stands for the standard set only together with nper 91. The cases without
        // response spectra also have an empty list, but nper 0, and then no period is compared.
        if (c.per.empty() && c.nper == 91) {
            for (int i = 0; i < 91; ++i)
                EXPECT_EQ(d.st.per[i], korva::kStandardPeriods[i]) << c.what;
        }
        for (std::size_t i = 0; i < c.per.size(); ++i)
            EXPECT_NEAR(d.st.per[i], c.per[i], c.per[i] * kRelTolPeriod)
                << c.what << ", period " << i + 1;
        // peek sees the next unread character, so even a line end left behind by the last answer
        // would fail here.
        EXPECT_EQ(d.in.peek(), EOF) << c.what << ": every answer read, none more";
    }
}

TEST(ChoosePeriods, PromptsInOrder) {
    korva::ParameterSet p;
    // Answering n to both set questions takes the longest route through the prompts. Damping comes
    // last because its prompt depends on the choice: it also asks for the range here, and for the
    // number of periods below.
    Dialogue d("y\nn\nn\n0.05 0.1 10 5\n");
    korva::choose_periods(p, d.st);
    const std::vector<std::string> want = {
        " Compute psv (y/n): ",
        " Enter individual periods(y/n)?: ",
        " Use standard set of 91 periods (y/n)? ",
        " Enter fractional damping, perlow, perhigh, nper: ",
    };
    EXPECT_EQ(d.console(), want);

    // Choosing individual periods skips the question about the standard set, and the period prompt
    // is repeated nperiods times, here twice.
    korva::ParameterSet q;
    Dialogue e("y\ny\n0.05 2\n0.1\n0.2\n");
    korva::choose_periods(q, e.st);
    const std::vector<std::string> want_individual = {
        " Compute psv (y/n): ",
        " Enter individual periods(y/n)?: ",
        " Enter fractional damping, nperiods: ",
        "    Enter oscillator period: ",
        "    Enter oscillator period: ",
    };
    EXPECT_EQ(e.console(), want_individual);

    // An empty line counts as no, so nothing is asked after the first question.
    Dialogue f("\n");
    korva::choose_periods(q, f.st);
    EXPECT_EQ(f.console(), std::vector<std::string>{" Compute psv (y/n): "});
}

TEST(ChoosePeriods, MoreThanTheCapacityIsRefusedBeforeAnyPeriodIsStored) {
    // One script for each route that takes a count from the user: typed periods at 401, the first
    // value over the capacity, and a range at 1000.
    for (const char* script : {"y\ny\n0.05 401\n", "y\nn\nn\n0.05 0.1 10 1000\n"}) {
        korva::ParameterSet p;
        Dialogue d(script);
        // Caught by hand and not with EXPECT_THROW because the message is checked too: it must
        // name both the count asked for and the limit.
        try {
            korva::choose_periods(p, d.st);
            ADD_FAILURE() << "accepted: " << script;
        } catch (const textio::Fatal& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("exceeds the 400"), std::string::npos) << msg;
            EXPECT_TRUE(msg.find("nper = 401") != std::string::npos ||
                        msg.find("nper = 1000") != std::string::npos)
                << msg;
        }
        // Neither script chooses the standard set, so finding it here means that the state started
        // with it and that the refused request overwrote none of these 91 entries.
        for (int i = 0; i < 91; ++i) EXPECT_EQ(d.st.per[i], korva::kStandardPeriods[i]);
    }
    // The capacity itself is accepted. The last period has index 399 and exponent 399/399 = 1,
    // which gives perhigh.
    korva::ParameterSet p;
    Dialogue d("y\nn\nn\n0.05 0.1 10 400\n");
    korva::choose_periods(p, d.st);
    EXPECT_EQ(d.st.nper, 400);
    EXPECT_NEAR(d.st.per[399], 10.0f, 10.0 * kRelTolPeriod);
}

TEST(ChoosePeriods, EndOfInputInsideTheDialogueIsAnError) {
    // The scripts stop at successive questions: psv, individual periods, standard set, damping,
    // and the second of three typed periods. Unlike an empty line, which is an answer, a missing
    // line must throw.
    for (const char* script : {"", "y\n", "y\nn\n", "y\nn\ny\n", "y\ny\n0.05 3\n0.1\n"}) {
        korva::ParameterSet p;
        Dialogue d(script);
        EXPECT_THROW(korva::choose_periods(p, d.st), textio::EndOfInput) << '"' << script << '"';
    }
}

// ---------------------------------------------------------------------------------------
// Peak-motion column file

// Segment periods for the standard set, V = 0.04 s, A = 15 s, rho = 375^0.25: the values
// rounded to three decimals, as the column file prints them.
constexpr double kTolPeriodPrinted = 0.0005;

TEST(PeakMotionFile, SegmentPeriodsOfTheStandardSet) {
    const auto t =
        korva::peak_motion_segments(korva::kStandardPeriods[0], korva::kStandardPeriods[90]);
    const double rho = std::pow(375.0, 0.25);
    EXPECT_NEAR(rho, 4.4006, 1e-4);
    // Shortest to longest period: 0.04 and 0.04 * 4.4006 = 0.176 for pga, sqrt(0.6) divided and
    // multiplied by sqrt(4.4006) = 2.098 for pgv, 15 / 4.4006 = 3.409 and 15 for pgd.
    const double want[6] = {0.040, 0.176, 0.369, 1.625, 3.409, 15.000};
    const float got[6] = {t.t_pga[0], t.t_pga[1], t.t_pgv[0], t.t_pgv[1], t.t_pgd[0], t.t_pgd[1]};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], kTolPeriodPrinted) << i;
    // velocity segment centred on sqrt(0.04 * 15) = sqrt(0.6) in log period
    EXPECT_NEAR(std::sqrt(double(t.t_pgv[0]) * t.t_pgv[1]), std::sqrt(0.6), 1e-6);
}

// Heading and data lines printed by gfortran 12.2.0 with the file's layouts for the
// standard set and pga = 250 cm/s2, pgv = 20 cm/s, pgd = 3.5 cm.
const std::vector<std::string> kPeakMotionFile = {
    "   t_pgd        pgd      w*pgd     w2*pgd   t_pgv      pgv/w        pgv      w*pgv   t_pga    "
    " pga/w2      pga/w        pga",
    "   3.409  3.500E+00  6.452E+00  1.189E+01   0.369  1.175E+00  2.000E+01  3.403E+02   0.040  "
    "1.013E-02  1.592E+00  2.500E+02",
    "  15.000  3.500E+00  1.466E+00  6.141E-01   1.625  5.172E+00  2.000E+01  7.734E+01   0.176  "
    "1.962E-01  7.004E+00  2.500E+02",
};

TEST(PeakMotionFile, DialogueHeadingAndDataLines) {
    const fs::path dir = scratch("pk");
    const std::string name = (dir / "m65.pk").string();
    korva::ParameterSet p;
    Dialogue d("y\nn\ny\n0.05\ny\n" + name + "\n");
    korva::choose_periods(p, d.st);
    korva::peak_motion_dialogue(d.st);
    // The answer was typed as a small y; the state keeps it as a capital.
    EXPECT_EQ(d.st.pk_answer, 'Y');
    ASSERT_TRUE(d.st.pk.is_open());
    const auto con = d.console();
    // Guards the indices below, since size() - 2 would wrap round on a shorter list. Only the last
    // two lines matter because the period prompts come before them.
    ASSERT_GE(con.size(), 2u);
    EXPECT_EQ(con[con.size() - 2], " Write pga, pgv, pgd to a column file (y/n)? ");
    EXPECT_EQ(con[con.size() - 1], " Enter name of column file to contain pga, pgv, pgd: ");
    // Each peak is converted with w = 2 pi / t at the ends of its segment. At t = 0.040 s, w is
    // 157.1, so pga/w = 250 / 157.1 = 1.592 and pga/w2 = 0.01013.
    korva::finish_peak_motion_file(p, d.st, 250.0f, 20.0f, 3.5f);
    EXPECT_FALSE(d.st.pk.is_open());
    EXPECT_EQ(lines_of_file(name), kPeakMotionFile);
    // A second call with the file closed writes nothing.
    korva::finish_peak_motion_file(p, d.st, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(lines_of_file(name), kPeakMotionFile);
}

struct OfferCase {
    const char* periods;  // answers of the period dialogue
    // Whether the question about the column file is printed after those answers.
    bool offered;
    const char* what;
};

const OfferCase kOfferCases[] = {
    {"y\nn\ny\n0.05\n", true, "standard set"},
    {"y\nn\nn\n0.05 0.1 2 4\n", true, "range"},
    {"y\nn\nn\n0.05 0.1 2 1\n", true, "range of one period"},
    {"y\nn\nn\n0.05 0.1 2 0\n", false, "range of no period: no segments to draw"},
    {"y\ny\n0.05 2\n0.1\n0.2\n", false, "periods typed one by one"},
    {"n\n", false, "no response spectra"},
};

TEST(PeakMotionFile, OfferedOnlyOverTheStandardSetOrARange) {
    for (const auto& c : kOfferCases) {
        korva::ParameterSet p;
        // The added n answers the offer. Where no offer is made it stays unread, which does no
        // harm because nothing reads the console afterwards.
        Dialogue d(std::string(c.periods) + "n\n");
        korva::choose_periods(p, d.st);
        // The period prompts are already in the output, so only the growth from here on belongs to
        // peak_motion_dialogue.
        const auto before = d.console().size();
        korva::peak_motion_dialogue(d.st);
        EXPECT_EQ(d.console().size() - before, c.offered ? 1u : 0u) << c.what;
        // Must be N even where the question was not asked, so that code testing the answer needs
        // no separate case for it.
        EXPECT_EQ(d.st.pk_answer, 'N') << c.what;
        EXPECT_FALSE(d.st.pk.is_open()) << c.what;
    }
}

TEST(PeakMotionFile, FileThatCannotBeOpenedIsFatal) {
    korva::ParameterSet p;
    Dialogue d("y\nn\ny\n0.05\ny\n/no/such/dir/x.pk\n");
    korva::choose_periods(p, d.st);
    EXPECT_THROW(korva::peak_motion_dialogue(d.st), textio::Fatal);
    // Needs a dialogue of its own, because the exception above ended the first one. Here the offer
    // is accepted and the name line is empty.
    Dialogue e("y\nn\ny\n0.05\ny\n\n");
    korva::choose_periods(p, e.st);
    EXPECT_THROW(korva::peak_motion_dialogue(e.st), textio::Fatal) << "empty name";
}

// ---------------------------------------------------------------------------------------
// Pair header block

// Printed by gfortran 12.2.0 with the block's layouts for r = 20, amag = 6.5, kappa =
// 0.035, const = 1.234e-23, stress = 70, fa = fb = 0.3456, durex = 7.25, am0 = 7.079e25,
// am0b_m0fa = 0.
const std::vector<std::string> kPairHeaderModel1 = {
    "",
    " *********** NEW R AND M ********** ",
    " r, amag, kappa =   2.000E+01  6.500E+00  3.500E-02",
    "   Time Start: 12:34:56.78",
    "   Column file: m6r20.col",
    "   const=   1.234E-23",
    "   amag, stress, fa, fb, durex=  6.500 7.00E+01 3.456E-01 3.456E-01 7.25E+00",
    "   am0, am0b_m0fa=   7.079E+25  0.000E+00",
};
const char* const kPairLineOtherModels =
    "   amag, fa, fb, durex=  6.500 3.456E-01 3.456E-01 7.25E+00";

// Sets the values that the header block prints. Only numsource varies between calls, so a
// difference in the printed block comes from the source model alone.
korva::ParameterSet pair_values(int32_t numsource) {
    korva::ParameterSet p;
    p.magdist.r = 20.0f;
    p.magdist.amag = 6.5f;
    p.site_dimin_params.akappa = 0.035f;
    p.site_dimin_params.dkappadmag = 0.01f;
    p.site_dimin_params.amagkref = 6.5f;  // kappa at amagkref is akappa exactly
    p.const_params.const_ = 1.234e-23f;
    p.source_scale_params.stress = 70.0f;
    p.source_scale_params.fa = 0.3456f;
    p.source_scale_params.fb = 0.3456f;
    p.misc.durex = 7.25f;
    p.source_scale_params.am0 = 7.079e25f;
    p.source_scale_params.am0b_m0fa = 0.0f;
    p.source_shape_params.numsource = numsource;
    return p;
}

TEST(PairHeader, StressLineOnlyForSourceModelsOneAndTwo) {
    // 2 and 3 lie on either side of the change of layout. stress is 70 for each model, so its
    // absence from 3 upwards is decided by numsource and not by a zero value.
    for (int32_t numsource : {1, 2, 3, 10}) {
        const auto p = pair_values(numsource);
        std::ostringstream s;
        korva::write_pair_header(p, s, korva::kPairHeadingRv, "12:34:56.78", "m6r20.col");
        // A copy, since one line is replaced for the higher models and the shared list must stay
        // whole for the other passes.
        auto want = kPairHeaderModel1;
        if (numsource > 2) want[6] = kPairLineOtherModels;
        EXPECT_EQ(lines_of(s.str()), want) << "numsource " << numsource;
    }
}

// The two separators have the same length and differ in the last character, a blank against an
// asterisk, so a comparison that ignored trailing blanks would miss part of the difference.
TEST(PairHeader, SeparatorsOfTheTwoFamilies) {
    EXPECT_EQ(std::string(korva::kPairHeadingRv), " *********** NEW R AND M ********** ");
    EXPECT_EQ(std::string(korva::kPairHeadingTd), " *********** NEW R AND M ***********");
}

// ---------------------------------------------------------------------------------------
// Summary header, parameter-file question, loop question

TEST(SummaryHeader, LinesOfBothFamilies) {
    const fs::path dir = scratch("header");
    const std::string name = (dir / "run.sum").string();
    struct Case {
        korva::FrameOptions opt;
        std::string answer;  // summary-file name as typed
        std::string line5, line6;
    };
    const Case cases[] = {
        // peakcalc trims the name (leading blanks too) and writes all of it, in the field
        // of 80 characters that a name has (a longer name is opened whole but printed cut)
        {korva::peakcalc_frame_options(), "  " + name + "  ", " output file: " + name.substr(0, 80),
         " *** Results computed using PEAKCALC ***"},
        // wavesynt and spekstat write its first 20 characters
        {korva::time_domain_frame_options("WAVESYNT"), name, " summary file: " + name.substr(0, 20),
         " *** Results computed using WAVESYNT ***"},
    };
    // Both cases write to the same path. The count of 9 lines therefore also shows that opening
    // the summary replaces an older file; appending would give 18 on the second pass.
    for (const auto& c : cases) {
        Dialogue d(c.answer + "\n", c.opt);
        // open_summary asks only for the summary name, so the message and the parameter-file name
        // are set by hand here, padded with blanks to their 80-character fields.
        d.st.message = "a message";
        d.st.message.resize(80, ' ');
        d.st.f_params = "a-parameter-file-with-a-long-name.params";
        d.st.f_params.resize(80, ' ');
        korva::open_summary(d.st);
        korva::write_summary_header(d.st);
        // Closing flushes the stream; without it the lines read back next could be incomplete.
        textio::close_output_file(d.st.summary, "summary file");
        const auto lines = lines_of_file(name);
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], "   ***************** KORVA, Version  2.200 ************************");
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], d.st.message);
        EXPECT_EQ(lines[4], c.line5);
        EXPECT_EQ(lines[5], c.line6);
        EXPECT_EQ(lines[6].substr(0, 7), " Date: ");
        // Date and time change from run to run, so only label and width are checked: 7 characters
        // of label plus 10 for the date, and 7 plus 11 for a time such as 12:34:56.78.
        EXPECT_EQ(lines[6].size(), 17u);
        EXPECT_EQ(lines[7].substr(0, 7), " Time: ");
        EXPECT_EQ(lines[7].size(), 18u);
        // The parameter-file name is cut to its first 20 characters, here in the middle of "with".
        EXPECT_EQ(lines[8], " file with parameters: a-parameter-file-wit");
    }
}

TEST(SummaryHeader, FileThatCannotBeOpenedIsFatal) {
    Dialogue d("/no/such/dir/run.sum\n");
    EXPECT_THROW(korva::open_summary(d.st), textio::Fatal);
}

TEST(ParameterFileQuestion, AskedAgainUntilTheFileExists) {
    const std::string existing =
        std::string(KORVA_SOURCE_DIR) + "/examples/wna-generic-rock.params";
    // a missing file, then a directory (no parameter file either), then the example
    Dialogue d("missing-1.params\n" + std::string(KORVA_SOURCE_DIR) + "\n" + existing + "\n");
    EXPECT_TRUE(korva::ask_parameter_file(d.st));
    const std::string ask = " Enter name of file with parameters (cr to quit): ";
    const std::string no = " ******* FILE DOES NOT EXIST ******* ";
    EXPECT_EQ(d.console(), (std::vector<std::string>{ask, no, ask, no, ask}));
    // Compared as a prefix because the stored name is filled with blanks to 80 characters.
    EXPECT_EQ(d.st.f_params.substr(0, existing.size()), existing);
    EXPECT_EQ(d.st.f_params.size(), 80u);
}

TEST(ParameterFileQuestion, EmptyAnswerOrEndOfInputEndsTheRun) {
    // "    x" counts as empty because its first four characters are blank. The third script shows
    // that quitting still works after a failed name, and the last one ends before any answer is
    // given.
    for (const char* script : {"\n", "    x\n", "missing.params\n\n", ""}) {
        Dialogue d(script);
        EXPECT_FALSE(korva::ask_parameter_file(d.st)) << '"' << script << '"';
    }
}

// The end of input right after " ******* FILE DOES NOT EXIST ******* " is no answer to
// quit: the run fails, naming the file that was not found.
TEST(ParameterFileQuestion, EndOfInputAfterAMissingFileIsAFailure) {
    Dialogue d("missing.params\n");
    try {
        korva::ask_parameter_file(d.st);
        ADD_FAILURE() << "no failure";
    } catch (const textio::Fatal& e) {
        // The status and the diagnostic are both part of the expected failure, hence the handler
        // in place of EXPECT_THROW.
        EXPECT_EQ(e.status(), 1);
        EXPECT_NE(e.diagnostic().find("\"missing.params\" was not found"), std::string::npos)
            << e.diagnostic();
    }
}

struct LoopCase {
    const char* answer;
    bool another;
};

// The loop stops when the first four characters are blank or the first one is n or N; other
// answers go on, even "x". So " n" continues, its first character being a blank, while "    n"
// stops.
const LoopCase kLoopCases[] = {
    {"\n", false},   {"n\n", false},     {"N\n", false},
    {"no\n", false}, {"    n\n", false},  // first four characters blank
    {"y\n", true},   {"Y\n", true},      {"x\n", true},
    {" n\n", true},  {"   yes\n", true}, {"", false},  // end of input
};

TEST(LoopQuestion, FirstCharacterAndBlankTest) {
    for (const auto& c : kLoopCases) {
        Dialogue d(c.answer);
        EXPECT_EQ(korva::ask_another_pair(d.st), c.another) << '"' << c.answer << '"';
        EXPECT_EQ(d.console(),
                  std::vector<std::string>{" Compute results for another r and M (y/n;cr=quit)? "});
    }
}

// ---------------------------------------------------------------------------------------
// The whole frame with recording program steps

struct RecordingSteps : korva::ProgramSteps {
    // One entry per hook call, in call order, with the values that had to be set by then.
    std::vector<std::string> events;
    // Noting whether fup is positive shows that p already holds values from the parameter file
    // when this hook runs.
    void after_echo(korva::ParameterSet& p, korva::FrameState&) override {
        events.push_back("after_echo fup=" + std::to_string(p.rv.fup > 0.0f));
    }
    void open_pair_files(korva::ParameterSet& p, korva::FrameState& st) override {
        events.push_back("open r=" + std::to_string(int(p.magdist.r)) +
                         " new_mr=" + std::to_string(p.misc.new_mr));
        // The leading blanks and the padding to 80 are deliberate: the two families of programs
        // print this field differently, and the tests below tell them apart by it.
        st.column_file_name = "  spectra.col";
        st.column_file_name.resize(80, ' ');
        // Called from the hook, so the offer is made again for each pair, and a script must hold
        // an answer for it every time it is made.
        korva::peak_motion_dialogue(st);
    }
    void compute_pair(korva::ParameterSet& p, korva::FrameState&) override {
        events.push_back("compute");
        p.misc.durex = 5.0f;
    }
    void write_pair_results(korva::ParameterSet& p, korva::FrameState& st) override {
        events.push_back("results");
        // Has an effect only while the file is open; for a pair whose offer was declined it writes
        // nothing.
        korva::finish_peak_motion_file(p, st, 100.0f, 10.0f, 1.0f);
    }
};

TEST(RunFrame, ProgramStepsInOrderForEachPair) {
    const fs::path dir = scratch("run");
    const std::string params = std::string(KORVA_SOURCE_DIR) + "/examples/wna-generic-rock.params";
    const std::string sum = (dir / "run.sum").string();
    const std::string pk1 = (dir / "one.pk").string();
    // After the summary name come the period answers, given once for the whole run. Each pair then
    // supplies r, M, the column-file answer and the loop answer. " y" continues although it begins
    // with a blank.
    const std::string script = "msg\n" + params + "\n" + sum + "\ny\nn\ny\n0.05\n" + "10\n6\ny\n" +
                               pk1 + "\n y\n" +  // pair 1, loop answer " y"
                               "30\n7\nn\nn\n";  // pair 2, then stop
    korva::ParameterSet p;
    RecordingSteps steps;
    Dialogue d(script);
    {
        test_support::ConsoleCapture cap;  // get_params writes its trace to standard output
        // Neither d nor d.st is passed in, so the outcome can be checked only through p, the
        // recorded events, the console and the files.
        korva::run_frame(p, d.opt, steps, d.con);
    }
    const std::vector<std::string> want = {"after_echo fup=1", "open r=10 new_mr=1", "compute",
                                           "results",          "open r=30 new_mr=1", "compute",
                                           "results"};
    EXPECT_EQ(steps.events, want);
    EXPECT_EQ(p.rs.damp, 0.05f);
    // A heading and two data lines from the first pair. The second pair declined the offer, so it
    // must have left this file as it was.
    EXPECT_EQ(lines_of_file(pk1).size(), 3u);

    const auto lines = lines_of_file(sum);
    std::vector<std::string> headings, columns;
    for (const auto& l : lines) {
        if (l.find("NEW R AND M") != std::string::npos) headings.push_back(l);
        // rfind with position 0 is a prefix test, so the text is matched only at the start of a
        // line.
        if (l.rfind("   Column file: ", 0) == 0) columns.push_back(l);
    }
    EXPECT_EQ(headings.size(), 2u);
    // With the peakcalc options the name is printed without its leading blanks or its padding,
    // once per pair.
    EXPECT_EQ(columns, (std::vector<std::string>(2, "   Column file: spectra.col")));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 14), "   Time Stop: ");
    EXPECT_EQ(lines.back().substr(0, 24), "   Elapsed time (sec):  ");
}

TEST(RunFrame, TimeDomainProgramsCutTheColumnNameAndAddAConsoleLine) {
    const fs::path dir = scratch("run-td");
    const std::string params = std::string(KORVA_SOURCE_DIR) + "/examples/wna-generic-rock.params";
    const std::string sum = (dir / "td.sum").string();
    korva::ParameterSet p;
    RecordingSteps steps;
    korva::FrameOptions opt = korva::time_domain_frame_options("SPEKSTAT");
    // With psv answered n no column file is offered, so r and M follow directly and the hook
    // consumes no line. The final empty line ends the loop after one pair.
    Dialogue d("msg\n" + params + "\n" + sum + "\nn\n10\n6\n\n", opt);
    {
        test_support::ConsoleCapture cap;
        korva::run_frame(p, d.opt, steps, d.con);
    }
    const auto lines = lines_of_file(sum);
    int found = 0;
    for (const auto& l : lines) {
        if (l == " *********** NEW R AND M ***********") ++found;
        // The first 30 characters of the field are printed as they stand: two blanks, the 11
        // characters of the name and 17 blanks of padding.
        if (l == "   Column file:   spectra.col" + std::string(17, ' ')) ++found;
        if (l == " *** Results computed using SPEKSTAT ***") ++found;
    }
    // Three different lines are counted together, each expected once because the run has a single
    // pair.
    EXPECT_EQ(found, 3);
    EXPECT_EQ(p.tdsim_params.nsims, 20) << "read with tdflag 1";
    const auto con = d.console();
    ASSERT_GE(con.size(), 2u);
    // The blank line before the loop question is the addition of the time-domain options;
    // ask_another_pair alone, under the peakcalc options, prints just the question.
    EXPECT_EQ(con[con.size() - 2], "");
    EXPECT_EQ(con.back(), " Compute results for another r and M (y/n;cr=quit)? ");
}

}  // namespace
