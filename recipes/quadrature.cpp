#include "recipes/quadrature.hpp"

#include <array>
#include <cmath>
#include <string>

#include "recipes/error.hpp"
#include "textio/fatal.hpp"
#include "textio/stop.hpp"

namespace korva {

namespace {

constexpr float kEps = 1.0e-6f;  // relative accuracy of both Romberg schemes
constexpr int32_t kPoints = 5;   // stages extrapolated together
constexpr int32_t kMaxStagesTrap = 20;
constexpr int32_t kMaxStagesMid = 14;

}  // namespace

void trapzd(const RealFunction& func, float a, float b, float& s, int32_t n) {
    if (n == 1) {
        const float fa = func(a);
        const float fb = func(b);
        s = 0.5f * (b - a) * (fa + fb);
        return;
    }
    const int32_t it = int32_t{1} << (n - 2);
    const float tnm = static_cast<float>(it);
    const float del = (b - a) / tnm;
    float x = a + 0.5f * del;
    float sum = 0.0f;
    for (int32_t j = 0; j < it; ++j) {
        sum = sum + func(x);
        x = x + del;
    }
    s = 0.5f * (s + (b - a) * sum / tnm);
}

void polint(const float* xa, const float* ya, int32_t n, float x, float& y, float& dy) {
    if (n < 1 || n > kPolintMaxPoints) {
        throw textio::Fatal("polint: " + std::to_string(n) + " points, it takes 1 to " +
                            std::to_string(kPolintMaxPoints));
    }
    std::array<float, kPolintMaxPoints> c{};
    std::array<float, kPolintMaxPoints> d{};
    // ns is the 1-based position of the point nearest x; ties keep the earlier one.
    int32_t ns = 1;
    float dif = std::fabs(x - xa[0]);
    for (int32_t i = 1; i <= n; ++i) {
        const float dift = std::fabs(x - xa[i - 1]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i - 1] = ya[i - 1];
        d[i - 1] = ya[i - 1];
    }
    y = ya[ns - 1];
    ns = ns - 1;
    for (int32_t m = 1; m <= n - 1; ++m) {
        for (int32_t i = 1; i <= n - m; ++i) {
            const float ho = xa[i - 1] - x;
            const float hp = xa[i + m - 1] - x;
            const float w = c[i] - d[i - 1];
            float den = ho - hp;
            if (den == 0.0f) {
                error(" denominator = 0 in polint");
            }
            den = w / den;
            d[i - 1] = hp * den;
            c[i - 1] = ho * den;
        }
        // Take the correction that keeps the path through the tableau closest to x.
        if (2 * ns < n - m) {
            dy = c[ns];
        } else {
            dy = d[ns - 1];
            ns = ns - 1;
        }
        y = y + dy;
    }
}

namespace {

// Romberg extrapolation to h = 0 over the stages of a refinement rule: after each stage
// from the kPoints-th on, the last kPoints stage values are extrapolated by polint in
// h^2 (which each stage divides by h2_divisor); the integral is accepted once the
// extrapolation's correction is at most kEps of it. After max_stages stages, `message`.
template <int32_t max_stages, class Stage>
void romberg(const Stage& stage, float h2_divisor, std::string_view message, float& ss,
             std::ostream& console = std::cout) {
    std::array<float, max_stages + 1> s{};
    std::array<float, max_stages + 1> h{};
    h[0] = 1.0f;
    for (int32_t j = 1; j <= max_stages; ++j) {
        if (j > 8) textio::stop_point();  // a stage of thousands of points: a long ordinate
        stage(s[j - 1], j);
        if (j >= kPoints) {
            float dss = 0.0f;
            polint(&h[j - kPoints], &s[j - kPoints], kPoints, 0.0f, ss, dss);
            if (std::fabs(dss) <= kEps * std::fabs(ss)) {
                return;
            }
        }
        s[j] = s[j - 1];
        h[j] = h[j - 1] / h2_divisor;
    }
    error(message, console);
}

}  // namespace

void qromb(const RealFunction& func, float a, float b, float& ss, std::ostream& console) {
    // The trapezoidal error is a series in h^2; each stage halves h.
    romberg<kMaxStagesTrap>([&](float& s, int32_t n) { trapzd(func, a, b, s, n); }, 4.0f,
                            " Too many steps in qromb", ss, console);
}

void midpnt(const RealFunction& func, float a, float b, float& s, int32_t n) {
    if (n == 1) {
        s = (b - a) * func(0.5f * (a + b));
        return;
    }
    int32_t it = 1;
    for (int32_t k = 2; k < n; ++k) {
        it *= 3;
    }
    const float tnm = static_cast<float>(it);
    const float del = (b - a) / (3.0f * tnm);
    const float ddel = del + del;
    float x = a + 0.5f * del;
    float sum = 0.0f;
    for (int32_t j = 0; j < it; ++j) {
        sum = sum + func(x);
        x = x + ddel;
        sum = sum + func(x);
        x = x + del;
    }
    s = (s + (b - a) * sum / tnm) / 3.0f;
}

void qmidpnt(const RealFunction& func, float a, float b, float& ss) {
    // Each midpoint stage divides the step by 3, so h^2 by 9.
    romberg<kMaxStagesMid>([&](float& s, int32_t n) { midpnt(func, a, b, s, n); }, 9.0f,
                           " too many steps in qmidpnt", ss);
}

}  // namespace korva
