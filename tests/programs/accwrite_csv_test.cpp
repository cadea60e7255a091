// accwrite --csv: beside each SMC file a CSV file of its samples, time_s = (i-1) dt and
// acc_cm_s2 as the SMC file prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/csv_check.hpp"
#include "support/run_program.hpp"

namespace {

constexpr std::size_t kSmcField = 10;  // 8 acceleration fields of 10 columns a line

TEST(AccwriteCsv, SampleRowsAgreeWithEachSmcFile) {
    const auto dir = e2e::scratch_dir("accwrite_csv");
    const e2e::RunResult r = e2e::run_golden("accwrite", "two_smc_records", dir, {"--csv"});
    ASSERT_EQ(r.status, 0);
    for (const char* stem : {"run001", "run002"}) {
        SCOPED_TRACE(stem);
        const std::vector<std::string> smc = e2e::read_lines(dir / (std::string(stem) + ".smc"));
        const e2e::CsvTable csv = e2e::read_csv(dir / (std::string(stem) + ".csv"));
        ASSERT_EQ(csv.header, (std::vector<std::string>{"time_s", "acc_cm_s2"}));
        // the samples follow the last comment line ("|" in column 1)
        std::size_t first = 0;
        for (std::size_t i = 0; i < smc.size(); ++i)
            if (!smc[i].empty() && smc[i][0] == '|') first = i + 1;
        std::vector<std::string> printed;
        for (std::size_t i = first; i < smc.size(); ++i) {
            for (const std::string& f : e2e::fixed_fields(smc[i], kSmcField)) printed.push_back(f);
        }
        // npw2 = 8192 samples at dt = 0.005 s (the summary's npw2 and the parameter file)
        ASSERT_EQ(csv.rows.size(), 8192u);
        ASSERT_EQ(printed.size(), csv.rows.size());
        for (std::size_t i = 0; i < csv.rows.size(); ++i) {
            ASSERT_EQ(csv.value(i, "time_s"), static_cast<float>(i) * 0.005f) << "sample " << i;
            ASSERT_TRUE(e2e::prints_as(csv.value(i, "acc_cm_s2"), printed[i]))
                << "sample " << i << ": " << csv.text(i, "acc_cm_s2") << " printed as "
                << printed[i];
        }
    }
}

// Split in two shards and merged with --csv (each shard writes the CSV files of its records and the
// merge copies them): the same CSV files as the whole run, byte for byte.
TEST(AccwriteCsv, ShardedRunMergesToTheWholeRunsCsv) {
    const auto dir = e2e::scratch_dir("accwrite_csv_shards");
    e2e::golden_inputs("accwrite", "two_smc_records", dir);
    ASSERT_EQ(e2e::run_program("accwrite", dir, "", 120, {"--csv", "aw.ctl"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(e2e::run_shards_and_merge("accwrite", dir, "aw.ctl", 120));
    e2e::expect_merged_as_whole(dir, {"run001.csv", "run002.csv"});
}

}  // namespace
