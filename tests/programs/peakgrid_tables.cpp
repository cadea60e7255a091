// End-to-end tests of peakgrid: the table files (names, layout, values), the summary
// file, the console, the refusals of grids the tables cannot hold, the illegal i_type_rs
// stop, and the run time of a full grid.
//
// Reference values: every table cell is recomputed here with the random-vibration engine
// itself (gm_rv on the bundled generic-rock parameter file, with the motion switches of
// the table's kind), then scaled by the site factor zelv1v2f and the g conversion, and
// written in the table's F6.3 field. A program that calls the engine with the wrong
// switches, period, damping, distance or scale shows up as a different cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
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

const std::regex kDateLine(R"( Date: \d\d/\d\d/\d\d  )");
const std::regex kTimeLine(R"( Time: \d\d:\d\d:\d\d\.\d\d)");

// The settings of one control file.
struct GridCtl {
    std::string summary = "grid.sum";
    std::string stem = "gr";
    float v1 = 0.0f, v2 = 0.0f;
    float maglow = 5.0f, dmag = 1.0f;
    int nmag = 3;
    float rlow = 10.0f, rhigh = 100.0f;
    int ndist = 3;
    int g_units = 0;
    int i_type_rs = 2;
    float damp = 0.05f;
    std::vector<std::string> periods = {"-1.0"};
    int nper = -1;  // -1: the number of periods listed
};

std::string control_text(const GridCtl& c) {
    std::ostringstream s;
    s << "Test grid\n"
      << c.summary << "\n!line 3\n!line 4\n!parameter file:\n"
      << "wna-generic-rock.params\n!stem:\n"
      << c.stem << "\n!V1, V2:\n " << c.v1 << ' ' << c.v2 << "\n!maglow, dmag, nmag:\n " << c.maglow
      << ' ' << c.dmag << ' ' << c.nmag << "\n!rlow, rhigh, ndist:\n " << c.rlow << ' ' << c.rhigh
      << ' ' << c.ndist << "\n!g units:\n " << c.g_units << "\n!i_type_rs:\n " << c.i_type_rs
      << "\n!damp, nper:\n " << c.damp << ' '
      << (c.nper < 0 ? static_cast<int>(c.periods.size()) : c.nper) << "\n!periods:\n";
    for (const auto& per : c.periods) s << ' ' << per << '\n';
    return s.str();
}

fs::path prepare(const std::string& name, const std::string& ctl_text,
                 const std::string& ctl_name = "peakgrid.ctl") {
    const fs::path dir = e2e::scratch_dir(name);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    std::ofstream(dir / ctl_name) << ctl_text;
    return dir;
}

// The engine on the same parameter file, for the reference cells.
class Engine {
public:
    Engine() : p_(std::make_unique<korva::ParameterSet>()) {
        korva::get_params(*p_, e2e::example_params().string(), 0);
    }

    // log10 of the table cell for one period, distance and magnitude.
    float log_cell(const GridCtl& c, float period, float r, float amag) {
        korva::ParameterSet& p = *p_;
        p.magdist.r = r;
        p.magdist.amag = amag;
        p.rs.perosc = period;
        p.rs.damp = c.damp;
        float scale = 1.0f, amp = 1.0f, value = 0.0f;
        if (period < 0.0f) {
            p.const_params.igm_or_osc = 1;
            p.const_params.idisvelacc = 1;
            korva::gm_rv(p, value);
        } else if (period == 0.0f) {
            p.const_params.igm_or_osc = 1;
            p.const_params.idisvelacc = 2;
            korva::gm_rv(p, value);
            amp = korva::zelv1v2f(0.0f, c.v1, c.v2);
            if (c.g_units != 0) scale = 1.0f / 981.0f;
        } else {
            p.const_params.igm_or_osc = 2;
            korva::gm_rv(p, value);  // pseudo-velocity
            const float omega = p.const_params.twopi / period;
            if (c.i_type_rs == 0) value = value / omega;
            if (c.i_type_rs == 2) {
                value = value * omega;
                if (c.g_units != 0) scale = 1.0f / 981.0f;
            }
            amp = korva::zelv1v2f(period, c.v1, c.v2);
        }
        return std::log10(scale * amp * value);
    }

private:
    std::unique_ptr<korva::ParameterSet> p_;
};

