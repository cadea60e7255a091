// The last guard of a run's results: no file is ever written with NaN or Infinity in it.
//
// Where no rule on the input can say beforehand that a result will be a number (a density
// of 0, a distance of 0, a site velocity that is not a number), the program checks the
// values it is about to write: the first one that is not finite ends the run with one
// line naming the file, the case and the quantity, and a non-zero status; the line is not
// written. textio::write holds the same check for every value it formats, as a safety net
// that names the layout and the field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace textio {

// Throws Fatal "FILE: CASE: QUANTITY = nan is not a finite number (...)" when `value` is
// NaN or infinite.
void require_finite(std::string_view file, std::string_view where, std::string_view quantity,
                    double value);

// The same for a series: names the first sample (1-based) that is not finite.
void require_finite(std::string_view file, std::string_view where, std::string_view quantity,
                    std::span<const float> values);

}  // namespace textio
