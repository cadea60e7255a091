// gridquot --csv: a CSV file beside each output table, one row per cell in long form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/run_program.hpp"
#include "textio/csv.hpp"
#include "textio/layout.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kGolden = fs::path(KORVA_SOURCE_DIR) / "tests/programs/golden/gridquot";

float number(const std::string& field) { return std::strtof(field.c_str(), nullptr); }

struct CsvCase {
    const char* golden;  // the golden case whose inputs run
    std::vector<std::string> args;
    const char* input;
    const char* table;  // an output table of the run, in the case's expected files
    const char* csv;
    std::vector<std::string> grid;  // magnitude,distance_km,measure,period_s,damping per cell
};

// The grids and kinds by hand from the tables' grid and kind lines: log_ratios' tables
// hold psa (T 0.2 s, damping 0.05) at magnitudes 5, 6, 7 (maglow 5, dmag 1) and distances
// 10 and 100 km; plain_ratios' hold pga (no period or damping) at 5.5 and 6 and at 5 and
// 50 km. The ratios, written back through the table's row layout T3,F4.2,T9,20(1X,F6.3)
// with log10 of the distance, give the rows the gfortran ratio generator printed
// (expected ratio.tbl, c.tbl), each the shortest text that reads back to its 32-bit value.
TEST(GridquotCsv, OneRowPerCellBehindEachTable) {
    const std::vector<CsvCase> table = {
        {"log_ratios",
         {"--csv"},
         "ratios.ctl\nratios.sum\n\n",
         "ratio.tbl",
         "ratio.csv",
         {"5,10,psa,0.2,0.05", "6,10,psa,0.2,0.05", "7,10,psa,0.2,0.05", "5,100,psa,0.2,0.05",
          "6,100,psa,0.2,0.05", "7,100,psa,0.2,0.05"}},
        {"plain_ratios",
         {"plain.ctl", "--plain", "--summary", "plain.sum", "--csv"},
         "",
         "c.tbl",
         "c.csv",
         {"5.5,5,pga,,", "6,5,pga,,", "5.5,50,pga,,", "6,50,pga,,"}},
    };
    for (const CsvCase& c : table) {
        SCOPED_TRACE(c.golden);
        const fs::path dir = e2e::scratch_dir(std::string("gridquot_csv_") + c.golden);
        for (const auto& f : fs::directory_iterator(kGolden / c.golden / "inputs"))
            fs::copy_file(f.path(), dir / f.path().filename());
        ASSERT_EQ(e2e::run_program("gridquot", dir, c.input, 30, c.args).status, 0);

        const std::vector<std::string> csv = e2e::read_lines(dir / c.csv);
        ASSERT_EQ(csv.size(), c.grid.size() + 1);
        EXPECT_EQ(csv[0], "magnitude,distance_km,measure,period_s,damping,value,unit");
        const std::vector<std::string> tbl =
            e2e::read_lines(kGolden / c.golden / "expected" / c.table);
        const std::size_t nmag = c.grid.size() / (tbl.size() - 9);
        std::vector<float> row;
        for (std::size_t k = 0; k < c.grid.size(); ++k) {
            SCOPED_TRACE(csv[k + 1]);
            const std::vector<std::string> f = test_support::csv_fields(csv[k + 1]);
            ASSERT_EQ(f.size(), 7u);
            EXPECT_EQ(f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[4], c.grid[k]);
            EXPECT_EQ(f[6], "ratio");
            EXPECT_EQ(textio::csv_field(number(f[5])), f[5]);
            row.push_back(number(f[5]));
            if (row.size() < nmag) continue;
            std::ostringstream line;
            textio::write(line, "T3,F4.2,T9,20(1X,F6.3)", std::log10(number(f[1])), row);
            EXPECT_EQ(line.str(), tbl[9 + k / nmag] + "\n");
            row.clear();
        }
    }
}

}  // namespace
