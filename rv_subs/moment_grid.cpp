#include "rv_subs/moment_grid.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "rv_subs/gm_rv.hpp"
#include "rvtdsubs/source.hpp"
#include "rvtdsubs/spect_amp.hpp"

namespace korva {

namespace {

// Lowest node (Hz): the frequency at which the adaptive integrand stands in for 0 Hz.
constexpr double kLowestNode = 0.001;
// Largest step in ln f, for the smooth ground-motion spectra and heavy damping.
constexpr double kMaxStep = 0.02;
// Nodes per unit of damping in ln f: step = damp / kStepsPerDamping.
constexpr double kStepsPerDamping = 4.0;

}  // namespace

double moment_grid_step(float damp) {
    const double d = std::fabs(static_cast<double>(damp));
    if (!(d > 0.0)) return kMaxStep / 4.0;
    return std::min(kMaxStep, d / kStepsPerDamping);
}

void build_moment_grid(ParameterSet& p, float damp, MomentGrid& g, std::ostream& console) {
    set_pi(p);
    spect_scale(p, console);
    const_am0_gsprd(p);

    auto& cp = p.const_params;
    const int32_t igm_or_osc = cp.igm_or_osc;
    const int32_t idisvelacc = cp.idisvelacc;
    cp.igm_or_osc = 1;
    cp.idisvelacc = 0;

    g.f.clear();
    g.w_a2.clear();
    const double fup = p.rv.fup;
    SpectrumHunt hunt;  // the nodes increase: the site table's segment is hunted
    form_spectrum_hunt(p, hunt);
    auto amp2 = [&p, &hunt](double f) {
        // rounded to single precision as the adaptive integrand rounds it
        const float a = static_cast<float>(spect_amp(p, static_cast<float>(f), hunt));
        return static_cast<double>(a) * static_cast<double>(a);
    };
    if (fup <= kLowestNode) {
        // Only the stretch where the spectrum is taken at 0.001 Hz.
        if (fup > 0.0) {
            g.f.push_back(kLowestNode);
            g.w_a2.push_back(fup * amp2(kLowestNode));
        }
    } else {
        const double span = std::log(fup / kLowestNode);
        const double step_wanted = moment_grid_step(damp);
        const int32_t n = std::max<int32_t>(2, static_cast<int32_t>(std::ceil(span / step_wanted)));
        const double h = span / n;
        g.f.reserve(static_cast<std::size_t>(n) + 1);
        g.w_a2.reserve(static_cast<std::size_t>(n) + 1);
        for (int32_t i = 0; i <= n; ++i) {
            const double f = (i == n) ? fup : kLowestNode * std::exp(h * i);
            // trapezoid in ln f: weight h f, halved at both ends
            double w = h * f;
            if (i == 0 || i == n) w *= 0.5;
            // the stretch from 0 Hz, where the integrand is the one at 0.001 Hz
            if (i == 0) w += kLowestNode;
            g.f.push_back(f);
            g.w_a2.push_back(w * amp2(f));
        }
    }
    cp.igm_or_osc = igm_or_osc;
    cp.idisvelacc = idisvelacc;
}

void grid_moments(const ParameterSet& p, const MomentGrid& g, double m[4]) {
    const double twopi = 2.0 * (4.0 * std::atan(1.0));
    const auto& cp = p.const_params;
    const bool oscillator = cp.igm_or_osc == 2;
    const double fosc = p.rs.fosc;
    const double damp = p.rs.damp;
    const int32_t power = oscillator ? 0 : 2 * cp.idisvelacc;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s4 = 0.0;
    for (std::size_t i = 0; i < g.f.size(); ++i) {
        const double f = g.f[i];
        const double w = twopi * f;
        double y = g.w_a2[i];
        if (oscillator) {
            // (2 pi fosc)^2 |H|^2 with |H| the displacement transfer f^2 / sqrt(...)
            const double d = fosc * fosc - f * f;
            const double e = 2.0 * damp * f * fosc;
            const double h = twopi * fosc * f * f;
            y *= h * h / (d * d + e * e);
        } else {
            for (int32_t k = 0; k < power; ++k) y *= w;
        }
        s0 += y;
        s1 += y * w;
        s2 += y * w * w;
        s4 += y * (w * w) * (w * w);
    }
    m[0] = 2.0 * s0;
    m[1] = 2.0 * s1;
    m[2] = 2.0 * s2;
    m[3] = 2.0 * s4;
}

void gm_rv_grid(ParameterSet& p, const MomentGrid& g, float& peak, std::ostream& console) {
    set_pi(p);
    p.rs.fosc = (p.const_params.igm_or_osc == 2) ? 1.0f / p.rs.perosc : 1.0f;
    if (p.const_params.igm_or_osc > 1) p.const_params.idisvelacc = 0;
    double m[4];
    grid_moments(p, g, m);
    // the adaptive moments are single-precision values
    const auto r = [](double x) { return static_cast<double>(static_cast<float>(x)); };
    motion_from_moments(p, r(m[0]), r(m[1]), r(m[2]), r(m[3]), peak, console);
}

}  // namespace korva

namespace korva {

RvMomentsMode rv_moments_mode(const std::string& name) {
    if (name == "adaptive") return RvMomentsMode::adaptive;
    if (name == "grid") return RvMomentsMode::grid;
    throw std::invalid_argument("--rv-moments takes adaptive or grid, not \"" + name + "\"");
}

}  // namespace korva
