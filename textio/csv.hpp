// CSV files beside the fixed-column files (--csv): one header row naming each column with
// its unit, then one row per case, period or cell, and no other lines. Numbers are written
// as the shortest decimal that reads back to the same value (a float as a float, a double
// as a double), so a CSV file carries the computed values, not their printed rounding.
//
//   CsvFile csv(csv_name_beside("peakcalc.out"), "the peak-motion CSV file", inputs);
//   csv.header({"magnitude", "distance_km", "pga_cm_s2"});
//   csv.row(m, r, pga);         // float, double, integer or text fields
//   csv.close();                // Fatal when a write failed
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "textio/file_names.hpp"

namespace textio {

// The CSV file's name for a result file: the name without its blanks and its last
// extension, then ".csv" ("psa.out" -> "psa.csv", "table" -> "table.csv"). A result file
// that already ends in ".csv" gets ".csv.csv", so that it is never overwritten.
std::string csv_name_beside(const std::string& result_file);

// Hands out the CSV names of the result files of a run (or of one pair of a run): the name
// beside each result file or, when a name handed out before is that name (m6.col and m6.pk
// both give m6.csv), the result file's trimmed whole name and ".csv" (m6.pk.csv).
class CsvNames {
public:
    std::string take(const std::string& result_file);

private:
    std::vector<std::string> given_;
};

// One field: the shortest round-trip decimal of a number, or a text quoted when it holds
// a comma, a quote or a line break. A non-finite number is written as an empty field.
std::string csv_field(float v);
std::string csv_field(double v);
std::string csv_field(int32_t v);
std::string csv_field(int64_t v);
std::string csv_field(std::string_view text);
inline std::string csv_field(const char* text) { return csv_field(std::string_view(text)); }
inline std::string csv_field(const std::string& text) { return csv_field(std::string_view(text)); }

class CsvFile {
public:
    // Opens `name` through open_output_file (an input of the run is refused).
    CsvFile(const std::string& name, const std::string& what, const RunInputs& inputs);
    CsvFile(const std::string& name, const std::string& what);
    // Takes a file already opened under `name` (a batch run's output, shard/shard.hpp).
    CsvFile(const std::string& name, const std::string& what, std::ofstream opened);

    void header(std::initializer_list<std::string_view> columns);
    void header(const std::vector<std::string>& columns);

    template <typename... Fields>
    void row(const Fields&... fields) {
        std::string line;
        ((line += csv_field(fields), line += ','), ...);
        if (!line.empty()) line.pop_back();
        write_line(line);
    }
    // A row whose fields are already formed by csv_field.
    void row_fields(const std::vector<std::string>& fields);

    void flush() { os_.flush(); }
    void close();  // Fatal naming the file when a write failed
    const std::string& name() const { return name_; }

private:
    void write_line(const std::string& line);
    std::string name_;
    std::string what_;
    std::ofstream os_;
};

}  // namespace textio
