// Bisection search in a monotonic table (ascending or descending).
#pragma once

#include <cstdint>

namespace korva {

// For xx[0..n-1] monotonic, returns j (counted from 1) such that x lies between xx(j) and
// xx(j+1), i.e. between xx[j-1] and xx[j]. j = 0 or j = n means x is outside the table;
// x equal to the first value gives 1, equal to the last value gives n - 1.
void locate(const float* xx, int32_t n, float x, int32_t& j);

}  // namespace korva