Engine& engine() {
    static Engine e;
    return e;
}

// The magnitude heading and the rows of a table, at most 20 values a line.
std::vector<std::string> expected_grid_lines(const GridCtl& c, float period) {
    std::vector<std::string> lines;
    std::string heading = "  logR\\M:";
    for (int i = 0; i < c.nmag; ++i) {
        const float amag = c.maglow + static_cast<float>(i) * c.dmag;
        if (i == 20) {
            lines.push_back(heading);
            heading.clear();
        }
        heading += (i == 0 ? "  " : "   ") + textio::format("F4.2", amag);
    }
    lines.push_back(heading);
    const float dlogr = std::log10(c.rhigh / c.rlow) / static_cast<float>(c.ndist - 1);
    for (int j = 0; j < c.ndist; ++j) {
        const float r = c.rlow * std::pow(10.0f, static_cast<float>(j) * dlogr);
        std::string row = "  " + textio::format("F4.2", std::log10(r)) + "  ";
        for (int i = 0; i < c.nmag; ++i) {
            if (i == 20) {
                lines.push_back(row);
                row.clear();
            }
            const float amag = c.maglow + static_cast<float>(i) * c.dmag;
            row += " " + textio::format("F6.3", engine().log_cell(c, period, r, amag));
        }
        lines.push_back(row);
    }
    return lines;
}

// Checks a whole table file: kind line, header, heading and every row.
void expect_table(const fs::path& file, const std::string& kind_line, const GridCtl& c,
                  float period, const std::vector<std::string>& header_values) {
    SCOPED_TRACE(file.filename().string());
    const auto lines = e2e::read_lines(file);
    const auto grid = expected_grid_lines(c, period);
    ASSERT_EQ(lines.size(), 8 + grid.size());
    EXPECT_EQ(lines[0], kind_line);
    EXPECT_TRUE(std::regex_match(lines[1], kDateLine)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], kTimeLine)) << lines[2];
    EXPECT_EQ(lines[3], " file with input parameters: wna-generic-rock.par");
    EXPECT_EQ(lines[4], " maglow, maghigh, dmag, nmag:");
    EXPECT_EQ(lines[5], header_values[0]);
    EXPECT_EQ(lines[6], " rlow, rhigh, dlogr, ndist:");
    EXPECT_EQ(lines[7], header_values[1]);
    for (std::size_t k = 0; k < grid.size(); ++k)
        EXPECT_EQ(lines[8 + k], grid[k]) << "line " << 9 + k;
}

