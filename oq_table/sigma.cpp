/*
 * Supplies the standard deviation sigma of ln Y for a period and a magnitude, from one constant or
 * from a text file. Reading gathers the value lines into one row per magnitude, then sorts each
 * row by period and the rows by magnitude. A lookup finds the rows on either side of the
 * magnitude, interpolates in each over period, then between the two. It searches by bisection and
 * takes logarithms, so it relies on what reading enforces: ascending periods without duplicates,
 * and sigmas that are finite and > 0. Input that breaks these rules ends in textio::Fatal.
 */
#include "oq_table/sigma.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numeric>
#include <system_error>

#include "textio/csv.hpp"
#include "textio/fatal.hpp"

namespace oq_table {
namespace {

std::string number(double v) { return textio::csv_field(v); }

// The whole text as one number, or false.
bool parse_number(const std::string& text, double& v) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Both tests are needed: from_chars stops quietly at the first character it cannot use, so
    // "0.5x" yields 0.5 with ptr short of end. It also accepts "inf" and "nan", which is why
    // callers test for finite values themselves.
    return ec == std::errc() && ptr == end;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::string f;
    for (char c : line) {
        // A run of separators counts as one, so "0.1,  0.5" gives two fields and no field is ever
        // empty. Taking '\r' as a separator lets files with CRLF line ends read the same.
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!f.empty()) fields.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    // The last field has no separator after it to push it.
    if (!f.empty()) fields.push_back(f);
    return fields;
}

// Infinity passes v > 0.0, so the finite test is needed as well.
bool positive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

SigmaModel SigmaModel::constant(double sigma) {
    if (!positive(sigma))
        throw textio::Fatal("--sigma " + number(sigma) +
                            ": a sigma of ln Y must be finite and > 0");
    SigmaModel s;
    s.constant_ = true;
    s.value_ = sigma;
    return s;
}

SigmaModel SigmaModel::from_option(const std::string& value) {
    double v = 0.0;
    if (parse_number(value, v)) {
        // Tested ahead of constant() so that the message quotes the option as typed, not the
        // number reformatted.
        if (!positive(v))
            throw textio::Fatal("--sigma " + value + ": a sigma of ln Y must be finite and > 0");
        return constant(v);
    }
    // Whatever is not wholly a number is taken as a path, including "0.5x" and "+0.5" (from_chars
    // takes no plus sign).
    return read_file(value);
}

namespace {

// The columns a sigma file may name.
struct Columns {
    bool magnitude = false;  // an M column first
    bool tau_phi = false;    // tau and phi instead of sigma
    // A period and one sigma make 2; "M T tau phi" makes 4.
    std::size_t count() const { return 2 + (magnitude ? 1 : 0) + (tau_phi ? 1 : 0); }
    std::string text() const {
        return std::string(magnitude ? "a magnitude, " : "") +
               (tau_phi ? "a period (s), a tau and a phi" : "a period (s) and a sigma");
    }
};

bool columns_named(const std::vector<std::string>& f, Columns& c) {
    std::string names;
    // Joining with single blanks makes the spacing and commas of the line irrelevant: "columns M,T
    // sigma" becomes "M T sigma". Order and case still count.
    for (std::size_t k = 1; k < f.size(); ++k) names += (k > 1 ? " " : "") + f[k];
    if (names == "T sigma")
        c = {false, false};
    else if (names == "T tau phi")
        c = {false, true};
    else if (names == "M T sigma")
        c = {true, false};
    else if (names == "M T tau phi")
        c = {true, true};
    else
        return false;
    return true;
}

// One value line read: its magnitude (when the file has them), period and total sigma.
struct Point {
    // sigma is the total, with tau and phi already combined; period_text keeps the period as
    // written, for messages.
    double magnitude = 0.0, period = 0.0, sigma = 0.0;
    std::string period_text;
    int line = 0;
};

void add_point(SigmaModel::Row& row, std::vector<int>& lines, const Point& p,
               const std::string& where, const std::string& of) {
    // Periods <= 0 are markers, not points of the curve, and stay out of the list because row_at
    // takes log10 of its entries. Any negative value means PGV, so -1 and -2 in one row clash.
    if (p.period <= 0.0) {
        bool& has = p.period < 0.0 ? row.has_pgv : row.has_pga;
        if (has)
            throw textio::Fatal(where +
                                (p.period < 0.0 ? "a second PGV line (negative period)"
                                                : "a second PGA line (period 0)") +
                                of);
        has = true;
        (p.period < 0.0 ? row.pgv : row.pga) = p.sigma;
        return;
    }
    // The parsed numbers are compared, so 0.1 and 0.10 are duplicates.
    for (std::size_t k = 0; k < row.periods.size(); ++k)
        if (row.periods[k] == p.period)
            throw textio::Fatal(where + "period " + p.period_text + " s is given on line " +
                                std::to_string(lines[k]) + " already");
    row.periods.push_back(p.period);
    row.sigmas.push_back(p.sigma);
    lines.push_back(p.line);
}

void sort_by_period(SigmaModel::Row& row) {
    std::vector<std::size_t> order(row.periods.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return row.periods[a] < row.periods[b]; });
    // The copy carries over the PGA and PGV values and flags.
    SigmaModel::Row sorted = row;
    sorted.periods.clear();
    sorted.sigmas.clear();
    for (std::size_t k : order) {
        sorted.periods.push_back(row.periods[k]);
        sorted.sigmas.push_back(row.sigmas[k]);
    }
    row = sorted;
}

}  // namespace

