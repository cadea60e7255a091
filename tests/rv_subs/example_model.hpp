// Model parameter sets for the engine tests, filled by hand so that the tests do not
// depend on the parameter-file reader.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>

#include "korva/parameter_set.hpp"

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

// examples/wna-generic-rock.params: western North America generic rock, single-corner
// source of 70 bars, two-segment spreading, Q = 180 f^0.45, kappa 0.035 s.
inline std::unique_ptr<korva::ParameterSet> wna_generic_rock() {
    auto pp = std::make_unique<korva::ParameterSet>();
    auto& p = *pp;
    p.const_params.rho = 2.8f;
    p.const_params.beta = 3.5f;
    p.const_params.prtitn = 0.707f;
    p.const_params.rtp = 0.55f;
    p.const_params.fs = 2.0f;

    p.source_shape_params.numsource = 1;
    p.source_shape_params.pf = 2.0f;
    p.source_shape_params.pd = 1.0f;

    p.source_scale_params.stressc = 70.0f;
    p.source_scale_params.dlsdm = 0.0f;
    p.source_scale_params.fbdfa = 4.0f;
    p.source_scale_params.amagc = 7.0f;

    auto& g = p.gsprd_params;
    g.r_ref = 1.0f;
    g.nsegs = 2;
    g.rlow[0] = 1.0f;
    g.a_s[0] = -1.0f;
    g.b_s[0] = 0.0f;
    g.m_s[0] = 6.5f;
    g.rlow[1] = 40.0f;
    g.a_s[1] = -0.5f;
    g.b_s[1] = 0.0f;
    g.m_s[1] = 6.5f;

    auto& q = p.q_params;
    q.fr1 = 1.0f;
    q.Qr1 = 180.0f;
    q.s1 = 0.45f;
    q.ft1 = 1.0f;
    q.ft2 = 1.0f;
    q.fr2 = 1.0f;
    q.qr2 = 180.0f;
    q.s2 = 0.45f;
    q.c_q = 3.5f;

    p.source_dur_params.w_fa = 1.0f;
    p.source_dur_params.w_fb = 0.0f;

    p.path_dur_params.nknots = 1;
    p.path_dur_params.rdur[0] = 0.0f;
    p.path_dur_params.dur[0] = 0.0f;
    p.path_dur_params.slast = 0.05f;

    const float famp[] = {0.01f, 0.09f, 0.16f, 0.51f,  0.84f, 1.25f,
                          2.26f, 3.17f, 6.05f, 16.60f, 61.20f};
    const float amp[] = {1.00f, 1.10f, 1.18f, 1.42f, 1.58f, 1.74f,
                         2.06f, 2.25f, 2.58f, 3.13f, 4.00f};
    p.site_amp_params.namps = 11;
    std::copy(std::begin(famp), std::end(famp), p.site_amp_params.famp.begin());
    std::copy(std::begin(amp), std::end(amp), p.site_amp_params.amp.begin());

    p.site_dimin_params.fm = 100.0f;
    p.site_dimin_params.akappa = 0.035f;
    p.site_dimin_params.dkappadmag = 0.0f;
    p.site_dimin_params.amagkref = 6.0f;

    p.lowcut_filter__params.fcut = 0.0f;
    p.lowcut_filter__params.norder = 2;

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
    auto& q = p.q_params;
    q.fr1 = 1.0f;
    q.Qr1 = 180.0f;
    q.s1 = 0.45f;
    q.ft1 = 1.0f;
    q.ft2 = 1.0f;
    q.fr2 = 1.0f;
    q.qr2 = 180.0f;
    q.s2 = 0.45f;
    q.c_q = 3.5f;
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
