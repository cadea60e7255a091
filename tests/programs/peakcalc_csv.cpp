// peakcalc --csv: a CSV file beside the summary file (one row per pair and ordinate),
// beside each psv column file and beside each peak-motion column file. Every value agrees
// with the line beside it to that line's printed precision; the periods are exact (the
// log range perlow (perhigh/perlow)^((i-1)/(nper-1)) in single precision, not the printed
// F8.4 labels); magnitude and distance are the typed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/printed.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::agrees_with_printed;
using test_support::blank_fields;
using test_support::csv_rows;

// Damping 0.05 and 5 periods from 0.1 to 10 s, fup as computed, two pairs: (20 km, M 6.5)
// with the peak-motion file and (80 km, M 7.5) without it.
const std::string kAnswers =
    "csv check\nwna-generic-rock.params\nrun.sum\ny\nn\nn\n0.05 0.1 10 5\nn\n"
    "20\n6.5\nm65.col\ny\nm65.pk\ny\n80\n7.5\nm75.col\nn\nn\n";
constexpr int kPeriods = 5;

float period(int i) {
    const float e = static_cast<float>(i) / static_cast<float>(kPeriods - 1);
    return 0.1f * std::pow(10.0f / 0.1f, e);
}

void expect_agrees(const std::string& csv, const std::string& printed, const std::string& what) {
    EXPECT_TRUE(agrees_with_printed(std::strtod(csv.c_str(), nullptr), printed))
        << what << ": " << csv << " against " << printed;
}

struct PairRun {
    float r, amag;
    std::string col, pk;  // pk empty: not asked for
};
const PairRun kPairs[] = {{20.0f, 6.5f, "m65.col", "m65.pk"}, {80.0f, 7.5f, "m75.col", ""}};

