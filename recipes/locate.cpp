#include "recipes/locate.hpp"

namespace korva {

void locate(const float* xx, int32_t n, float x, int32_t& j) {
    if (n < 1) {
        j = 0;  // an empty table: nothing to read, x is outside it
        return;
    }
    // jl and ju bracket x with 1-based table positions; 0 and n + 1 stand beyond the ends.
    int32_t jl = 0;
    int32_t ju = n + 1;
    const bool ascending = xx[n - 1] >= xx[0];
    while (ju - jl > 1) {
        const int32_t jm = (ju + jl) / 2;
        if ((x >= xx[jm - 1]) == ascending) {
            jl = jm;
        } else {
            ju = jm;
        }
    }
    if (x == xx[0]) {
        j = 1;
    } else if (x == xx[n - 1]) {
        j = n - 1;
    } else {
        j = jl;
    }
}

}  // namespace korva
