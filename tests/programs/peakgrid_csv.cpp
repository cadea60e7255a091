// peakgrid --csv: a CSV file beside every table file (long form, one row per cell) and
// beside the summary file (one row per table). Each table's values agree with the table
// file to its printed precision (F6.3 of log10), and the grid is exact: magnitudes
// maglow + i dmag and distances rlow 10^(j dlogr), dlogr = log10(rhigh/rlow)/(ndist - 1),
// evaluated here in single precision from the control file's numbers, not read from the
// tables' rounded labels.
//
// The runs are the control files of three golden cases (tests/programs/golden/peakgrid/).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/csv_check.hpp"
#include "support/printed.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::agrees_with_printed;
using test_support::blank_fields;
using test_support::csv_rows;

struct Table {
    std::string file;
    std::string measure, unit, period, damping;  // CSV fields as written
};

struct Case {
    std::string golden;  // case folder, whose inputs/ are the run's
    std::string summary;
    float maglow, dmag;
    int nmag;
    float rlow, rhigh;
    int ndist;
    std::vector<Table> tables;
};

const Case kCases[] = {
    {"small_grid",
     "small.sum",
     5.0f,
     1.0f,
     3,
     10.0f,
     100.0f,
     3,
     {{"gs___pgv.tbl", "pgv", "cm/s", "", ""},
      {"gs___pga.tbl", "pga", "cm/s2", "", ""},
      {"gs__0p20.tbl", "psa", "cm/s2", "0.2", "0.05"},
      {"gs__1p00.tbl", "psa", "cm/s2", "1", "0.05"},
      {"gs__10p0.tbl", "psa", "cm/s2", "10", "0.05"}}},
    {"site_factor_sd_g",
     "site.sum",
     4.5f,
     1.25f,
     3,
     2.0f,
     200.0f,
     3,
     {{"site_pga.tbl", "pga", "g", "", ""},
      {"site0p05.tbl", "sd", "cm", "0.05", "0.02"},
      {"site1p00.tbl", "sd", "cm", "1", "0.02"},
      {"site3p00.tbl", "sd", "cm", "3", "0.02"}}},
    // rows of 22 magnitudes continue on a second line in the table file
    {"twenty_two_magnitudes",
     "wide.sum",
     3.0f,
     0.25f,
     22,
     5.0f,
     50.0f,
     2,
     {{"w___0p50.tbl", "psv", "cm/s", "0.5", "0.05"}}},
};

// The printed fields of each distance row of a table: log10 r and the nmag values. The
// magnitude heading ("logR\M:" and nmag magnitudes) and each row continue on the next
// line when they hold more than 20 magnitudes.
std::vector<std::vector<std::string>> table_rows(const std::vector<std::string>& table, int nmag) {
    constexpr std::size_t kHeaderLines = 8;  // kind, date, time, parameters, grid lines
    const auto fields = static_cast<std::size_t>(1 + nmag);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t line = kHeaderLines; line < table.size(); ++line) {
        if (rows.empty() || rows.back().size() >= fields) rows.emplace_back();
        for (auto& f : blank_fields(table[line])) rows.back().push_back(f);
    }
    if (!rows.empty()) rows.erase(rows.begin());  // the magnitude heading
    return rows;
}

fs::path csv_beside(const fs::path& file) { return fs::path(file).replace_extension(".csv"); }

