// Source spectrum of the point source: moment, stress parameter, corner frequencies and
// the weight of the second corner for the ten source models, the spectral shape of each
// model, and the frequency-independent level that joins the source with the radiation
// factors and the geometric spreading at the current distance.
//
// Per pair: set magdist.amag and magdist.r, call spect_scale, then const_am0_gsprd; every
// spectral amplitude of the pair only reads what these two leave in the parameter set.
//
// Source models (numsource):
//   1  single corner, Brune-type: fa = 4906000 beta (stress/M0)^(1/3)
//   2  two corners tied to the single-corner stress at amagc (fb/fa = fbdfa)
//   3, 4, 6, 9  two corners, weighted sum of two omega-squared shapes
//   5  two corners, eighth-power Butterworth-like shapes
//   7  corner pair with an f^-1 intermediate slope
//   8  two corners, product of omega^-1.5 and omega^-0.5 shapes
//   10 flat shape (factor 1)
#pragma once

#include <cstdint>
#include <iostream>

#include "korva/parameter_set.hpp"

namespace korva {

// Derives am0 = 10^(1.5 amag + 16.05) dyne*cm, fa, fb (Hz), am0b_m0fa and, for models 1
// and 2, stress (bars) for the current amag. Sets pi and twopi. Model 2 keeps am0c and
// stress/min(am0, am0c) in p.state.model2.
// An illegal numsource writes its console line and throws textio::Fatal("").
void spect_scale(ParameterSet& p, std::ostream& console = std::cout);

// Dimensionless source shape at frequency f (Hz) for model numsource.
// An illegal numsource writes its console line and throws textio::Fatal("").
float spect_shape(float f, float fa, float fb, float pf, float pd, float am0b_m0fa,
                  int32_t numsource);

// const = prtitn*rtp*fs*1e-20 / (4 pi rho beta^3 r_ref), and
// const_am0_gsprd_value = const * am0 * gsprd(r) for the current r and amag.
// Needs am0 from spect_scale of the same pair. Sets pi and twopi.
void const_am0_gsprd(ParameterSet& p);

// Writes " !!!!!! numsource = ", numsource (I5), ", .ne. legal value; quitting !!!!!!" on
// the console and throws textio::Fatal("") (the run ends with a non-zero status).
[[noreturn]] void stop_illegal_numsource(int32_t numsource, std::ostream& console = std::cout);

}  // namespace korva
