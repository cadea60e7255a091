// Assembly of the Fourier amplitude spectrum from its factors.
#include "rvtdsubs/spect_amp.hpp"

#include <algorithm>
#include <array>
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
    // Must precede the use of cp.twopi below.
    set_pi(p);

    const auto& sc = p.source_scale_params;
    const auto& sh = p.source_shape_params;

    long double a = 1.0L;
    if (cp.idisvelacc != 0) {
        // Each power of 2 pi f is one time derivative: at 1 Hz the factor is 6.28 for velocity and
        // 39.5 for acceleration. Displacement keeps the 1.
        a = std::pow(cp.twopi * f, static_cast<float>(cp.idisvelacc));
    }
    a = a * cp.const_am0_gsprd_value;
    a = a * buttrlcf(f, p.lowcut_filter__params.fcut, p.lowcut_filter__params.norder);
    a = a * spect_shape(f, sc.fa, sc.fb, sh.pf, sh.pd, sc.am0b_m0fa, sh.numsource);
    a = a * site(f);
    a = a * dimin(p, f);
    if (cp.igm_or_osc == 2) {
        // harmoscf gives the oscillator's displacement; multiplying by 2 pi fosc turns it into
        // pseudo-velocity.
        a = a * cp.twopi * p.rs.fosc * harmoscf(f, p.rs.fosc, p.rs.damp, cp.idisvelacc);
    }
    return a;
}

// Frequencies whose factors are formed side by side.
constexpr int32_t kLanes = 8;

}  // namespace

long double spect_amp(ParameterSet& p, float f) {
    const auto& sa = p.site_amp_params;
    return assemble(p, f, [&sa](float x) {
        return site_amp_factor(x, sa.namps, sa.famp.data(), sa.amp.data());
    });
}

void form_spectrum_hunt(const ParameterSet& p, SpectrumHunt& h) {
    const auto& sa = p.site_amp_params;
    // The table keeps pointers into p, so p must stay in place while h is used, and h must be
    // formed again after a change of the site table.
    form_site_amp_table(h.site, sa.namps, sa.famp.data(), sa.amp.data());
    h.segment = -1;
}

long double spect_amp(ParameterSet& p, float f, SpectrumHunt& h) {
    return assemble(p, f, [&h](float x) { return site_amp_factor(x, h.site, h.segment); });
}

void spect_amp(ParameterSet& p, const float* f, int32_t n, SpectrumHunt& h, long double* a) {
    auto& cp = p.const_params;
    set_pi(p);
    const auto& sc = p.source_scale_params;
    const auto& sh = p.source_shape_params;
    const auto& lc = p.lowcut_filter__params;
    const bool oscillator = cp.igm_or_osc == 2;

    for (int32_t start = 0; start < n; start += kLanes) {
        // The last group may be shorter: n = 20 runs as 8, 8 and 4. Entries of the rows beyond m
        // are unset and must not be read.
        const int32_t m = std::min(kLanes, n - start);
        const float* fl = f + start;
        // The factors of assemble, one row per factor.
        std::array<float, kLanes> motion, lowcut, shape, site, dim, osc;
        // motion and osc are filled only under their conditions, so the product loop below must
        // test the same ones before reading them.
        if (cp.idisvelacc != 0) {
            for (int32_t i = 0; i < m; ++i)
                motion[i] = std::pow(cp.twopi * fl[i], static_cast<float>(cp.idisvelacc));
        }
        for (int32_t i = 0; i < m; ++i) lowcut[i] = buttrlcf(fl[i], lc.fcut, lc.norder);
        for (int32_t i = 0; i < m; ++i)
            shape[i] = spect_shape(fl[i], sc.fa, sc.fb, sh.pf, sh.pd, sc.am0b_m0fa, sh.numsource);
        // Keep this loop in index order: h.segment passes from each frequency to the next, and
        // from one group to the next.
        for (int32_t i = 0; i < m; ++i) site[i] = site_amp_factor(fl[i], h.site, h.segment);
        for (int32_t i = 0; i < m; ++i) dim[i] = dimin(p, fl[i]);
        if (oscillator) {
            for (int32_t i = 0; i < m; ++i)
                osc[i] = harmoscf(fl[i], p.rs.fosc, p.rs.damp, cp.idisvelacc);
        }
        for (int32_t i = 0; i < m; ++i) {
            long double x = 1.0L;
            if (cp.idisvelacc != 0) x = motion[i];
            x = x * cp.const_am0_gsprd_value;
            x = x * lowcut[i];
            x = x * shape[i];
            x = x * site[i];
            x = x * dim[i];
            // The factors are applied one by one from the left, as in assemble; grouping them
            // first would round differently and break the bit-for-bit match.
            if (oscillator) x = x * cp.twopi * p.rs.fosc * osc[i];
            a[start + i] = x;
        }
    }
}

float harmoscf(float f, float fosc, float damp, int32_t idisvelacc) {
    const float pi = 4.0f * std::atan(1.0f);
    const float twopi = pi + pi;

    float g;
    if (idisvelacc == 0) {
        const float w = twopi * f;
        // The factors of 2 pi cancel, leaving f^2, which turns a ground displacement into the
        // acceleration that drives the oscillator.
        g = (w * w) / (twopi * twopi);
    } else if (idisvelacc == 2) {
        g = 1.0f / (twopi * twopi);
    } else {
        g = 0.0f;  // velocity input is not supported
    }
    // At resonance d = 0 and only the damping term remains: displacement input with damp = 0.05
    // gives 1/(2 damp) = 10. With damp = 0 the division there would be by zero.
    const float d = fosc * fosc - f * f;
    const float e = 2.0f * damp * f * fosc;
    return g / std::sqrt(d * d + e * e);
}

void korvafas(ParameterSet& p, float* fas, const float* freq, int32_t nfreq) {
    set_pi(p);
    // The order matters: const_am0_gsprd reads the am0 that spect_scale derives, and spect_amp
    // reads the results of both.
    spect_scale(p);
    const_am0_gsprd(p);
    for (int32_t i = 0; i < nfreq; ++i) {
        fas[i] = static_cast<float>(spect_amp(p, freq[i]));
    }
}

}  // namespace korva
