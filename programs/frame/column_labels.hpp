// The labels of a column file's heading: each column's prefix followed by one tag that
// says which run the columns came from ("psv:rs______" for the file rs.col, "T:ab" for
// the control file's label "ab").
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace korva {

// The tag of a result file's columns: the characters of its trimmed name before the first
// "." (at most 8; none when the name has no "." or begins with one), then "_" up to 8
// characters. file_tag("rs.col") is "rs______".
std::string file_tag(const std::string& trimmed_name);

// Each prefix followed by `tag`: column_labels({" sd:", "psv:"}, "rs______") is
// {" sd:rs______", "psv:rs______"}.
template <std::size_t N>
std::array<std::string, N> column_labels(const char* const (&prefixes)[N], const std::string& tag) {
    std::array<std::string, N> labels;
    for (std::size_t i = 0; i < N; ++i) labels[i] = prefixes[i] + tag;
    return labels;
}

}  // namespace korva
