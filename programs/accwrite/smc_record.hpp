// The SMC files of accwrite: their names, numbered by the files written, and the headers
// and comment lines that identify one simulated accelerogram.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// Largest file number that the name of a stem of `stem_length` characters holds: three
// digits after a stem of up to 5 characters, two after one of 6, one after the first 7
// characters of a longer stem, so that the name before ".smc" keeps to 8 characters.
int32_t max_file_number(int32_t stem_length);

// Name of the k-th file written: the stem (its first 7 characters when longer than 6),
// then k in I3.3, I2.2 or I1 by the stem's length, then ".smc". A k outside
// 1..max_file_number would print as asterisks: throws textio::Fatal before any such name
// is formed.
std::string smc_file_name(const std::string& stem, int32_t k);

// What the comment lines of every file of one run carry.
struct AccwriteRun {
    std::string date;          // 10 characters, as in the summary header
    std::string time;          // 11 characters, as in the summary header
    std::string control_file;  // 80 characters, blank-padded
    float amag = 0.0f;
    float r = 0.0f;     // km
    int32_t nsims = 0;  // records to save
};

// The eight comment lines, 80 characters each, of file k holding simulation `isim`.
std::vector<std::string> accwrite_comments(const AccwriteRun& run, int32_t k, int32_t isim);

// Writes the npw2 samples acc (cm/s^2, sampled every dt s) with smcwrite: data type 1
// (uncorrected) when the low-cut filter is off (fcut = 0), 2 (corrected) otherwise; text
// lines of "*" and blanks; every integer slot -32768 but the comment and sample counts;
// every real slot 1.7E+38 (undefined) but the sampling rate 1/dt and the extremes.
// acc is changed as smcwrite changes it (samples below 1.0E-9 in magnitude set to 0).
void write_accelerogram(const std::string& fname, float* acc, int32_t npw2, float dt, float fcut,
                        const std::vector<std::string>& comments);

// The CSV file of a record (--csv): time_s = (i-1) dt and acc_cm_s2, the samples as the
// SMC file holds them (after write_accelerogram), one row per sample.
void write_accelerogram_csv(const std::string& fname, const float* acc, int32_t npw2, float dt);

}  // namespace korva
