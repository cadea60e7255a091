// Spectral moments by adaptive Runge-Kutta integration of the squared spectrum.
#include "rv_subs/spectral_moments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "example_model.hpp"
#include "recipes/odeint.hpp"
#include "rvtdsubs/source.hpp"
#include "rvtdsubs/spect_amp.hpp"

namespace {

using korva::ParameterSet;

// A flat spectrum is integrated exactly by the fifth-order steps; what remains is the
// single-precision accumulation of the steps.
constexpr double kRelTolFlatMoment = 1e-6;

TEST(SpectralMoments, FlatSpectrumGivesClosedForms) {
    // A(f) = 1 on [0, fup]: m_k = 2 (2 pi)^k fup^(k+1) / (k+1).
    const float fup = 50.0f;
    auto p = rv_test::flat_spectrum(fup);
    const double twopi = 2.0 * std::acos(-1.0);
    for (int32_t k : {0, 1, 2, 4}) {
        const double expected = 2.0 * std::pow(twopi, k) * std::pow(fup, k + 1) / (k + 1);
        EXPECT_NEAR(korva::amom_rv(*p, k), expected, kRelTolFlatMoment * expected) << "k = " << k;
        EXPECT_EQ(p->rv.mom_order, k);
    }
    EXPECT_NEAR(korva::amom_rv(*p, 0), 2.0 * fup, kRelTolFlatMoment * 2.0 * fup);
    EXPECT_EQ(p->path.kmax, 0);
    EXPECT_EQ(p->path.kount, 0);
}

TEST(SpectralMoments, ZeroFrequencyIsEvaluatedAtOneMillihertz) {
    // Ground displacement is finite at 0 Hz; the integrand there is that of 0.001 Hz.
    auto p = rv_test::wna_generic_rock();
    p->magdist.amag = 6.5f;
    p->magdist.r = 20.0f;
    korva::spect_scale(*p);
    korva::const_am0_gsprd(*p);
    p->const_params.igm_or_osc = 1;
    p->const_params.idisvelacc = 0;
    for (int32_t k : {0, 2}) {
        p->rv.mom_order = k;
        float y = 0.0f;
        float at_zero = 0.0f;
        float at_millihertz = 0.0f;
        korva::derivs(*p, 0.0f, &y, &at_zero);
        korva::derivs(*p, 0.001f, &y, &at_millihertz);
        EXPECT_EQ(at_zero, at_millihertz) << "k = " << k;
        EXPECT_GT(at_zero, 0.0f);
    }
    p->rv.mom_order = 0;
    float y = 0.0f;
    float d = 0.0f;
    korva::derivs(*p, 0.001f, &y, &d);
    const float a = static_cast<float>(korva::spect_amp(*p, 0.001f));
    EXPECT_EQ(d, a * a);
}

// --- Comparison with an independent quadrature of the same integrand -------------------

// Reference: composite Simpson rule in long double for all four orders at once, from the
// squared single-precision spectrum at every node. Q = Qr1 f^s1 vanishes at 0 Hz, so the
// attenuation term makes the spectrum behave like 1 - c f^(1 - s1) there; the substitution
// f = fup t^3 smooths that out (the rule is applied in t on n intervals of [0, 1]). The rule
// is also applied on n/2 intervals (every other node), so a test can see that the
// reference has converged.
struct ReferenceMoments {
    long double fine[5] = {};
    long double coarse[5] = {};
};

ReferenceMoments simpson_moments(ParameterSet& p, int n) {
    const long double fup = p.rv.fup;
    const long double h = 1.0L / n;
    const long double twopi = 2.0L * std::acos(-1.0L);
    std::vector<long double> a2(n + 1);  // A(f)^2 df/dt
    std::vector<long double> w(n + 1);   // 2 pi f
    for (int i = 0; i <= n; ++i) {
        const long double t = i * h;
        const float f = static_cast<float>(fup * t * t * t);
        const float a = static_cast<float>(korva::spect_amp(p, f));
        a2[i] = static_cast<long double>(a) * a * 3.0L * fup * t * t;
        w[i] = twopi * f;
    }
    ReferenceMoments r;
    for (int k : {0, 1, 2, 4}) {
        auto g = [&](int i) { return a2[i] * std::pow(w[i], static_cast<long double>(k)); };
        long double s = g(0) + g(n);
        for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0L : 2.0L) * g(i);
        r.fine[k] = 2.0L * s * h / 3.0L;
        long double c = g(0) + g(n);
        for (int i = 2; i < n; i += 2) c += ((i / 2) % 2 ? 4.0L : 2.0L) * g(i);
        r.coarse[k] = 2.0L * c * (2.0L * h) / 3.0L;
    }
    return r;
}

// The integrator holds the error estimate of each step to eps_int times the step's error
// scale |y| + |h dy/df|, which is at most about the final y; the moment sums the errors of
// its N steps, so it is held to (N + 1) eps_int relative (the errors seen are 1 to 5
// eps_int, with N between 15 and 40).
int32_t step_count(ParameterSet& p, int32_t k) {
    p.rv.mom_order = k;
    float y = 0.0f;
    int32_t nok = 0;
    int32_t nbad = 0;
    korva::odeint(
        &y, 1, 0.0f, p.rv.fup, p.rv.eps_int, 0.1f, 0.0f, nok, nbad,
        [&p](float f, const float* yy, float* d) { korva::derivs(p, f, yy, d); }, p.path);
    return nok + nbad;
}
double rel_tol_moment(ParameterSet& p, int32_t k) {
    return (step_count(p, k) + 1) * static_cast<double>(p.rv.eps_int);
}
// The reference is taken as converged when halving its step changes it by less than this.
constexpr double kRelTolReferenceConverged = 1e-7;

struct SpectrumCase {
    const char* name;
    int32_t igm_or_osc;
    int32_t idisvelacc;
    float perosc;  // s, oscillator only
    float amag;
    float r;  // km
};

TEST(SpectralMoments, RealisticSpectrumAgreesWithIndependentQuadrature) {
    const SpectrumCase cases[] = {
        {"ground acceleration", 1, 2, 0.0f, 6.5f, 20.0f},
        {"ground velocity", 1, 1, 0.0f, 5.0f, 80.0f},
        {"ground displacement", 1, 0, 0.0f, 7.5f, 10.0f},
        {"oscillator 0.2 s", 2, 0, 0.2f, 6.5f, 20.0f},
        {"oscillator 2 s", 2, 0, 2.0f, 6.5f, 20.0f},
    };
    for (const auto& c : cases) {
        auto p = rv_test::wna_generic_rock();
        p->magdist.amag = c.amag;
        p->magdist.r = c.r;
        korva::spect_scale(*p);
        korva::const_am0_gsprd(*p);
        p->const_params.igm_or_osc = c.igm_or_osc;
        p->const_params.idisvelacc = c.idisvelacc;
        p->rs.perosc = c.perosc;
        p->rs.damp = 0.05f;
        p->rs.fosc = c.igm_or_osc == 2 ? 1.0f / c.perosc : 1.0f;

        const ReferenceMoments ref = simpson_moments(*p, 1 << 17);
        for (int32_t k : {0, 1, 2, 4}) {
            const double fine = static_cast<double>(ref.fine[k]);
            const double coarse = static_cast<double>(ref.coarse[k]);
            ASSERT_NEAR(coarse, fine, kRelTolReferenceConverged * fine) << c.name << ", k = " << k;
            const float m = korva::amom_rv(*p, k);
            EXPECT_NEAR(m, fine, rel_tol_moment(*p, k) * fine) << c.name << ", k = " << k;
        }
    }
}

}  // namespace
