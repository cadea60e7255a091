// The model of examples/wna-generic-rock.params, filled by hand so that the engine tests
// do not depend on the parameter-file reader: western North America generic rock,
// single-corner source of 70 bars, two-segment spreading, Q = 180 f^0.45, kappa 0.035 s.
//
//   set_wna_q(p)              Q = 180 f^0.45 on both sides of 1 Hz, c_q 3.5 km/s
//   set_wna_generic_rock(p)   the model's groups shared by the random-vibration and the
//                             time-domain runs: constants, source, spreading, Q, durations,
//                             site amplification and diminution, low-cut filter (off)
#pragma once

#include <algorithm>
#include <iterator>

#include "korva/parameter_set.hpp"

namespace test_support {

inline void set_wna_q(korva::ParameterSet& p) {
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
}

inline void set_wna_generic_rock(korva::ParameterSet& p) {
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

    set_wna_q(p);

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
}

}  // namespace test_support
