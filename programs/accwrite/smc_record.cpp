/*
 * Builds the file names, headers and comment lines of accwrite's SMC records, and writes their CSV
 * copies. The number limit of a stem is checked before a name is formed. The SMC header is filled
 * here with undefined markers and the few known values, then handed to smcwrite with the samples;
 * the CSV copy is written row by row.
 */
#include "programs/accwrite/smc_record.hpp"

#include <array>

#include "td_subs/smc.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"
#include "textio/stop.hpp"

namespace korva {

namespace {

// Also goes into the integer header as the comment count, so it must equal the number of lines
// accwrite_comments pushes.
constexpr int32_t kCommentLines = 8;
constexpr int32_t kUndefinedInt = -32768;
constexpr float kUndefinedReal = 1.7e+38f;  // 32-bit value 1.6999999E+38
constexpr std::size_t kLongStem = 7;        // characters of a stem kept before a 1-digit number

// The resize cuts as well as pads: text longer than a line loses its tail.
std::string padded(std::string s) {
    s.resize(kSmcLineLength, ' ');
    return s;
}

}  // namespace

int32_t max_file_number(int32_t stem_length) {
    if (stem_length <= 5) return 999;
    if (stem_length == 6) return 99;
    return 9;
}

std::string smc_file_name(const std::string& stem, int32_t k) {
    const int32_t c = static_cast<int32_t>(stem.size());
    const int32_t kmax = max_file_number(c);
    if (k < 1 || k > kmax) {
        throw textio::Fatal("accwrite: file number " + std::to_string(k) +
                            " does not fit the name of the stem \"" + stem + "\" (" +
                            std::to_string(c) + " characters), which numbers at most " +
                            std::to_string(kmax) + " files; run stopped before writing it");
    }
    std::string name;
    if (c <= 5) {
        name = stem + textio::format("I3.3", k);
    } else if (c == 6) {
        name = stem + textio::format("I2.2", k);
    } else {
        // The stem accel_run01 with k = 1 gives accel_r1.smc.
        name = stem.substr(0, kLongStem) + textio::format("I1", k);
    }
    return name + ".smc";
}

std::vector<std::string> accwrite_comments(const AccwriteRun& run, int32_t k, int32_t isim) {
    std::vector<std::string> c;
    c.reserve(kCommentLines);
    c.push_back(padded("|"));
    c.push_back(padded("| File made using program accwrite"));
    c.push_back(padded("|   on " + run.date + " at time " + run.time));
    c.push_back(padded(textio::format("A,1X,I3,A,1X,I3", "|   simulation ", k, " of ", run.nsims)));
    c.push_back(padded(textio::format("A,1X,I3", "|   starting at simulation ", isim)));
    // The lead is 24 characters, so 56 of the name fill the 80 exactly; a longer name is cut.
    c.push_back(padded("|    using control file " + padded(run.control_file).substr(0, 56)));
    c.push_back(padded(
        textio::format("A,1X,F4.2,A,1X,F7.2", "|   for M = ", run.amag, " and R = ", run.r)));
    c.push_back(padded("|"));
    return c;
}

void write_accelerogram(const std::string& fname, float* acc, int32_t npw2, float dt, float fcut,
                        const std::vector<std::string>& comments) {
    const int32_t itype = fcut == 0.0f ? 1 : 2;
    std::vector<std::string> text(kSmcTextLines, padded("*"));
    std::array<int32_t, kSmcIntSlots> iheader;
    iheader.fill(kUndefinedInt);
    iheader[15] = kCommentLines;  // slot 16
    iheader[16] = npw2;           // slot 17
    std::array<float, kSmcRealSlots> rheader;
    rheader.fill(kUndefinedReal);
    // A dt of 0.005 s gives 200.
    rheader[1] = 1.0f / dt;  // slot 2: samples per second
    smcwrite(fname, acc, text, itype, iheader.data(), rheader.data(), comments);
}

void write_accelerogram_csv(const std::string& fname, const float* acc, int32_t npw2, float dt) {
    textio::CsvFile csv(fname, "SMC CSV file");
    csv.header({"time_s", "acc_cm_s2"});
    for (int32_t i = 0; i < npw2; ++i) {
        // The mask equals i % kStopStride only while the stride is a power of two.
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        // Time is worked from the index, not summed, so rounding errors do not build up along the
        // record.
        csv.row(static_cast<float>(i) * dt, acc[i]);
    }
    csv.close();
}

}  // namespace korva
