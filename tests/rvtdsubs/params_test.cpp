#include "rvtdsubs/params.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/console.hpp"
#include "support/files.hpp"
#include "textio/fatal.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(KORVA_SOURCE_DIR) + "/tests/rvtdsubs/fixtures/params/";
const std::string kExample = std::string(KORVA_SOURCE_DIR) + "/examples/wna-generic-rock.params";
// Skipped lines that hold numbers, value lines that end in remarks, a title longer than
// 70 characters, a two-corner source, akappa = 0, three segments and knots.
const std::string kNumbers = kFixtures + "numbers-and-remarks.params";

using test_support::lines_of;

std::string slurp(const std::string& path) { return test_support::read_file(path); }

std::unique_ptr<korva::ParameterSet> read_params(const std::string& file, int32_t tdflag,
                                                 std::string* trace = nullptr) {
    auto p = std::make_unique<korva::ParameterSet>();
    test_support::ConsoleCapture cap;
    korva::get_params(*p, file, tdflag);
    if (trace) *trace = cap.text();
    return p;
}

// A copy of the example file with line `line_no` (counted from 1) replaced by `text`, or
// cut after line `keep` lines when text is empty and keep > 0.
std::string variant_of_example(const std::string& name, int line_no, const std::string& text,
                               int keep = 0) {
    const auto lines = lines_of(slurp(kExample));
    const fs::path dir = fs::current_path() / "scratch" / "params";
    fs::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream out(path);
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (keep > 0 && i == keep) break;
        out << (i + 1 == line_no ? text : lines[i]) << '\n';
    }
    return path;
}

// Expected echoes: the values of each file written by gfortran 12.2.0 (Debian
// 12.2.0-14+deb12u1) with the echo's record layouts, after list-directed reads of the
// same file (fup computed in real(4) by the same rule).
struct EchoCase {
    const char* params;
    int32_t tdflag;
    const char* expected;
    const char* what;
};

const EchoCase kEchoCases[] = {
    {"example", 0, "wna-generic-rock.echo-rv", "labels on skipped lines, rv settings and fup"},
    {"example", 1, "wna-generic-rock.echo-td", "labels on skipped lines, window and timing"},
    {"numbers", 0, "numbers-and-remarks.echo-rv", "numbers on skipped lines, remarks"},
    {"numbers", 1, "numbers-and-remarks.echo-td", "numbers on skipped lines, time domain"},
};

TEST(WriteParams, EchoMatchesTheReferenceCharacterForCharacter) {
    for (const auto& c : kEchoCases) {
        const std::string file = std::string(c.params) == "example" ? kExample : kNumbers;
        auto p = read_params(file, c.tdflag);
        std::ostringstream echo;
        korva::write_params(*p, echo, c.tdflag);
        const auto got = lines_of(echo.str());
        const auto want = lines_of(slurp(kFixtures + c.expected));
        ASSERT_FALSE(want.empty()) << c.expected;
        for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
            EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<extra>")
                << c.what << ", echo line " << i + 1;
        }
        EXPECT_EQ(echo.str(), slurp(kFixtures + c.expected)) << c.what;
    }
}

TEST(WriteParams, EachFamilyEchoesOnlyItsOwnSettings) {
    for (int32_t tdflag : {0, 1}) {
        auto p = read_params(kExample, tdflag);
        std::ostringstream echo;
        korva::write_params(*p, echo, tdflag);
        const std::string text = echo.str();
        EXPECT_EQ(text.find(" calculated fup = ") != std::string::npos, tdflag == 0);
        EXPECT_EQ(text.find(" window params:") != std::string::npos, tdflag == 1);
        EXPECT_EQ(text.find(" timing stuff:") != std::string::npos, tdflag == 1);
    }
}

