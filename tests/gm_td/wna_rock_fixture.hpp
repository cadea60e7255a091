// A parameter set for the time-domain engines' tests: the generic western North America
// rock model of examples/wna-generic-rock.params (single-corner source, 70 bars,
// exponential window, dt = 0.005 s, seed 123), filled by hand as a time-domain program's
// reading of that file leaves it. The number of simulations is the test's choice.
#pragma once

#include <cstdint>
#include <memory>

#include "acc_ts/acc_ts.hpp"
#include "korva/parameter_set.hpp"

namespace fixture {

inline std::unique_ptr<korva::ParameterSet> wna_rock(int32_t nsims) {
    auto p = std::make_unique<korva::ParameterSet>();
    auto& c = p->const_params;
    c.rho = 2.8f;
    c.beta = 3.5f;
    c.prtitn = 0.707f;
    c.rtp = 0.55f;
    c.fs = 2.0f;
    p->source_shape_params = {1, 2.0f, 1.0f};
    auto& ss = p->source_scale_params;
    ss.stressc = 70.0f;
    ss.dlsdm = 0.0f;
    ss.fbdfa = 4.0f;
    ss.amagc = 7.0f;
    auto& g = p->gsprd_params;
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
    p->q_params = {1.0f, 180.0f, 0.45f, 1.0f, 1.0f, 1.0f, 180.0f, 0.45f, 3.5f};
    p->source_dur_params = {1.0f, 0.0f};
    auto& pd = p->path_dur_params;
    pd.nknots = 1;
    pd.rdur[0] = 0.0f;
    pd.dur[0] = 0.0f;
    pd.slast = 0.05f;
    auto& sa = p->site_amp_params;
    const float famp[] = {0.01f, 0.09f, 0.16f, 0.51f,  0.84f, 1.25f,
                          2.26f, 3.17f, 6.05f, 16.60f, 61.20f};
    const float amp[] = {1.00f, 1.10f, 1.18f, 1.42f, 1.58f, 1.74f,
                         2.06f, 2.25f, 2.58f, 3.13f, 4.00f};
    sa.namps = 11;
    for (int i = 0; i < 11; ++i) {
        sa.famp[i] = famp[i];
        sa.amp[i] = amp[i];
    }
    p->site_dimin_params = {100.0f, 0.035f, 0.0f, 6.0f};
    p->lowcut_filter__params = {0.0f, 2};
    p->wind_params = {1, 0.05f, 0.2f, 0.05f, 2.0f, 1.0f};
    auto& td = p->tdsim_params;
    td.dur_fctr = 1.3f;
    td.dt = 0.005f;
    td.tshift = 10.0f;
    td.seed = 123.0f;
    td.nsims = nsims;
    td.iran_type = 0;
    p->rs.damp = 0.05f;
    return p;
}

// Record layout of one magnitude-distance pair, as a program sets it up.
struct Layout {
    int32_t nstart = 0, nstop = 0, npw2 = 0;
    float te = 0.0f;
};

inline Layout start_pair(korva::ParameterSet& p, float r, float amag) {
    p.magdist.r = r;
    p.magdist.amag = amag;
    p.misc.new_mr = 1;
    Layout l;
    korva::get_npts(p, l.nstart, l.nstop, l.npw2, l.te);
    return l;
}

}  // namespace fixture