SigmaModel SigmaModel::read_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw textio::Fatal("sigma file \"" + path + "\" cannot be opened");
    SigmaModel s;
    s.file_ = path;
    Columns columns;
    bool values_seen = false;
    // mags, rows and lines run in parallel: entry r of each belongs to the same magnitude.
    std::vector<double> mags;  // in the order first met
    std::vector<Row> rows;
    std::vector<std::vector<int>> lines;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::vector<std::string> f = fields_of(line);
        if (f.empty() || f[0][0] == '#' || f[0][0] == '!') continue;
        const std::string where = "sigma file \"" + path + "\" line " + std::to_string(n) + ": ";
        if (f[0] == "columns") {
            if (values_seen)
                throw textio::Fatal(where + "the columns are named after the first value line");
            if (!columns_named(f, columns))
                throw textio::Fatal(where + "\"" + textio::escaped(line) +
                                    "\" names no columns of a sigma file (T sigma, T tau phi, "
                                    "M T sigma or M T tau phi)");
            continue;
        }
        values_seen = true;
        std::vector<double> v(f.size());
        // The count is checked before any field is parsed, which keeps the indices t+1 and t+2
        // below within v.
        bool numbers = f.size() == columns.count();
        for (std::size_t k = 0; numbers && k < f.size(); ++k)
            numbers = parse_number(f[k], v[k]) && std::isfinite(v[k]);
        if (!numbers)
            throw textio::Fatal(where + "\"" + textio::escaped(line) + "\" is not " +
                                columns.text());
        // Index of the period; sigma or tau follows at t+1 and phi at t+2.
        const std::size_t t = columns.magnitude ? 1 : 0;
        Point p{columns.magnitude ? v[0] : 0.0, v[t], v[t + 1], f[t], n};
        if (columns.tau_phi) {
            for (std::size_t k : {t + 1, t + 2})
                if (!(v[k] >= 0.0))
                    throw textio::Fatal(where + (k == t + 1 ? "tau " : "phi ") + f[k] +
                                        " must be >= 0");
            // The two parts combine as a root of squares: tau 0.3 and phi 0.4 give 0.5. Until here
            // p.sigma held tau alone.
            p.sigma = std::sqrt(v[t + 1] * v[t + 1] + v[t + 2] * v[t + 2]);
            if (!positive(p.sigma))
                throw textio::Fatal(where + "tau and phi are both 0: the sigma must be > 0");
        } else if (!positive(p.sigma)) {
            throw textio::Fatal(where + "sigma " + f[t + 1] + " must be finite and > 0");
        }
        // Lines of one magnitude need not be adjacent. Without an M column every point has
        // magnitude 0, so all share row 0.
        std::size_t r = 0;
        while (r < mags.size() && mags[r] != p.magnitude) ++r;
        if (r == mags.size()) {
            mags.push_back(p.magnitude);
            rows.emplace_back();
            lines.emplace_back();
        }
        add_point(rows[r], lines[r], p, where,
                  columns.magnitude ? " at magnitude " + f[0] : std::string());
    }
    // getline ends the loop at the end of the file and on a read error alike; bad() tells them
    // apart.
    if (in.bad()) throw textio::Fatal("sigma file \"" + path + "\" cannot be read");
    for (Row& row : rows) sort_by_period(row);
    if (!columns.magnitude) {
        // A file without value lines still gets one row, because at() takes rows_.front().
        s.rows_ = rows.empty() ? std::vector<Row>(1) : rows;
        return s;
    }
    if (rows.empty()) throw textio::Fatal("sigma file \"" + path + "\" lists no magnitude");
    // every magnitude with the same periods, so that the table is a grid
    std::vector<std::size_t> order(mags.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return mags[a] < mags[b]; });
    // Each row is compared with that of the lowest magnitude. The rows are already sorted by
    // period, so the order of lines in the file makes no difference.
    for (std::size_t r : order) {
        const Row& a = rows[order.front()];
        const Row& b = rows[r];
        if (a.has_pgv != b.has_pgv || a.has_pga != b.has_pga || a.periods != b.periods)
            throw textio::Fatal("sigma file \"" + path + "\": magnitudes " +
                                number(mags[order.front()]) + " and " + number(mags[r]) +
                                " list other periods (every magnitude needs the same periods)");
        s.magnitudes_.push_back(mags[r]);
        s.rows_.push_back(b);
    }
    return s;
}

