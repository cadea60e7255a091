// Peak motions and response spectra of one magnitude-distance pair by random vibration,
// as rows of values: one row per ordinate (a ground-motion peak or the oscillator at one
// period) with every by-product gm_rv leaves, so that a program computes its rows first
// and writes them afterwards.
//
// For an oscillator row, with psv the peak pseudo-velocity response of the oscillator
// perosc, damp:
//
//   freq = 1/perosc,   omega = 2 pi/perosc,   psa = omega psv,   sd = psv/omega.
//
// The ordinates run on up to `threads` threads, each with its own copy of the parameter
// set; the rows, their console lines and the parameter set left behind are those of the
// serial run, in ordinate order, for any thread count.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"
#include "rv_subs/moment_grid.hpp"

namespace korva {

// What one ordinate asks of gm_rv: ground motion (igm_or_osc 1: displacement, velocity or
// acceleration by idisvelacc 0, 1, 2) or the oscillator perosc (igm_or_osc 2).
struct RvOrdinate {
    int32_t igm_or_osc = 1;
    int32_t idisvelacc = 0;
    float perosc = 0.0f;  // s

    bool oscillator() const { return igm_or_osc == 2; }
};

// pgd, pgv and pga (idisvelacc 0, 1, 2), then the oscillator at each period.
std::vector<RvOrdinate> peaks_then_periods(std::span<const float> periods);
// An entry of a period list: pgv for a negative period, pga for 0, the oscillator for a
// positive one.
RvOrdinate ordinate_of_period(float period);

// One ordinate as computed.
struct RvRow {
    RvOrdinate ordinate;
    // gm_rv's peak: pgd (cm), pgv (cm/s), pga (cm/s^2), or the oscillator's psv (cm/s).
    float peak = 0.0f;
    // Oscillator rows only (0 for ground motion).
    float freq = 0.0f;   // Hz
    float omega = 0.0f;  // rad/s
    float psa = 0.0f;    // cm/s^2
    float sd = 0.0f;     // cm
    // By-products of the call (gm_rv.hpp).
    float domfreq = 0.0f;  // Hz
    float durex = 0.0f;    // s, duration of excitation
    float eps = 0.0f;
    float xi = 0.0f;
    float nx = 0.0f;
    float nz = 0.0f;
    float pk_rms = 0.0f;
    float zupusd = 0.0f;  // upper limit of the peak-factor integral used
    float arias = 0.0f;   // cm/s, non-zero for the ground acceleration
    // What the computation wrote to the console (warnings, or a failure's message).
    std::string console;
    // Set when the ordinate failed; such a row is the last of the rows returned.
    std::exception_ptr failure;
};

struct RvRunSettings {
    RvMomentsMode moments = RvMomentsMode::adaptive;
    int32_t threads = 1;  // 1: on the calling thread
};

// Called on the calling thread for every row in ordinate order, as soon as the rows up to
// it are ready (a program writes its progress line and the row's console text here). No
// row after a failed one is passed.
using RvRowReady = std::function<void(int32_t k, const RvRow& row)>;

// The rows of the ordinates for the pair set in p (magdist.amag, magdist.r), up to and
// including the first that failed. In grid mode the pair's moment grid is built first (its
// console lines come before the first row's; a failure to build it is the first row's).
// When no ordinate fails, p is left as the serial run leaves it (as after the last
// ordinate); after a failure, as after the ordinates before the failed one (on threads)
// or as the failed one left it (on the calling thread).
std::vector<RvRow> response_spectrum(ParameterSet& p, std::span<const RvOrdinate> ordinates,
                                     const RvRunSettings& settings,
                                     const RvRowReady& ready = nullptr);

// The first failed row's failure rethrown; nothing when every row succeeded.
void rethrow_row_failure(const std::vector<RvRow>& rows);

}  // namespace korva
