/*
 * Builds a table-file name from a stem and a period; the period code is formed first, so a period
 * without one throws before fname is changed.
 */
#include "programs/peakgrid/construct_fname.hpp"

#include <charconv>

#include "textio/fatal.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

// The long code of a positive period: its shortest round-trip decimal, padded to the
// decimals of the short code.
std::string long_period_code(float period) {
    char buf[64];
    // Even the smallest floats take under 50 characters in fixed form, so buf is large enough and
    // res.ec goes unchecked.
    const auto res = std::to_chars(buf, buf + sizeof buf, period, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    std::size_t point = text.find('.');
    // A whole period such as 12 prints without a point; adding one lets the padding below give
    // 12.0.
    if (point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    const std::size_t min_decimals = period < 10.0f ? 2 : 1;
    while (text.size() - point - 1 < min_decimals) text += '0';
    text[point] = 'p';
    return text;
}

}  // namespace

bool period_code(float period, std::string& code, TableNames names) {
    if (period < 0.0f) {
        code = "_pgv";
        return true;
    }
    if (period == 0.0f) {
        code = "_pga";
        return true;
    }
    if (names == TableNames::long_names) {
        code = long_period_code(period);
        return true;
    }
    // 9.996 takes F4.2 but rounds to 10.00, five characters in a field of four.
    code = period < 10.0f ? textio::format("F4.2", period) : textio::format("F4.1", period);
    const auto point = code.find('.');
    if (point == std::string::npos) return false;  // the field overflowed into asterisks
    code[point] = 'p';
    return true;
}

void construct_fname(const std::string& stem, float period, std::string& fname, TableNames names) {
    std::string code;
    if (!period_code(period, code, names))
        throw textio::Fatal("period" + textio::free_format(period) +
                            " s has no table-file code (periods from 9.995 s to below 10 s "
                            "and from 99.95 s up are not supported)");
    fname = "____" + code + ".tbl";
    std::string s = stem;
    int32_t nchar = 0;
    textio::trim_c(s, nchar);
    // Stem ab turns ____0p10.tbl into ab__0p10.tbl; the limit of 4 keeps a longer stem off the
    // code.
    for (int32_t i = 0; i < nchar && i < 4; ++i) fname[i] = s[i];
}

}  // namespace korva
