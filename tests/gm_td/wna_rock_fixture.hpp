// A parameter set for the time-domain engines' tests: the generic western North America
// rock model of examples/wna-generic-rock.params (single-corner source, 70 bars,
// exponential window, dt = 0.005 s, seed 123), filled by hand as a time-domain program's
// reading of that file leaves it. The number of simulations is the test's choice.
#pragma once

#include <cstdint>
#include <memory>

#include "acc_ts/acc_ts.hpp"
#include "korva/parameter_set.hpp"
#include "support/wna_generic_rock.hpp"

namespace fixture {

inline std::unique_ptr<korva::ParameterSet> wna_rock(int32_t nsims) {
    auto p = std::make_unique<korva::ParameterSet>();
    test_support::set_wna_generic_rock(*p);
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
