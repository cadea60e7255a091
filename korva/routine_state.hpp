// What routines of the model and of the numerical library keep from one call to the next.
//
// Each piece lives in an explicit object, held by the program's ParameterSet, so that a
// new ParameterSet (a new run, or a new test) starts from the same state as a new process.
#pragma once

#include <array>
#include <cstdint>

namespace korva {

// Park-Miller generator with Bays-Durham shuffle (ran1) and the polar Box-Muller pair
// (gasdev). All zero at start, as in a fresh process.
struct RandomState {
    std::array<int32_t, 32> iv{};  // shuffle table, positions 1..32 at indices 0..31
    int32_t iy = 0;                // last value drawn from the table; 0 before the first call
    int32_t iset = 0;              // 1 when a spare Gaussian deviate is waiting
    float gset = 0.0f;             // the spare deviate
};

// Q's transition values, formed from q_params at the first call of q and kept for the run.
struct QState {
    bool to_be_formed = true;
    float qt1 = 0.0f;
    float qt2 = 0.0f;
    float st = 0.0f;
};

// Source model 2 keeps the moment at amagc and the quotient stress/min(am0, am0c).
struct Model2State {
    float am0c = 0.0f;
    float stress_over_m0 = 0.0f;
};

// Shape constants of the exponential window a*x^b*exp(-c*x), recomputed whenever new_mr is
// set.
struct WindExpState {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};

struct RoutineState {
    RandomState random;
    QState q;
    Model2State model2;
    WindExpState wind_exp;
};

}  // namespace korva
