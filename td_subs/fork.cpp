#include "td_subs/fork.hpp"

#include <cmath>

#include "textio/stop.hpp"

namespace korva {

void fork(int32_t lx, std::complex<float>* cx, float signi) {
    std::complex<float>* const c = cx - 1;  // 1-based positions
    const float sc = std::sqrt(1.0f / static_cast<float>(lx));
    const float pi = 4.0f * std::atan(1.0f);

    // Bit-reversal reordering; the unitary factor lx^(-1/2) is applied to every value
    // exactly once on the way.
    int32_t j = 1;
    for (int32_t i = 1; i <= lx; ++i) {
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        if (i <= j) {
            const std::complex<float> t = sc * c[j];
            c[j] = sc * c[i];
            c[i] = t;
        }
        int32_t m = lx / 2;
        while (j > m) {
            j -= m;
            m /= 2;
            if (m < 1) {
                break;
            }
        }
        j += m;
    }

    // Butterflies; each twiddle exp(i theta) is evaluated afresh (no recurrence).
    int32_t l = 1;
    while (l < lx) {
        textio::stop_point();  // once a stage
        const int32_t istep = 2 * l;
        for (int32_t m = 1; m <= l; ++m) {
            const float theta = (signi * pi / static_cast<float>(l)) * static_cast<float>(m - 1);
            const std::complex<float> w = std::exp(std::complex<float>(0.0f, theta));
            for (int32_t i = m; i <= lx; i += istep) {
                const int32_t jj = i + l;
                const std::complex<float> t = w * c[jj];
                c[jj] = c[i] - t;
                c[i] = c[i] + t;
            }
        }
        l = istep;
    }
}

}  // namespace korva
