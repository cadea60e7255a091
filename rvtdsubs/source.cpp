// Source scaling and shape of the ten source models, and the per-pair source level.
#include "rvtdsubs/source.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "rvtdsubs/path.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {

namespace {

// Turns beta (km/s) and (stress/moment)^(1/3) in bars and dyne*cm into a corner in Hz.
constexpr float kCornerConstant = 4906000.0f;

// An empirical two-corner fit with one corner up to `amag_single`: there
// fb = 10^(fb_single - amag/2) = fa and am0b_m0fa = 1; above it fa, fb and am0b_m0fa are
// each 10^(a - b amag).
struct TwoCornerFit {
    // The model cases fill this struct by position, so the order of the members must not change.
    // The b slopes are entered as positive numbers and subtracted in set_corners.
    float amag_single, fb_single;
    float fa_a, fa_b, fb_a, fb_b, eps_a, eps_b;
};

// The limit itself belongs to the single-corner branch. For model 3 at magnitude 5, above its
// limit of 4, fa = 10^(2.41 - 2.665) = 0.56 Hz, fb = 10^(1.43 - 0.94) = 3.1 Hz and the weight is
// 10^(2.52 - 3.185) = 0.22.
void set_corners(SourceScaleParams& sc, float amag, const TwoCornerFit& f) {
    if (amag <= f.amag_single) {
        sc.fb = std::pow(10.0f, f.fb_single - 0.5f * amag);
        sc.fa = sc.fb;
        // A weight of 1 removes the fa term in spect_shape and leaves the single-corner form 1/(1
        // + (f/fb)^2).
        sc.am0b_m0fa = 1.0f;
    } else {
        sc.fa = std::pow(10.0f, f.fa_a - f.fa_b * amag);
        sc.fb = std::pow(10.0f, f.fb_a - f.fb_b * amag);
        sc.am0b_m0fa = std::pow(10.0f, f.eps_a - f.eps_b * amag);
    }
}

}  // namespace

// Does not return: the throw lets the default branches of its callers end without a value. The
// flush puts the message on the console before the exception, which carries the same text,
// unwinds.
void stop_illegal_numsource(int32_t numsource, std::ostream& console) {
    const std::string message = textio::format("A,I5,A", " !!!!!! numsource = ", numsource,
                                               ", .ne. legal value; quitting !!!!!!");
    textio::write(console, "A", message);
    console.flush();
    throw textio::ConsoleFailure(message);
}

// Run this after the magnitude or the source settings change and before const_am0_gsprd, which
// reads am0; fa, fb and am0b_m0fa are the values spect_shape takes. Only models 1 and 2 set
// sc.stress, so under the others it keeps its earlier value.
void spect_scale(ParameterSet& p, std::ostream& console) {
    auto& cp = p.const_params;
    set_pi(p);

    auto& sc = p.source_scale_params;
    const float amag = p.magdist.amag;
    const float beta = cp.beta;
    const float third = 1.0f / 3.0f;

    sc.am0 = std::pow(10.0f, 1.5f * amag + 16.05f);
    // Cleared so that a model without a weight does not inherit one from an earlier call.
    sc.am0b_m0fa = 0.0f;

    switch (p.source_shape_params.numsource) {
        case 1:
            sc.stress = sc.stressc * std::pow(10.0f, sc.dlsdm * (amag - sc.amagc));
            // With beta = 3.5, a stress of 100 bars and magnitude 6 (am0 = 1.12e25), the corner is
            // 1.717e7 * 2.07e-8 = 0.36 Hz.
            sc.fa = kCornerConstant * beta * std::pow(sc.stress / sc.am0, third);
            sc.fb = sc.fa;
            break;
        case 2: {
            auto& m2 = p.state.model2;
            m2.am0c = std::pow(10.0f, 1.5f * sc.amagc + 16.05f);
            sc.stress = sc.stressc * std::pow(10.0f, sc.dlsdm * (amag - sc.amagc));
            // Taking the smaller moment stops fb from falling with moment above amagc; from there
            // on only fa follows am0, as am0^(-1/2). At amagc the formulas give fb/fa = fbdfa, so
            // they meet the fixed-ratio branch below without a step.
            m2.stress_over_m0 = sc.stress / std::min(sc.am0, m2.am0c);
            sc.fb = kCornerConstant * beta * std::pow(sc.fbdfa, 0.75f) *
                    std::pow(m2.stress_over_m0, third);
            sc.fa = kCornerConstant * beta * std::pow(sc.stress, third) *
                    std::pow(m2.am0c, 1.0f / 6.0f) * std::pow(sc.fbdfa, -0.25f) *
                    std::pow(sc.am0, -0.5f);
            // Below amagc both corners follow the moment at the fixed ratio fbdfa.
            if (sc.am0 < m2.am0c) sc.fa = sc.fb / sc.fbdfa;
            break;
        }
        case 3:
            set_corners(sc, amag, {4.0f, 2.678f, 2.41f, 0.533f, 1.43f, 0.188f, 2.52f, 0.637f});
            break;
        case 4:
            set_corners(sc, amag, {4.6f, 2.689f, 2.181f, 0.496f, 1.778f, 0.302f, 3.44f, 0.746f});
            break;
        case 5:
            sc.fa = std::pow(10.0f, 0.3f - 0.5f * (amag - 4.0f));
            sc.fb = std::pow(10.0f, 1.4f - 0.5f * (amag - 4.0f));
            break;
        case 6:
            set_corners(sc, amag, {4.8f, 2.617f, 2.181f, 0.496f, 1.308f, 0.227f, 3.223f, 0.67f});
            break;
        case 7:
            sc.fa = std::pow(10.0f, 3.409f - 0.681f * amag);
            sc.fb = std::pow(10.0f, 1.495f - 0.319f * amag);
            // Overwrites the two fits just formed. At magnitude 5.3 they give about 0.63 and 0.64
            // Hz, so the single corner of 0.634 Hz joins them closely.
            if (amag <= 5.3f) {
                sc.fa = 0.634f * std::pow(10.0f, 0.5f * (5.3f - amag));
                sc.fb = sc.fa;
            }
            break;
        case 8:
            sc.fa = std::pow(10.0f, 2.312f - 0.5f * amag);
            sc.fb = std::pow(10.0f, 3.609f - 0.5f * amag);
            break;
        case 9:
            // Same scheme as set_corners, with the single corner anchored at magnitude 2.4, where
            // it is 10^1.431 = 27 Hz. This model also changes the distance, through rmod.
            if (amag <= 2.4f) {
                sc.fb = std::pow(10.0f, 1.431f - 0.5f * (amag - 2.4f));
                sc.fa = sc.fb;
                sc.am0b_m0fa = 1.0f;
            } else {
                sc.fa = std::pow(10.0f, 2.181f - 0.496f * amag);
                sc.fb = std::pow(10.0f, 2.41f - 0.408f * amag);
                sc.am0b_m0fa = std::pow(10.0f, 0.605f - 0.255f * amag);
            }
            break;
        case 10:
            // Zero corners are harmless only because spect_shape returns 1 for this model without
            // dividing by them.
            sc.fa = 0.0f;
            sc.fb = 0.0f;
            break;
        default:
            stop_illegal_numsource(p.source_shape_params.numsource, console);
    }
}

