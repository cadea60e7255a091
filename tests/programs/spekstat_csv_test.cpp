// spekstat --csv: the CSV files beside the fstd column file and the summary agree with
// them to their printed precision; the frequencies are the computed grid exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/csv_check.hpp"
#include "support/run_program.hpp"

namespace {

TEST(SpekstatCsv, FourierAndSummaryRowsAgreeWithTheirFiles) {
    const auto dir = e2e::scratch_dir("spekstat_csv");
    const e2e::RunResult r = e2e::run_golden("spekstat", "fourier_statistics", dir, {"--csv"});
    ASSERT_EQ(r.status, 0);

    // fstd file "m60r20" (no extension): m60r20.csv
    const std::vector<std::string> fstd = e2e::read_lines(dir / "m60r20");
    const e2e::CsvTable csv = e2e::read_csv(dir / "m60r20.csv");
    ASSERT_EQ(csv.header,
              (std::vector<std::string>{"frequency_hz", "model_fas_cm_s", "last_fas_cm_s",
                                        "rms_fas_cm_s", "mean_fas_cm_s", "rms_to_mean"}));
    // npw2 = 8192 samples at dt = 0.005 s: 4097 frequencies from 0 to the Nyquist
    // frequency, f(i) = (i-1) df with df = 1/(npw2 dt) as a 32-bit real
    ASSERT_EQ(csv.rows.size(), 4097u);
    ASSERT_EQ(fstd.size(), 4098u);
    const float df = 1.0f / (8192.0f * 0.005f);
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
        ASSERT_EQ(csv.value(i, "frequency_hz"), static_cast<float>(i) * df) << "line " << i;
        const std::vector<std::string> f = e2e::blank_fields(fstd[i + 1]);
        ASSERT_EQ(f.size(), csv.header.size());
        for (std::size_t k = 0; k < f.size(); ++k) {
            ASSERT_TRUE(e2e::prints_as(std::strtof(csv.rows[i][k].c_str(), nullptr), f[k]))
                << "frequency " << i << " " << csv.header[k] << " " << csv.rows[i][k]
                << " printed as " << f[k];
        }
    }

    const e2e::CsvTable pairs = e2e::read_csv(dir / "ssf.csv");
    ASSERT_EQ(pairs.rows.size(), 1u);
    EXPECT_EQ(pairs.value(0, "magnitude"), 6.0f);
    EXPECT_EQ(pairs.value(0, "distance_km"), 20.0f);
    e2e::expect_pair_rows_agree(e2e::read_lines(dir / "ssf.sum"), pairs, false);
}

// The example's names, spekstat.sum and spekstat.fs, both give spekstat.csv: the summary
// keeps that name and the Fourier statistics go to spekstat.fs.csv, so neither CSV file
// replaces the other.
TEST(SpekstatCsv, FourierCsvNamedLikeTheSummaryCsvKeepsItsOwnFile) {
    const auto dir = e2e::scratch_dir("spekstat_csv_shared_stem");
    const std::string answers = "CSV names\n" + e2e::example_params().string() +
                                "\nspekstat.sum\ny\nn\nn\n0.05 0.05 5.0 9\n20\n6.5\n"
                                "spekstat.rs\nn\nn\nspekstat.fs\nn\n";
    const e2e::RunResult r = e2e::run_program("spekstat", dir, answers, 120, {"--csv"});
    ASSERT_EQ(r.status, 0) << r.out_text;

    const e2e::CsvTable fourier = e2e::read_csv(dir / "spekstat.fs.csv");
    ASSERT_FALSE(fourier.header.empty());
    EXPECT_EQ(fourier.header[0], "frequency_hz");
    EXPECT_EQ(fourier.rows.size() + 1, e2e::read_lines(dir / "spekstat.fs").size());
    const e2e::CsvTable pairs = e2e::read_csv(dir / "spekstat.csv");
    ASSERT_EQ(pairs.rows.size(), 1u);
    EXPECT_EQ(pairs.value(0, "magnitude"), 6.5f);
    EXPECT_EQ(pairs.value(0, "distance_km"), 20.0f);
}

}  // namespace
