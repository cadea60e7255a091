// The CSV time series of a record: a header row, then one row per sample with time_s
// ((i-1) dt) and acc_cm_s2 (or acc_g), and other columns (vel_cm_s, dis_cm) passed over.
// The sample interval is the step of the first two times; every later time must lie on
// that step, within a thousandth of it or the rounding of 32-bit times, or the file is
// refused: a time column of another rate or with a gap is not guessed at. A sample field
// that is the shortest decimal of a 32-bit value is taken as that 32-bit value.
#include <charconv>
#include <cmath>
#include <limits>

#include "records/formats.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"

namespace records {

namespace {

constexpr double kStepTolerance = 1e-3;  // of dt: times off their step by more are refused
constexpr double kTimeRounding = 4.0 * std::numeric_limits<float>::epsilon();  // 32-bit times

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> f;
    std::size_t i = 0;
    for (;;) {
        const std::size_t comma = line.find(',', i);
        f.push_back(line.substr(i, comma == std::string_view::npos ? comma : comma - i));
        if (comma == std::string_view::npos) break;
        i = comma + 1;
    }
    return f;
}

bool number(std::string_view s, double& v) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// A field that is the shortest decimal of a 32-bit value is that value: the CSV files of the
// suite write 32-bit samples so, and the value written in another format must be the 32-bit
// sample, not the decimal a half unit of its last place away.
double as_written(double v) {
    if (std::fabs(v) > std::numeric_limits<float>::max()) return v;
    const auto single = static_cast<float>(v);
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, single);
    double shortest = 0.0;
    std::from_chars(buf, end, shortest);
    return shortest == v ? static_cast<double>(single) : v;
}

}  // namespace

void write_csv_record(const std::string& path, const std::vector<double>& cm_s2, double dt) {
    textio::CsvFile csv(path, "CSV record file");
    csv.header({"time_s", "acc_cm_s2"});
    const float step = static_cast<float>(dt);
    for (std::size_t i = 0; i < cm_s2.size(); ++i) {
        const float t = static_cast<float>(i) * step;
        const auto single = static_cast<float>(cm_s2[i]);
        // a 32-bit sample as its shortest 32-bit decimal, any other value as a double's
        if (static_cast<double>(single) == cm_s2[i]) {
            csv.row(t, single);
        } else {
            csv.row(t, cm_s2[i]);
        }
    }
    csv.close();
}

Record read_csv_record(const std::string& path, const std::string& text) {
    Record rec;
    rec.path = path;
    rec.format = Format::csv;
    std::size_t from = 0;
    int64_t line_no = 0;
    auto next_line = [&](std::string_view& line) {
        if (from >= text.size()) return false;
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        line = std::string_view(text).substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        from = end + 1;
        ++line_no;
        return true;
    };
    std::string_view line;
    next_line(line);
    const std::vector<std::string_view> names = fields_of(line);
    std::size_t i_time = names.size();
    std::size_t i_acc = names.size();
    for (std::size_t j = 0; j < names.size(); ++j) {
        if (names[j] == "time_s") i_time = j;
        if (names[j] == "acc_cm_s2" || names[j] == "acc_g") {
            i_acc = j;
            rec.units = names[j] == "acc_g" ? "g" : "cm/s2";
        }
    }
    if (i_time == names.size() || i_acc == names.size())
        refuse(path, "a CSV time series needs the columns time_s and acc_cm_s2 (or acc_g)");
    rec.header.emplace_back(line);

    double t0 = 0.0;
    while (next_line(line)) {
        if (line.empty() && from >= text.size()) break;
        const std::vector<std::string_view> f = fields_of(line);
        const std::string where = "CSV line " + std::to_string(line_no);
        if (f.size() != names.size())
            refuse(path, where + ": " + std::to_string(f.size()) + " fields, the header has " +
                             std::to_string(names.size()));
        double t = 0.0;
        double a = 0.0;
        if (!number(f[i_time], t))
            refuse(path, where + ": time_s \"" + std::string(f[i_time]) + "\" is not a number");
        if (!number(f[i_acc], a))
            refuse(path, where + ": " + std::string(names[i_acc]) + " \"" + std::string(f[i_acc]) +
                             "\" is not a number");
        const std::size_t k = rec.samples.size();
        if (k == 0) {
            t0 = t;
        } else if (k == 1) {
            rec.dt = t - t0;
            if (!(rec.dt > 0.0))
                refuse(path, where + ": time_s " + std::string(f[i_time]) +
                                 " does not follow the first time: no sample interval");
        } else {
            const double expected = t0 + static_cast<double>(k) * rec.dt;
            if (std::fabs(t - expected) >
                std::max(kStepTolerance * rec.dt, kTimeRounding * std::fabs(expected)))
                refuse(path, where + ": time_s " + std::string(f[i_time]) +
                                 " is off the step of the first two times (" +
                                 std::to_string(expected) +
                                 " expected): another rate, or a gap, within the file");
        }
        rec.samples.push_back(as_written(a));
    }
    if (rec.samples.size() < 2)
        refuse(path, "a CSV time series needs two samples at least for its sample interval");
    return rec;
}

}  // namespace records
