// Path terms and duration: piecewise geometric spreading, the quality factor Q(f) of
// anelastic attenuation, and the duration of shaking as source duration plus path
// duration.
#pragma once

#include <cstdint>

#include "korva/parameter_set.hpp"

namespace korva {

// Distance of the path terms (km). For source model 9 a magnitude-dependent depth term
// h = 10^(0.15 amag - 0.05) km is added in quadrature: rmod = sqrt(h^2 + r^2); for every
// other model rmod = r.
float rmod(float r, int32_t numsource, float amag);

// Geometric spreading at distance r (km) for magnitude amag: a continuous piecewise power
// law in rmod with nsegs segments beginning at rlow(i) (increasing), each of slope
// a_s(i) + b_s(i)(amag - m_s(i)), normalised to r_ref/rlow(1) at rlow(1). Below rlow(1)
// the first segment is extended, beyond rlow(nsegs) the last.
// nsegs must be 1 to kListCapacity; any other count throws textio::Fatal naming it.
float gsprd(float r, float r_ref, int32_t nsegs, const float* rlow, const float* a_s,
            const float* b_s, const float* m_s, int32_t numsource, float amag);

// Q at frequency f (Hz) from q_params: Qr1 (f/fr1)^s1 up to ft1, qr2 (f/fr2)^s2 from ft2,
// and between them a straight line in log-log scale joining the two branches. Q(0) is
// 9999. The transition values (qt1, qt2, st) are formed at the first call from the
// q_params present then and kept in p.state.q for the rest of the run.
float q(ParameterSet& p, float f);

// Source duration (s): w_fa/fa + w_fb/fb.
float dursource(float w_fa, float fa, float w_fb, float fb);

// Path duration (s) at distance r (km): linear interpolation in the knots (rdur, dur),
// the slope slast (s/km) beyond the last knot, and the first knot's duration below the
// first knot. nknots must be 1 to kListCapacity; any other count throws textio::Fatal.
float durpath(float r, int32_t nknots, const float* rdur, const float* dur, float slast,
              int32_t numsource, float amag);

}  // namespace korva