std::vector<std::string> tbl_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".tbl") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The period list -1, 0, 0.1, 1, 10 with stem gr and g units: five tables named by the
// period codes, pgv unscaled, pga and psa divided by 981.
TEST(PeakgridTables, PeriodListWithGUnitsGivesFiveNamedTables) {
    const fs::path dir = e2e::scratch_dir("peakgrid_gr");
    e2e::copy_fixture("peakgrid_gr.ctl", dir);
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    const auto run = e2e::run_program("peakgrid", dir, "peakgrid_gr.ctl\n");
    ASSERT_EQ(run.status, 0) << run.out_text;

    EXPECT_EQ(tbl_files(dir),
              (std::vector<std::string>{"gr__0p10.tbl", "gr__10p0.tbl", "gr__1p00.tbl",
                                        "gr___pga.tbl", "gr___pgv.tbl"}));
    GridCtl c;
    c.g_units = 1;
    const std::vector<std::string> header = {"    5.00  7.00  1.00   3",
                                             "     10.0  100.0    0.5   3"};
    expect_table(dir / "gr___pgv.tbl", " log pgv(cm/s)", c, -1.0f, header);
    expect_table(dir / "gr___pga.tbl", " log pga(g)", c, 0.0f, header);
    expect_table(dir / "gr__0p10.tbl", " log psa(g), T, damp =   0.1000  0.05", c, 0.1f, header);
    expect_table(dir / "gr__1p00.tbl", " log psa(g), T, damp =   1.0000  0.05", c, 1.0f, header);
    expect_table(dir / "gr__10p0.tbl", " log psa(g), T, damp =  10.0000  0.05", c, 10.0f, header);

    // Summary: control-file echo, parameter echo, fup, then one block per table.
    const auto sum = e2e::read_lines(dir / "peakgrid_gr.sum");
    ASSERT_GT(sum.size(), 30u);
    const auto pad80 = [](std::string s) {
        s.resize(80, ' ');
        return s;
    };
    const std::vector<std::string> head = {
        "",
        "   ***************** KORVA, Version  2.200 ************************",
        "",
        pad80("Grid of the generic rock model: pgv, pga and psa in g"),
        "peakgrid_gr.sum",
        pad80("!Control-file line 3: free text"),
        pad80("!line 4: free text"),
        pad80("!Name of parameter file:"),
        "wna-generic-rock.params",
        pad80("!Stem of the table-file names:"),
        "gr                  ",
        pad80("!V1, V2 (0 for either: no site factor):"),
        "     0.00    0.00",
        pad80("!maglow, dmag, nmag:"),
        "  5.00 1.00  3",
        pad80("!rlow, rhigh, ndist:"),
        "   10.00  100.00   3",
        " *** Results computed using PEAKGRID ***",
    };
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(sum[k], head[k]) << "line " << k + 1;
    EXPECT_TRUE(std::regex_match(sum[18], kDateLine)) << sum[18];
    EXPECT_TRUE(std::regex_match(sum[19], kTimeLine)) << sum[19];
    EXPECT_EQ(sum[20], " file with parameters: wna-generic-rock.par");
    EXPECT_EQ(sum[21], " Title:");

    const auto fup = std::find(sum.begin(), sum.end(), " fup calculated in driver =  6.282E+01");
    ASSERT_NE(fup, sum.end());
    EXPECT_EQ(*(fup - 1), " calculated fup =  6.282E+01");  // the end of the parameter echo
    std::vector<std::string> tail(fup + 1, sum.end());
    const std::vector<std::string> tail_head = {
        pad80("!g units (0 = cm/s/s, otherwise g):"),
        " 1",
        pad80("!i_type_rs (0 = Sd, 1 = psv, 2 = psa):"),
        " 2",
        pad80("!damp, nper:"),
        "  0.050   5",
    };
    ASSERT_EQ(tail.size(), tail_head.size() + 5 * 5);
    for (std::size_t k = 0; k < tail_head.size(); ++k) EXPECT_EQ(tail[k], tail_head[k]);
    const std::vector<std::pair<std::string, std::string>> blocks = {{"gr___pgv.tbl", "  -1.000"},
                                                                     {"gr___pga.tbl", "   0.000"},
                                                                     {"gr__0p10.tbl", "   0.100"},
                                                                     {"gr__1p00.tbl", "   1.000"},
                                                                     {"gr__10p0.tbl", "  10.000"}};
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::size_t k = tail_head.size() + 5 * b;
        EXPECT_EQ(tail[k], "");
        EXPECT_EQ(tail[k + 1], " Writing results into table  " + blocks[b].first);
        EXPECT_EQ(tail[k + 2],
                  " Perosc, V1, V2, AmpZEL: " + blocks[b].second + "    0.0   0.0  1.000E+00");
        EXPECT_TRUE(
            std::regex_match(tail[k + 3], std::regex(R"( Time Stop: \d\d:\d\d:\d\d\.\d\d)")));
        EXPECT_TRUE(std::regex_match(tail[k + 4],
                                     std::regex(R"( Elapsed time \(sec\): +\d\.\d{3}E[+-]\d\d)")))
            << tail[k + 4];
    }

    // Console: the prompt, the parameter file's trace, one progress line per cell; no banner.
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out[0], " Enter name of control file (cr = peakgrid.ctl; ctl-brk to quit): ");
    std::vector<std::string> progress;
    for (const auto& l : run.out)
        if (l.rfind("+ Patience!", 0) == 0) progress.push_back(l);
    ASSERT_EQ(progress.size(), 5u * 9u);
    EXPECT_EQ(progress.front(),
              "+ Patience! Computing pgv for perosc, r, m =   -1.00   10.0  5.00");
    EXPECT_EQ(progress[9], "+ Patience! Computing pga for perosc, r, m =    0.00   10.0  5.00");
    EXPECT_EQ(progress[18 + 5], "+ Patience! Computing rs for perosc, r, m =    0.10   31.6  7.00");
    EXPECT_EQ(progress.back(), "+ Patience! Computing rs for perosc, r, m =   10.00  100.0  7.00");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(),
                         "   ***************** KORVA, Version  2.200 ************************"),
              0);
}