// With positive corners and pf each shape tends to 1 at low frequency, so the absolute level comes
// from const_am0_gsprd alone. Models 1 to 9 divide by the corners they use.
float spect_shape(float f, float fa, float fb, float pf, float pd, float am0b_m0fa,
                  int32_t numsource) {
    switch (numsource) {
        case 1:
            return 1.0f / std::pow(1.0f + std::pow(f / fa, pf), pd);
        case 2:
        case 8: {
            const float xa = f / fa;
            const float xb = f / fb;
            // The exponents add up to a decay of f^-2 above both corners, with f^-1.5 between them
            // when they lie far apart.
            return 1.0f / std::pow(1.0f + xa * xa, 0.75f) *
                   (1.0f / std::pow(1.0f + xb * xb, 0.25f));
        }
        case 3:
        case 4:
        case 6:
        case 9: {
            const float xa = f / fa;
            const float xb = f / fb;
            // The two weights sum to 1, which keeps the value at f = 0 at 1 for whatever
            // am0b_m0fa.
            return (1.0f - am0b_m0fa) / (1.0f + xa * xa) + am0b_m0fa / (1.0f + xb * xb);
        }
        case 5: {
            // The eighth powers are integer powers of a real: f/fa squared three times,
            // as the fmax filter forms its (f/fm)^8.
            const float xa = f / fa;
            const float xb = f / fb;
            float xa8 = xa * xa;
            xa8 = xa8 * xa8;
            xa8 = xa8 * xa8;
            float xb8 = xb * xb;
            xb8 = xb8 * xb8;
            xb8 = xb8 * xb8;
            return 1.0f / std::pow(1.0f + xa8, 0.125f) * (1.0f / std::pow(1.0f + xb8, 0.125f));
        }
        case 7: {
            // Flat up to fa, then falling as 1/f: with fa = 0.5, f = 2 gives 0.25. The test also
            // avoids the division at f = 0.
            const float s = (f < fa) ? 1.0f : fa / f;
            const float xb = f / fb;
            return s * (1.0f / std::sqrt(1.0f + xb * xb));
        }
        case 10:
            return 1.0f;
        default:
            stop_illegal_numsource(numsource);
    }
}

void const_am0_gsprd(ParameterSet& p) {
    auto& cp = p.const_params;
    set_pi(p);

    const auto& g = p.gsprd_params;
    // Dividing by r_ref here cancels the r_ref in the numerator of the first gsprd factor, so
    // apart from rounding the final product does not depend on r_ref, though const_ does.
    cp.const_ = (cp.prtitn * cp.rtp * cp.fs * 1.0e-20f) /
                (4.0f * cp.pi * cp.rho * (cp.beta * cp.beta * cp.beta) * g.r_ref);

    // Takes the plain distance, since gsprd applies rmod itself; a segment count outside its range
    // makes it throw.
    const float spreading =
        gsprd(p.magdist.r, g.r_ref, g.nsegs, g.rlow.data(), g.a_s.data(), g.b_s.data(),
              g.m_s.data(), p.source_shape_params.numsource, p.magdist.amag);
    // Nothing in this product depends on frequency, so one call per magnitude and distance is
    // enough, provided spect_scale has already set am0 for that magnitude.
    cp.const_am0_gsprd_value = cp.const_ * p.source_scale_params.am0 * spreading;
}

}  // namespace korva
