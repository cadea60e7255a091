/*
 * Turns the first and last oscillator periods and a pair's three peaks into the two data lines of
 * a column file. The segment ends are found first, then the values at both ends are computed in
 * one function, so that the text lines and a caller wanting another layout get the same numbers.
 */
#include "programs/frame/peak_motion.hpp"

#include <cmath>

#include "textio/layout.hpp"

namespace korva {

namespace {

// The file's heading and its data line: one group of a period and three values for each
// of displacement, velocity and acceleration.
constexpr const char* kHeading =
    "T4,A,T17,A,T26,A,T36,A,T45,A,T56,A,T69,A,T78,A,T86,A,T96,A,T108,A,T121,A";
// 0P at the head of each repeated group undoes the 1P of the group before; without it the second
// and third periods would print ten times too large.
constexpr const char* kLine = "3(0P,1X,F7.3,1P,3(1X,E10.3))";

}  // namespace

PeakMotionSegments peak_motion_segments(float per_first, float per_last) {
    const float v = per_first;
    const float a = per_last;
    // For periods of 0.1 s and 10 s, rho = 100^0.25 = 3.162, so pga spans 0.1 to 0.316 s, pgv
    // 0.562 to 1.778 s and pgd 3.162 to 10 s.
    const float rho = std::pow(a / v, 0.25f);
    PeakMotionSegments t;
    t.t_pga = {v, v * rho};
    t.t_pgv = {std::sqrt(a * v / rho), std::sqrt(a * v * rho)};
    t.t_pgd = {a / rho, a};
    return t;
}

void write_peak_motion_heading(std::ostream& os) {
    textio::write(os, kHeading, "t_pgd", "pgd", "w*pgd", "w2*pgd", "t_pgv", "pgv/w", "pgv", "w*pgv",
                  "t_pga", "pga/w2", "pga/w", "pga");
}

std::array<PeakMotionLine, 2> peak_motion_values(ParameterSet& p, const PeakMotionSegments& t,
                                                 float pga, float pgv, float pgd) {
    set_pi(p);
    const float twopi = p.const_params.twopi;
    std::array<PeakMotionLine, 2> v;
    for (int k = 0; k < 2; ++k) {
        const float wd = twopi / t.t_pgd[k];
        const float wv = twopi / t.t_pgv[k];
        const float wa = twopi / t.t_pga[k];
        v[k] = {t.t_pgd[k], pgd,      wd * pgd,   wd * wd * pgd,   t.t_pgv[k], pgv / wv,
                pgv,        wv * pgv, t.t_pga[k], pga / (wa * wa), pga / wa,   pga};
    }
    return v;
}

std::array<std::string, 12> peak_motion_columns() {
    return {"t_pgd_s", "pgd_cm",         "w_pgd_cm_s",      "w2_pgd_cm_s2",
            "t_pgv_s", "pgv_over_w_cm",  "pgv_cm_s",        "w_pgv_cm_s2",
            "t_pga_s", "pga_over_w2_cm", "pga_over_w_cm_s", "pga_cm_s2"};
}

void write_peak_motion_lines(ParameterSet& p, std::ostream& os, const PeakMotionSegments& t,
                             float pga, float pgv, float pgd) {
    for (const PeakMotionLine& line : peak_motion_values(p, t, pga, pgv, pgd))
        textio::write(os, kLine, line);
}

}  // namespace korva
