#include "td_subs/rdcalcdp.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "textio/stop.hpp"

namespace korva {

OscillatorStep rdcalcdp_coefficients(float omega, float zeta, float dt) {
    const double w = omega;
    const double z = zeta;
    const double h = dt;
    const double wd = w * std::sqrt(1.0 - z * z);
    const double e = std::exp(-z * w * h);
    const double s = std::sin(wd * h);
    const double c = std::cos(wd * h);
    const double es = e * s / wd;
    const double w2 = w * w;

    OscillatorStep k{};
    k.a11 = e * c + z * w * es;
    k.a12 = es;
    k.a21 = -w2 * es;
    k.a22 = e * c - z * w * es;

    const double c1 = 2.0 * z / (w2 * w * h);
    const double c2 = c1 + 1.0 / w2;
    const double c3 = 1.0 / (w2 * h);
    const double t1 = (1.0 - k.a11) * c3;
    const double t2 = es * c3 + c1;
    k.b11 = k.a11 * c2 - t2;
    k.b12 = t2 - k.a11 * c1 - 1.0 / w2;
    k.b21 = t1 - es;
    k.b22 = -t1;
    return k;
}

void rdcalcdp(const float* acc, int32_t npts, float omega, float zeta, float dt, float& rd) {
    const OscillatorStep k = rdcalcdp_coefficients(omega, zeta, dt);
    double x = 0.0;
    double v = 0.0;
    // Largest |x| kept in double and rounded once at the end: rounding is monotonic, so
    // this equals updating a 32-bit rd whenever |x| exceeds it.
    double peak = 0.0;
    for (int32_t i = 0; i + 1 < npts; ++i) {
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        const double a_i = acc[i];
        const double a_next = acc[i + 1];
        const double x_new = k.a11 * x + k.a12 * v + k.b11 * a_i + k.b12 * a_next;
        const double v_new = k.a21 * x + k.a22 * v + k.b21 * a_i + k.b22 * a_next;
        x = x_new;
        v = v_new;
        const double ax = std::fabs(x);
        if (ax > peak) peak = ax;
    }
    rd = static_cast<float>(peak);
}

namespace {

constexpr int32_t kL = kOscillatorLanes;

// The coefficients of kL oscillators, one array per coefficient, a lane per element.
struct LaneSteps {
    alignas(64) double a11[kL], a12[kL], a21[kL], a22[kL];
    alignas(64) double b11[kL], b12[kL], b21[kL], b22[kL];
};

// One block of kL lanes over the whole record: the recurrence of rdcalcdp in every lane,
// with the same operations in the same order, the lanes held in kL/W vectors of W doubles
// (GCC vector extensions; each operation is one IEEE operation per lane). Contraction
// stays off, so every lane rounds exactly where the one-oscillator loop does. |x| clears
// the sign bit as fabs does, and the peak update (|x| > peak ? |x| : peak) keeps the
// earlier peak for equal values and for a NaN, as the one-oscillator comparison does.
typedef double Vec2 __attribute__((vector_size(2 * sizeof(double))));
typedef int64_t Bits2 __attribute__((vector_size(2 * sizeof(double))));
typedef double Vec4 __attribute__((vector_size(4 * sizeof(double))));
typedef int64_t Bits4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Vec8 __attribute__((vector_size(8 * sizeof(double))));
typedef int64_t Bits8 __attribute__((vector_size(8 * sizeof(double))));

template <class Vec, class Bits>
[[gnu::always_inline]] inline void step_lanes(const float* acc, int32_t npts, const LaneSteps& k,
                                              double* peak_out) {
    constexpr int32_t W = sizeof(Vec) / sizeof(double);
    constexpr int32_t kV = kL / W;
    Vec a11[kV], a12[kV], a21[kV], a22[kV], b11[kV], b12[kV], b21[kV], b22[kV];
    Vec x[kV], v[kV], peak[kV];
    for (int32_t g = 0; g < kV; ++g) {
        for (int32_t l = 0; l < W; ++l) {
            a11[g][l] = k.a11[g * W + l];
            a12[g][l] = k.a12[g * W + l];
            a21[g][l] = k.a21[g * W + l];
            a22[g][l] = k.a22[g * W + l];
            b11[g][l] = k.b11[g * W + l];
            b12[g][l] = k.b12[g * W + l];
            b21[g][l] = k.b21[g * W + l];
            b22[g][l] = k.b22[g * W + l];
        }
        x[g] = Vec{};
        v[g] = Vec{};
        peak[g] = Vec{};
    }
    Bits no_sign;
    for (int32_t l = 0; l < W; ++l) no_sign[l] = INT64_MAX;
    // in blocks of samples, with a stop check between them (a long record)
    for (int32_t i0 = 0; i0 + 1 < npts; i0 += textio::kStopStride) {
        textio::stop_point();
        const int32_t i_end = std::min(npts - 1, i0 + textio::kStopStride);
        for (int32_t i = i0; i < i_end; ++i) {
            const double a_i = acc[i];
            const double a_next = acc[i + 1];
            // unrolled, so that the state stays in registers
#pragma GCC unroll 8
            for (int32_t g = 0; g < kV; ++g) {
                const Vec x_new = a11[g] * x[g] + a12[g] * v[g] + b11[g] * a_i + b12[g] * a_next;
                const Vec v_new = a21[g] * x[g] + a22[g] * v[g] + b21[g] * a_i + b22[g] * a_next;
                x[g] = x_new;
                v[g] = v_new;
                const Vec ax = reinterpret_cast<Vec>(reinterpret_cast<Bits>(x_new) & no_sign);
                peak[g] = ax > peak[g] ? ax : peak[g];
            }
        }
    }
    for (int32_t g = 0; g < kV; ++g) {
        for (int32_t l = 0; l < W; ++l) peak_out[g * W + l] = peak[g][l];
    }
}

// The same block for the instruction sets at hand, picked by the processor's features.
[[gnu::target("avx512f")]] void step_lanes_avx512(const float* acc, int32_t npts,
                                                  const LaneSteps& k, double* peak) {
    step_lanes<Vec8, Bits8>(acc, npts, k, peak);
}
[[gnu::target("avx2")]] void step_lanes_avx2(const float* acc, int32_t npts, const LaneSteps& k,
                                             double* peak) {
    step_lanes<Vec4, Bits4>(acc, npts, k, peak);
}
void step_lanes_baseline(const float* acc, int32_t npts, const LaneSteps& k, double* peak) {
    step_lanes<Vec2, Bits2>(acc, npts, k, peak);
}

using StepLanes = void (*)(const float*, int32_t, const LaneSteps&, double*);

StepLanes step_for(LaneSet set) {
    switch (set) {
        case LaneSet::avx512:
            return step_lanes_avx512;
        case LaneSet::avx2:
            return step_lanes_avx2;
        case LaneSet::baseline:
            break;
    }
    return step_lanes_baseline;
}

// The widest set present.
LaneSet widest_lane_set() {
    if (lane_set_present(LaneSet::avx512)) return LaneSet::avx512;
    if (lane_set_present(LaneSet::avx2)) return LaneSet::avx2;
    return LaneSet::baseline;
}

}  // namespace

bool lane_set_present(LaneSet set) {
    __builtin_cpu_init();
    switch (set) {
        case LaneSet::avx512:
            return __builtin_cpu_supports("avx512f");
        case LaneSet::avx2:
            return __builtin_cpu_supports("avx2");
        case LaneSet::baseline:
            break;
    }
    return true;
}

void rdcalcdp_lanes(const float* acc, int32_t npts, const float* omega, const float* zeta,
                    int32_t n, float dt, float* rd) {
    // chosen per call: a property of the processor, not state kept between calls
    rdcalcdp_lanes(acc, npts, omega, zeta, n, dt, rd, widest_lane_set());
}

void rdcalcdp_lanes(const float* acc, int32_t npts, const float* omega, const float* zeta,
                    int32_t n, float dt, float* rd, LaneSet set) {
    const StepLanes step = step_for(set);
    for (int32_t j0 = 0; j0 < n; j0 += kL) {
        const int32_t used = std::min(kL, n - j0);
        LaneSteps k{};
        for (int32_t l = 0; l < kL; ++l) {
            // lanes beyond the last oscillator repeat it and are not read back
            const int32_t j = j0 + std::min(l, used - 1);
            const OscillatorStep s = rdcalcdp_coefficients(omega[j], zeta[j], dt);
            k.a11[l] = s.a11;
            k.a12[l] = s.a12;
            k.a21[l] = s.a21;
            k.a22[l] = s.a22;
            k.b11[l] = s.b11;
            k.b12[l] = s.b12;
            k.b21[l] = s.b21;
            k.b22[l] = s.b22;
        }
        double peak[kL];
        step(acc, npts, k, peak);
        for (int32_t l = 0; l < used; ++l) rd[j0 + l] = static_cast<float>(peak[l]);
    }
}

}  // namespace korva
