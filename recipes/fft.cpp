#include "recipes/fft.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "recipes/error.hpp"
#include "textio/stop.hpp"

namespace korva {

void four1(float* data, int32_t nn, int32_t isign) {
    // 1-based access to the interleaved complex array, as in the index algebra below.
    float* const d = data - 1;
    const int32_t n = 2 * nn;

    // Bit-reversal reordering.
    int32_t j = 1;
    for (int32_t i = 1; i <= n - 1; i += 2) {
        if ((i & (2 * textio::kStopStride - 1)) == 1) textio::stop_point();  // a long record
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        int32_t m = n / 2;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }

    // Danielson-Lanczos butterflies; the twiddle w = exp(i m theta) is advanced by the
    // recurrence in double precision and rounded to 32 bits where it multiplies the data.
    int32_t mmax = 2;
    while (n > mmax) {
        textio::stop_point();  // once a stage
        const int32_t istep = 2 * mmax;
        const double theta = 6.28318530717959 / static_cast<double>(isign * mmax);
        const double s_half = std::sin(0.5 * theta);
        const double wpr = -2.0 * (s_half * s_half);
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (int32_t m = 1; m <= mmax - 1; m += 2) {
            const float wrs = static_cast<float>(wr);
            const float wis = static_cast<float>(wi);
            for (int32_t i = m; i <= n; i += istep) {
                const int32_t jj = i + mmax;
                const float tempr = wrs * d[jj] - wis * d[jj + 1];
                const float tempi = wrs * d[jj + 1] + wis * d[jj];
                d[jj] = d[i] - tempr;
                d[jj + 1] = d[i + 1] - tempi;
                d[i] = d[i] + tempr;
                d[i + 1] = d[i + 1] + tempi;
            }
            const double wtemp = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wtemp * wpi + wi;
        }
        mmax = istep;
    }
}

void realft(float* data, int32_t n, int32_t isign) {
    float* const d = data - 1;
    // n real samples are transformed as n/2 complex values, then the two interleaved
    // half-length transforms are separated (forward) or recombined (inverse).
    double theta = 3.141592653589793 / static_cast<double>(n / 2);
    const float c1 = 0.5f;
    float c2 = 0.0f;
    if (isign == 1) {
        c2 = -0.5f;
        four1(data, n / 2, +1);
    } else {
        c2 = 0.5f;
        theta = -theta;
    }
    const double s_half = std::sin(0.5 * theta);
    const double wpr = -2.0 * (s_half * s_half);
    const double wpi = std::sin(theta);
    double wr = 1.0 + wpr;
    double wi = wpi;
    const int32_t n2p3 = n + 3;
    for (int32_t i = 2; i <= n / 4; ++i) {
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        const int32_t i1 = 2 * i - 1;
        const int32_t i2 = i1 + 1;
        const int32_t i3 = n2p3 - i2;
        const int32_t i4 = i3 + 1;
        const float wrs = static_cast<float>(wr);
        const float wis = static_cast<float>(wi);
        const float h1r = c1 * (d[i1] + d[i3]);
        const float h1i = c1 * (d[i2] - d[i4]);
        const float h2r = -c2 * (d[i2] + d[i4]);
        const float h2i = c2 * (d[i1] - d[i3]);
        d[i1] = h1r + wrs * h2r - wis * h2i;
        d[i2] = h1i + wrs * h2i + wis * h2r;
        d[i3] = h1r - wrs * h2r + wis * h2i;
        d[i4] = -h1i + wrs * h2i + wis * h2r;
        const double wtemp = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + wtemp * wpi + wi;
    }
    if (isign == 1) {
        // Zero-frequency and Nyquist values, both real, packed into the first two places.
        const float h1r = d[1];
        d[1] = h1r + d[2];
        d[2] = h1r - d[2];
    } else {
        const float h1r = d[1];
        d[1] = c1 * (h1r + d[2]);
        d[2] = c1 * (h1r - d[2]);
        four1(data, n / 2, -1);
    }
}

namespace detail {

void sort_with_stack(int32_t n, float* arr, int32_t nstack) {
    constexpr int32_t kInsertionRun = 7;  // runs shorter than this are sorted by insertion
    constexpr int32_t kMaxStack = 50;
    if (nstack > kMaxStack) {
        nstack = kMaxStack;
    }
    std::array<int32_t, kMaxStack> istack{};
    float* const a1 = arr - 1;  // 1-based positions
    int32_t jstack = 0;
    int32_t l = 1;
    int32_t ir = n;
    for (;;) {
        if (ir - l < kInsertionRun) {
            for (int32_t j = l + 1; j <= ir; ++j) {
                const float a = a1[j];
                int32_t i = j - 1;
                for (; i >= l; --i) {
                    if (a1[i] <= a) {
                        break;
                    }
                    a1[i + 1] = a1[i];
                }
                a1[i + 1] = a;
            }
            if (jstack == 0) {
                return;
            }
            ir = istack[jstack - 1];
            l = istack[jstack - 2];
            jstack -= 2;
        } else {
            // Median of arr(l), arr(mid), arr(ir) goes to l+1 and is the partitioning
            // element; arr(l) <= a <= arr(ir) stop both scans inside the range.
            const int32_t k = (l + ir) / 2;
            std::swap(a1[k], a1[l + 1]);
            if (a1[l] > a1[ir]) std::swap(a1[l], a1[ir]);
            if (a1[l + 1] > a1[ir]) std::swap(a1[l + 1], a1[ir]);
            if (a1[l] > a1[l + 1]) std::swap(a1[l], a1[l + 1]);
            int32_t i = l + 1;
            int32_t j = ir;
            const float a = a1[l + 1];
            for (;;) {
                do {
                    ++i;
                } while (a1[i] < a);
                do {
                    --j;
                } while (a1[j] > a);
                if (j < i) {
                    break;
                }
                std::swap(a1[i], a1[j]);
            }
            a1[l + 1] = a1[j];
            a1[j] = a;
            jstack += 2;
            if (jstack > nstack) {
                error("NSTACK too small in sort");
            }
            // Push the larger part, go on with the smaller: the stack stays O(log n).
            if (ir - i + 1 >= j - l) {
                istack[jstack - 1] = ir;
                istack[jstack - 2] = i;
                ir = j - 1;
            } else {
                istack[jstack - 1] = j - 1;
                istack[jstack - 2] = l;
                l = i;
            }
        }
    }
}

}  // namespace detail

void sort(int32_t n, float* arr) { detail::sort_with_stack(n, arr, 50); }

}  // namespace korva