TEST(PeakgridCsv, TablesInLongFormOverTheComputedGrid) {
    for (const Case& c : kCases) {
        const fs::path dir = e2e::scratch_dir("peakgrid_csv_" + c.golden);
        for (const auto& f :
             fs::directory_iterator(fs::path(KORVA_SOURCE_DIR) / "tests" / "programs" / "golden" /
                                    "peakgrid" / c.golden / "inputs"))
            fs::copy_file(f.path(), dir / f.path().filename());
        const auto r = e2e::run_program("peakgrid", dir, "", 60, {"grid.ctl", "--csv"});
        ASSERT_EQ(r.status, 0) << c.golden << (r.err.empty() ? "" : ": " + r.err[0]);

        const float dlogr = std::log10(c.rhigh / c.rlow) / static_cast<float>(c.ndist - 1);
        for (const Table& t : c.tables) {
            const std::string what = c.golden + " " + t.file;
            const auto rows = csv_rows(csv_beside(dir / t.file));
            const auto table = table_rows(e2e::read_lines(dir / t.file), c.nmag);
            ASSERT_EQ(rows.size(), 1u + static_cast<std::size_t>(c.nmag * c.ndist)) << what;
            ASSERT_EQ(table.size(), static_cast<std::size_t>(c.ndist)) << what;
            EXPECT_EQ(rows[0], (std::vector<std::string>{"magnitude", "distance_km", "measure",
                                                         "period_s", "damping", "value", "unit"}))
                << what;
            std::size_t k = 1;
            for (int j = 0; j < c.ndist; ++j) {
                const auto& printed = table[static_cast<std::size_t>(j)];
                ASSERT_EQ(printed.size(), 1u + static_cast<std::size_t>(c.nmag)) << what;
                const float r = c.rlow * std::pow(10.0f, static_cast<float>(j) * dlogr);
                for (int i = 0; i < c.nmag; ++i, ++k) {
                    const auto& row = rows[k];
                    ASSERT_EQ(row.size(), 7u) << what << " row " << k;
                    const float m = c.maglow + static_cast<float>(i) * c.dmag;
                    EXPECT_EQ(std::strtof(row[0].c_str(), nullptr), m) << what << " row " << k;
                    EXPECT_EQ(std::strtof(row[1].c_str(), nullptr), r) << what << " row " << k;
                    EXPECT_EQ(row[2], t.measure) << what;
                    EXPECT_EQ(row[3], t.period) << what;
                    EXPECT_EQ(row[4], t.damping) << what;
                    EXPECT_EQ(row[6], t.unit) << what;
                    const double value = std::strtod(row[5].c_str(), nullptr);
                    EXPECT_TRUE(agrees_with_printed(std::log10(value),
                                                    printed[1 + static_cast<std::size_t>(i)]))
                        << what << " row " << k << ": " << row[5] << " against "
                        << printed[1 + static_cast<std::size_t>(i)];
                }
            }
        }

        // The summary: one row per table, its site factor as the summary line prints it.
        const auto rows = csv_rows(csv_beside(dir / c.summary));
        ASSERT_EQ(rows.size(), 1u + c.tables.size()) << c.golden;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"table_file", "measure", "period_s", "damping",
                                                     "v1_m_s", "v2_m_s", "amp_zel"}));
        std::vector<std::string> amp_zel;
        for (const auto& line : e2e::read_lines(dir / c.summary))
            if (line.rfind(" Perosc, V1, V2, AmpZEL:", 0) == 0)
                amp_zel.push_back(blank_fields(line).back());
        ASSERT_EQ(amp_zel.size(), c.tables.size()) << c.golden;
        for (std::size_t t = 0; t < c.tables.size(); ++t) {
            const auto& row = rows[1 + t];
            ASSERT_EQ(row.size(), 7u);
            EXPECT_EQ(row[0], c.tables[t].file);
            EXPECT_EQ(row[1], c.tables[t].measure);
            EXPECT_EQ(row[2], c.tables[t].period);
            EXPECT_EQ(row[3], c.tables[t].damping);
            EXPECT_TRUE(agrees_with_printed(std::strtod(row[6].c_str(), nullptr), amp_zel[t]))
                << c.golden << " " << row[6] << " against " << amp_zel[t];
        }
    }
}

// Shards write no CSV file; korva-merge --csv writes the whole run's, byte for byte.
TEST(PeakgridCsv, AMergeWritesTheWholeRunsFiles) {
    const fs::path dir = e2e::scratch_dir("peakgrid_csv_merge");
    e2e::golden_inputs("peakgrid", "small_grid", dir);
    ASSERT_EQ(e2e::run_program("peakgrid", dir, "", 60, {"grid.ctl", "--csv"}).status, 0);
    const fs::path whole = dir / "whole";
    fs::create_directory(whole);
    for (const auto& f : fs::directory_iterator(dir))
        if (f.path().extension() == ".csv") fs::rename(f.path(), whole / f.path().filename());
    ASSERT_NO_FATAL_FAILURE(e2e::run_shards_and_merge("peakgrid", dir, "grid.ctl", 60));
    // the merge writes below dir/merged only: a CSV file in dir was written by a shard
    for (const auto& f : fs::directory_iterator(dir))
        EXPECT_NE(f.path().extension(), ".csv") << "written by a shard: " << f.path();
    std::size_t files = 0;
    for (const auto& f : fs::directory_iterator(whole)) {
        ++files;
        EXPECT_EQ(test_support::read_file(dir / "merged" / f.path().filename()),
                  test_support::read_file(f.path()))
            << f.path().filename();
    }
    EXPECT_EQ(files, 6u) << "five tables and the summary";
}

// Without --csv no CSV file is written.
TEST(PeakgridCsv, NoneWithoutTheOption) {
    const fs::path dir = e2e::scratch_dir("peakgrid_csv_none");
    e2e::golden_inputs("peakgrid", "small_grid", dir);
    ASSERT_EQ(e2e::run_program("peakgrid", dir, "", 60, {"grid.ctl"}).status, 0);
    for (const auto& f : fs::directory_iterator(dir))
        EXPECT_NE(f.path().extension(), ".csv") << f.path();
}

}  // namespace
