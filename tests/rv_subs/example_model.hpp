// Model parameter sets for the engine tests, filled by hand so that the tests do not
// depend on the parameter-file reader.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>

#include "korva/parameter_set.hpp"
#include "support/wna_generic_rock.hpp"

namespace rv_test {

// The upper frequency of the spectral integrals from the fmax and kappa filters:
// fm / amp_cutoff^0.25, or -ln(amp_cutoff) / (pi akappa) when that is smaller.
inline float fup_of(const korva::ParameterSet& p) {
    const float pi = 4.0f * std::atan(1.0f);
    const auto& d = p.site_dimin_params;
    const float fup_fm = d.fm / std::pow(p.rv.amp_cutoff, 0.25f);
    if (d.akappa == 0.0f) return fup_fm;
    return std::min(fup_fm, -std::log(p.rv.amp_cutoff) / (pi * d.akappa));
}

// examples/wna-generic-rock.params for a random-vibration run: the model, then the
// integration controls and the upper frequency from its filters.
inline std::unique_ptr<korva::ParameterSet> wna_generic_rock() {
    auto pp = std::make_unique<korva::ParameterSet>();
    auto& p = *pp;
    test_support::set_wna_generic_rock(p);

    p.rv.zup = 10.0f;
    p.rv.eps_int = 0.00001f;
    p.rv.amp_cutoff = 0.001f;
    p.rv.osc_crrctn = 1;
    p.rv.fup = fup_of(p);
    return pp;
}

// A spectrum equal to 1 at every frequency: flat source shape (model 10), unit level, no
// low-cut filter, a single site point of 1, no kappa, fmax far away and zero distance
// (no attenuation). const_am0_gsprd_value is set directly, so only routines that do not
// derive the source values (amom_rv, derivs, get_motion) see the flat spectrum.
inline std::unique_ptr<korva::ParameterSet> flat_spectrum(float fup) {
    auto pp = std::make_unique<korva::ParameterSet>();
    auto& p = *pp;
    p.const_params.igm_or_osc = 1;
    p.const_params.idisvelacc = 0;
    p.const_params.const_am0_gsprd_value = 1.0f;
    p.source_shape_params.numsource = 10;
    p.site_amp_params.namps = 1;
    p.site_amp_params.famp[0] = 1.0f;
    p.site_amp_params.amp[0] = 1.0f;
    p.site_dimin_params.fm = 1.0e10f;
    test_support::set_wna_q(p);
    p.gsprd_params.nsegs = 1;
    p.gsprd_params.r_ref = 1.0f;
    p.gsprd_params.rlow[0] = 1.0f;
    p.gsprd_params.a_s[0] = -1.0f;
    p.path_dur_params.nknots = 1;
    p.magdist.r = 0.0f;
    p.magdist.amag = 6.0f;
    p.rv.fup = fup;
    p.rv.eps_int = 0.00001f;
    p.rv.zup = 10.0f;
    return pp;
}

}  // namespace rv_test
