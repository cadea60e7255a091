// Spectral moments of every ordinate of a magnitude-distance pair from one fixed
// frequency grid (the opt-in --rv-moments=grid of the random-vibration programs).
//
//   m_k = 2 * integral from 0 to fup of (2 pi f)^k A(f)^2 df
//       ~ 2 * sum_i w_i (2 pi f_i)^k A_d(f_i)^2 G(f_i),
//
// A_d is the ground-displacement spectrum (spect_amp with igm_or_osc = 1, idisvelacc = 0),
// evaluated once per pair at the nodes; G turns it into the ordinate asked for:
// (2 pi f)^(2 idisvelacc) for ground motion, (2 pi fosc harmoscf(f))^2 for the oscillator
// pseudo-velocity. The nodes are the trapezoidal rule in ln f from 0.001 Hz to fup, with
// the interval from 0 Hz to 0.001 Hz added at 0.001 Hz (the adaptive integrand is
// evaluated there in place of 0 Hz). The step in ln f is damp/4, at most 0.02: the
// trapezoidal rule on a smooth peak of half-width damp in ln f (the oscillator's
// resonance) converges geometrically, like exp(-2 pi damp / step).
//
// Accuracy against the adaptive moments (odeint), over the bundled and test models,
// M 4-8, R 1-300 km, damping 0.02-0.2, periods 0.01-20 s: see docs/rv-moments.md and
// tests/rv_subs/moment_grid_test.cpp.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"

namespace korva {

// How the random-vibration programs integrate the moments: the adaptive Runge-Kutta
// integration per ordinate (the default), or one grid per pair.
enum class RvMomentsMode { adaptive, grid };

struct MomentGrid {
    std::vector<double> f;     // Hz, the nodes
    std::vector<double> w_a2;  // Hz: quadrature weight times A_d(f)^2
};

// Step of the grid in ln f for the smallest damping among the ordinates it serves.
double moment_grid_step(float damp);

// Builds the grid of the current pair (magdist.amag, magdist.r) up to rv.fup: runs
// spect_scale and const_am0_gsprd for the pair and evaluates the displacement spectrum
// at the nodes. igm_or_osc and idisvelacc are left as they were.
void build_moment_grid(ParameterSet& p, float damp, MomentGrid& g,
                       std::ostream& console = std::cout);

// m0, m1, m2, m4 on the grid for the state set by the caller (igm_or_osc, idisvelacc; for
// the oscillator rs.fosc and rs.damp).
void grid_moments(const ParameterSet& p, const MomentGrid& g, double m[4]);

// gm_rv with the moments taken from the grid of the current pair (built by
// build_moment_grid for the same magdist.amag and magdist.r); the rest of the peak
// (durations, rms motion, peak factor, by-products) is gm_rv's.
void gm_rv_grid(ParameterSet& p, const MomentGrid& g, float& peak,
                std::ostream& console = std::cout);

}  // namespace korva

namespace korva {

// The mode named on the command line (--rv-moments=adaptive|grid); any other name throws
// std::invalid_argument naming it.
RvMomentsMode rv_moments_mode(const std::string& name);

}  // namespace korva
