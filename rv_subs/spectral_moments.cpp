#include "rv_subs/spectral_moments.hpp"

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

}  // namespace

float amom_rv(ParameterSet& p, int32_t k, std::ostream& console) {
    p.rv.mom_order = k;

    float y[1] = {0.0f};
    int32_t nok = 0;
    int32_t nbad = 0;
    // The frequencies of the integration increase: the site table's segment is hunted.
    SpectrumHunt hunt;
    form_spectrum_hunt(p, hunt);
    const Derivs integrand = [&p, &hunt](float f, const float* yy, float* dydf) {
        derivs(p, f, yy, dydf, hunt);
    };
    odeint(y, 1, 0.0f, p.rv.fup, p.rv.eps_int, kFirstStep, kSmallestStep, nok, nbad, integrand,
           p.path, console);
    return 2.0f * y[0];
}

void derivs(ParameterSet& p, float f, const float* y, float* dydf) {
    SpectrumHunt hunt;
    form_spectrum_hunt(p, hunt);
    derivs(p, f, y, dydf, hunt);
}

void derivs(ParameterSet& p, float f, const float* /*y*/, float* dydf, SpectrumHunt& hunt) {
    const float fprime = (f == 0.0f) ? kZeroFrequency : f;
    // The amplitude is a real of the model: rounded to single precision here.
    const float a = static_cast<float>(spect_amp(p, fprime, hunt));
    const int32_t k = p.rv.mom_order;
    if (k == 0) {
        dydf[0] = a * a;
    } else {
        // spect_amp has just set twopi.
        dydf[0] = a * a * int_power(p.const_params.twopi * fprime, k);
    }
}

}  // namespace korva
