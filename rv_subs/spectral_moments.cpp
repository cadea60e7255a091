#include "rv_subs/spectral_moments.hpp"

#include <array>

#include "recipes/odeint.hpp"
#include "rvtdsubs/spect_amp.hpp"

namespace korva {

namespace {

// First trial step (Hz) and smallest step (0: no lower bound) of the moment integration.
constexpr float kFirstStep = 0.1f;
constexpr float kSmallestStep = 0.0f;
// Frequency (Hz) at which the integrand is evaluated in place of 0 Hz.
constexpr float kZeroFrequency = 0.001f;

// x^n for n >= 0 by repeated squaring in single precision (real base, integer power).
float int_power(float x, int32_t n) {
    float result = 1.0f;
    for (;;) {
        if (n & 1) result *= x;
        n >>= 1;
        if (n == 0) break;
        x *= x;
    }
    return result;
}

// (2 pi f')^k A(f')^2 from the amplitude A(f') that spect_amp has just returned (and with
// it set twopi).
float moment_integrand(const ParameterSet& p, float fprime, long double amplitude) {
    // The amplitude is a real of the model: rounded to single precision here.
    const float a = static_cast<float>(amplitude);
    const int32_t k = p.rv.mom_order;
    if (k == 0) return a * a;
    return a * a * int_power(p.const_params.twopi * fprime, k);
}

}  // namespace

float amom_rv(ParameterSet& p, int32_t k, std::ostream& console) {
    p.rv.mom_order = k;

    float y[1] = {0.0f};
    int32_t nok = 0;
    int32_t nbad = 0;
    // The frequencies of the integration increase: the site table's segment is hunted.
    SpectrumHunt hunt;
    form_spectrum_hunt(p, hunt);
    // The integrand does not read y: the quadrature form of the integrator takes the same
    // steps with fewer spectrum evaluations, formed side by side.
    const QuadratureDerivs integrand = [&p, &hunt](const float* f, int32_t n, float* dydf) {
        std::array<float, kQuadratureStages> fprime{};
        std::array<long double, kQuadratureStages> amp{};
        for (int32_t i = 0; i < n; ++i) fprime[i] = (f[i] == 0.0f) ? kZeroFrequency : f[i];
        spect_amp(p, fprime.data(), n, hunt, amp.data());
        for (int32_t i = 0; i < n; ++i) dydf[i] = moment_integrand(p, fprime[i], amp[i]);
    };
    odeint_quadrature(y[0], 0.0f, p.rv.fup, p.rv.eps_int, kFirstStep, kSmallestStep, nok, nbad,
                      integrand, p.path, console);
    return 2.0f * y[0];
}

void derivs(ParameterSet& p, float f, const float* y, float* dydf) {
    SpectrumHunt hunt;
    form_spectrum_hunt(p, hunt);
    derivs(p, f, y, dydf, hunt);
}

void derivs(ParameterSet& p, float f, const float* /*y*/, float* dydf, SpectrumHunt& hunt) {
    const float fprime = (f == 0.0f) ? kZeroFrequency : f;
    dydf[0] = moment_integrand(p, fprime, spect_amp(p, fprime, hunt));
}

}  // namespace korva