double SigmaModel::row_at(const Row& row, double period, bool hold) const {
    const std::string file = "sigma file \"" + file_ + "\"";
    if (period < 0.0) {
        if (!row.has_pgv)
            throw textio::Fatal(file + " gives no sigma for PGV (a line with period -1)");
        return row.pgv;
    }
    if (period == 0.0) {
        if (!row.has_pga)
            throw textio::Fatal(file + " gives no sigma for PGA (a line with period 0)");
        return row.pga;
    }
    const std::vector<double>& periods = row.periods;
    // With hold, a period outside the list takes the nearest end's sigma; without it, the same
    // period is refused below.
    if (hold && !periods.empty()) {
        if (period <= periods.front()) return row.sigmas.front();
        if (period >= periods.back()) return row.sigmas.back();
    }
    if (periods.empty() || period < periods.front() || period > periods.back())
        throw textio::Fatal(file + " gives no sigma for SA at " + number(period) + " s" +
                            (periods.empty() ? std::string(" (it lists no period)")
                                             : " (its periods span " + number(periods.front()) +
                                                   " to " + number(periods.back()) + " s)"));
    const auto hi = std::lower_bound(periods.begin(), periods.end(), period);
    const std::size_t k = static_cast<std::size_t>(hi - periods.begin());
    // Returning on an exact match also covers the first period, so k is at least 1 from here on
    // and k-1 exists.
    if (*hi == period) return row.sigmas[k];
    const double w = (std::log10(period) - std::log10(periods[k - 1])) /
                     (std::log10(periods[k]) - std::log10(periods[k - 1]));
    // Halfway in log10 T (w = 0.5) between sigmas 0.4 and 0.9, this gives 0.65, while the
    // logarithmic form below gives 0.6.
    if (hold)  // by magnitude: sigma itself linear in log10 T
        return (1.0 - w) * row.sigmas[k - 1] + w * row.sigmas[k];
    // ln sigma linear in log10 T between the listed periods k-1 and k
    return std::exp((1.0 - w) * std::log(row.sigmas[k - 1]) + w * std::log(row.sigmas[k]));
}

double SigmaModel::at(double period, double magnitude) const {
    if (constant_) return value_;
    if (magnitudes_.empty()) return row_at(rows_.front(), period, false);
    // sigma linear in M between the listed magnitudes, held at the first and last
    if (magnitude <= magnitudes_.front()) return row_at(rows_.front(), period, true);
    if (magnitude >= magnitudes_.back()) return row_at(rows_.back(), period, true);
    // The magnitude now lies strictly between the first and last listed, so k is at least 1 and
    // within the list.
    const auto hi = std::lower_bound(magnitudes_.begin(), magnitudes_.end(), magnitude);
    const std::size_t k = static_cast<std::size_t>(hi - magnitudes_.begin());
    const double above = row_at(rows_[k], period, true);
    if (*hi == magnitude) return above;
    const double below = row_at(rows_[k - 1], period, true);
    // With sigma 0.6 at M 5 and 0.5 at M 6, M 5.25 has w = 0.25 and gives 0.575.
    const double w = (magnitude - magnitudes_[k - 1]) / (magnitudes_[k] - magnitudes_[k - 1]);
    return (1.0 - w) * below + w * above;
}

}  // namespace oq_table