// The response-spectral kinds with a site factor: Sd and psv (i_type_rs 0 and 1), which
// the g-units flag leaves in cm units, and psa (2) in cm/s/s; the pga table carries the site factor
// at period 0, the pgv table none. More than 20 magnitudes continue the heading and every row on a
// second line; one magnitude gives a single column with maghigh = maglow.
TEST(PeakgridTables, KindsSiteFactorAndGridShapes) {
    struct Case {
        const char* name;
        int i_type_rs;
        int nmag;
        int g_units;
        const char* pga_kind;
        const char* kind;  // kind line of the 0.5 s table
        const char* mag_header;
    };
    const Case cases[] = {
        {"sd", 0, 3, 1, " log pga(g)", " log Sd(cm), T, damp =   0.5000  0.05",
         "    5.00  5.20  0.10   3"},
        {"psv", 1, 1, 1, " log pga(g)", " log psv(cm/s), T, damp =   0.5000  0.05",
         "    5.00  5.00  0.10   1"},
        {"psa", 2, 25, 0, " log pga(cm/s/s)", " log psa(cm/s/s), T, damp =   0.5000  0.05",
         "    5.00  7.40  0.10  25"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GridCtl c;
        c.stem = "  site";  // leading blanks are trimmed; four characters are kept
        c.v1 = 0.76f;
        c.v2 = 0.31f;
        c.i_type_rs = k.i_type_rs;
        c.nmag = k.nmag;
        c.g_units = k.g_units;
        c.dmag = 0.1f;
        c.ndist = 2;
        c.periods = {"-2", "0", "0.5"};
        const fs::path dir = prepare(std::string("peakgrid_kind_") + k.name, control_text(c));
        const auto run = e2e::run_program("peakgrid", dir, "\n");
        ASSERT_EQ(run.status, 0) << run.out_text;
        EXPECT_EQ(tbl_files(dir),
                  (std::vector<std::string>{"site0p50.tbl", "site_pga.tbl", "site_pgv.tbl"}));
        const std::vector<std::string> header = {k.mag_header, "     10.0  100.0    1.0   2"};
        expect_table(dir / "site_pgv.tbl", " log pgv(cm/s)", c, -2.0f, header);
        expect_table(dir / "site_pga.tbl", k.pga_kind, c, 0.0f, header);
        expect_table(dir / "site0p50.tbl", k.kind, c, 0.5f, header);

        const auto sum = e2e::read_lines(dir / "grid.sum");
        const auto amp_line = [&](float per, float amp) {
            return " Perosc, V1, V2, AmpZEL:  " + textio::format("F7.3", per) + "    0.8   0.3 " +
                   textio::format("1P,E10.3", amp);
        };
        for (const auto& [per, amp] :
             {std::pair{-2.0f, 1.0f}, std::pair{0.0f, korva::zelv1v2f(0.0f, 0.76f, 0.31f)},
              std::pair{0.5f, korva::zelv1v2f(0.5f, 0.76f, 0.31f)}})
            EXPECT_NE(std::find(sum.begin(), sum.end(), amp_line(per, amp)), sum.end())
                << amp_line(per, amp);
    }
}

// Table-file names from the stem and the period code: the stem trimmed and cut to four
// characters (underscores where it is shorter), F4.2 codes below 10 s, F4.1 from 10 s.
TEST(PeakgridTables, TableFileNames) {
    struct Case {
        const char* stem;
        const char* period;
        const char* name;
    };
    const Case cases[] = {
        {"ab", "0.1", "ab__0p10.tbl"},  {"ab", "0", "ab___pga.tbl"},
        {"ab", "-1", "ab___pgv.tbl"},   {"ab", "2", "ab__2p00.tbl"},
        {"", "2", "____2p00.tbl"},      {"  abcdef", "0.04", "abcd0p04.tbl"},
        {"x", "9.99", "x___9p99.tbl"},  {"x", "10", "x___10p0.tbl"},
        {"x", "99.94", "x___99p9.tbl"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stem) + " " + k.period);
        GridCtl c;
        c.stem = k.stem;
        c.nmag = 1;
        c.ndist = 2;
        c.periods = {k.period};
        const fs::path dir = prepare("peakgrid_name", control_text(c));
        const auto run = e2e::run_program("peakgrid", dir, "\n");
        ASSERT_EQ(run.status, 0) << run.out_text;
        EXPECT_EQ(tbl_files(dir), std::vector<std::string>{k.name});
    }
}

