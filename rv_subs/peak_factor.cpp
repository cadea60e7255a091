#include "rv_subs/peak_factor.hpp"

#include <cmath>

#include "recipes/quadrature.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {

namespace {

// Step by which the upper limit of the peak-factor integral is trimmed.
constexpr float kTrimStep = 0.1f;

}  // namespace

float cl68_integrand(ParameterSet& p, float z) {
    const float e = std::exp(-z * z);
    // 1 - xi*e in double: for small xi*e the difference from 1 must survive.
    const double one_minus = 1.0 - static_cast<double>(p.clint.cl_xi) * static_cast<double>(e);
    const float w = static_cast<float>(std::log(one_minus));
    const float t = p.clint.cl_nx * w;
    const float v = std::exp(t);
    return 2.0f * (1.0f - v);
}

float cl68_numrcl_int(ParameterSet& p, float& nx, float& xi, float& z_up, std::ostream& console) {
    p.clint.cl_nx = nx;
    p.clint.cl_xi = xi;

    const float z_given = z_up;
    while (cl68_integrand(p, z_up) == 0.0f) {
        if (z_up <= 0.0f) {
            // The integrand is even in z and does not grow with |z|: below 0 it stays 0,
            // and trimming further would never end. A limit given as 0 or less, with a
            // non-zero integrand at the origin, cannot be trimmed into a range at all.
            if (z_given <= 0.0f && cl68_integrand(p, 0.0f) != 0.0f) {
                throw textio::Fatal("upper limit of the peak-factor integral zup =" +
                                    textio::free_format(z_given) + " is not positive");
            }
            break;
        }
        const float lowered = z_up - kTrimStep;
        // Above 2^21 (and at infinity) a step of 0.1 is lost in single precision: the
        // limit would never move.
        if (lowered == z_up) {
            throw textio::Fatal(
                "upper limit of the peak-factor integral zup =" + textio::free_format(z_given) +
                " cannot be trimmed in steps of 0.1: it must be at most 2097152");
        }
        z_up = lowered;
    }
    z_up = z_up + kTrimStep;

    float s = 0.0f;
    qromb([&p](float z) { return cl68_integrand(p, z); }, 0.0f, z_up, s, console);
    return s / std::sqrt(2.0f);
}

}  // namespace korva
