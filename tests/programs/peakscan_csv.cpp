// peakscan --csv: the CSV file beside the column file, one row per case.
#include <gtest/gtest.h>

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

const fs::path kCase = fs::path(KORVA_SOURCE_DIR) / "tests/programs/golden/peakscan/scan_cases";

float number(const std::string& field) { return std::strtof(field.c_str(), nullptr); }

// Every row, written back through the column file's layout, is the line of the case that
// the gfortran case generator printed (golden case peakscan/scan_cases, scan.col): the
// CSV carries the values behind the printed ones, each the shortest text that reads back
// to its 32-bit value. pgv and pga cases leave the period empty (their codes -1 and 0 in
// the column file), pgv its value in g. Without --csv no CSV file is written.
TEST(PeakscanCsv, OneRowPerCaseBehindTheColumnFile) {
    const fs::path dir = e2e::scratch_dir("peakscan_csv");
    for (const auto& f : fs::directory_iterator(kCase / "inputs"))
        fs::copy_file(f.path(), dir / f.path().filename());
    const auto r = e2e::run_program("peakscan", dir, "scan.ctl\n", 60, {"--csv", "--quiet"});
    ASSERT_EQ(r.status, 0);

    const std::vector<std::string> csv = e2e::read_lines(dir / "scan.csv");
    const std::vector<std::string> col = e2e::read_lines(kCase / "expected/scan.col");
    ASSERT_EQ(csv.size(), col.size());
    EXPECT_EQ(csv[0],
              "case,damping,period_s,magnitude,distance_km,measure,value,unit,value_g,arias_cm_s");
    for (std::size_t i = 1; i < csv.size(); ++i) {
        SCOPED_TRACE(csv[i]);
        const std::vector<std::string> f = test_support::csv_fields(csv[i]);
        ASSERT_EQ(f.size(), 10u);
        const std::string& measure = f[5];
        float period = 0.0f;
        if (measure == "pgv") {
            period = -1.0f;
            EXPECT_EQ(f[7], "cm/s");
            EXPECT_EQ(f[8], "");
        } else {
            EXPECT_EQ(f[7], "cm/s2");
            if (measure == "psa") period = number(f[2]);
        }
        EXPECT_EQ(f[2].empty(), measure != "psa");
        for (const std::size_t k : {1, 2, 3, 4, 6, 8, 9}) {
            if (!f[k].empty()) {
                EXPECT_EQ(textio::csv_field(number(f[k])), f[k]);
            }
        }
        std::ostringstream line;
        const float value = number(f[6]);
        textio::write(line,
                      "1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3",
                      std::stoi(f[0]), number(f[1]), period, number(f[3]), number(f[4]), value,
                      measure == "pgv" ? value : number(f[8]), number(f[9]));
        EXPECT_EQ(line.str(), col[i] + "\n");
    }

    const fs::path plain = e2e::scratch_dir("peakscan_no_csv");
    for (const auto& f : fs::directory_iterator(kCase / "inputs"))
        fs::copy_file(f.path(), plain / f.path().filename());
    ASSERT_EQ(e2e::run_program("peakscan", plain, "scan.ctl\n", 60, {"--quiet"}).status, 0);
    EXPECT_FALSE(fs::exists(plain / "scan.csv"));
}

}  // namespace
