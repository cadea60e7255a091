/*
 * Recognises a record file by its content, passes it to the reader of that format, and checks and
 * converts records on their way to the writers. Reading loads the whole file and lets detect_in
 * choose; the AT2 and CSV readers get the loaded text, the SMC and miniSEED readers the path.
 * Writing tests samples, interval and units before a writer is called, then brings the samples to
 * the format's unit. write_samples takes the same way except for miniSEED, which it writes
 * directly. Nothing is kept between calls.
 */
#include "records/record.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "records/formats.hpp"
#include "textio/fatal.hpp"
#include "textio/name_table.hpp"

namespace records {

namespace {

// A new Format needs an entry here and in kExtensions, and a case in the switches of read_records
// and write_record.
constexpr textio::Named<Format> kFormatNames[] = {
    {Format::smc, "smc"}, {Format::at2, "at2"}, {Format::mseed, "mseed"}, {Format::csv, "csv"}};
constexpr textio::Named<Format> kExtensions[] = {
    {Format::smc, ".smc"}, {Format::at2, ".at2"}, {Format::mseed, ".mseed"}, {Format::csv, ".csv"}};

std::string whole_file(const std::string& path) {
    // Binary mode keeps the bytes as they are on every platform; detection looks for NULs and
    // fixed positions that newline translation would disturb.
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse(path, "cannot be opened for reading");
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) refuse(path, "cannot be read");
    return s.str();
}

// A miniSEED 2 fixed header: six digits (or blanks) of sequence number, the data-quality
// letter D, R, Q or M, then a blank or NUL.
bool looks_mseed(const std::string& data) {
    // 48 bytes is the length of the fixed header; the test also covers the indexing below.
    if (data.size() < 48) return false;
    for (int i = 0; i < 6; ++i) {
        const char c = data[static_cast<std::size_t>(i)];
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != ' ' && c != '\0') return false;
    }
    return std::string_view("DRQM").find(data[6]) != std::string_view::npos &&
           (data[7] == ' ' || data[7] == '\0');
}

std::vector<std::string> first_lines(const std::string& text, std::size_t n) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (lines.size() < n && from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = end + 1;
    }
    return lines;
}

// Accepts two or more names separated by commas, each a lower-case letter followed by lower-case
// letters, digits or underscores. "time_s,acc_cm_s2" passes; a blank, a capital or an empty name
// fails. start is true while a name has no character yet, so a comma at the end fails in the last
// line.
bool csv_header(const std::string& line) {
    if (line.find(',') == std::string::npos || line.empty()) return false;
    bool start = true;
    for (char c : line) {
        if (c == ',') {
            if (start) return false;
            start = true;
        } else if (std::islower(static_cast<unsigned char>(c)) ||
                   (!start && (std::isdigit(static_cast<unsigned char>(c)) || c == '_'))) {
            start = false;
        } else {
            return false;
        }
    }
    return !start;
}

// SMC: line 12 holds eight integers in fields of 10 columns.
bool smc_integer_line(std::string line) {
    if (line.size() > 80) return false;
    // Padding lets a line whose trailing blanks were cut be split into eight full fields. Each
    // number must reach the right edge of its field, since a blank after its digits fails the
    // digit test.
    line.resize(80, ' ');
    for (int j = 0; j < 8; ++j) {
        const std::string f = line.substr(static_cast<std::size_t>(10 * j), 10);
        const std::size_t a = f.find_first_not_of(' ');
        if (a == std::string::npos) return false;
        std::size_t k = a;
        if (f[k] == '-' || f[k] == '+') ++k;
        if (k == f.size()) return false;
        for (; k < f.size(); ++k)
            if (!std::isdigit(static_cast<unsigned char>(f[k]))) return false;
    }
    return true;
}

std::optional<Format> detect_in(const std::string& data) {
    if (looks_mseed(data)) return Format::mseed;
    if (data.find('\0') != std::string::npos) return std::nullopt;
    const std::vector<std::string> lines = first_lines(data, 12);
    if (lines.empty()) return std::nullopt;
    if (csv_header(lines[0])) return Format::csv;
    if (lines.size() >= 12 && smc_integer_line(lines[11])) return Format::smc;
    if (lines.size() >= 4) {
        std::string upper = lines[3];
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("NPTS") != std::string::npos) return Format::at2;
    }
    return std::nullopt;
}

