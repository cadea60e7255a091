// Assembly of the Fourier amplitude spectrum from its factors.
#include "rvtdsubs/spect_amp.hpp"

#include <cmath>

#include "rvtdsubs/path.hpp"
#include "rvtdsubs/site.hpp"
#include "rvtdsubs/source.hpp"

namespace korva {

namespace {

// The product of the factors, in this order, in extended precision; `site(f)` gives the
// site amplification.
template <class SiteFactor>
long double assemble(ParameterSet& p, float f, SiteFactor&& site) {
    auto& cp = p.const_params;
    set_pi(p);

    const auto& sc = p.source_scale_params;
    const auto& sh = p.source_shape_params;

    long double a = 1.0L;
    if (cp.idisvelacc != 0) {
        a = std::pow(cp.twopi * f, static_cast<float>(cp.idisvelacc));
    }
    a = a * cp.const_am0_gsprd_value;
    a = a * buttrlcf(f, p.lowcut_filter__params.fcut, p.lowcut_filter__params.norder);
    a = a * spect_shape(f, sc.fa, sc.fb, sh.pf, sh.pd, sc.am0b_m0fa, sh.numsource);
    a = a * site(f);
    a = a * dimin(p, f);
    if (cp.igm_or_osc == 2) {
        a = a * cp.twopi * p.rs.fosc * harmoscf(f, p.rs.fosc, p.rs.damp, cp.idisvelacc);
    }
    return a;
}

}  // namespace

long double spect_amp(ParameterSet& p, float f) {
    const auto& sa = p.site_amp_params;
    return assemble(p, f, [&sa](float x) {
        return site_amp_factor(x, sa.namps, sa.famp.data(), sa.amp.data());
    });
}

void form_spectrum_hunt(const ParameterSet& p, SpectrumHunt& h) {
    const auto& sa = p.site_amp_params;
    form_site_amp_table(h.site, sa.namps, sa.famp.data(), sa.amp.data());
    h.segment = -1;
}

long double spect_amp(ParameterSet& p, float f, SpectrumHunt& h) {
    return assemble(p, f, [&h](float x) { return site_amp_factor(x, h.site, h.segment); });
}

float harmoscf(float f, float fosc, float damp, int32_t idisvelacc) {
    const float pi = 4.0f * std::atan(1.0f);
    const float twopi = pi + pi;

    float g;
    if (idisvelacc == 0) {
        const float w = twopi * f;
        g = (w * w) / (twopi * twopi);
    } else if (idisvelacc == 2) {
        g = 1.0f / (twopi * twopi);
    } else {
        g = 0.0f;  // velocity input is not supported
    }
    const float d = fosc * fosc - f * f;
    const float e = 2.0f * damp * f * fosc;
    return g / std::sqrt(d * d + e * e);
}

void korvafas(ParameterSet& p, float* fas, const float* freq, int32_t nfreq) {
    set_pi(p);
    spect_scale(p);
    const_am0_gsprd(p);
    for (int32_t i = 0; i < nfreq; ++i) {
        fas[i] = static_cast<float>(spect_amp(p, freq[i]));
    }
}

}  // namespace korva
