// Geometric spreading, Q(f) and the duration model.
#include "rvtdsubs/path.hpp"

#include <array>
#include <cmath>
#include <string>

#include "recipes/locate.hpp"
#include "textio/fatal.hpp"

namespace korva {

namespace {

void check_count(const char* name, int32_t n, const char* what) {
    if (n < 1 || n > kListCapacity) {
        throw textio::Fatal(std::string(name) + " = " + std::to_string(n) +
                            " is outside the 1 to " + std::to_string(kListCapacity) + " " + what +
                            " a parameter file may hold");
    }
}

}  // namespace

float rmod(float r, int32_t numsource, float amag) {
    if (numsource != 9) return r;
    const float h = std::pow(10.0f, 0.15f * amag - 0.05f);
    return std::sqrt(h * h + r * r);
}

float gsprd(float r, float r_ref, int32_t nsegs, const float* rlow, const float* a_s,
            const float* b_s, const float* m_s, int32_t numsource, float amag) {
    check_count("nsegs", nsegs, "spreading segments");
    const float rm = rmod(r, numsource, amag);

    // Spreading factor at the start of each segment; the segments join continuously.
    std::array<float, kListCapacity> geff;
    geff[0] = r_ref / rlow[0];
    for (int32_t i = 1; i < nsegs; ++i) {
        const float slope = a_s[i - 1] + b_s[i - 1] * (amag - m_s[i - 1]);
        geff[i] = geff[i - 1] * std::pow(rlow[i] / rlow[i - 1], slope);
    }

    int32_t j;  // segment, counted from 1
    if (rm <= rlow[0]) {
        j = 1;
    } else if (rm >= rlow[nsegs - 1]) {
        j = nsegs;
    } else {
        locate(rlow, nsegs, rm, j);
    }
    const int32_t k = j - 1;
    return geff[k] * std::pow(rm / rlow[k], a_s[k] + b_s[k] * (amag - m_s[k]));
}

float q(ParameterSet& p, float f) {
    if (f == 0.0f) return 9999.0f;

    const auto& qp = p.q_params;
    auto& qs = p.state.q;
    if (qs.to_be_formed) {
        qs.qt1 = qp.Qr1 * std::pow(qp.ft1 / qp.fr1, qp.s1);
        qs.qt2 = qp.qr2 * std::pow(qp.ft2 / qp.fr2, qp.s2);
        if (qp.ft1 == qp.ft2) {
            qs.st = 0.0f;
        } else {
            // Both logarithms are single-precision values before the division.
            const float log_q = std::log10(qs.qt2 / qs.qt1);
            const float log_f = std::log10(qp.ft2 / qp.ft1);
            qs.st = log_q / log_f;
        }
        qs.to_be_formed = false;
    }

    if (f <= qp.ft1) return qp.Qr1 * std::pow(f / qp.fr1, qp.s1);
    if (f < qp.ft2) return qs.qt1 * std::pow(f / qp.ft1, qs.st);
    return qp.qr2 * std::pow(f / qp.fr2, qp.s2);
}

float dursource(float w_fa, float fa, float w_fb, float fb) { return w_fa / fa + w_fb / fb; }

float durpath(float r, int32_t nknots, const float* rdur, const float* dur, float slast,
              int32_t numsource, float amag) {
    check_count("nknots", nknots, "duration knots");
    const float rm = rmod(r, numsource, amag);

    const int32_t last = nknots - 1;
    if (rm >= rdur[last]) return dur[last] + (rm - rdur[last]) * slast;
    // Below the first knot there is no interval to interpolate in: hold the first knot's
    // duration (a line extended to smaller distances could turn negative).
    if (rm < rdur[0]) return dur[0];

    int32_t j;  // interval rdur(j) <= rm < rdur(j+1), counted from 1
    locate(rdur, nknots, rm, j);
    const int32_t k = j - 1;
    return dur[k] + (dur[k + 1] - dur[k]) * (rm - rdur[k]) / (rdur[k + 1] - rdur[k]);
}

}  // namespace korva