// True for an empty code as well, so check_code decides separately whether a code may be empty.
bool code_characters(const std::string& code) {
    return std::all_of(code.begin(), code.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) ||
               std::isdigit(static_cast<unsigned char>(c));
    });
}

void check_code(const std::string& option, const std::string& code, std::size_t max_chars,
                bool may_be_empty) {
    if ((code.empty() && !may_be_empty) || code.size() > max_chars || !code_characters(code))
        throw textio::Fatal("--" + option + " \"" + code + "\": a miniSEED " + option +
                                " code is " + (may_be_empty ? "0" : "1") + " to " +
                                std::to_string(max_chars) + " upper-case letters or digits",
                            2);
}

// Acceleration units and their factor to cm/s^2; Fatal for other units.
double to_cm_s2(const Record& rec, const std::string& path, Format f) {
    if (rec.units == "cm/s2") return 1.0;
    if (rec.units == "g") return kCmS2PerG;
    // Reached for the "counts" of integer miniSEED data, for example, and for a record whose units
    // were never set.
    refuse(path, "cannot be written as " + std::string(format_name(f)) +
                     ": the record is not an acceleration (its units are " +
                     (rec.units.empty() ? std::string("unknown") : rec.units) + ")");
}

}  // namespace

// Must not return: the declaration promises [[noreturn]], and functions such as to_cm_s2 end with
// this call instead of a return value.
void refuse(const std::string& path, const std::string& reason) {
    throw textio::Fatal(path + ": " + reason);
}

std::string_view format_name(Format f) { return textio::name_of(kFormatNames, f); }

std::optional<Format> format_named(std::string_view name) {
    return textio::value_named(kFormatNames, name);
}

std::string_view extension(Format f) { return textio::name_of(kExtensions, f); }

std::string name_in_format(const std::string& smc_name, Format f) {
    std::string stem = smc_name;
    // The length is tested first because size() - 4 would wrap around for a shorter name. For AT2
    // both "ab12.smc" and "ab12" become "ab12.at2".
    if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".smc") == 0)
        stem.erase(stem.size() - 4);
    return stem + std::string(extension(f));
}

// An unknown layout gives nullopt, but a file that cannot be opened is still refused by
// whole_file.
std::optional<Format> detect_format(const std::string& path) { return detect_in(whole_file(path)); }

std::vector<Record> read_records(const std::string& path) {
    const std::string data = whole_file(path);
    if (data.empty()) refuse(path, "an empty file, not a record");
    const std::optional<Format> f = detect_in(data);
    if (!f)
        refuse(path,
               "not a record file of a known layout (SMC, PEER AT2, miniSEED 2 or the CSV time "
               "series)");
    switch (*f) {
        case Format::smc:
            return {read_smc(path)};
        case Format::at2:
            return {read_at2(path, data)};
        case Format::mseed:
            return read_mseed(path);
        case Format::csv:
            return {read_csv_record(path, data)};
    }
    return {};
}

Record read_record(const std::string& path) {
    std::vector<Record> all = read_records(path);
    // The test also makes front() valid below, since an empty vector is refused along with one of
    // several channels.
    if (all.size() != 1)
        refuse(path, "holds " + std::to_string(all.size()) +
                         " channels; read_records gives each of them");
    return std::move(all.front());
}

void check_write_options(const WriteOptions& w) {
    check_code("network", w.network, 2, false);
    check_code("station", w.station, 5, false);
    check_code("location", w.location, 2, true);
    check_code("channel", w.channel, 3, false);
    // YYYY-MM-DDThh:mm:ss[.ffffff][Z]
    const std::string& t = w.start_time;
    // A d stands for any digit and every other character for itself. The length is tested before
    // the loop, so t[i] stays within the text for all 19 columns.
    const std::string form = "dddd-dd-ddTdd:dd:dd";
    bool ok = t.size() >= form.size();
    for (std::size_t i = 0; ok && i < form.size(); ++i)
        ok = form[i] == 'd' ? std::isdigit(static_cast<unsigned char>(t[i])) != 0 : t[i] == form[i];
    std::size_t i = form.size();
    if (ok && i < t.size() && t[i] == '.') {
        // A point needs one to six digits after it: ".5" passes, a bare "." and seven digits do
        // not.
        const std::size_t digits = t.find_first_not_of("0123456789", i + 1);
        const std::size_t end = digits == std::string::npos ? t.size() : digits;
        ok = end > i + 1 && end - i - 1 <= 6;
        i = end;
    }
    if (ok && i < t.size() && t[i] == 'Z') ++i;
    // Anything left after the optional Z is refused, such as an offset "+01:00". The conversions
    // below can then count on digits in their columns. Whether the month has that day is left to
    // start_hptime.
    ok = ok && i == t.size();
    if (ok) {
        const int month = std::stoi(t.substr(5, 2));
        const int day = std::stoi(t.substr(8, 2));
        const int hour = std::stoi(t.substr(11, 2));
        const int minute = std::stoi(t.substr(14, 2));
        const int second = std::stoi(t.substr(17, 2));
        ok = month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
             second <= 59;
    }
    if (!ok)
        throw textio::Fatal(
            "--start-time \"" + t + "\": a UTC time YYYY-MM-DDThh:mm:ss[.ffffff][Z] expected", 2);
}

