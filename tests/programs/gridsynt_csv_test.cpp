// gridsynt --csv: the CSV file beside the column file holds one row per case, the case's
// damping, period, magnitude and distance exactly as the control file gives them, and the
// column file's values to their printed precision, each named by what it measures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/csv_check.hpp"
#include "support/run_program.hpp"

namespace {

TEST(GridsyntCsv, CaseRowsAgreeWithTheColumnFile) {
    const auto dir = e2e::scratch_dir("gridsynt_csv");
    const e2e::RunResult r = e2e::run_golden("gridsynt", "control_file_cases", dir, {"--csv"});
    ASSERT_EQ(r.status, 0);

    const e2e::CsvTable csv = e2e::read_csv(dir / "gs.csv");
    const std::vector<std::string> col = e2e::read_lines(dir / "gs.col");
    ASSERT_EQ(csv.header,
              (std::vector<std::string>{"case", "damping", "period_s", "magnitude", "distance_km",
                                        "measure", "value", "unit", "value_g", "arias_cm_s"}));
    // the cases of gs.ctl: damp, perosc, amag, r
    struct Case {
        float damp, perosc, amag, r;
        const char* measure;
        const char* unit;
    };
    const std::vector<Case> cases = {
        {0.05f, 0.2f, 6.0f, 20.0f, "psa", "cm/s2"}, {0.05f, 1.0f, 6.0f, 20.0f, "psa", "cm/s2"},
        {0.05f, 0.0f, 6.0f, 20.0f, "pga", "cm/s2"}, {0.05f, -1.0f, 6.0f, 20.0f, "pgv", "cm/s"},
        {0.05f, 0.2f, 6.0f, 20.0f, "psa", "cm/s2"}, {0.05f, 0.2f, 6.5f, 40.0f, "psa", "cm/s2"},
        {0.05f, 1.0f, 6.5f, 40.0f, "psa", "cm/s2"}};
    ASSERT_EQ(csv.rows.size(), cases.size());
    ASSERT_EQ(col.size(), cases.size() + 1);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE("case " + std::to_string(k + 1));
        const Case& c = cases[k];
        EXPECT_EQ(csv.text(k, "case"), std::to_string(k + 1));
        EXPECT_EQ(csv.value(k, "damping"), c.damp);
        if (c.perosc > 0.0f)
            EXPECT_EQ(csv.value(k, "period_s"), c.perosc);
        else
            EXPECT_EQ(csv.text(k, "period_s"), "");  // pga and pgv have no period
        EXPECT_EQ(csv.value(k, "magnitude"), c.amag);
        EXPECT_EQ(csv.value(k, "distance_km"), c.r);
        EXPECT_EQ(csv.text(k, "measure"), c.measure);
        EXPECT_EQ(csv.text(k, "unit"), c.unit);
        // indx damp T M R psa(cgs) psa(g) Arias(cgs)
        const std::vector<std::string> f = e2e::blank_fields(col[k + 1]);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_TRUE(e2e::prints_as(csv.value(k, "value"), f[5])) << csv.text(k, "value");
        EXPECT_TRUE(e2e::prints_as(csv.value(k, "arias_cm_s"), f[7]));
        if (c.perosc < 0.0f) {
            EXPECT_EQ(csv.text(k, "value_g"), "");  // pgv has no value in g
        } else {
            EXPECT_TRUE(e2e::prints_as(csv.value(k, "value_g"), f[6])) << csv.text(k, "value_g");
        }
    }
}

// Split in two shards and merged with --csv (the merge writes the CSV file from the shards' parts):
// the same CSV files as the whole run, byte for byte.
TEST(GridsyntCsv, ShardedRunMergesToTheWholeRunsCsv) {
    const auto dir = e2e::scratch_dir("gridsynt_csv_shards");
    e2e::golden_inputs("gridsynt", "control_file_cases", dir);
    ASSERT_EQ(e2e::run_program("gridsynt", dir, "", 120, {"--csv", "gs.ctl"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(e2e::run_shards_and_merge("gridsynt", dir, "gs.ctl", 120));
    e2e::expect_merged_as_whole(dir, {"gs.csv"});
}

}  // namespace
