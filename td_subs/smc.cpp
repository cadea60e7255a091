#include "td_subs/smc.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <span>

#include "td_subs/mnmax.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/stop.hpp"

namespace korva {

namespace {

// Data-type entries of line 1, 26 characters each.
constexpr std::array<const char*, 6> kDataTypes = {
    "0 UNKNOWN                 ", "1 UNCORRECTED ACCELEROGRAM", "2 CORRECTED ACCELEROGRAM  ",
    "3 VELOCITY                ", "4 DISPLACEMENT            ", "5 RESPONSE SPECTRA        ",
};

constexpr int32_t kIntsPerLine = 8;
constexpr int32_t kRealsPerLine = 5;
constexpr int32_t kSamplesPerLine = 8;
constexpr std::size_t kIntWidth = 10;
constexpr std::size_t kRealWidth = 15;
constexpr std::size_t kSampleWidth = 10;
constexpr int32_t kRealDecimals = 7;    // E15.7
constexpr int32_t kSampleDecimals = 4;  // E10.4

// The smallest magnitude a sample field 1P,E10.4E1 holds is 1.0000E-9; the 32-bit value
// nearest to 1.0E-9 (9.9999997E-10) still rounds up to it.
constexpr float kSmallestSample = 1.0e-9f;

std::string fitted(const std::string& s, std::size_t width) {
    std::string out = s.substr(0, std::min(s.size(), width));
    out.resize(width, ' ');
    return out;
}

// Reads the lines of an SMC file, padding short lines with blanks as fixed-column input
// does, and turns every shortfall into a diagnostic naming the file and line.
class SmcLines {
public:
    explicit SmcLines(const std::string& fname) : name_(fname), in_(fname), lines_(in_, fname) {
        if (!in_) throw textio::Fatal("cannot open SMC file '" + name_ + "' for reading");
    }

    // Lines are read as every input is: a trailing CR dropped, at most 1 MiB each.
    std::string next(std::size_t width) {
        std::string line;
        if (!lines_.read_line(line)) {
            throw textio::Fatal("SMC file '" + name_ + "' ends at line " +
                                std::to_string(line_no_) + ", before its " + what_ + " end");
        }
        ++line_no_;
        return fitted(line, width);
    }

    void expecting(const std::string& what) { what_ = what; }

