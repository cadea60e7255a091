// SMC records read through smcread (td_subs/smc.hpp) with the checks a reader of other
// agencies' files needs: a defined, positive sampling rate, and exactly iheader(17) samples.
// The data-type code at the start of line 1 gives the units: 1 and 2 acceleration (cm/s^2),
// 3 velocity (cm/s), 4 displacement (cm), 0 unknown; 5 (response spectra) is no time series.
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "records/formats.hpp"
#include "td_subs/smc.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace records {

namespace {

constexpr int32_t kHeaderLines = 27;  // 11 text, 6 integer and 10 real header lines
constexpr int32_t kSamplesPerLine = 8;
constexpr int32_t kUndefinedInt = -32768;
constexpr float kUndefinedReal = 1.7e+38f;

std::string padded(std::string s) {
    s.resize(korva::kSmcLineLength, ' ');
    return s;
}

// The sample lines hold no more than iheader(17) fields: the lines after the last sample
// are blank, and so are the fields after it on its own line.
void check_no_extra_samples(const std::string& path, int32_t ncomments, int32_t npts) {
    std::ifstream in(path);
    std::string line;
    const int64_t sample_lines = (int64_t{npts} + kSamplesPerLine - 1) / kSamplesPerLine;
    const int64_t last = kHeaderLines + ncomments + sample_lines;  // line number of the last
    for (int64_t k = 1; std::getline(in, line); ++k) {
        if (k < last) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t from =
            k == last ? static_cast<std::size_t>(10 * (npts - (sample_lines - 1) * 8)) : 0;
        if (line.size() > from && line.find_first_not_of(' ', from) != std::string::npos)
            refuse(path, "SMC line " + std::to_string(k) + " holds samples beyond the " +
                             std::to_string(npts) + " that iheader(17) gives");
    }
}

}  // namespace

Record read_smc(const std::string& path) {
    Record rec;
    rec.path = path;
    rec.format = Format::smc;
    std::array<int32_t, korva::kSmcIntSlots> ih{};
    std::array<float, korva::kSmcRealSlots> rh{};
    std::vector<float> y;
    // the whole record: tlength < 0 keeps every sample after a skip of none
    korva::smcread(path, 0.0f, -1.0f, y, rec.header, ih, rh, rec.comments);
    const float sps = rh[1];
    if (sps == rh[0])
        refuse(path, "SMC sampling rate rheader(2) is undefined (it holds the undefined value " +
                         textio::format("1P,E14.7", rh[0]) + " of rheader(1))");
    if (!(sps > 0.0f) || !std::isfinite(sps))
        refuse(path, "SMC sampling rate rheader(2) = " + textio::format("1P,E14.7", sps) +
                         " is not a rate (samples per second, > 0)");
    const int32_t npts = ih[16];
    if (npts < 1 || npts == ih[0])
        refuse(path, "SMC sample count iheader(17) = " + std::to_string(npts) +
                         " is not a number of samples");
    check_no_extra_samples(path, static_cast<int32_t>(rec.comments.size()), npts);
    rec.samples.assign(y.begin(), y.begin() + npts);
    for (std::size_t i = 0; i < rec.samples.size(); ++i)
        if (!std::isfinite(rec.samples[i]))
            refuse(path, "SMC sample " + std::to_string(i + 1) + " is not a finite number");
    rec.dt = 1.0 / static_cast<double>(sps);
    rec.iheader.assign(ih.begin(), ih.end());
    rec.iheader[16] = npts;
    rec.rheader.assign(rh.begin(), rh.end());
    switch (rec.header[0][0]) {
        case '1':
        case '2':
            rec.units = "cm/s2";
            break;
        case '3':
            rec.units = "cm/s";
            break;
        case '4':
            rec.units = "cm";
            break;
        case '5':
            refuse(path, "SMC data type 5 (response spectra) is not a time series");
        default:
            break;
    }
    return rec;
}

void write_smc(const std::string& path, const std::vector<double>& cm_s2, double dt,
               const WriteOptions& w) {
    std::vector<float> y(cm_s2.begin(), cm_s2.end());
    std::vector<std::string> text(korva::kSmcTextLines, padded("*"));
    std::vector<std::string> comments;
    for (const std::string& c : w.smc_comments) comments.push_back(padded(c));
    std::array<int32_t, korva::kSmcIntSlots> iheader;
    iheader.fill(kUndefinedInt);
    iheader[15] = static_cast<int32_t>(comments.size());
    iheader[16] = static_cast<int32_t>(y.size());
    std::array<float, korva::kSmcRealSlots> rheader;
    rheader.fill(kUndefinedReal);
    rheader[1] = 1.0f / static_cast<float>(dt);
    std::ostringstream quiet;  // smcwrite names the file on its console
    korva::smcwrite(path, y.data(), text, w.smc_itype, iheader.data(), rheader.data(), comments,
                    quiet);
}

}  // namespace records
