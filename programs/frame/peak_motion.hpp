// The peak-motion column file: pgd, pgv and pga of a pair drawn as short straight
// segments on a response-spectrum plot (log period against log sd, psv or psa).
//
// Each peak is a line of constant displacement, velocity or acceleration over a quarter
// of the period range in log period: displacement at the long-period end, velocity around
// the geometric middle, acceleration at the short-period end.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "korva/parameter_set.hpp"

namespace korva {

// The ends of the three segments (s), from the first and last oscillator periods V and A
// with rho = (A/V)^0.25:
//   t_pga = V, V rho;  t_pgv = sqrt(A V / rho), sqrt(A V rho);  t_pgd = A / rho, A.
struct PeakMotionSegments {
    std::array<float, 2> t_pga{};
    std::array<float, 2> t_pgv{};
    std::array<float, 2> t_pgd{};
};

PeakMotionSegments peak_motion_segments(float per_first, float per_last);

// The heading line of the file.
void write_peak_motion_heading(std::ostream& os);

// The twelve values of the data line of segment end k (0, 1), in the order of the line's
// columns (peak_motion_columns). Sets pi and twopi.
using PeakMotionLine = std::array<float, 12>;
std::array<PeakMotionLine, 2> peak_motion_values(ParameterSet& p, const PeakMotionSegments& t,
                                                 float pga, float pgv, float pgd);
// The CSV names of those columns: t_pgd_s, pgd_cm, ..., pga_cm_s2.
std::array<std::string, 12> peak_motion_columns();

// The two data lines, one per segment end k: for displacement t_pgd(k), pgd, w pgd,
// w^2 pgd; for velocity t_pgv(k), pgv/w, pgv, w pgv; for acceleration t_pga(k),
// pga/w^2, pga/w, pga; each group with its own w = twopi/t. Sets pi and twopi.
void write_peak_motion_lines(ParameterSet& p, std::ostream& os, const PeakMotionSegments& t,
                             float pga, float pgv, float pgd);

}  // namespace korva