// Grids the tables cannot hold are refused while the control file is read, with a
// diagnostic that quotes the value, a non-zero status and no table written, not even for
// the periods before a refused one.
TEST(PeakgridTables, GridsOutsideTheTablesAreRefusedBeforeAnyTable) {
    struct Case {
        const char* name;
        int nmag;
        int ndist;
        float rlow;
        const char* bad_period;
        const char* message;
    };
    const Case cases[] = {
        {"nmag0", 0, 3, 10.0f, nullptr, "line 12: nmag = 0 is outside 1 to 30"},
        {"nmag31", 31, 3, 10.0f, nullptr, "line 12: nmag = 31 is outside 1 to 30"},
        {"ndist1", 3, 1, 10.0f, nullptr, "line 14: ndist = 1 is below 2"},
        {"rlow0", 3, 3, 0.0f, nullptr, "line 14: rlow ="},
        {"per9996", 3, 3, 10.0f, "9.996", "line 24: period 9.996 s has no table-file code"},
        {"per100", 3, 3, 10.0f, "100", "line 24: period 100 s has no table-file code"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GridCtl c;
        c.nmag = k.nmag;
        c.ndist = k.ndist;
        c.rlow = k.rlow;
        c.periods = {"-1", "0"};
        if (k.bad_period) c.periods.push_back(k.bad_period);
        const fs::path dir = prepare(std::string("peakgrid_refuse_") + k.name, control_text(c));
        const auto run = e2e::run_program("peakgrid", dir, "\n");
        EXPECT_NE(run.status, 0);
        ASSERT_EQ(run.err.size(), 1u);
        EXPECT_NE(run.err[0].find("peakgrid.ctl " + std::string(k.message)), std::string::npos)
            << run.err[0];
        EXPECT_TRUE(tbl_files(dir).empty());
    }
}

// An illegal i_type_rs stops the run at the first positive period with the console
// message and a non-zero status; the tables before it are complete, the one being started
// stays empty under its unfinished name, and the unfinished summary keeps what was
// written, then the reason.
TEST(PeakgridTables, IllegalITypeRsStopsAtFirstPositivePeriod) {
    GridCtl c;
    c.i_type_rs = 3;
    c.periods = {"-1", "0.5", "0"};
    const fs::path dir = prepare("peakgrid_itype", control_text(c));
    const auto run = e2e::run_program("peakgrid", dir, "\n");
    EXPECT_NE(run.status, 0);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), " QUITTING!!! Illegal value of i_type_rs (=  3)");
    EXPECT_EQ(tbl_files(dir), (std::vector<std::string>{"gr___pgv.tbl"}));
    EXPECT_EQ(e2e::read_lines(dir / "gr___pgv.tbl").size(), 8u + 1u + 3u);
    EXPECT_TRUE(fs::exists(dir / "gr__0p50.tbl.partial"));
    EXPECT_TRUE(e2e::read_lines(dir / "gr__0p50.tbl.partial").empty());
    EXPECT_FALSE(fs::exists(dir / "grid.sum"));
    const auto sum = e2e::read_lines(dir / "grid.sum.partial");
    ASSERT_GE(sum.size(), 2u);
    EXPECT_EQ(sum[sum.size() - 2], "");  // the empty line that opens the 0.5 s table's block
    EXPECT_EQ(sum.back(), " *** Run not finished:  QUITTING!!! Illegal value of i_type_rs (=  3)");
}

