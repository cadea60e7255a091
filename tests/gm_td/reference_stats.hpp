// Statistics of simulated records computed independently of the engines: the records are
// regenerated from the seed, measured with plain loops and averaged with two-pass sums in
// double precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "korva/parameter_set.hpp"
#include "td_subs/acc2vd.hpp"
#include "td_subs/rdcalcdp.hpp"
#include "wna_rock_fixture.hpp"

namespace reference {

struct Moments {
    double mean = 0.0;
    double sd = 0.0;  // sample standard deviation (N-1); 0 for one value
};

inline Moments moments(const std::vector<double>& v) {
    Moments m;
    for (double x : v) m.mean += x;
    m.mean /= static_cast<double>(v.size());
    if (v.size() > 1) {
        double ss = 0.0;
        for (double x : v) ss += (x - m.mean) * (x - m.mean);
        m.sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
    }
    return m;
}

inline double peak(const std::vector<float>& a) {
    const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
    return std::max(std::fabs(static_cast<double>(*lo)), std::fabs(static_cast<double>(*hi)));
}

struct Stats {
    Moments pga, pgv, pgd, q;
    std::vector<Moments> psv;
    std::vector<std::vector<float>> acc, vel, dis;  // every record
};

// Regenerates the nsims records of a pair on a copy of the parameter set.
inline Stats simulate(const korva::ParameterSet& p_in, const fixture::Layout& l,
                      const std::vector<float>& per) {
    auto p = std::make_unique<korva::ParameterSet>(p_in);
    const int32_t n = p->tdsim_params.nsims;
    const float dt = p->tdsim_params.dt;
    p->tdsim_params.iseed = -static_cast<int32_t>(std::fabs(p->tdsim_params.seed));
    Stats s;
    std::vector<double> pga, pgv, pgd, q;
    std::vector<std::vector<double>> psv(per.size());
    for (int32_t k = 0; k < n; ++k) {
        std::vector<float> acc(l.npw2), vel(l.npw2), dis(l.npw2);
        korva::acc_ts(*p, acc.data(), l.nstart, l.nstop, l.npw2, l.te);
        korva::acc2vd(acc.data(), l.npw2, dt, 0, 0.0f, 0.0f, vel.data(), dis.data());
        // integral of the square of the linearly interpolated acceleration
        double sq = 0.0;
        for (int32_t i = 1; i < l.npw2; ++i) {
            const double a0 = acc[i - 1], a1 = acc[i];
            sq += dt / 3.0 * (a0 * a0 + a0 * a1 + a1 * a1);
        }
        pga.push_back(peak(acc));
        pgv.push_back(peak(vel));
        pgd.push_back(peak(dis));
        q.push_back(sq);
        const float twopi = 8.0f * std::atan(1.0f);
        for (std::size_t j = 0; j < per.size(); ++j) {
            const float omega = twopi / per[j];
            float rd = 0.0f;
            korva::rdcalcdp(acc.data(), l.npw2, omega, p->rs.damp, dt, rd);
            psv[j].push_back(static_cast<double>(omega) * rd);
        }
        s.acc.push_back(acc);
        s.vel.push_back(vel);
        s.dis.push_back(dis);
    }
    s.pga = moments(pga);
    s.pgv = moments(pgv);
    s.pgd = moments(pgd);
    s.q = moments(q);
    for (auto& v : psv) s.psv.push_back(moments(v));
    return s;
}

}  // namespace reference