TEST(GetParams, ReadsValuesPastRemarksAndNumberedSkippedLines) {
    auto p = read_params(kNumbers, 1);
    EXPECT_EQ(p->title.title,
              "Two-corner test model: numbers on the skipped lines, remarks after the");
    EXPECT_EQ(p->source_shape_params.numsource, 2);
    EXPECT_EQ(p->source_scale_params.dlsdm, -0.05f);
    EXPECT_EQ(p->gsprd_params.nsegs, 3);
    EXPECT_EQ(p->gsprd_params.rlow[2], 130.0f);
    EXPECT_EQ(p->gsprd_params.b_s[2], -0.012f);
    EXPECT_EQ(p->gsprd_params.m_s[2], 6.75f);
    EXPECT_EQ(p->path_dur_params.nknots, 3);
    EXPECT_EQ(p->path_dur_params.dur[2], 9.6f);
    EXPECT_EQ(p->path_dur_params.slast, 0.04f);
    EXPECT_EQ(p->site_amp_params.famp[1], 20.0f);
    EXPECT_EQ(p->lowcut_filter__params.norder, 4);
    EXPECT_EQ(p->tdsim_params.seed, 309.0f);
    EXPECT_EQ(p->tdsim_params.nsims, 100);
    EXPECT_EQ(p->tdsim_params.iran_type, 1);
    // The time-domain reading passes over the rv line: fup and the rv settings stay 0.
    EXPECT_EQ(p->rv.zup, 0.0f);
    EXPECT_EQ(p->rv.amp_cutoff, 0.0f);
    EXPECT_EQ(p->rv.fup, 0.0f);

    auto q = read_params(kNumbers, 0);
    EXPECT_EQ(q->rv.osc_crrctn, 2);
    EXPECT_EQ(q->wind_params.f_tb2te, 0.0f);
    EXPECT_EQ(q->tdsim_params.dt, 0.0f);
}

TEST(GetParams, ConsoleTraceShowsTitleAndTwoValueLines) {
    std::string trace;
    read_params(kExample, 0, &trace);
    const std::vector<std::string> want = {
        "WNA generic rock, single-corner source, 70 bars" + std::string(23, ' '),
        " rho, beta, prtitn, rtp, fs",
        " 2.8 3.5 0.707 0.55 2",
        " w_fa, w_fb",
        " 1 0",
    };
    EXPECT_EQ(lines_of(trace), want);
}

// fup: where the fmax filter 1/sqrt(1+(f/fm)^8) or the kappa filter exp(-pi akappa f)
// has fallen to about amp_cutoff. Closed forms: fm/amp_cutoff^0.25 and
// -ln(amp_cutoff)/(pi akappa).
constexpr float kRelTolFup = 1e-6f;  // single-precision evaluation of the closed forms

TEST(GetParams, FupFromTheFmaxLimitWhenAkappaIsZero) {
    auto p = read_params(kNumbers, 0);
    // fm = 20, amp_cutoff = 1e-4: 20/0.1 = 200 Hz
    EXPECT_EQ(p->rv.fup, 20.0f / std::pow(0.0001f, 0.25f));
    EXPECT_NEAR(p->rv.fup, 200.0f, 200.0f * kRelTolFup);
}

TEST(GetParams, FupFromTheKappaLimitWhenItIsSmaller) {
    korva::ParameterSet p;
    p.const_params.pi = 4.0f * std::atan(1.0f);
    p.site_dimin_params.fm = 20.0f;
    p.rv.amp_cutoff = 0.001f;
    p.site_dimin_params.akappa = 0.035f;
    const double fmax_limit = 20.0 / std::pow(0.001, 0.25);        // 112.47 Hz
    const double kappa_limit = -std::log(0.001) / (M_PI * 0.035);  // 62.82 Hz
    ASSERT_LT(kappa_limit, fmax_limit);
    EXPECT_NEAR(korva::fup_from_filters(p), kappa_limit, kappa_limit * kRelTolFup);

    // The example file (fm = 100, akappa = 0.035, amp_cutoff = 0.001) reads the same limit.
    auto q = read_params(kExample, 0);
    EXPECT_NEAR(q->rv.fup, kappa_limit, kappa_limit * kRelTolFup);
}

// List counts above the 50 entries of their lists are refused before any entry is read.
struct CountCase {
    int line_no;
    const char* line;
    const char* name;
};

const CountCase kCountCases[] = {
    {16, " 51", "nsegs = 51"},
    {24, " 60 ! nknots", "nknots = 60"},
    {28, " 51", "namps = 51"},
};

TEST(GetParams, CountAboveTheListCapacityIsRefused) {
    for (const auto& c : kCountCases) {
        const std::string file = variant_of_example(
            std::string("count-") + std::to_string(c.line_no) + ".params", c.line_no, c.line);
        korva::ParameterSet p;
        test_support::ConsoleCapture cap;
        try {
            korva::get_params(p, file, 0);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const textio::Fatal& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(c.name), std::string::npos) << msg;
            EXPECT_NE(msg.find("50"), std::string::npos) << msg;
            EXPECT_NE(msg.find(file), std::string::npos) << msg;
        }
        // No entry of the refused list was stored.
        const float first = c.line_no == 16   ? p.gsprd_params.rlow[0]
                            : c.line_no == 24 ? p.path_dur_params.rdur[0]
                                              : p.site_amp_params.famp[0];
        EXPECT_EQ(first, 0.0f) << c.name;
    }
}

