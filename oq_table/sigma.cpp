/*
 * Supplies the sigma of ln Y for a period, either one constant or values read from a text file.
 * from_option decides which, and both routes refuse a sigma that is not finite and positive. In a
 * file, a negative period stands for PGV, 0 for PGA and a positive one for SA; read_file sorts the
 * SA periods so that at can search and interpolate between them. A missing value or a period
 * outside the listed span ends in textio::Fatal, not in extrapolation.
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
    // Both tests are needed: from_chars stops without error at the first character that does not
    // fit, so "0.5s" would otherwise pass as 0.5. It also accepts "inf" and "nan", which is why
    // callers test for finite values.
    return ec == std::errc() && ptr == end;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::string f;
    for (char c : line) {
        // Runs of separators count as one, so "1.0, 0.6" gives two fields. Treating '\r' as a
        // separator lets files with CRLF line ends read the same.
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!f.empty()) fields.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    if (!f.empty()) fields.push_back(f);
    return fields;
}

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
    // A number takes precedence over a file name: "0.6" is a constant sigma, while "./0.6" is read
    // as a path.
    if (parse_number(value, v)) {
        if (!positive(v))
            throw textio::Fatal("--sigma " + value + ": a sigma of ln Y must be finite and > 0");
        return constant(v);
    }
    return read_file(value);
}

SigmaModel SigmaModel::read_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw textio::Fatal("sigma file \"" + path + "\" cannot be opened");
    SigmaModel s;
    s.file_ = path;
    std::vector<double> periods, sigmas;
    std::vector<int> lines;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::vector<std::string> f = fields_of(line);
        // The empty test comes first because f[0][0] needs a field; fields_of stores no empty
        // ones.
        if (f.empty() || f[0][0] == '#' || f[0][0] == '!') continue;
        const std::string where = "sigma file \"" + path + "\" line " + std::to_string(n) + ": ";
        double period = 0.0, sigma = 0.0;
        if (f.size() != 2 || !parse_number(f[0], period) || !parse_number(f[1], sigma) ||
            !std::isfinite(period))
            throw textio::Fatal(where + "\"" + textio::escaped(line) +
                                "\" is not a period (s) and a sigma");
        if (!positive(sigma))
            throw textio::Fatal(where + "sigma " + f[1] + " must be finite and > 0");
        // Any negative period selects PGV, so lines with -1 and -2 count as duplicates.
        bool& has = period < 0.0 ? s.has_pgv_ : s.has_pga_;
        if (period <= 0.0) {
            if (has)
                throw textio::Fatal(where + (period < 0.0 ? "a second PGV line (negative period)"
                                                          : "a second PGA line (period 0)"));
            has = true;
            (period < 0.0 ? s.pgv_ : s.pga_) = sigma;
            continue;
        }
        // Periods are compared as numbers, so "1" and "1.0" clash. A repeated period would leave
        // at with two sigmas for one value.
        for (std::size_t k = 0; k < periods.size(); ++k)
            if (periods[k] == period)
                throw textio::Fatal(where + "period " + f[0] + " s is given on line " +
                                    std::to_string(lines[k]) + " already");
        periods.push_back(period);
        sigmas.push_back(sigma);
        lines.push_back(n);
    }
    // getline ends the loop both at the end of the file and on a read error; only bad() tells the
    // error apart, so a partly read table is not accepted.
    if (in.bad()) throw textio::Fatal("sigma file \"" + path + "\" cannot be read");
    std::vector<std::size_t> order(periods.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorting indices keeps each sigma with its period: periods 1, 0.1, 0.5 give the order 1, 2,
    // 0.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return periods[a] < periods[b]; });
    for (std::size_t k : order) {
        s.periods_.push_back(periods[k]);
        s.sigmas_.push_back(sigmas[k]);
    }
    return s;
}

double SigmaModel::at(double period) const {
    if (constant_) return value_;
    const std::string file = "sigma file \"" + file_ + "\"";
    if (period < 0.0) {
        if (!has_pgv_)
            throw textio::Fatal(file + " gives no sigma for PGV (a line with period -1)");
        return pgv_;
    }
    if (period == 0.0) {
        if (!has_pga_) throw textio::Fatal(file + " gives no sigma for PGA (a line with period 0)");
        return pga_;
    }
    // This check also protects the search below: lower_bound cannot return end(), and a period
    // that is not listed lies above the first one, so k - 1 is a valid index.
    if (periods_.empty() || period < periods_.front() || period > periods_.back())
        throw textio::Fatal(file + " gives no sigma for SA at " + number(period) + " s" +
                            (periods_.empty() ? std::string(" (it lists no period)")
                                              : " (its periods span " + number(periods_.front()) +
                                                    " to " + number(periods_.back()) + " s)"));
    const auto hi = std::lower_bound(periods_.begin(), periods_.end(), period);
    const std::size_t k = static_cast<std::size_t>(hi - periods_.begin());
    // A listed period returns its sigma exactly as read, without rounding through log and exp.
    if (*hi == period) return sigmas_[k];
    // ln sigma linear in log10 T between the listed periods k-1 and k
    const double w = (std::log10(period) - std::log10(periods_[k - 1])) /
                     (std::log10(periods_[k]) - std::log10(periods_[k - 1]));
    // Halfway in log period between sigmas 0.5 and 0.8, w = 0.5 and the result is sqrt(0.5 * 0.8)
    // = 0.632. The logarithms exist because read_file admits only positive sigmas.
    return std::exp((1.0 - w) * std::log(sigmas_[k - 1]) + w * std::log(sigmas_[k]));
}

}  // namespace oq_table
