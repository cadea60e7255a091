// peakcalc end to end: the fup dialogue, the pgd, pgv and pga lines, the response spectra
// in the summary file and the psv column file, and the peak-motion column file, for the
// standard periods, a log range, periods typed one by one and no response spectra, with
// fup overridden and not, and two pairs in one run.
//
// Expected lines are formed in the test: the parameter file is read and echoed with the
// same reader, the engine gm_rv is called for every peak in the order the program calls
// it (so model state carried between calls is reproduced), and the values are written in
// the record layouts of the files. Headings, labels and the clock lines are written out
// literally; clock values are checked only for their place and width.
//
// Fixture: tests/programs/fixtures/peakcalc_results_twocorner.params, the example model
// changed to the two-corner source (model 2, stress 100 bars, source duration weighted
// 0.5/fa + 0.5/fb), fm = 25 Hz with kappa 0 (so fup comes from fm alone) and osc_crrctn 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/site.hpp"
#include "support/run_program.hpp"
#include "textio/layout.hpp"

namespace {

namespace fs = std::filesystem;
using textio::format;

// ---------------------------------------------------------------------------------------
// Expected lines

// A line to compare: whole, or (clock lines) only its fixed start and its total width.
struct Line {
    std::string text;
    std::size_t width = std::string::npos;  // set for clock lines: text is the fixed start
};

Line clock(const std::string& start, std::size_t width) { return {start, width}; }

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

void append(std::vector<Line>& to, const std::vector<std::string>& lines) {
    for (const auto& l : lines) to.push_back({l});
}

void expect_lines(const std::vector<std::string>& got, const std::vector<Line>& want,
                  const std::string& what) {
    EXPECT_EQ(got.size(), want.size()) << what << ": number of lines";
    const std::size_t n = std::min(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (want[i].width == std::string::npos) {
            EXPECT_EQ(got[i], want[i].text) << what << ", line " << i + 1;
        } else {
            EXPECT_EQ(got[i].substr(0, want[i].text.size()), want[i].text)
                << what << ", line " << i + 1;
            EXPECT_EQ(got[i].size(), want[i].width) << what << ", line " << i + 1 << ": " << got[i];
        }
    }
}

// ---------------------------------------------------------------------------------------
// A scripted run

enum class Periods { none, standard, range, individual };

struct Pair {
    float r = 0.0f;
    float amag = 0.0f;
    std::string dist_text, amag_text;     // as typed
    std::string psv_name;                 // as typed (response spectra only)
    std::string psv_trimmed;              // its trimmed form, the file's name and the header's
    std::array<std::string, 4> labels{};  // expected headings of the psv column file
    std::optional<std::string> pk_name;   // peak-motion column file, when asked for
};

struct Script {
    std::string params = "wna-generic-rock.params";
    Periods periods = Periods::none;
    std::string damp_text = "0.05";
    float damp = 0.05f;
    float perlow = 0.0f, perhigh = 0.0f;  // range
    int32_t nper = 0;
    std::string range_text;               // "damp perlow perhigh nper" as typed
    std::vector<std::string> individual;  // periods as typed
    std::optional<std::string> fup_user;  // override answer y and this value
    std::vector<Pair> pairs;
};

const std::string kMessage = "peak motions check";

// The 91 standard periods from their runs of equal steps (in thousandths of a second),
// each the float nearest its decimal value.
std::vector<float> standard_periods() {
    struct Step {
        int from, to, step;
    };
    const Step runs[] = {{40, 50, 2},       {55, 100, 5},       {110, 200, 10},
                         {220, 500, 20},    {550, 1000, 50},    {1100, 2000, 100},
                         {2200, 5000, 200}, {5500, 10000, 500}, {11000, 15000, 1000}};
    std::vector<float> v;
    for (const auto& r : runs)
        for (int ms = r.from; ms <= r.to; ms += r.step)
            v.push_back(std::strtof((std::to_string(ms) + "e-3").c_str(), nullptr));
    return v;
}

std::vector<float> periods_of(const Script& run) {
    switch (run.periods) {
        case Periods::standard:
            return standard_periods();
        case Periods::range: {
            std::vector<float> v;
            for (int32_t i = 1; i <= run.nper; ++i) {
                const float e = static_cast<float>(i - 1) / static_cast<float>(run.nper - 1);
                v.push_back(run.perlow * std::pow(run.perhigh / run.perlow, e));
            }
            return v;
        }
        case Periods::individual: {
            std::vector<float> v;
            for (const auto& s : run.individual) v.push_back(std::strtof(s.c_str(), nullptr));
            return v;
        }
        case Periods::none:
            break;
    }
    return {};
}

bool peak_motion_offered(const Script& run) {
    return run.periods == Periods::standard || run.periods == Periods::range;
}

std::string answers(const Script& run) {
    std::vector<std::string> a = {kMessage, run.params, "peakcalc.sum"};
    switch (run.periods) {
        case Periods::none:
            a.push_back("n");
            break;
        case Periods::standard:
            a.insert(a.end(), {"y", "n", "y", run.damp_text});
            break;
        case Periods::range:
            a.insert(a.end(), {"y", "n", "n", run.range_text});
            break;
        case Periods::individual:
            a.insert(a.end(),
                     {"y", "y", run.damp_text + " " + std::to_string(run.individual.size())});
            a.insert(a.end(), run.individual.begin(), run.individual.end());
            break;
    }
    if (run.fup_user) {
        a.insert(a.end(), {"y", *run.fup_user});
    } else {
        a.push_back("n");
    }
    for (std::size_t k = 0; k < run.pairs.size(); ++k) {
        const Pair& pr = run.pairs[k];
        a.insert(a.end(), {pr.dist_text, pr.amag_text});
        if (run.periods != Periods::none) {
            a.push_back(pr.psv_name);
            if (peak_motion_offered(run)) {
                if (pr.pk_name) {
                    a.insert(a.end(), {"y", *pr.pk_name});
                } else {
                    a.push_back("n");
                }
            }
        }
        a.push_back(k + 1 < run.pairs.size() ? "y" : "n");
    }
    std::string s;
    for (const auto& l : a) s += l + "\n";
    return s;
}

struct Expected {
    std::vector<Line> summary;
    std::vector<Line> console;
    std::vector<std::vector<Line>> psv;  // per pair
    std::vector<std::vector<Line>> pk;   // per pair (empty when not asked for)
};

struct Peak {
    float value = 0.0f, domfreq = 0.0f, eps = 0.0f, nx = 0.0f, nz = 0.0f, pk_rms = 0.0f;
};

Peak ground_peak(korva::ParameterSet& p, int32_t idisvelacc) {
    p.const_params.igm_or_osc = 1;
    p.const_params.idisvelacc = idisvelacc;
    Peak k;
    korva::gm_rv(p, k.value);
    k.domfreq = p.misc.domfreq;
    k.eps = p.rv.eps;
    k.nx = p.rv.nx;
    k.nz = p.rv.nz;
    k.pk_rms = p.rv.pk_rms;
    return k;
}

const std::string kPeakTail = "0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2";
const std::string kPsvHeading = "      per     freq";

std::vector<Line> peak_motion_lines(float twopi, const std::vector<float>& per, float pga,
                                    float pgv, float pgd) {
    std::vector<Line> v = {
        {"   t_pgd        pgd      w*pgd     w2*pgd   t_pgv      pgv/w        pgv      w*pgv"
         "   t_pga     pga/w2      pga/w        pga"}};
    const float tv = per.front(), ta = per.back();
    const float rho = std::pow(ta / tv, 0.25f);
    const float t_pga[2] = {tv, tv * rho};
    const float t_pgv[2] = {std::sqrt(ta * tv / rho), std::sqrt(ta * tv * rho)};
    const float t_pgd[2] = {ta / rho, ta};
    for (int k = 0; k < 2; ++k) {
        const float wd = twopi / t_pgd[k], wv = twopi / t_pgv[k], wa = twopi / t_pga[k];
        v.push_back(
            {format("3(0P,1X,F7.3,1P,3(1X,E10.3))", t_pgd[k], pgd, wd * pgd, wd * wd * pgd,
                    t_pgv[k], pgv / wv, pgv, wv * pgv, t_pga[k], pga / (wa * wa), pga / wa, pga)});
    }
    return v;
}

// The whole expected output of a run, from the parameter file in `dir`.
Expected expected_output(const Script& run, const fs::path& dir) {
    Expected e;
    korva::ParameterSet p;
    p.const_params.pi = 4.0f * std::atan(1.0f);
    p.const_params.twopi = p.const_params.pi + p.const_params.pi;
    const float twopi = p.const_params.twopi;
    const std::vector<float> per = periods_of(run);
    const bool spectra = !per.empty();

    // Console up to the reading of the parameter file.
    append(e.console,
           {"", "   ***************** KORVA, Version  2.200 ************************", "",
            " Enter a message, if desired: ", " Enter name of file with parameters (cr to quit): ",
            " Enter name of summary file: ", " Compute psv (y/n): "});
    switch (run.periods) {
        case Periods::none:
            break;
        case Periods::standard:
            append(e.console,
                   {" Enter individual periods(y/n)?: ", " Use standard set of 91 periods (y/n)? ",
                    " Enter fractional damping: "});
            break;
        case Periods::range:
            append(e.console,
                   {" Enter individual periods(y/n)?: ", " Use standard set of 91 periods (y/n)? ",
                    " Enter fractional damping, perlow, perhigh, nper: "});
            break;
        case Periods::individual:
            append(e.console,
                   {" Enter individual periods(y/n)?: ", " Enter fractional damping, nperiods: "});
            for (std::size_t i = 0; i < run.individual.size(); ++i)
                append(e.console, {"    Enter oscillator period: "});
            break;
    }

    // The reader's own console lines, and the echo.
    {
        std::ostringstream said;
        std::streambuf* old = std::cout.rdbuf(said.rdbuf());
        korva::get_params(p, (dir / run.params).string(), 0);
        std::cout.rdbuf(old);
        append(e.console, split(said.str()));
    }
    p.rs.damp = run.damp;
    std::ostringstream echo;
    korva::write_params(p, echo, 0);

    std::string params_20 = run.params;
    params_20.resize(20, ' ');
    e.summary = {{""},
                 {"   ***************** KORVA, Version  2.200 ************************"},
                 {""},
                 {kMessage + std::string(80 - kMessage.size(), ' ')},
                 {" output file: peakcalc.sum"},
                 {" *** Results computed using PEAKCALC ***"},
                 clock(" Date: ", 17),
                 clock(" Time: ", 18),
                 {" file with parameters: " + params_20}};
    append(e.summary, split(echo.str()));

    // fup dialogue
    p.rv.fup = korva::fup_from_filters(p);
    const std::string fup_line = format("A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);
    append(e.summary, {fup_line});
    append(e.console, {fup_line, "   Override this value (y,n)? "});
    if (run.fup_user) {
        p.rv.fup = std::strtof(run.fup_user->c_str(), nullptr);
        append(e.console, {"     Enter new value for fup: ",
                           format("A,1X,F8.3", "     You entered fup = ", p.rv.fup)});
        append(e.summary,
               {format("A,1P,E10.3", " calculated fup overridden; fup from user = ", p.rv.fup)});
    }

    for (const Pair& pr : run.pairs) {
        p.magdist.r = pr.r;
        p.magdist.amag = pr.amag;
        append(e.console, {" dist: ", " amag: "});
        std::vector<Line> psv_lines, pk_lines;
        if (spectra) {
            append(e.console, {" Enter name of column file for psv results: "});
            if (peak_motion_offered(run)) {
                append(e.console, {" Write pga, pgv, pgd to a column file (y/n)? "});
                if (pr.pk_name)
                    append(e.console, {" Enter name of column file to contain pga, pgv, pgd: "});
            }
            psv_lines.push_back({kPsvHeading + pr.labels[0] + " " + pr.labels[1] + " " +
                                 pr.labels[2] + " " + pr.labels[3] + " domfrqpsv"});
        }

        append(e.console, {"  Patience! Computing peak displacement"});
        const Peak pgd = ground_peak(p, 0);
        append(e.console, {"  Patience! Computing peak velocity"});
        const Peak pgv = ground_peak(p, 1);
        append(e.console, {"  Patience! Computing peak acceleration"});
        const Peak pga = ground_peak(p, 2);
        const float arias = p.rv.arias;

        // Pair header: the source values the acceleration call left.
        const auto& s = p.source_scale_params;
        e.summary.push_back({""});
        e.summary.push_back({" *********** NEW R AND M ********** "});
        e.summary.push_back({format("A,1P,3(1X,E10.3)", " r, amag, kappa = ", pr.r, pr.amag,
                                    korva::kappa_f(p, pr.amag))});
        e.summary.push_back(clock("   Time Start: ", 26));
        e.summary.push_back({"   Column file: " + (spectra ? pr.psv_trimmed : std::string())});
        e.summary.push_back({format("2X,A,1X,1P,E10.3", " const= ", p.const_params.const_)});
        const int32_t ns = p.source_shape_params.numsource;
        e.summary.push_back({ns == 1 || ns == 2 ? format("2X,A,F6.3,1P,E9.2,2E10.3,E9.2",
                                                         " amag, stress, fa, fb, durex= ", pr.amag,
                                                         s.stress, s.fa, s.fb, p.misc.durex)
                                                : format("2X,A,F6.3,1P,2E10.3,E9.2",
                                                         " amag, fa, fb, durex= ", pr.amag, s.fa,
                                                         s.fb, p.misc.durex)});
        e.summary.push_back(
            {format("2X,A,1P,2(1X,E10.3)", " am0, am0b_m0fa= ", s.am0, s.am0b_m0fa)});

        // Result lines.
        const std::string cols = "  domfreq    eps      nx      nz pk_rms";
        auto peak_line = [&](const std::string& head, const Peak& k) {
            return Line{
                format(head + "," + kPeakTail, k.value, k.domfreq, k.eps, k.nx, k.nz, k.pk_rms)};
        };
        e.summary.push_back({std::string(30, ' ') + "pga(cm/s2)" + cols});
        e.summary.push_back(peak_line("1P,T31,E10.2", pga));
        e.summary.push_back({std::string(31, ' ') + "pgv(cm/s)" + cols});
        e.summary.push_back(peak_line("1P,T32,E9.2", pgv));
        e.summary.push_back({std::string(33, ' ') + "pgd(cm)" + cols});
        e.summary.push_back(peak_line("1P,T32,E9.2", pgd));
        e.summary.push_back({std::string(18, ' ') + "Arias intensity (cm/s)"});
        e.summary.push_back({format("1P,T32,E9.2", arias)});

        if (spectra) {
            e.summary.push_back(
                {format("2X,A,F6.3", " Fractional oscillator damping = ", run.damp)});
            e.summary.push_back(
                {"  per(s)    freq psv(cm/s) psa(cm/s2) domfreq    eps     nx     nz"
                 " pk_rms zupusd"});
            p.const_params.igm_or_osc = 2;
            const int n = static_cast<int>(per.size());
            for (int i = 1; i <= n; ++i) {
                append(e.console,
                       {format("A,I3,A,I3,A", "+ Patience! Computing response spectra number ", i,
                               " out of ", n, " periods.")});
                p.rs.perosc = per[static_cast<std::size_t>(i - 1)];
                float psv = 0.0f;
                korva::gm_rv(p, psv);
                const float freq = 1.0f / p.rs.perosc;
                const float w = twopi / p.rs.perosc;
                const float psa = w * psv;
                e.summary.push_back(
                    {format("T2,F7.3,1X,F7.3,1P,1X,E9.2,1X,E10.2,0P,1X,F7.2,1X,F6.4,1X,F6.1,1X,"
                            "F6.1,1X,F6.2,2X,F5.2",
                            p.rs.perosc, freq, psv, psa, p.misc.domfreq, p.rv.eps, p.rv.nx, p.rv.nz,
                            p.rv.pk_rms, p.rv.zupusd)});
                psv_lines.push_back({format(
                    "1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,T47,E10.3,0P,T67,F7.3,T75,F9.4",
                    p.rs.perosc, freq, psv / w, psv, psa, psa / pga.value, p.misc.domfreq)});
            }
            if (pr.pk_name)
                pk_lines = peak_motion_lines(twopi, per, pga.value, pgv.value, pgd.value);
        }
        e.summary.push_back({""});
        e.summary.push_back(clock("   Time Stop: ", 25));
        e.summary.push_back(clock("   Elapsed time (sec): ", 30));
        append(e.console, {" Compute results for another r and M (y/n;cr=quit)? "});
        e.psv.push_back(psv_lines);
        e.pk.push_back(pk_lines);
    }
    return e;
}

fs::path prepared_dir(const std::string& name) {
    const fs::path dir = e2e::scratch_dir("peakcalc_results_" + name);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    e2e::copy_fixture("peakcalc_results_twocorner.params", dir);
    return dir;
}

// Runs the script of `run` and checks the console, the summary file and every column file
// line by line.
void check_run(const Script& run, const std::string& name) {
    const fs::path dir = prepared_dir(name);
    const auto r = e2e::run_program("peakcalc", dir, answers(run), 30);
    ASSERT_EQ(r.status, 0) << name;
    EXPECT_TRUE(r.err.empty()) << name << ": " << (r.err.empty() ? "" : r.err[0]);
    const Expected e = expected_output(run, dir);
    expect_lines(r.out, e.console, name + " console");
    expect_lines(e2e::read_lines(dir / "peakcalc.sum"), e.summary, name + " summary file");
    for (std::size_t k = 0; k < run.pairs.size(); ++k) {
        const Pair& pr = run.pairs[k];
        if (run.periods != Periods::none)
            expect_lines(e2e::read_lines(dir / pr.psv_trimmed), e.psv[k],
                         name + " psv column file " + pr.psv_trimmed);
        if (pr.pk_name)
            expect_lines(e2e::read_lines(dir / *pr.pk_name), e.pk[k],
                         name + " peak-motion column file " + *pr.pk_name);
    }
}

Pair pair(float r, float amag, const std::string& rt, const std::string& mt) {
    Pair p;
    p.r = r;
    p.amag = amag;
    p.dist_text = rt;
    p.amag_text = mt;
    return p;
}

Pair with_psv(Pair p, const std::string& typed, const std::string& trimmed,
              const std::array<std::string, 4>& labels) {
    p.psv_name = typed;
    p.psv_trimmed = trimmed;
    p.labels = labels;
    return p;
}

// ---------------------------------------------------------------------------------------

TEST(PeakcalcResults, StandardPeriodsWithPeakMotionFile) {
    Script run;
    run.periods = Periods::standard;
    Pair pr = with_psv(pair(20.0f, 6.5f, "20", "6.5"), "m6r20.col", "m6r20.col",
                       {" sd:m6r20___", "psv:m6r20___", "psa:m6r20___", "psa/pga:m6r20___"});
    pr.pk_name = "m6r20.pk";
    run.pairs = {pr};
    check_run(run, "standard");

    // Spot checks of the layouts that do not rest on the test's own formatting: the psv
    // column file's heading, its first and last period, and the peak-motion file's
    // segment ends for the standard set (0.040 to 0.176 s, 0.369 to 1.625 s, 3.409 to
    // 15 s).
    const fs::path dir = fs::current_path() / "scratch" / "peakcalc_results_standard";
    const auto psv = e2e::read_lines(dir / "m6r20.col");
    ASSERT_EQ(psv.size(), 92u);
    EXPECT_EQ(
        psv[0],
        "      per     freq sd:m6r20___ psv:m6r20___ psa:m6r20___ psa/pga:m6r20___ domfrqpsv");
    EXPECT_EQ(psv[1].substr(0, 19), "   0.0400   25.000 ");
    EXPECT_EQ(psv[91].substr(0, 19), "  15.0000    0.067 ");
    const auto pk = e2e::read_lines(dir / "m6r20.pk");
    ASSERT_EQ(pk.size(), 3u);
    EXPECT_EQ(pk[1].substr(0, 8), "   3.409");
    EXPECT_EQ(pk[1].substr(41, 8), "   0.369");
    EXPECT_EQ(pk[1].substr(82, 8), "   0.040");
    EXPECT_EQ(pk[2].substr(0, 8), "  15.000");
    EXPECT_EQ(pk[2].substr(41, 8), "   1.625");
    EXPECT_EQ(pk[2].substr(82, 8), "   0.176");
    // Every psa/pga of the column file is the response over this pair's pga.
    const auto sum = e2e::read_lines(dir / "peakcalc.sum");
    const auto at =
        std::find(sum.begin(), sum.end(),
                  std::string(30, ' ') + "pga(cm/s2)  domfreq    eps      nx      nz pk_rms");
    ASSERT_NE(at, sum.end());
    const float pga = std::strtof((at + 1)->substr(30, 10).c_str(), nullptr);
    for (std::size_t i = 1; i < psv.size(); ++i) {
        const float psa = std::strtof(psv[i].substr(46, 10).c_str(), nullptr);
        const float ratio = std::strtof(psv[i].substr(66, 7).c_str(), nullptr);
        constexpr double kRelTolRatio = 0.01;  // pga printed with three digits
        EXPECT_NEAR(ratio, psa / pga, kRelTolRatio * ratio + 0.0005) << psv[i];
    }
}

TEST(PeakcalcResults, LogRangeOverriddenFupAndTwoPairs) {
    Script run;
    run.periods = Periods::range;
    run.range_text = "0.05, 0.1, 10, 5";
    run.damp = 0.05f;
    run.perlow = 0.1f;
    run.perhigh = 10.0f;
    run.nper = 5;
    run.fup_user = "25";
    // A name without "." gives eight underscores; a stem longer than 8 is cut; leading
    // blanks of the typed name are trimmed.
    Pair first = with_psv(pair(20.0f, 6.5f, "20", "6.5"), "spectra", "spectra",
                          {" sd:________", "psv:________", "psa:________", "psa/pga:________"});
    first.pk_name = "pair1.pk";
    Pair second = with_psv(pair(80.0f, 7.5f, "80.0", "7.5"), "  longername9.col", "longername9.col",
                           {" sd:longerna", "psv:longerna", "psa:longerna", "psa/pga:longerna"});
    run.pairs = {first, second};
    check_run(run, "range");

    const fs::path dir = fs::current_path() / "scratch" / "peakcalc_results_range";
    const auto psv = e2e::read_lines(dir / "spectra");
    ASSERT_EQ(psv.size(), 6u);
    const char* periods[] = {"   0.1000", "   0.3162", "   1.0000", "   3.1623", "  10.0000"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(psv[1 + i].substr(0, 9), periods[i]);
    EXPECT_FALSE(fs::exists(dir / "  longername9.col"));
    // The second pair declined the peak-motion file: only the first pair's file exists.
    std::size_t files = 0;
    for (const auto& f : fs::directory_iterator(dir)) files += f.path().extension() == ".pk";
    EXPECT_EQ(files, 1u);
    // The overridden fup changes the moments: pga differs from the computed-fup value.
    const auto sum = e2e::read_lines(dir / "peakcalc.sum");
    EXPECT_NE(
        std::find(sum.begin(), sum.end(), " calculated fup overridden; fup from user =  2.500E+01"),
        sum.end());
}

TEST(PeakcalcResults, IndividualPeriodsOnATwoCornerModel) {
    Script run;
    run.params = "peakcalc_results_twocorner.params";
    run.periods = Periods::individual;
    run.damp_text = "0.07";
    run.damp = 0.07f;
    run.individual = {"0.3", "0.1", "2.0"};  // not in order: computed as typed
    // A name that begins with "." has an empty stem.
    run.pairs = {with_psv(pair(10.0f, 5.5f, "10", "5.5"), ".col", ".col",
                          {" sd:________", "psv:________", "psa:________", "psa/pga:________"})};
    check_run(run, "individual");

    const fs::path dir = fs::current_path() / "scratch" / "peakcalc_results_individual";
    // Two-corner model: the pair header reports stress; fup from fm alone (kappa 0).
    const auto sum = e2e::read_lines(dir / "peakcalc.sum");
    EXPECT_NE(std::find(sum.begin(), sum.end(), " fup calculated in driver =  1.406E+02"),
              sum.end());
    std::size_t files = 0;
    for (const auto& f : fs::directory_iterator(dir)) files += f.is_regular_file();
    EXPECT_EQ(files, 4u) << "two parameter files, the summary file and .col";
}

// With no response spectra (the psv answer no, or periods typed one by one with none
// given) no column-file question is asked, the column-file name is empty and the summary
// holds the peak-motion lines only.
TEST(PeakcalcResults, NoResponseSpectra) {
    Script none;
    none.pairs = {pair(35.0f, 7.0f, "35", "7")};
    check_run(none, "none");

    const fs::path dir = prepared_dir("no_periods");
    const std::string input =
        kMessage + "\nwna-generic-rock.params\npeakcalc.sum\ny\ny\n0.05 0\nn\n35\n7\nn\n";
    const auto r = e2e::run_program("peakcalc", dir, input, 30);
    ASSERT_EQ(r.status, 0);
    for (const auto& l : r.out) EXPECT_EQ(l.find("column file"), std::string::npos) << l;
    const auto sum = e2e::read_lines(dir / "peakcalc.sum");
    const auto ref =
        e2e::read_lines(fs::current_path() / "scratch" / "peakcalc_results_none" / "peakcalc.sum");
    ASSERT_EQ(sum.size(), ref.size());
    for (std::size_t i = 9; i < sum.size(); ++i) {
        if (sum[i].find("Time S") != std::string::npos ||
            sum[i].find("Elapsed") != std::string::npos)
            continue;
        EXPECT_EQ(sum[i], ref[i]) << "line " << i + 1;
    }
}

TEST(PeakcalcResults, PsvColumnFileThatCannotBeOpenedStopsTheRun) {
    const fs::path dir = prepared_dir("bad_psv");
    const std::string input =
        kMessage +
        "\nwna-generic-rock.params\npeakcalc.sum\ny\nn\ny\n0.05\nn\n20\n6.5\nno-dir/m.col\nn\nn\n";
    const auto r = e2e::run_program("peakcalc", dir, input, 30);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "ended by the timeout";
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("no-dir/m.col"), std::string::npos) << r.err[0];
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), " Enter name of column file for psv results: ");
}

