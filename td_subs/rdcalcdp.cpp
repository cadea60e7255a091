#include "td_subs/rdcalcdp.hpp"

#include <cmath>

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

}  // namespace korva
