// The engines of the programs as value-returning calls for the Python extension: a
// parameter file read into its two parameter sets, the Fourier amplitude spectrum with its
// factors, random-vibration peaks over a grid of magnitudes, distances and periods, and
// the simulated records of one magnitude-distance pair with their statistics.
//
// Every call takes the model by const reference and works on copies of it (one per
// thread), so calls may run at once on several Python threads. Nothing here touches the
// Python interpreter: the bindings (module.cpp) release the GIL around these calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"
#include "rv_subs/moment_grid.hpp"
#include "rv_subs/peak_calculators.hpp"

namespace korva::engine {

// A parameter file read twice, as the random-vibration programs read it (tdflag = 0) and
// as the time-domain programs read it (tdflag = 1). A file may hold only the lines of one
// family: the other read's refusal is kept in its error text, and that family's
// computations raise it.
struct Model {
    ParameterSet rv;
    ParameterSet td;
    std::string rv_error;  // empty when the random-vibration read succeeded
    std::string td_error;  // empty when the time-domain read succeeded
};

// Reads the parameter file at `path` with get_params (its console lines are dropped).
// Throws textio::Fatal with the reader's one-line refusal when neither read succeeds.
Model read_model(const std::string& path);

// The Fourier amplitude spectrum at freq[0..nf-1] for every magnitude and distance, and
// its factors; arrays in (magnitude, distance, frequency) order, n_m * n_r * nf values.
// kind: 0 displacement (cm s), 1 velocity (cm), 2 acceleration (cm/s).
struct FasResult {
    std::vector<float> total;   // spect_amp, rounded to a real as the programs store it
    std::vector<float> level;   // const * am0 * gsprd(r): the source level at distance r
    std::vector<float> shape;   // source shape spect_shape(f)
    std::vector<float> lowcut;  // buttrlcf(f)
    std::vector<float> site;    // site amplification
    std::vector<float> dimin;   // kappa, Q and fmax diminution
    std::vector<float> motion;  // (2 pi f)^kind
    std::vector<float> gsprd;   // geometric spreading per (magnitude, distance)
    std::vector<float> q;       // Q(f) per frequency
    std::vector<float> am0;     // seismic moment per magnitude, dyne cm
    std::vector<float> stress;  // bars, per magnitude
    std::vector<float> fa, fb;  // corner frequencies, Hz, per magnitude
    std::vector<float> kappa;   // s, per magnitude
    std::vector<float> durex;   // source plus path duration, s, per (magnitude, distance)
};

FasResult fas(const Model& m, const std::vector<float>& freq, const std::vector<float>& amag,
              const std::vector<float>& r, int32_t kind);

// The total Fourier spectra (as fas's `total`) of many records of one model at once, on
// `threads` threads: record k is the model with the fields `names` (parameter-file names
// of real fields) set to values[k * names.size() + j] (NaN: left as the model has it) and
// checked by the reader's rules, at magnitude amag[k] and distance r[k], at the
// frequencies freq[offsets[k] .. offsets[k + 1]); the totals in the order of freq. Throws
// textio::Fatal with the refusal of the first record refused (naming `name`).
std::vector<float> fas_records(const Model& m, const std::vector<std::string>& names,
                               const std::vector<float>& values, const std::vector<float>& freq,
                               const std::vector<int64_t>& offsets, const std::vector<float>& amag,
                               const std::vector<float>& r, int32_t kind, int32_t threads,
                               const std::string& name);

// Random-vibration peaks: for every magnitude i and distance j, the ordinates pgd (cm),
// pgv (cm/s), pga (cm/s^2) and psv (cm/s) at every period, each with the by-products the
// programs print. Ordinate k of cell (i, j) is element (i * n_r + j) * n_o + k,
// n_o = 3 + periods.
struct RvResult {
    int32_t n_m = 0, n_r = 0, n_o = 0;
    std::vector<float> peak, domfreq, eps, nx, nz, xi, pk_rms, zupusd, durex, arias;
    float fup = 0.0f;     // Hz
    float twopi = 0.0f;   // the 32-bit 2 pi that turns psv into psa and sd
    std::string console;  // the engine's warnings, cell by cell
};

// The peak calculator and oscillator correction of a random-vibration call: the engine's
// own factor and the parameter file's osc_crrctn unless named (the programs'
// --peak-calculator; osc_crrctn < 0 keeps the file's).
struct RvPeakChoice {
    PeakCalculator calculator = PeakCalculator::clh56;
    int32_t osc_crrctn = -1;
};

// fup > 0 overrides the upper frequency of the spectral integrals derived from the filters
// (as peakcalc's "Override this value" does); 0 takes the derived one.
RvResult rv(const Model& m, const std::vector<float>& amag, const std::vector<float>& r,
            const std::vector<float>& periods, float damping, RvMomentsMode mode, int32_t threads,
            float fup, const RvPeakChoice& choice = {});

// nsims simulated records of one pair, with the random stream restarted from `seed`.
struct SimResult {
    int32_t nsims = 0, npw2 = 0, nper = 0, nstart = 0, nstop = 0;
    float dt = 0.0f, te = 0.0f;
    std::vector<float> acc, vel, dis;         // nsims * npw2: cm/s^2, cm/s, cm
    std::vector<float> a_sq_int;              // nsims * npw2: running integral of a^2, cm^2/s^3
    std::vector<float> pga, pgv, pgd, arias;  // per record
    std::vector<float> psv;                   // nsims * nper, cm/s
    // means and standard deviations over the records, as wavesynt prints them
    float mean_pga = 0, sd_pga = 0, mean_pgv = 0, sd_pgv = 0, mean_pgd = 0, sd_pgd = 0;
    float mean_arias = 0, sd_arias = 0;
    std::vector<float> mean_psv, sd_psv;
    // the Fourier amplitude spectra of the records (cm/s), as spekstat prints them
    std::vector<float> freq, model_fas, last_fas, rms_fas, mean_fas;
    float twopi = 0.0f;
};

SimResult simulate(const Model& m, float amag, float r, int32_t nsims, float seed,
                   const std::vector<float>& periods, float damping, int32_t threads, bool fourier);

// The thread count of a call: `requested` when positive, else KORVA_THREADS, else the
// cores (recipes::thread_count).
int32_t threads_for(int32_t requested);

}  // namespace korva::engine