    [[noreturn]] void bad_field(const std::string& field, std::size_t column) const {
        throw textio::Fatal("SMC file '" + name_ + "', line " + std::to_string(line_no_) +
                            ", column " + std::to_string(column + 1) + ": cannot read '" + field +
                            "' as a " + what_ + " value");
    }

private:
    std::string name_;
    std::ifstream in_;
    textio::FreeReader lines_;
    int32_t line_no_ = 0;
    std::string what_;
};

// Field text with every blank removed (blanks in a numeric field are ignored).
std::string squeezed(const std::string& field) {
    std::string s;
    for (char c : field)
        if (c != ' ') s += c;
    return s;
}

// Iw input: optional sign and digits; an all-blank field is 0.
bool parse_int(const std::string& field, int32_t& value) {
    const std::string s = squeezed(field);
    if (s.empty()) {
        value = 0;
        return true;
    }
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno != 0 || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Ew.d input: [sign] digits [. digits] [exponent], the exponent being a letter E or D with
// an optional sign, or a sign alone, followed by digits. Without a decimal point the last
// d digits are the fraction. An all-blank field is 0; NaN and Inf[inity] are accepted.
// The result is the 32-bit value nearest to the decimal text.
bool parse_real(const std::string& field, int32_t d, float& value) {
    std::string s = squeezed(field);
    if (s.empty()) {
        value = 0.0f;
        return true;
    }
    std::string lower;
    for (char c : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string body = (lower[0] == '+' || lower[0] == '-') ? lower.substr(1) : lower;
    if (body == "nan" || body == "inf" || body == "infinity") {
        value = std::strtof(lower.c_str(), nullptr);
        return true;
    }
    std::size_t i = 0;
    std::string mantissa;
    if (s[i] == '+' || s[i] == '-') mantissa += s[i++];
    bool point = false;
    int32_t digits = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            mantissa += c;
            ++digits;
        } else if (c == '.' && !point) {
            mantissa += c;
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    long exponent = 0;
    if (i < s.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        if (c == 'E' || c == 'D')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        std::size_t j = i;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j == s.size()) return false;
        for (std::size_t k = j; k < s.size(); ++k)
            if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
        exponent = std::strtol(s.c_str() + i, nullptr, 10);
    }
    if (!point) exponent -= d;
    const std::string text = mantissa + "e" + std::to_string(exponent);
    value = std::strtof(text.c_str(), nullptr);
    return true;
}

}  // namespace

void smcwrite(const std::string& fname, float* y, std::vector<std::string>& text, int32_t itype,
              const int32_t* iheader, float* rheader, const std::vector<std::string>& comments,
              std::ostream& console) {
    const int32_t ncomments = iheader[15];
    const int32_t npts = iheader[16];
    if (itype > 5)
        throw textio::Fatal("smcwrite: itype = " + std::to_string(itype) +
                            " has no data-type entry (0 to 5, or negative for text line 1)");
    if (npts < 1)
        throw textio::Fatal("smcwrite: iheader(17) = " + std::to_string(npts) +
                            " samples; an SMC file needs at least one sample");
    if (ncomments > static_cast<int32_t>(comments.size()))
        throw textio::Fatal("smcwrite: iheader(16) = " + std::to_string(ncomments) +
                            " comment lines, but only " + std::to_string(comments.size()) +
                            " were given");

    std::ofstream out;  // under its unfinished name until it is whole
    if (!textio::open_unfinished(out, fname))
        throw textio::OpenFailure("cannot create SMC file '" + fname + "'", fname,
                                  "cannot open the file for writing");
    textio::name_output(out, "SMC file '" + fname + "'");
    textio::write(console, "2X,A", " Output file name: ");
    textio::write(console, "2X,A", fname);

    float amin = 0.0f, amax = 0.0f;
    int32_t i_min = 1, i_max = 1;
    mnmaxidx(y, 1, npts, 1, amin, amax, i_min, i_max);
    const float peak = (std::fabs(amin) > std::fabs(amax)) ? amin : amax;

    text.resize(kSmcTextLines);
    for (auto& line : text) line = fitted(line, kSmcLineLength);
    std::string& line7 = text[6];
    line7.replace(33, 27, "pk mtn =" + std::string(19, ' '));
    line7.replace(41, 9, textio::format("1P,E9.3E1", peak));

    textio::write(out, "A", itype >= 0 ? std::string(kDataTypes[itype]) : text[0]);
    for (int32_t k = 1; k < kSmcTextLines; ++k) textio::write(out, "A", text[k]);
    textio::write(out, "8(I10)", std::span<const int32_t>(iheader, kSmcIntSlots));

    const float dt = 1.0f / rheader[1];
    rheader[28] = dt * static_cast<float>(i_max - 1);
    rheader[29] = amax;
    rheader[30] = dt * static_cast<float>(i_min - 1);
    rheader[31] = amin;
    textio::write(out, "5(E15.7)", std::span<const float>(rheader, kSmcRealSlots));

    for (int32_t k = 0; k < ncomments; ++k)
        textio::write(out, "A", fitted(comments[k], kSmcLineLength));

    for (int32_t i = 0; i < npts; ++i)
        if (std::fabs(y[i]) < kSmallestSample) y[i] = 0.0f;
    // in blocks of whole lines, with a stop check between them (a long record)
    constexpr int32_t kBlock = 8 * textio::kStopStride;
    for (int32_t i0 = 0; i0 < npts; i0 += kBlock) {
        textio::stop_point();
        textio::write(out, "8(1P,E10.4E1)",
                      std::span<const float>(y + i0, std::min(kBlock, npts - i0)));
    }

    out.close();
    if (!out) throw textio::Fatal("error while writing SMC file '" + fname + "'");
    textio::put_in_place(out);
}

void smcread(const std::string& fname, float tskip, float tlength, std::vector<float>& y,
             std::vector<std::string>& text, std::array<int32_t, kSmcIntSlots>& iheader,
             std::array<float, kSmcRealSlots>& rheader, std::vector<std::string>& comments) {
    SmcLines in(fname);

    in.expecting("text header");
    text.assign(kSmcTextLines, std::string());
    for (auto& line : text) line = in.next(kSmcLineLength);

    in.expecting("integer header");
    for (int32_t k = 0; k < kSmcIntSlots; k += kIntsPerLine) {
        const std::string line = in.next(kIntsPerLine * kIntWidth);
        for (int32_t j = 0; j < kIntsPerLine; ++j) {
            const std::string field = line.substr(j * kIntWidth, kIntWidth);
            if (!parse_int(field, iheader[k + j])) in.bad_field(field, j * kIntWidth);
        }
    }

    in.expecting("real header");
    for (int32_t k = 0; k < kSmcRealSlots; k += kRealsPerLine) {
        const std::string line = in.next(kRealsPerLine * kRealWidth);
        for (int32_t j = 0; j < kRealsPerLine; ++j) {
            const std::string field = line.substr(j * kRealWidth, kRealWidth);
            if (!parse_real(field, kRealDecimals, rheader[k + j]))
                in.bad_field(field, j * kRealWidth);
        }
    }

    const float sps = rheader[1];
    const int32_t ncomments = std::max(iheader[15], 0);
    in.expecting("comment");
    // one line at a time: a count the file does not hold ends in the diagnostic of a short
    // file, not in one huge allocation
    comments.clear();
    for (int32_t k = 0; k < ncomments; ++k) comments.push_back(in.next(kSmcLineLength));

    if (sps == rheader[0]) {
        // undefined sampling rate: no samples are read
        iheader[16] = 2;
        if (y.size() < 2) y.resize(2);
        y[0] = 0.0f;
        y[1] = 0.0f;
        return;
    }

    // Sample counts truncated toward zero; products beyond the 32-bit range are clamped
    // there, which the cut to the record length below then bounds.
    auto count = [](float seconds_times_sps) -> int64_t {
        const double v = std::trunc(static_cast<double>(seconds_times_sps));
        if (std::isnan(v)) return 0;
        return static_cast<int64_t>(std::clamp(v, -2147483647.0, 2147483647.0));
    };
    const int64_t npts = iheader[16];
    const int64_t nskip = count(sps * tskip);
    if (nskip < 0)
        throw textio::Fatal("smcread: tskip = " + std::to_string(tskip) + " s skips " +
                            std::to_string(nskip) +
                            " samples; the window cannot start before the first sample");
    int64_t nread = count(sps * tlength);
    if (tlength < 0.0f) {
        nread = npts - nskip;
    } else if (nskip + nread > npts) {
        nread = npts - nskip;
    }
    iheader[16] = static_cast<int32_t>(std::clamp<int64_t>(
        nread, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    if (tlength == 0.0f) return;

    // y grows line by line, so that a sample count the file does not hold ends in the
    // diagnostic of a short file rather than in one huge allocation
    const int64_t ntotal = std::max<int64_t>(nskip + nread, 0);
    in.expecting("sample");
    for (int64_t i = 0; i < ntotal; i += kSamplesPerLine) {
        const std::string line = in.next(kSamplesPerLine * kSampleWidth);
        const int64_t nfields = std::min<int64_t>(kSamplesPerLine, ntotal - i);
        if (static_cast<int64_t>(y.size()) < i + nfields)
            y.resize(static_cast<std::size_t>(i + nfields));
        for (int64_t j = 0; j < nfields; ++j) {
            const std::string field = line.substr(j * kSampleWidth, kSampleWidth);
            if (!parse_real(field, kSampleDecimals, y[i + j]))
                in.bad_field(field, j * kSampleWidth);
        }
    }
    for (int64_t i = 0; i < nread; ++i) y[i] = y[nskip + i];
}

}  // namespace korva