TEST(PeakcalcCsv, BesideTheSummaryAndEachColumnFile) {
    const fs::path dir = e2e::scratch_dir("peakcalc_csv");
    fs::copy_file(e2e::example_params(), dir / "wna-generic-rock.params");
    const auto r = e2e::run_program("peakcalc", dir, kAnswers, 60, {"--csv"});
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);

    // psv column files: per period, sd, psv, psa, psa/pga, domfreq.
    for (const PairRun& pr : kPairs) {
        const auto rows = csv_rows(dir / fs::path(pr.col).replace_extension(".csv"));
        const auto col = e2e::read_lines(dir / pr.col);
        ASSERT_EQ(rows.size(), 1u + kPeriods) << pr.col;
        ASSERT_EQ(col.size(), 1u + kPeriods) << pr.col;
        EXPECT_EQ(rows[0],
                  (std::vector<std::string>{"period_s", "frequency_hz", "sd_cm", "psv_cm_s",
                                            "psa_cm_s2", "psa_over_pga", "domfreq_hz"}));
        for (int i = 0; i < kPeriods; ++i) {
            const auto& row = rows[1 + static_cast<std::size_t>(i)];
            const auto printed = blank_fields(col[1 + static_cast<std::size_t>(i)]);
            ASSERT_EQ(row.size(), 7u);
            ASSERT_EQ(printed.size(), 7u);
            EXPECT_EQ(std::strtof(row[0].c_str(), nullptr), period(i)) << pr.col << " " << i;
            for (std::size_t q = 0; q < 7; ++q)
                expect_agrees(row[q], printed[q], pr.col + " column " + std::to_string(q));
        }
    }

    // Peak-motion column file: the two segment-end lines of twelve values. Its name beside
    // m65.pk would be m65.csv, the psv column file's: it takes the whole name instead.
    {
        const auto rows = csv_rows(dir / "m65.pk.csv");
        const auto pk = e2e::read_lines(dir / "m65.pk");
        ASSERT_EQ(rows.size(), 3u);
        ASSERT_EQ(pk.size(), 3u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{
                               "t_pgd_s", "pgd_cm", "w_pgd_cm_s", "w2_pgd_cm_s2", "t_pgv_s",
                               "pgv_over_w_cm", "pgv_cm_s", "w_pgv_cm_s2", "t_pga_s",
                               "pga_over_w2_cm", "pga_over_w_cm_s", "pga_cm_s2"}));
        for (std::size_t k = 1; k < 3; ++k) {
            const auto printed = blank_fields(pk[k]);
            ASSERT_EQ(rows[k].size(), 12u);
            ASSERT_EQ(printed.size(), 12u);
            for (std::size_t q = 0; q < 12; ++q)
                expect_agrees(rows[k][q], printed[q], "m65.pk column " + std::to_string(q));
        }
        EXPECT_FALSE(fs::exists(dir / "m75.pk.csv"));
    }

    // Summary: per pair pgd, pgv, pga, then the periods; value, psa and the by-products
    // against the result lines.
    const auto rows = csv_rows(dir / "run.csv");
    ASSERT_EQ(rows.size(), 1u + 2u * (3u + kPeriods));
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"magnitude", "distance_km", "measure", "period_s",
                                        "damping", "value", "unit", "psa_cm_s2", "domfreq_hz",
                                        "eps", "nx", "nz", "pk_rms", "zupusd", "arias_cm_s"}));
    const auto sum = e2e::read_lines(dir / "run.sum");
    std::vector<std::size_t> peak_lines, spectra_lines, arias_lines;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        if (sum[i].find("domfreq    eps      nx      nz pk_rms") != std::string::npos &&
            sum[i].find("per(s)") == std::string::npos)
            peak_lines.push_back(i + 1);
        if (sum[i].rfind("  per(s)    freq psv(cm/s)", 0) == 0) spectra_lines.push_back(i + 1);
        if (sum[i].find("Arias intensity (cm/s)") != std::string::npos)
            arias_lines.push_back(i + 1);
    }
    ASSERT_EQ(peak_lines.size(), 6u);
    ASSERT_EQ(spectra_lines.size(), 2u);
    ASSERT_EQ(arias_lines.size(), 2u);
    // the summary prints pga, pgv, pgd; the CSV holds pgd, pgv, pga
    const char* kMeasures[] = {"pgd", "pgv", "pga"};
    const char* kUnits[] = {"cm", "cm/s", "cm/s2"};
    for (std::size_t p = 0; p < 2; ++p) {
        const PairRun& pr = kPairs[p];
        for (std::size_t k = 0; k < 3 + kPeriods; ++k) {
            const auto& row = rows[1 + p * (3 + kPeriods) + k];
            const std::string what = "pair " + std::to_string(p + 1) + " row " + std::to_string(k);
            ASSERT_EQ(row.size(), 15u) << what;
            EXPECT_EQ(std::strtof(row[0].c_str(), nullptr), pr.amag) << what;
            EXPECT_EQ(std::strtof(row[1].c_str(), nullptr), pr.r) << what;
            if (k < 3) {
                EXPECT_EQ(row[2], kMeasures[k]) << what;
                EXPECT_EQ(row[3], "") << what;
                EXPECT_EQ(row[4], "") << what;
                EXPECT_EQ(row[6], kUnits[k]) << what;
                EXPECT_EQ(row[7], "") << what;
                // value, domfreq, eps, nx, nz, pk_rms
                const auto printed = blank_fields(sum[peak_lines[p * 3 + (2 - k)]]);
                ASSERT_EQ(printed.size(), 6u) << what;
                const std::size_t at[] = {5, 8, 9, 10, 11, 12};
                for (std::size_t q = 0; q < 6; ++q) expect_agrees(row[at[q]], printed[q], what);
                if (k == 2) {
                    expect_agrees(row[14], blank_fields(sum[arias_lines[p]])[0], what + " arias");
                } else {
                    EXPECT_EQ(row[14], "0") << what;
                }
            } else {
                const int i = static_cast<int>(k) - 3;
                EXPECT_EQ(row[2], "psv") << what;
                EXPECT_EQ(std::strtof(row[3].c_str(), nullptr), period(i)) << what;
                EXPECT_EQ(row[4], "0.05") << what;
                EXPECT_EQ(row[6], "cm/s") << what;
                // per, freq, psv, psa, domfreq, eps, nx, nz, pk_rms, zupusd
                const auto printed =
                    blank_fields(sum[spectra_lines[p] + static_cast<std::size_t>(i)]);
                ASSERT_EQ(printed.size(), 10u) << what;
                const std::size_t at[] = {3, 5, 7, 8, 9, 10, 11, 12, 13};
                const std::size_t from[] = {0, 2, 3, 4, 5, 6, 7, 8, 9};
                for (std::size_t q = 0; q < 9; ++q)
                    expect_agrees(row[at[q]], printed[from[q]], what);
            }
        }
    }
}

}  // namespace
