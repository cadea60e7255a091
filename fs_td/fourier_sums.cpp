/*
 * Turns simulated acceleration records into Fourier amplitude spectra, accumulates them per
 * frequency and prints their averages beside the model spectrum. A record passes through
 * amplitudes, which works in buffers given by the caller, and then add, which changes the shared
 * sums; add_record chains the two on the object's own buffers. Once the last record is in,
 * fstd_rows turns the sums into means in place, so it must run once per set of records.
 * write_fstd_file only formats the finished rows.
 */
#include "fs_td/fourier_sums.hpp"

#include <algorithm>
#include <cmath>

#include "rvtdsubs/spect_amp.hpp"
#include "td_subs/fork.hpp"
#include "textio/layout.hpp"
#include "textio/stop.hpp"

namespace korva {

FourierSums::FourierSums(int32_t npw2_in, float dt_in)
    : npw2(npw2_in),
      nf(npw2_in / 2 + 1),
      dt(dt_in),
      work(static_cast<std::size_t>(npw2_in)),
      freq(static_cast<std::size_t>(nf)),
      last(static_cast<std::size_t>(nf), 0.0f),
      sum(static_cast<std::size_t>(nf), 0.0f),
      sum_sq(static_cast<std::size_t>(nf), 0.0f) {
    // With npw2 = 8192 and dt = 0.005 s, df is 1/40.96 = 0.0244 Hz, and the last of the 4097
    // frequencies is 100 Hz.
    const float df = 1.0f / (static_cast<float>(npw2) * dt);
    for (int32_t i = 0; i < nf; ++i) freq[i] = static_cast<float>(i) * df;
}

void FourierSums::add_record(const float* acc) {
    amplitudes(acc, work.data(), last.data());
    // add gets last itself here, so its copy into last changes nothing.
    add(last.data());
}

void FourierSums::amplitudes(const float* acc, std::complex<float>* w, float* a) const {
    for (int32_t i = 0; i < npw2; ++i) w[i] = std::complex<float>(acc[i], 0.0f);
    fork(npw2, w, -1.0f);
    // undoes the 1/sqrt(npw2) of the unitary transform and turns the sum into an integral
    const float c = dt * std::sqrt(static_cast<float>(npw2));
    // The input is real, so the bins above npw2/2 mirror these and are not needed.
    for (int32_t i = 0; i < nf; ++i) {
        const float re = w[i].real();
        const float im = w[i].imag();
        a[i] = c * std::sqrt(re * re + im * im);
    }
}

void FourierSums::add(const float* a) {
    for (int32_t i = 0; i < nf; ++i) {
        last[i] = a[i];
        sum[i] += a[i];
        sum_sq[i] += a[i] * a[i];
    }
}

std::string fstd_label(std::string_view prefix, std::string_view name) {
    std::string label(prefix);
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos) label += name.substr(0, std::min<std::size_t>(dot, 8));
    label.resize(prefix.size() + 8, '_');
    return label;
}

std::vector<FstdRow> fstd_rows(ParameterSet& p, FourierSums& fs, int32_t nsims) {
    std::vector<FstdRow> rows(static_cast<std::size_t>(fs.nf));
    // nsims must equal the number of records added, or both means are scaled wrongly.
    const float rn = 1.0f / static_cast<float>(nsims);
    for (int32_t i = 0; i < fs.nf; ++i) {
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        fs.sum[i] = rn * fs.sum[i];
        fs.sum_sq[i] = std::sqrt(rn * fs.sum_sq[i]);
        FstdRow& row = rows[static_cast<std::size_t>(i)];
        row.freq = fs.freq[i];
        row.last = fs.last[i];
        row.rms = fs.sum_sq[i];
        row.mean = fs.sum[i];
        // Amplitudes of 1 and 3 give mean 2, rms 2.236 and ratio 1.118. A true ratio is not
        // negative, so -1 can only mark a zero mean.
        row.ratio = fs.sum[i] == 0.0f ? -1.0f : fs.sum_sq[i] / fs.sum[i];
        row.model = static_cast<float>(spect_amp(p, fs.freq[i]));
    }
    return rows;
}

// The heading and the line of one frequency.
constexpr const char* kFstdHeading = "T2,A,T15,A,T32,A,T40,A,T58,A,T68,A";
constexpr const char* kFstdRow = "1P,2(2X,E11.4),4(1X,E11.4)";

void write_fstd_file(std::ostream& os, std::string_view name, const std::vector<FstdRow>& rows) {
    textio::write(os, kFstdHeading, fstd_label("frq:", name), fstd_label("fas:", name), "lastfas",
                  "E(fa^2)^1/2", "E(fa)", "E(^2)/E");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        const FstdRow& r = rows[i];
        textio::write(os, kFstdRow, r.freq, r.model, r.last, r.rms, r.mean, r.ratio);
    }
}

void write_fstd_columns(ParameterSet& p, std::ostream& os, std::string_view name, FourierSums& fs,
                        int32_t nsims) {
    write_fstd_file(os, name, fstd_rows(p, fs, nsims));
}

}  // namespace korva
