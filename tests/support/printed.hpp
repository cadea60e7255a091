// Checking a CSV file against the fixed-column file beside it:
//
//   csv_rows(path)             the rows of a CSV file split at commas (the header first)
//   blank_fields(line)         the fields of a fixed-column line split at blanks
//   printed_half_unit(field)   half a unit in the last printed place of an F or E field
//                              ("12.34" -> 0.005, "1.234E+02" -> 0.05)
//   agrees_with_printed(v, f)  |v - f| within half a unit of f's last place: the printed
//                              field is the value rounded to its layout (with room for
//                              the field read back as a float)
//   prints_as(v, f)            the same without that room, f with or without leading
//                              blanks; a field without a point or exponent must be v
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace test_support {

inline std::vector<std::vector<std::string>> csv_rows(const std::filesystem::path& file) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines_of_file(file)) rows.push_back(csv_fields(line));
    return rows;
}

inline std::vector<std::string> blank_fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> v;
    std::string f;
    while (in >> f) v.push_back(f);
    return v;
}

inline double printed_half_unit(const std::string& field) {
    const std::size_t e = field.find_first_of("Ee");
    const std::string mantissa = field.substr(0, e);
    const std::size_t dot = mantissa.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(field.c_str() + e + 1);
    return 0.5 * std::pow(10.0, exponent - decimals);
}

inline bool agrees_with_printed(double value, const std::string& field) {
    constexpr double kRelFloat = 1e-6;  // the field itself read back as a float
    const double printed = std::strtod(field.c_str(), nullptr);
    return std::fabs(value - printed) <=
           printed_half_unit(field) * (1.0 + kRelFloat) + kRelFloat * std::fabs(printed);
}

inline bool prints_as(double value, const std::string& printed) {
    const std::string f = printed.substr(printed.find_first_not_of(' '));
    const double shown = std::strtod(f.c_str(), nullptr);
    if (f.find_first_of(".Ee") == std::string::npos) return value == shown;
    return std::fabs(value - shown) <= printed_half_unit(f) * (1.0 + 1e-9);
}

}  // namespace test_support