// A peak-factor limit zup too large to be trimmed in steps of 0.1 (10^7: a step no longer
// changes it in single precision) stops the run at the first peak with one diagnostic
// naming the value, instead of trimming without end.
TEST(PeakcalcResults, UntrimmablePeakFactorLimitStopsTheRun) {
    const fs::path dir = prepared_dir("huge_zup");
    std::vector<std::string> lines = e2e::read_lines(dir / "wna-generic-rock.params");
    const auto rv = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("!parameters for rv calcs", 0) == 0;
    });
    ASSERT_TRUE(rv != lines.end() && rv + 1 != lines.end());
    *(rv + 1) = " 1.0e7 0.00001 0.001 1";
    {
        std::ofstream out(dir / "huge-zup.params");
        for (const auto& l : lines) out << l << "\n";
    }
    const std::string input = kMessage + "\nhuge-zup.params\npeakcalc.sum\nn\nn\n20\n6.5\nn\n";
    const auto r = e2e::run_program("peakcalc", dir, input, 30);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "ended by the timeout";
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_NE(r.err[0].find("zup = 1e+07"), std::string::npos) << r.err[0];
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), "  Patience! Computing peak displacement");
}

// One pair with the 91 standard periods, timed from the start of the process to its end.
TEST(PeakcalcResults, OnePairWithTheStandardPeriodsTakesWellUnderASecond) {
    const fs::path dir = prepared_dir("speed");
    const std::string input =
        kMessage +
        "\nwna-generic-rock.params\npeakcalc.sum\ny\nn\ny\n0.05\nn\n20\n6.5\nm.col\ny\nm.pk\nn\n";
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = e2e::run_program("peakcalc", dir, input, 30);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(e2e::read_lines(dir / "m.col").size(), 92u);
    RecordProperty("seconds", std::to_string(seconds));
    std::cout << "one pair, 91 periods: " << seconds << " s\n";
    EXPECT_LT(seconds, 1.0);
}

}  // namespace
