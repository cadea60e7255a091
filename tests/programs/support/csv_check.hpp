// Checks of a CSV file against the fixed-column file beside it, for the end-to-end tests
// of --csv: the CSV file read into its header and named columns, beside the field checks
// of support/printed.hpp (blank_fields, prints_as).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed.hpp"
#include "support/run_program.hpp"

namespace e2e {

struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The column of `name`; fails the test when there is none.
    std::size_t column(const std::string& name) const {
        for (std::size_t k = 0; k < header.size(); ++k)
            if (header[k] == name) return k;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    float value(std::size_t row, const std::string& name) const {
        return std::strtof(rows.at(row).at(column(name)).c_str(), nullptr);
    }
    const std::string& text(std::size_t row, const std::string& name) const {
        return rows.at(row).at(column(name));
    }
};

// The header and rows of a CSV file (no quoted fields in these files); every row must
// have as many fields as the header.
inline CsvTable read_csv(const std::filesystem::path& file) {
    CsvTable t;
    const std::vector<std::string> lines = read_lines(file);
    EXPECT_FALSE(lines.empty()) << file << " missing or empty";
    if (lines.empty()) return t;
    t.header = test_support::csv_fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i].empty()) << file << " line " << i + 1 << " is empty";
        t.rows.push_back(test_support::csv_fields(lines[i]));
        EXPECT_EQ(t.rows.back().size(), t.header.size()) << file << " line " << i + 1;
    }
    return t;
}

using test_support::blank_fields;
using test_support::prints_as;

// The fields of a line cut at fixed widths (SMC data: negative fields may touch).
inline std::vector<std::string> fixed_fields(const std::string& line, std::size_t width) {
    std::vector<std::string> fields;
    for (std::size_t c = 0; c + width <= line.size(); c += width) {
        fields.push_back(line.substr(c, width));
    }
    return fields;
}

// The golden case folder tests/programs/golden/PROGRAM/CASE copied into `dir` (its input
// files), with its standard input returned.
inline std::string golden_inputs(const std::string& program, const std::string& name,
                                 const std::filesystem::path& dir) {
    const std::filesystem::path c =
        std::filesystem::path(KORVA_SOURCE_DIR) / "tests/programs/golden" / program / name;
    for (const auto& f : std::filesystem::directory_iterator(c / "inputs")) {
        std::filesystem::copy_file(f.path(), dir / f.path().filename());
    }
    std::string input;
    for (const std::string& line : read_lines(c / "stdin")) input += line + "\n";
    return input;
}

// The golden case PROGRAM/CASE run in `dir` on its inputs and standard input with `args`.
inline RunResult run_golden(const std::string& program, const std::string& name,
                            const std::filesystem::path& dir,
                            const std::vector<std::string>& args) {
    const std::string input = golden_inputs(program, name, dir);
    return run_program(program, dir, input, 120, args);
}

// A batch run with --csv split in two shards (--shard 1/2 and 2/2 in `dir`) and merged by
// korva-merge --csv into dir/merged; every run must end with status 0.
inline void run_shards_and_merge(const std::string& program, const std::filesystem::path& dir,
                                 const std::string& control, int timeout_seconds) {
    for (const char* k : {"1/2", "2/2"}) {
        ASSERT_EQ(
            run_program(program, dir, "", timeout_seconds, {"--csv", "--shard", k, control}).status,
            0)
            << program << " --shard " << k;
    }
    ASSERT_EQ(run_program("korva-merge", dir, "", timeout_seconds,
                          {"--csv", "-o", "merged", "shard-1-of-2", "shard-2-of-2"})
                  .status,
              0);
}

// The CSV files of a whole run in `dir` and those of its merged shards in dir/merged: the
// same lines, and not empty.
inline void expect_merged_as_whole(const std::filesystem::path& dir,
                                   const std::vector<std::string>& csv_files) {
    for (const std::string& csv : csv_files) {
        const std::vector<std::string> whole = read_lines(dir / csv);
        EXPECT_FALSE(whole.empty()) << csv;
        EXPECT_EQ(read_lines(dir / "merged" / csv), whole) << csv;
    }
}

// The summary's result lines of each pair of a wavesynt or spekstat run against the rows
// of the summary's CSV file: the record-layout line (with te or without), the peaks and
// the Arias intensity with their relative errors.
inline void expect_pair_rows_agree(const std::vector<std::string>& sum, const CsvTable& csv,
                                   bool with_te) {
    std::size_t pair = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        if (sum[i].find("npw2, dt,") == std::string::npos) continue;
        ASSERT_LT(pair, csv.rows.size()) << "more pairs in the summary than CSV rows";
        const std::vector<std::string> layout = blank_fields(sum[i].substr(sum[i].find('=') + 1));
        const std::vector<std::string> peaks = blank_fields(sum[i + 2]);
        const std::vector<std::string> arias = blank_fields(sum[i + 4]);
        ASSERT_EQ(layout.size(), with_te ? 4u : 3u) << sum[i];
        ASSERT_EQ(peaks.size(), 6u) << sum[i + 2];
        ASSERT_EQ(arias.size(), 2u) << sum[i + 4];
        std::vector<std::pair<std::string, std::string>> expect = {
            {"npw2", layout[0]},      {"dt_s", layout[1]},     {"duration_s", layout.back()},
            {"pgd_cm", peaks[0]},     {"sem_pgd", peaks[1]},   {"pgv_cm_s", peaks[2]},
            {"sem_pgv", peaks[3]},    {"pga_cm_s2", peaks[4]}, {"sem_pga", peaks[5]},
            {"arias_cm_s", arias[0]}, {"sem_arias", arias[1]}};
        if (with_te) expect.push_back({"te_s", layout[2]});
        for (const auto& [name, printed] : expect) {
            EXPECT_TRUE(prints_as(csv.value(pair, name), printed))
                << "pair " << pair + 1 << " " << name << ": " << csv.text(pair, name)
                << " printed as " << printed;
        }
        ++pair;
    }
    EXPECT_EQ(pair, csv.rows.size());
}

}  // namespace e2e
