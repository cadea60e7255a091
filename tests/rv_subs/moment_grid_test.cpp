// The grid moments (--rv-moments=grid) against the adaptive moments of the default mode,
// over the random-vibration models of the repository and a table of pairs and ordinates.
#include "rv_subs/moment_grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rv_subs/gm_rv.hpp"
#include "rvtdsubs/params.hpp"
#include "support/console.hpp"

namespace {

using korva::ParameterSet;

// The accuracy the grid mode promises on every printed peak and psa (relative).
constexpr double kRelTolGridPeak = 3e-4;

// The random-vibration models of the repository: the bundled example and the test models
// (single corner with kappa; two corners with a low-cut filter and no kappa; two corners
// with the Liu-Pezeshk rms duration).
const char* const kModels[] = {
    KORVA_SOURCE_DIR "/examples/wna-generic-rock.params",
    KORVA_SOURCE_DIR "/tests/programs/fixtures/peakcalc_numbers.params",
    KORVA_SOURCE_DIR "/tests/programs/fixtures/peakcalc_results_twocorner.params",
};
const float kMagnitudes[] = {4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
const float kDistances[] = {1.0f, 10.0f, 70.0f, 300.0f};
// The ends and inner points of the standard period set (0.04 s to 15 s).
const float kPeriods[] = {0.04f, 0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 15.0f};
const float kDampings[] = {0.02f, 0.05f, 0.1f, 0.2f};

std::unique_ptr<ParameterSet> read_model(const char* path) {
    auto p = std::make_unique<ParameterSet>();
    test_support::ConsoleCapture quiet;  // the reader's console trace
    korva::get_params(*p, path, 0);
    p->rv.fup = korva::fup_from_filters(*p);
    return p;
}

struct Worst {
    double rel = 0.0;
    std::string where;
    int32_t count = 0;
};

void compare(ParameterSet& p, const korva::MomentGrid& g, const std::string& what, Worst& w) {
    std::ostringstream sink;
    float adaptive = 0.0f;
    float grid = 0.0f;
    korva::gm_rv(p, adaptive, sink);
    const int32_t idisvelacc = p.const_params.idisvelacc;
    korva::gm_rv_grid(p, g, grid, sink);
    p.const_params.idisvelacc = idisvelacc;
    const double rel = std::fabs(static_cast<double>(grid) / adaptive - 1.0);
    ++w.count;
    if (!(rel <= w.rel)) {
        w.rel = rel;
        w.where = what;
    }
}

TEST(MomentGrid, PeaksAndResponseSpectraAgreeWithTheAdaptiveMomentsOverModelsAndPairs) {
    for (const char* model : kModels) {
        auto pp = read_model(model);
        ParameterSet& p = *pp;
        Worst w;
        for (float amag : kMagnitudes) {
            for (float r : kDistances) {
                p.magdist.amag = amag;
                p.magdist.r = r;
                for (float damp : kDampings) {
                    korva::MomentGrid g;
                    korva::build_moment_grid(p, damp, g);
                    char where[96];
                    std::snprintf(where, sizeof where, "M %.1f R %.0f km damp %.2f", amag, r, damp);
                    if (damp == kDampings[0]) {
                        p.const_params.igm_or_osc = 1;
                        for (int32_t d = 0; d <= 2; ++d) {
                            p.const_params.idisvelacc = d;
                            compare(p, g, std::string(where) + " idisvelacc " + std::to_string(d),
                                    w);
                        }
                    }
                    p.const_params.igm_or_osc = 2;
                    p.rs.damp = damp;
                    for (float per : kPeriods) {
                        p.rs.perosc = per;
                        compare(p, g, std::string(where) + " T " + std::to_string(per), w);
                    }
                }
            }
        }
        std::printf("%s: %d ordinates, largest relative difference %.2e at %s\n", model, w.count,
                    w.rel, w.where.c_str());
        EXPECT_LE(w.rel, kRelTolGridPeak) << model << " at " << w.where;
    }
}

// Below 0.04 s the grid and the adaptive peaks differ by up to 5.7e-4 (docs/rv-moments.md).
// The grid is converged there: a step sixteen times finer gives the same peak, so the
// difference is the adaptive integration's own error (it is asked for eps_int = 1e-5 per
// moment, and the narrow resonance far up the spectrum is where it falls short). The
// cases are the largest differences found over the table of models, M 4-8, R 1-300 km,
// damping 0.02-0.2 and periods 0.01-0.035 s.
TEST(MomentGrid, ShortPeriodPeaksAreConvergedOnTheGrid) {
    struct Case {
        int model;
        float per, damp, amag, r;
    };
    const Case cases[] = {
        {0, 0.025f, 0.02f, 8.0f, 70.0f},
        {1, 0.015f, 0.02f, 4.0f, 70.0f},
        {2, 0.010f, 0.02f, 5.0f, 10.0f},
    };
    // Sixteen times as many nodes change the grid's own quadrature error by far less.
    constexpr double kRelTolConverged = 1e-5;
    for (const Case& c : cases) {
        auto pp = read_model(kModels[c.model]);
        ParameterSet& p = *pp;
        p.magdist.amag = c.amag;
        p.magdist.r = c.r;
        float peak[2] = {0.0f, 0.0f};
        int k = 0;
        for (float step_damp : {c.damp, c.damp / 16.0f}) {
            korva::MomentGrid g;
            korva::build_moment_grid(p, step_damp, g);
            p.const_params.igm_or_osc = 2;
            p.rs.damp = c.damp;
            p.rs.perosc = c.per;
            std::ostringstream sink;
            korva::gm_rv_grid(p, g, peak[k++], sink);
        }
        EXPECT_NEAR(peak[1] / peak[0], 1.0f, kRelTolConverged)
            << kModels[c.model] << " T " << c.per << " s";
    }
}

}  // namespace
