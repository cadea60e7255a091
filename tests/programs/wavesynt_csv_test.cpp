// wavesynt --csv: the CSV files beside the summary, the response-spectrum column files and
// the time-series files agree with them to their printed precision; the grids (periods,
// sample times) and the pairs' magnitudes and distances are the computed values exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/csv_check.hpp"
#include "support/run_program.hpp"

namespace {

struct CsvRun {
    std::filesystem::path dir;
    e2e::RunResult result;
};

// The golden main path (two pairs, response spectra, two saved records) with --csv, in a
// folder of the test's own.
CsvRun csv_run() {
    CsvRun r;
    r.dir = e2e::scratch_dir(std::string("wavesynt_csv_") +
                             testing::UnitTest::GetInstance()->current_test_info()->name());
    r.result = e2e::run_golden("wavesynt", "spectra_records_two_pairs", r.dir, {"--csv"});
    return r;
}

TEST(WavesyntCsv, SummaryRowsAreThePairsResults) {
    const CsvRun run = csv_run();
    ASSERT_EQ(run.result.status, 0);
    const e2e::CsvTable csv = e2e::read_csv(run.dir / "td.csv");
    ASSERT_EQ(csv.rows.size(), 2u);
    // the distances and magnitudes answered, as 32-bit reals
    const float mr[2][2] = {{6.0f, 20.0f}, {6.5f, 40.0f}};
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(csv.value(k, "magnitude"), mr[k][0]);
        EXPECT_EQ(csv.value(k, "distance_km"), mr[k][1]);
    }
    e2e::expect_pair_rows_agree(e2e::read_lines(run.dir / "td.sum"), csv, true);
}

TEST(WavesyntCsv, ResponseSpectrumRowsAgreeWithTheColumnFile) {
    const CsvRun run = csv_run();
    ASSERT_EQ(run.result.status, 0);
    for (const char* stem : {"rs", "m65r40"}) {
        SCOPED_TRACE(stem);
        const std::vector<std::string> col =
            e2e::read_lines(run.dir / (std::string(stem) + ".col"));
        const e2e::CsvTable csv = e2e::read_csv(run.dir / (std::string(stem) + ".csv"));
        ASSERT_EQ(csv.rows.size() + 1, col.size());
        for (std::size_t j = 0; j < csv.rows.size(); ++j) {
            const std::vector<std::string> f = e2e::blank_fields(col[j + 1]);
            ASSERT_EQ(f.size(), 6u);
            // the standard periods have at most three decimals: the printed period is the
            // period itself, and the frequency its 32-bit reciprocal
            const float per = std::strtof(f[0].c_str(), nullptr);
            EXPECT_EQ(csv.value(j, "period_s"), per);
            EXPECT_EQ(csv.value(j, "frequency_hz"), 1.0f / per);
            EXPECT_EQ(csv.value(j, "damping"), 0.05f);
            const char* names[] = {"psd_cm", "psv_cm_s", "psa_cm_s2", "sem_psv"};
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_TRUE(e2e::prints_as(csv.value(j, names[k]), f[k + 2]))
                    << "period " << f[0] << " " << names[k] << " " << csv.text(j, names[k]);
            }
            // the sd beside the relative error of the mean: sem = sd/sqrt(20)/psv
            EXPECT_NEAR(csv.value(j, "sd_psv_cm_s") / std::sqrt(20.0f) / csv.value(j, "psv_cm_s"),
                        csv.value(j, "sem_psv"), 1e-6 * csv.value(j, "sem_psv"));
        }
    }
}

// The peak-motion file's two lines: every value as printed, and the segment ends at the
// first and last of the standard periods (0.04 s and 15 s) exactly.
TEST(WavesyntCsv, PeakMotionRowsAgreeWithTheColumnFile) {
    const CsvRun run = csv_run();
    ASSERT_EQ(run.result.status, 0);
    const std::vector<std::string> col = e2e::read_lines(run.dir / "pm.col");
    const e2e::CsvTable csv = e2e::read_csv(run.dir / "pm.csv");
    ASSERT_EQ(csv.header.size(), 12u);
    ASSERT_EQ(csv.rows.size(), 2u);
    ASSERT_EQ(col.size(), 3u);
    for (std::size_t k = 0; k < 2; ++k) {
        const std::vector<std::string> f = e2e::blank_fields(col[k + 1]);
        ASSERT_EQ(f.size(), 12u);
        for (std::size_t c = 0; c < 12; ++c) {
            EXPECT_TRUE(e2e::prints_as(std::strtof(csv.rows[k][c].c_str(), nullptr), f[c]))
                << "line " << k + 1 << " " << csv.header[c] << " " << csv.rows[k][c];
        }
    }
    EXPECT_EQ(csv.value(0, "t_pga_s"), 0.04f);
    EXPECT_EQ(csv.value(1, "t_pgd_s"), 15.0f);
}

TEST(WavesyntCsv, TimeSeriesRowsAgreeWithTheRecordFile) {
    const CsvRun run = csv_run();
    ASSERT_EQ(run.result.status, 0);
    for (const char* stem : {"avd", "ts2"}) {
        SCOPED_TRACE(stem);
        const std::vector<std::string> col =
            e2e::read_lines(run.dir / (std::string(stem) + ".col"));
        const e2e::CsvTable csv = e2e::read_csv(run.dir / (std::string(stem) + ".csv"));
        ASSERT_EQ(csv.header,
                  (std::vector<std::string>{"time_s", "acc_cm_s2", "vel_cm_s", "dis_cm"}));
        ASSERT_EQ(csv.rows.size(), 8192u);
        ASSERT_EQ(col.size(), 8193u);
        for (std::size_t i = 0; i < csv.rows.size(); ++i) {
            // t = (i-1) dt with dt = 0.005 s from the parameter file
            ASSERT_EQ(csv.value(i, "time_s"), static_cast<float>(i) * 0.005f) << "sample " << i;
            const std::vector<std::string> f = e2e::blank_fields(col[i + 1]);
            ASSERT_EQ(f.size(), 4u);
            const char* names[] = {"time_s", "acc_cm_s2", "vel_cm_s", "dis_cm"};
            for (std::size_t k = 0; k < 4; ++k) {
                ASSERT_TRUE(e2e::prints_as(csv.value(i, names[k]), f[k]))
                    << "sample " << i << " " << names[k] << " " << csv.text(i, names[k]);
            }
        }
    }
}

}  // namespace

// Result files of one stem: the summary keeps m6.csv, the time series (written first) and
// the response spectrum take their whole names, so that no CSV file replaces another.
TEST(WavesyntCsv, CsvNamesTakenAlreadyUseTheWholeName) {
    const auto dir = e2e::scratch_dir("wavesynt_csv_names");
    e2e::golden_inputs("wavesynt", "spectra_records_two_pairs", dir);
    const std::string input =
        "csv names\nwna.params\nm6.sum\ny\nn\ny\n0.05\n20.0\n6.0\n"
        "m6.col\nn\ny\n1\nm6.ts\nn\n";
    ASSERT_EQ(e2e::run_program("wavesynt", dir, input, 120, {"--csv"}).status, 0);
    const struct {
        const char* csv;
        const char* first_column;
    } files[] = {{"m6.csv", "magnitude"}, {"m6.ts.csv", "time_s"}, {"m6.col.csv", "period_s"}};
    for (const auto& f : files) {
        const e2e::CsvTable t = e2e::read_csv(dir / f.csv);
        ASSERT_FALSE(t.header.empty()) << f.csv;
        EXPECT_EQ(t.header[0], f.first_column) << f.csv;
    }
}