TEST(GetParams, CountOfFiftyIsRead) {
    // 50 knots: the count line, then 50 knot lines, then slast and the rest of the file.
    const auto lines = lines_of(slurp(kExample));
    const fs::path dir = fs::current_path() / "scratch" / "params";
    fs::create_directories(dir);
    const std::string path = (dir / "fifty-knots.params").string();
    {
        std::ofstream out(path);
        for (int i = 0; i < 23; ++i) out << lines[i] << '\n';
        out << " 50\n";
        for (int k = 0; k < 50; ++k) out << ' ' << 10 * k << ' ' << 0.1 * k << '\n';
        for (std::size_t i = 25; i < lines.size(); ++i) out << lines[i] << '\n';
    }
    korva::ParameterSet p;
    test_support::ConsoleCapture cap;
    korva::get_params(p, path, 0);
    EXPECT_EQ(p.path_dur_params.nknots, 50);
    EXPECT_EQ(p.path_dur_params.rdur[49], 490.0f);
    EXPECT_EQ(p.path_dur_params.slast, 0.05f);
    EXPECT_EQ(p.site_amp_params.namps, 11);
}

// A count of 0 or less reads no entry line: the line after the count is the next read's.
TEST(GetParams, CountOfZeroOrLessReadsNoEntryLines) {
    const auto lines = lines_of(slurp(kExample));
    const fs::path dir = fs::current_path() / "scratch" / "params";
    fs::create_directories(dir);
    const std::string path = (dir / "no-segments-no-knots.params").string();
    {
        std::ofstream out(path);
        for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
            if (i == 17 || i == 18 || i == 25) continue;  // the segment and knot lines
            out << (i == 16 ? " 0" : i == 24 ? " -1" : lines[i - 1]) << '\n';
        }
    }
    korva::ParameterSet p;
    {
        test_support::ConsoleCapture cap;
        korva::get_params(p, path, 0);
    }
    EXPECT_EQ(p.gsprd_params.nsegs, 0);
    EXPECT_EQ(p.gsprd_params.rlow[0], 0.0f);
    EXPECT_EQ(p.q_params.Qr1, 180.0f) << "the q line follows the count's skipped line";
    EXPECT_EQ(p.path_dur_params.nknots, -1);
    EXPECT_EQ(p.path_dur_params.rdur[0], 0.0f);
    EXPECT_EQ(p.path_dur_params.slast, 0.05f) << "slast is the line after the count";
    EXPECT_EQ(p.site_amp_params.namps, 11);
    EXPECT_EQ(p.rv.zup, 10.0f);

    // The echo writes the counts and no entry lines.
    std::ostringstream echo;
    korva::write_params(p, echo, 0);
    const auto got = lines_of(echo.str());
    const auto nsegs = std::find(got.begin(), got.end(), "    0");
    ASSERT_NE(nsegs, got.end());
    EXPECT_EQ(*(nsegs + 1), " q: fr1, Qr1, s1, ft1, ft2, fr2, qr2, s2, c_q");
    const auto nknots = std::find(got.begin(), got.end(), "   -1");
    ASSERT_NE(nknots, got.end());
    EXPECT_EQ(*(nknots + 1), "   5.000E-02");
}

TEST(GetParams, MissingOrShortFileIsFatal) {
    korva::ParameterSet p;
    test_support::ConsoleCapture cap;
    const std::string missing = kFixtures + "no-such-file.params";
    try {
        korva::get_params(p, missing, 0);
        ADD_FAILURE() << "missing file accepted";
    } catch (const textio::Fatal& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-file.params"), std::string::npos) << e.what();
    }
    // A directory of that name.
    try {
        korva::get_params(p, kFixtures, 0);
        ADD_FAILURE() << "directory accepted";
    } catch (const textio::Fatal& e) {
        EXPECT_NE(std::string(e.what()).find("directory"), std::string::npos) << e.what();
    }
    // The file ends before the rv line (line 45).
    const std::string shorter = variant_of_example("short.params", 0, "", 44);
    EXPECT_THROW(korva::get_params(p, shorter, 0), textio::Fatal);
    // A label where the density line should be.
    const std::string label = variant_of_example("label.params", 3, " rho beta");
    EXPECT_THROW(korva::get_params(p, label, 0), textio::Fatal);
}

TEST(GetParams, TrailingBlanksOfTheNameAreIgnored) {
    std::string name = kExample;
    name.resize(name.size() + 10, ' ');
    auto p = read_params(name, 0);
    EXPECT_EQ(p->gsprd_params.nsegs, 2);
}

}  // namespace
