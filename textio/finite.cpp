/*
 * Checks values before the caller writes them: both overloads return silently when all is finite
 * and otherwise end in refuse, which throws Fatal.
 */
#include "textio/finite.hpp"

#include <cmath>

#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace textio {

namespace {

[[noreturn]] void refuse(std::string_view file, std::string_view where, std::string_view quantity,
                         double value) {
    std::string m(file);
    m += ": ";
    // An empty case is left out together with its colon, giving "FILE: QUANTITY = ...".
    if (!where.empty()) {
        m += where;
        m += ": ";
    }
    m += quantity;
    m += " = " + free_format(value).substr(1) +
         " is not a finite number (the model gives no motion here); not written";
    throw Fatal(m);
}

}  // namespace

void require_finite(std::string_view file, std::string_view where, std::string_view quantity,
                    double value) {
    if (!std::isfinite(value)) refuse(file, where, quantity, value);
}

void require_finite(std::string_view file, std::string_view where, std::string_view quantity,
                    std::span<const float> values) {
    // Stops at the first bad value; values[0] is reported as sample 1. An empty series passes.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            refuse(file, where, std::string(quantity) + " sample " + std::to_string(i + 1),
                   values[i]);
    }
}

}  // namespace textio