// The control-file prompt: an empty answer takes peakgrid.ctl; a missing file gives the
// message and the prompt again; the end of standard input ends the run with a diagnostic
// instead of asking forever.
TEST(PeakgridTables, ControlFilePrompt) {
    GridCtl c;
    c.nmag = 1;
    c.ndist = 2;
    const fs::path dir = prepare("peakgrid_prompt", control_text(c));
    const std::string prompt = " Enter name of control file (cr = peakgrid.ctl; ctl-brk to quit): ";
    const std::string missing = " ******* CONTROL FILE DOES NOT EXIST ******* ";

    auto run = e2e::run_program("peakgrid", dir, "nosuch.ctl\n\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(run.out.size(), 3u);
    EXPECT_EQ(run.out[0], prompt);
    EXPECT_EQ(run.out[1], missing);
    EXPECT_EQ(run.out[2], prompt);
    EXPECT_EQ(tbl_files(dir), std::vector<std::string>{"gr___pgv.tbl"});

    run = e2e::run_program("peakgrid", dir, "nosuch.ctl\n", 10);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, (std::vector<std::string>{prompt, missing, prompt}));
    EXPECT_EQ(run.err.size(), 1u);
}

// Two periods whose short codes coincide (0.02 and 0.022 s both print as F4.2 "0.02")
// would write two different tables under one name, the second replacing the first: the
// run is refused while the control file is read, naming both periods and the name, and
// no table is written. Entries that give one and the same table (two negative periods,
// a period given twice) are not refused.
TEST(PeakgridTables, PeriodsWhoseTablesShareANameAreRefused) {
    GridCtl c;
    c.stem = "cl";
    c.nmag = 1;
    c.ndist = 2;
    c.periods = {"-1", "0.02", "0.5", "0.022"};
    fs::path dir = prepare("peakgrid_same_name", control_text(c));
    auto run = e2e::run_program("peakgrid", dir, "\n");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.err.size(), 1u);
    for (const char* part : {"peakgrid.ctl line 25", " 0.02 ", " 0.022 ", "cl__0p02.tbl"})
        EXPECT_NE(run.err[0].find(part), std::string::npos) << part << " in " << run.err[0];
    EXPECT_TRUE(tbl_files(dir).empty());
    const auto sum = e2e::read_lines(dir / "grid.sum.partial");
    ASSERT_TRUE(sum.size() > 1) << "the summary echo so far, then the reason";
    EXPECT_EQ(sum.back(), " *** Run not finished: " + run.err[0]);

    c.periods = {"-1", "-2", "0.5", "0.50"};
    dir = prepare("peakgrid_same_table", control_text(c));
    run = e2e::run_program("peakgrid", dir, "\n");
    EXPECT_EQ(run.status, 0) << (run.err.empty() ? "" : run.err[0]);
    EXPECT_EQ(tbl_files(dir), (std::vector<std::string>{"cl__0p50.tbl", "cl___pgv.tbl"}));
}

// --table-names=long: each positive period written with the decimals it needs to read
// back as the same period, at least two below 10 s and one from 10 s, "p" for the point.
// The names are worked out by hand from that rule.
TEST(PeakgridTables, LongTableNames) {
    struct Case {
        const char* period;
        const char* name;
    };
    const Case cases[] = {
        {"0.1", "ab__0p10.tbl"},    {"0.10", "ab__0p10.tbl"},   {"0.042", "ab__0p042.tbl"},
        {"0.022", "ab__0p022.tbl"}, {"2", "ab__2p00.tbl"},      {"9.996", "ab__9p996.tbl"},
        {"10", "ab__10p0.tbl"},     {"12.25", "ab__12p25.tbl"}, {"150", "ab__150p0.tbl"},
        {"0", "ab___pga.tbl"},      {"-1", "ab___pgv.tbl"},     {"0.0025", "ab__0p0025.tbl"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.period);
        GridCtl c;
        c.stem = "ab";
        c.nmag = 1;
        c.ndist = 2;
        c.periods = {k.period};
        const fs::path dir = prepare("peakgrid_long_name", control_text(c));
        const auto run = e2e::run_program("peakgrid", {"--table-names=long"}, dir, "\n");
        ASSERT_EQ(run.status, 0) << (run.err.empty() ? "" : run.err[0]);
        EXPECT_EQ(tbl_files(dir), std::vector<std::string>{k.name});
        const auto sum = e2e::read_lines(dir / "grid.sum");
        EXPECT_NE(std::find(sum.begin(), sum.end(),
                            std::string(" Writing results into table  ") + k.name),
                  sum.end());
    }
}

