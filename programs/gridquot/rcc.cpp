/*
 * Picks one field out of a line by a single left-to-right scan. The scan runs on a private copy in
 * which tabs have become blanks, one for one, so the reported positions also hold in the caller's
 * text. Outputs are cleared before the scan, so each early return leaves a blank field and zeros.
 */
#include "programs/gridquot/rcc.hpp"

#include <algorithm>
#include <iostream>

#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {

namespace {
constexpr int32_t kMaxText = 300;  // the longest text rcc splits
}

void rmv_tabs(std::string& text, int32_t n) {
    // A negative n is raised to 0 first; cast directly, it would become a huge size and blank tabs
    // throughout the text.
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max(n, 0)));
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\t') text[i] = ' ';
}

void rcc(int32_t n, const std::string& text, int32_t ncstr_in, std::string& field,
         int32_t& nc_field, int32_t& field_start, int32_t& field_end) {
    if (ncstr_in > kMaxText) {
        const std::string message =
            textio::format("A,1X,I5,A", "  WARNING: IN RCC, NCSTR_IN = ", ncstr_in,
                           " WHICH IS GREATER THAN THE DIMENSION OF THE WORK ARRAY; QUITTING!!!!!");
        textio::write(std::cout, "A", message);
        throw textio::ConsoleFailure(message);
    }
    std::string s =
        text.substr(0, std::min(text.size(), static_cast<std::size_t>(std::max(ncstr_in, 0))));
    rmv_tabs(s, static_cast<int32_t>(s.size()));

    // The length on entry is the field's width, so a caller must size the string first; an empty
    // one receives no text.
    const std::size_t declared = field.size();
    field.assign(declared, ' ');
    nc_field = 0;
    field_start = 0;
    field_end = 0;

    // positions are 0-based here, 1-based in the outputs
    const std::size_t last_pos = s.find_last_not_of(" ,");
    // Trailing separators lie beyond the last position, so in "a,," field 2 counts as absent, not
    // empty.
    if (last_pos == std::string::npos) return;
    const long last = static_cast<long>(last_pos);
    const std::size_t eq = s.find('=');
    long pos = (eq == std::string::npos) ? 0 : static_cast<long>(eq) + 1;

    auto skip_blanks = [&] {
        while (pos <= last && s[pos] == ' ') ++pos;
    };

    bool ended_by_blank = false;
    for (int32_t k = 1; k <= n; ++k) {
        skip_blanks();
        // In "a , b" the blank ended field 1, so this comma belongs to the same separator and
        // field 2 is "b". In "a,,b" a comma ended it, so field 2 is empty, with start 3 and end 2.
        if (k > 1 && ended_by_blank && pos <= last && s[pos] == ',') {
            // blanks, a comma and blanks are one separator
            ++pos;
            skip_blanks();
        }
        if (pos > last) return;  // the text ends before field n
        long start = pos;
        while (pos <= last && s[pos] != ' ' && s[pos] != ',') ++pos;
        long end = pos - 1;
        ended_by_blank = pos <= last && s[pos] == ' ';
        ++pos;  // past the separator
        if (k < n) continue;

        for (long i = start; i <= end; ++i) {
            if (s[i] == '>') {
                start = i + 1;
                break;
            }
        }
        nc_field = static_cast<int32_t>(std::max(end - start + 1, 0L));
        field_start = static_cast<int32_t>(start + 1);
        field_end = static_cast<int32_t>(start + nc_field);
        // Only the copy is cut: a 15-character name in a 12-character field still reports nc_field
        // = 15.
        for (int32_t i = 0; i < nc_field && static_cast<std::size_t>(i) < declared; ++i)
            field[i] = s[start + i];
    }
}

}  // namespace korva
