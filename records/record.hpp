// Accelerograms as files of the formats their users' tools read, and back: SMC, PEER's AT2,
// miniSEED 2 and the CSV time series. One Record in memory holds the samples in the units
// the file gives, the sample interval and what the header says about the record.
//
//   Record r = read_record("run001.at2");           // any of the four formats, by content
//   r.samples, r.dt, r.units, r.station, r.component, r.start_time
//   write_record("run001.mseed", Format::mseed, r, WriteOptions{});
//
// A file that cannot be read is refused with textio::Fatal naming the file and the reason;
// so is a header that contradicts the samples (a sample count or a sample interval that does
// not fit them): nothing is guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korva/units.hpp"

namespace records {

enum class Format { smc, at2, mseed, csv };

// "smc", "at2", "mseed", "csv".
std::string_view format_name(Format f);
// The format of that name, or nothing.
std::optional<Format> format_named(std::string_view name);
// ".smc", ".at2", ".mseed", ".csv".
std::string_view extension(Format f);
// The name of a record file in format f from its SMC name: "run001.smc" -> "run001.at2".
std::string name_in_format(const std::string& smc_name, Format f);

// True when this build writes and reads miniSEED (it was built with libmseed).
bool mseed_available();

// 981 cm/s^2 to one g, as everywhere in the suite.
inline constexpr double kCmS2PerG = korva::kGalPerG;

struct Record {
    std::string path;
    Format format = Format::smc;
    std::vector<double> samples;  // in `units`; sample i at time i*dt after the start
    double dt = 0.0;              // s
    std::string units;            // "cm/s2", "g", "cm/s", "cm" or "counts"
    std::string network;          // miniSEED codes; empty where the file gives none
    std::string station;
    std::string location;
    std::string component;            // miniSEED channel, AT2 component
    std::string start_time;           // of the first sample, UTC, "2000-01-01T00:00:00.000000Z"
    std::vector<std::string> header;  // AT2: the four header lines; SMC: the 11 text lines
    std::string encoding;             // miniSEED: "FLOAT32", "INT32", "STEIM1", ...
    // SMC: the integer and real header slots (index 0 is slot 1) and the comment lines
    std::vector<int32_t> iheader;
    std::vector<float> rheader;
    std::vector<std::string> comments;
};

// The format of a file by its content (miniSEED's fixed header, SMC's header lines, the
// AT2 fourth line, a CSV header row); nothing when it is none of them.
std::optional<Format> detect_format(const std::string& path);

// Every record of the file: one for SMC, AT2 and CSV, one per channel for miniSEED.
std::vector<Record> read_records(const std::string& path);
// The one record of the file; Fatal when it holds several (a miniSEED file of channels).
Record read_record(const std::string& path);

// What a written file says besides the samples.
struct WriteOptions {
    std::string network = "XX";  // miniSEED codes, also on AT2's second line
    std::string station = "KORVA";
    std::string location = "00";
    std::string channel = "HNZ";
    std::string start_time = "2000-01-01T00:00:00Z";  // miniSEED: of the first sample
    std::string description;                          // AT2's second line before the codes
    int32_t smc_itype = 1;                            // SMC data type: 1 uncorrected, 2 corrected
    std::vector<std::string> smc_comments;            // SMC comment lines
};

// Checks the codes and the start time of `w` (miniSEED's field widths and characters, the
// time's form); Fatal naming the option and the value otherwise.
void check_write_options(const WriteOptions& w);

// Writes the record's samples in format f (created or replaced through textio's output
// files): SMC and CSV in cm/s^2, AT2 in g, miniSEED as 32-bit floats in cm/s^2. Samples
// in g are multiplied by 981 where the format holds cm/s^2, and the other way round.
// Fatal for a record that is not an acceleration (cm/s, cm, counts) or holds no sample,
// for miniSEED in a build without libmseed, and for a file that cannot be written.
void write_record(const std::string& path, Format f, const Record& rec, const WriteOptions& w);

// The same for a simulated record: npts 32-bit samples in cm/s^2, every dt s, as written
// by the programs (dt printed as decimal_dt gives it).
void write_samples(const std::string& path, Format f, std::span<const float> cm_s2, float dt,
                   const WriteOptions& w);

// The sample interval of a 32-bit dt as its shortest decimal (0.005f gives 0.005), so that
// a file that prints dt prints the value of the parameter file.
double decimal_dt(float dt);

}  // namespace records
