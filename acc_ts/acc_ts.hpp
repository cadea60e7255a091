// Synthesis of one acceleration record by the stochastic method (point source).
//
// A stretch of white noise (Gaussian or uniform) is cut out by a time window, transformed
// to the frequency domain, normalised to unit mean-square spectral amplitude, multiplied by
// the model's Fourier amplitude spectrum of ground acceleration and transformed back.
//
// Layout of a record of npw2 samples (sample i at time (i-1)*dt, 1-based positions):
//   1 .. nstart-1        zeros (the time shift tshift),
//   nstart .. nstop      windowed noise,
//   nstop+1 .. npw2      zeros up to the power-of-two length.
// After the spectral shaping the record spreads over the whole array.
//
// Calling order for one magnitude-distance pair: set r, amag and new_mr = 1; get_npts;
// seed tdsim_params.iseed; then acc_ts once per record with the same layout.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "korva/parameter_set.hpp"

namespace korva {

// Lays out the record for the current r and amag: derives the source constants
// (spect_scale) and durex = dursource + durpath, raises tshift to the low-cut filter's lead
// 1.5*(norder div 2)/fcut when that is longer (kept for the rest of the run), and returns
// the 1-based noise positions nstart..nstop and the power-of-two length npw2. te, the end
// time of the exponential window (f_tb2te*durex, s), is written only for that window.
void get_npts(ParameterSet& p, int32_t& nstart, int32_t& nstop, int32_t& npw2, float& te);

// Fills acc[0 .. npw2-1] with one simulated ground acceleration record, cm/s^2. Draws
// from the random stream tdsim_params.iseed; sets igm_or_osc = 1, idisvelacc = 2 and the
// spectral level (const_am0_gsprd).
void acc_ts(ParameterSet& p, float* acc, int32_t nstart, int32_t nstop, int32_t npw2, float te);

// What every record of one pair shares, formed once for the pair: the window factor at each
// noise sample and the model's Fourier amplitude of ground acceleration at each frequency
// of the record. A record is then its noise drawn from the random stream (draw_noise, in
// the stream's order) and shaped (shape), which reads nothing but this object and its
// arguments, so that records of a pair can be shaped on several threads at once. Drawing
// and shaping one record gives the bits of acc_ts.
class RecordSynthesis {
public:
    // For the layout get_npts returned. Sets igm_or_osc = 1, idisvelacc = 2 and the
    // spectral level (const_am0_gsprd), and the exponential window's shape (clearing
    // new_mr when it is set), as acc_ts does. With threads > 1 the window and the spectrum
    // beyond the first frequency are left to the threads that shape the records: each call
    // of shape first takes blocks of them that no thread has taken yet and waits until all
    // are formed, so that they are formed side by side by the first records' threads (each
    // block on a copy of p made here, the same values for any thread count).
    RecordSynthesis(ParameterSet& p, int32_t nstart, int32_t nstop, int32_t npw2, float te,
                    int32_t threads = 1);
    ~RecordSynthesis();
    RecordSynthesis(const RecordSynthesis&) = delete;
    RecordSynthesis& operator=(const RecordSynthesis&) = delete;

    int32_t npw2() const { return npw2_; }

    // The record's noise, one deviate per noise sample in increasing order, drawn from the
    // stream (iseed, random) with the generator of tdsim_params.iran_type, into
    // work[0..npw2-1]; zeros before and after the noise.
    void draw_noise(int32_t& iseed, RandomState& random, float* work) const;

    // Advances the stream (iseed, random) exactly as draw_noise does, to the same iseed,
    // shuffle table and spare deviate, without forming the deviates it need not keep: the
    // share of one record that must follow the stream's order, when several threads draw
    // their records' noise from copies of the state taken before each record.
    void skip_noise(int32_t& iseed, RandomState& random) const;

    // Windows the noise in work, normalises its spectrum, multiplies it by the model
    // spectrum and transforms it back: the record in acc[0..npw2-1], cm/s^2. work is
    // overwritten.
    void shape(float* work, float* acc) const;

private:
    // Frequencies per block of the spectrum: k = 2 + 64 b .. 65 + 64 b, with the window
    // factors of the same share of the noise (from the second on).
    static constexpr int32_t kGroup = 64;

    // The blocks left to the records' threads, and the parameter set they are formed from.
    struct Deferred {
        Deferred(const ParameterSet& p, int32_t blocks)
            : model(p), errors(static_cast<std::size_t>(blocks)) {}
        const ParameterSet model;
        std::atomic<int32_t> next{0};  // the next block to take
        std::atomic<int32_t> done{0};  // blocks formed
        std::vector<std::exception_ptr> errors;
    };

    // Forms block b of the window and the spectrum with the parameter set q.
    void form_block(ParameterSet& q, int32_t b) const;
    // Takes blocks until none is left, waits for the others; rethrows a block's failure.
    void complete_tables() const;

    int32_t nstart_, nstop_, npw2_;
    float dt_, te_;
    int32_t iran_type_;
    bool box_;
    int32_t nwin_ = 0;    // window factors (0: box window)
    int32_t blocks_ = 1;  // blocks of the window and spectrum
    // Formed in the constructor, or block by block by the first calls of shape; only read
    // once every block is formed.
    mutable std::vector<float> window_;    // factor of noise sample nstart + i (exponential)
    mutable std::vector<float> spectrum_;  // amplitude at frequency k*df, k = 1 .. npw2/2-1
    float nyquist_amp_ = 0.0f;             // amplitude at 1/(2 dt)
    std::unique_ptr<Deferred> deferred_;
};

// Box window at 1-based sample i: 0 outside nstart..nstop, 1 inside, with a raised-sine
// ramp over ntaper samples at each end.
float wind_box(int32_t i, int32_t nstart, int32_t nstop, int32_t ntaper);

// Exponential window a*x^b*exp(-c*x), x = t/te, peaking at 1 for t = eps_w*te and equal to
// eta_w at t = te; t is the time after the first noise sample (s). The shape constants
// (p.state.wind_exp) are recomputed when new_mr is non-zero, which then is cleared.
float wind_exp(ParameterSet& p, float t, float te, float eps_w, float eta_w, int32_t& new_mr);

}  // namespace korva
