/*
 * Forms CSV lines in memory and sends them to an output stream that is checked when it is closed.
 * A name comes from csv_name_beside, or from CsvNames when several result files need CSV names; a
 * CsvFile then holds its stream from construction on. Headers pass through csv_field here, while
 * row_fields joins its fields as they are, so its callers must have quoted them already.
 */
#include "textio/csv.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "textio/fatal.hpp"
#include "textio/files.hpp"

namespace textio {

namespace {

template <typename T>
std::string shortest(T v) {
    // An infinity or NaN would otherwise be written as a word; the empty field keeps the row's
    // column count.
    if (!std::isfinite(v)) return "";
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ptr);
}

}  // namespace

std::string csv_name_beside(const std::string& result_file) {
    std::string name = trimmed(result_file);
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // The dot must come at least two places after the last slash, so a name that only starts with
    // a dot has no extension: in "out/.psa" the slash is at 3 and the dot at 4, and 4 > 4 fails.
    const bool has_extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    if (has_extension && name.compare(dot, std::string::npos, ".csv") != 0) name.erase(dot);
    return name + ".csv";
}

std::string CsvNames::take(const std::string& result_file) {
    std::string name = csv_name_beside(result_file);
    if (std::find(given_.begin(), given_.end(), name) != given_.end()) {
        name = trimmed(result_file) + ".csv";
    }
    given_.push_back(name);
    return name;
}

std::string csv_field(float v) { return shortest(v); }
std::string csv_field(double v) { return shortest(v); }
std::string csv_field(int32_t v) { return std::to_string(v); }
std::string csv_field(int64_t v) { return std::to_string(v); }

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string q = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

CsvFile::CsvFile(const std::string& name, const std::string& what, const RunInputs& inputs)
    : name_(trimmed(name)), what_(what), os_(open_output_file(name, what, inputs)) {}

CsvFile::CsvFile(const std::string& name, const std::string& what)
    : name_(trimmed(name)), what_(what), os_(open_output_file(name, what)) {}

CsvFile::CsvFile(const std::string& name, const std::string& what, std::ofstream opened)
    : name_(trimmed(name)), what_(what), os_(std::move(opened)) {}

void CsvFile::header(std::initializer_list<std::string_view> columns) {
    std::vector<std::string> c(columns.begin(), columns.end());
    header(c);
}

void CsvFile::header(const std::vector<std::string>& columns) {
    std::vector<std::string> fields;
    for (const std::string& c : columns) fields.push_back(csv_field(c));
    row_fields(fields);
}

void CsvFile::row_fields(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += fields[i];
    }
    write_line(line);
}

void CsvFile::write_line(const std::string& line) { os_ << line << '\n'; }

// The stream's destructor would also close the file, but silently: a failed write is reported only
// through this call.
void CsvFile::close() { close_output_file(os_, what_); }

}  // namespace textio