void write_record(const std::string& path, Format f, const Record& rec, const WriteOptions& w) {
    if (rec.samples.empty()) refuse(path, "a record without samples cannot be written");
    // Written as a negation so that NaN, which compares false with everything, is refused too;
    // isfinite adds infinity.
    if (!(rec.dt > 0.0) || !std::isfinite(rec.dt))
        refuse(path, "a sample interval dt > 0 is needed, not " + std::to_string(rec.dt));
    for (std::size_t i = 0; i < rec.samples.size(); ++i)
        if (!std::isfinite(rec.samples[i]))
            refuse(path, "sample " + std::to_string(i + 1) + " is not a finite number");
    if (rec.dt > std::numeric_limits<float>::max())
        refuse(path, "a sample interval of " + std::to_string(rec.dt) + " s is beyond 32 bits");
    // Called for AT2 as well, although the factor goes unused there, because it refuses records
    // that are not accelerations. The AT2 case below relies on this: units other than g can then
    // only be cm/s2.
    const double factor = to_cm_s2(rec, path, f);
    std::vector<double> cm_s2;
    // AT2 is left out so that samples already in g are written unchanged instead of going to
    // cm/s^2 and back.
    if (f != Format::at2) {
        cm_s2.resize(rec.samples.size());
        std::transform(rec.samples.begin(), rec.samples.end(), cm_s2.begin(),
                       [factor](double v) { return v * factor; });
        // SMC, miniSEED and CSV hold 32-bit samples
        for (std::size_t i = 0; i < cm_s2.size(); ++i)
            if (!(std::fabs(cm_s2[i]) <= std::numeric_limits<float>::max()))
                refuse(path, "sample " + std::to_string(i + 1) + " = " + std::to_string(cm_s2[i]) +
                                 " cm/s2 is no 32-bit value; it cannot be written as " +
                                 std::string(format_name(f)));
    }
    switch (f) {
        case Format::smc:
            write_smc(path, cm_s2, rec.dt, w);
            return;
        case Format::csv:
            write_csv_record(path, cm_s2, rec.dt);
            return;
        case Format::mseed: {
            std::vector<float> single(cm_s2.begin(), cm_s2.end());
            write_mseed(path, single, rec.dt, w);
            return;
        }
        case Format::at2: {
            std::vector<double> g(rec.samples.size());
            if (rec.units == "g") {
                g = rec.samples;
            } else {
                std::transform(rec.samples.begin(), rec.samples.end(), g.begin(),
                               [](double v) { return v / kCmS2PerG; });
            }
            write_at2(path, g, rec.dt, w);
            return;
        }
    }
}

void write_samples(const std::string& path, Format f, std::span<const float> cm_s2, float dt,
                   const WriteOptions& w) {
    if (f == Format::mseed) {
        // straight to the 32-bit samples: no detour through double precision
        if (cm_s2.empty()) refuse(path, "a record without samples cannot be written");
        // This path does not pass through write_record, which is why the test for an empty record
        // is repeated just above.
        write_mseed(path, std::vector<float>(cm_s2.begin(), cm_s2.end()), decimal_dt(dt), w);
        return;
    }
    Record rec;
    rec.samples.assign(cm_s2.begin(), cm_s2.end());
    rec.dt = decimal_dt(dt);
    rec.units = "cm/s2";
    write_record(path, f, rec, w);
}

// Gives the double nearest to the decimal that dt stands for. 0.005 as a 32-bit value is about
// 0.00499999989; its shortest decimal is "0.005", and parsing that gives a rate of 200 Hz in
// miniSEED and four decimals in the AT2 header.
double decimal_dt(float dt) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, dt);
    double v = 0.0;
    std::from_chars(buf, end, v);
    return v;
}

}  // namespace records
