// The reader and the writer of each record format, behind read_records and write_record of
// record.hpp (which say what each accepts and refuses). Samples reach the writers already
// in the format's unit: cm/s^2 for SMC, miniSEED and CSV, g for AT2.
#pragma once

#include <string>
#include <vector>

#include "records/record.hpp"

namespace records {

// PEER AT2: four header lines, then the samples in g, five to a line.
Record read_at2(const std::string& path, const std::string& text);
void write_at2(const std::string& path, const std::vector<double>& g, double dt,
               const WriteOptions& w);
// The fourth line: "NPTS=  8192, DT=   .0050 SEC".
std::string at2_count_line(int64_t npts, double dt);

// SMC: text, integer and real headers, comments and samples (td_subs/smc.hpp).
Record read_smc(const std::string& path);
void write_smc(const std::string& path, const std::vector<double>& cm_s2, double dt,
               const WriteOptions& w);

// miniSEED 2 through libmseed: one record per channel.
std::vector<Record> read_mseed(const std::string& path);
void write_mseed(const std::string& path, const std::vector<float>& cm_s2, double dt,
                 const WriteOptions& w);

// The CSV time series: time_s and acc_cm_s2 (or acc_g), one row per sample.
Record read_csv_record(const std::string& path, const std::string& text);
void write_csv_record(const std::string& path, const std::vector<double>& cm_s2, double dt);

// "FILE: reason", the one form of every refusal.
[[noreturn]] void refuse(const std::string& path, const std::string& reason);

}  // namespace records
