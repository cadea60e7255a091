#include "programs/peakgrid/construct_fname.hpp"

#include "textio/fatal.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace korva {

bool period_code(float period, std::string& code) {
    if (period < 0.0f) {
        code = "_pgv";
        return true;
    }
    if (period == 0.0f) {
        code = "_pga";
        return true;
    }
    code = period < 10.0f ? textio::format("F4.2", period) : textio::format("F4.1", period);
    const auto point = code.find('.');
    if (point == std::string::npos) return false;  // the field overflowed into asterisks
    code[point] = 'p';
    return true;
}

void construct_fname(const std::string& stem, float period, std::string& fname) {
    fname = "________.tbl";
    std::string code;
    if (!period_code(period, code))
        throw textio::Fatal("period" + textio::free_format(period) +
                            " s has no table-file code (periods from 9.995 s to below 10 s "
                            "and from 99.95 s up are not supported)");
    std::string s = stem;
    int32_t nchar = 0;
    textio::trim_c(s, nchar);
    for (int32_t i = 0; i < nchar && i < 4; ++i) fname[i] = s[i];
    fname.replace(4, 4, code);
}

}  // namespace korva