// The 91 standard periods, where the short names of 0.040, 0.042 and 0.044 s (and other
// runs of small steps) coincide: refused by default, 91 tables with long names.
TEST(PeakgridTables, StandardPeriodsGiveNinetyOneLongNamedTables) {
    struct Run {
        int from, to, step;  // ms
    };
    const Run runs[] = {{40, 50, 2},       {55, 100, 5},       {110, 200, 10},
                        {220, 500, 20},    {550, 1000, 50},    {1100, 2000, 100},
                        {2200, 5000, 200}, {5500, 10000, 500}, {11000, 15000, 1000}};
    GridCtl c;
    c.stem = "st";
    c.nmag = 1;
    c.ndist = 2;
    c.periods.clear();
    for (const Run& r : runs)
        for (int ms = r.from; ms <= r.to; ms += r.step)
            c.periods.push_back(std::to_string(ms / 1000) + "." +
                                std::to_string(1000 + ms % 1000).substr(1));
    ASSERT_EQ(c.periods.size(), 91u);

    fs::path dir = prepare("peakgrid_standard_short", control_text(c));
    auto run = e2e::run_program("peakgrid", dir, "\n");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.err.size(), 1u);
    EXPECT_NE(run.err[0].find("st__0p04.tbl"), std::string::npos) << run.err[0];
    EXPECT_TRUE(tbl_files(dir).empty());

    dir = prepare("peakgrid_standard_long", control_text(c));
    run = e2e::run_program("peakgrid", {"--table-names", "long"}, dir, "\n", 120);
    ASSERT_EQ(run.status, 0) << (run.err.empty() ? "" : run.err[0]);
    const auto names = tbl_files(dir);
    EXPECT_EQ(names.size(), 91u);
    for (const char* n : {"st__0p04.tbl", "st__0p042.tbl", "st__0p044.tbl", "st__0p055.tbl",
                          "st__0p10.tbl", "st__2p20.tbl", "st__10p0.tbl", "st__15p0.tbl"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(n))) << n;
}

// Any other value of --table-names is a usage error: status 2, before any file is opened.
TEST(PeakgridTables, TableNamesTakesShortOrLong) {
    GridCtl c;
    c.nmag = 1;
    c.ndist = 2;
    for (const char* mode : {"medium", "", "LONG"}) {
        SCOPED_TRACE(mode);
        const fs::path dir = prepare("peakgrid_names_mode", control_text(c));
        const auto run =
            e2e::run_program("peakgrid", {std::string("--table-names=") + mode}, dir, "\n");
        EXPECT_EQ(run.status, 2);
        ASSERT_FALSE(run.err.empty());
        EXPECT_NE(run.err[0].find("--table-names"), std::string::npos) << run.err[0];
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(fs::exists(dir / "grid.sum"));
    }
    const fs::path dir = prepare("peakgrid_names_short", control_text(c));
    EXPECT_EQ(e2e::run_program("peakgrid", {"--table-names=short"}, dir, "\n").status, 0);
    EXPECT_EQ(tbl_files(dir), std::vector<std::string>{"gr___pgv.tbl"});
}

// A grid of 20 magnitudes x 20 distances x 10 periods (4000 peaks) finishes in seconds.
TEST(PeakgridTables, FullGridRunTime) {
    constexpr double kMaxSeconds = 20.0;  // measured about 1 s on the development machine
    GridCtl c;
    c.maglow = 4.5f;
    c.dmag = 0.2f;
    c.nmag = 20;
    c.rlow = 1.0f;
    c.rhigh = 300.0f;
    c.ndist = 20;
    c.periods = {"-1", "0", "0.05", "0.1", "0.2", "0.5", "1", "2", "5", "10"};
    const fs::path dir = prepare("peakgrid_time", control_text(c));
    const auto t0 = std::chrono::steady_clock::now();
    const auto run = e2e::run_program("peakgrid", dir, "\n", 120);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(tbl_files(dir).size(), 10u);
    for (const auto& f : tbl_files(dir)) EXPECT_EQ(e2e::read_lines(dir / f).size(), 9u + 20u) << f;
    RecordProperty("seconds", std::to_string(seconds));
    std::cout << "[ time     ] 20 x 20 x 10 grid: " << seconds << " s\n";
    EXPECT_LT(seconds, kMaxSeconds);
}

}  // namespace
