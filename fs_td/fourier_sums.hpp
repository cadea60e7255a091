// Fourier amplitude spectra of simulated acceleration records, averaged over the
// simulations, and the fstd column file that sets them beside the model spectrum.
#pragma once

#include <complex>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "korva/parameter_set.hpp"

namespace korva {

// Running sums of the amplitude spectra of records of npw2 samples at interval dt, at the
// nf = npw2/2 + 1 frequencies f(i) = (i-1)*df, df = 1/(npw2*dt), from 0 to the Nyquist
// frequency. The amplitude of a record is dt times the modulus of its discrete Fourier
// transform (cm/s for acceleration in cm/s^2): the unitary transform (fork) scaled by
// dt*sqrt(npw2). Sum and sum of squares are 32-bit reals.
struct FourierSums {
    FourierSums(int32_t npw2, float dt);

    // Transforms a copy of acc[0..npw2-1] and adds its amplitudes to the sums; `last`
    // keeps them.
    void add_record(const float* acc);

    // The amplitudes a[0..nf-1] of the record acc[0..npw2-1], transformed in work (npw2
    // values); reads nothing else of this object but its sizes, so records can be
    // transformed on several threads at once.
    void amplitudes(const float* acc, std::complex<float>* work, float* a) const;
    // Adds a record's amplitudes to the sums; `last` keeps them. Records are added in
    // record order.
    void add(const float* a);

    int32_t npw2;
    int32_t nf;
    float dt;
    std::vector<std::complex<float>> work;
    std::vector<float> freq;
    std::vector<float> last;
    std::vector<float> sum;
    std::vector<float> sum_sq;
};

// Column label of the fstd file: `prefix` (4 characters), then the characters of `name`
// before its first "." (none when it has no "." or begins with one), at most 8, padded
// with "_" to 12 characters in all. "frq:" and m75r20.col give frq:m75r20__.
std::string fstd_label(std::string_view prefix, std::string_view name);

// One line of the fstd column file.
struct FstdRow {
    float freq = 0.0f;   // Hz
    float model = 0.0f;  // model amplitude of acceleration spect_amp(f), cm/s
    float last = 0.0f;   // the last record's amplitude, cm/s
    float rms = 0.0f;    // E(fa^2)^1/2, cm/s
    float mean = 0.0f;   // E(fa), cm/s
    float ratio = 0.0f;  // E(fa^2)^1/2 / E(fa); -1 where E(fa) = 0
};

// The rows of the fstd column file over nsims records, one per frequency from 0 to the
// Nyquist frequency. Stores the two means back into sum and sum_sq. The model is
// evaluated with the settings in p (ground acceleration, as acc_ts leaves them).
std::vector<FstdRow> fstd_rows(ParameterSet& p, FourierSums& fs, int32_t nsims);

// Writes the fstd column file to os: the heading line with the labels built from `name`,
// then one line per row.
void write_fstd_file(std::ostream& os, std::string_view name, const std::vector<FstdRow>& rows);

// Both at once: the rows of fs over nsims records written to os.
void write_fstd_columns(ParameterSet& p, std::ostream& os, std::string_view name, FourierSums& fs,
                        int32_t nsims);

}  // namespace korva
