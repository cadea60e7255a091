// Helpers of the end-to-end tests of wavesynt and spekstat: scripted answers, the numbers
// of a written line, the summary's sections and an independent oscillator response.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// Answer lines joined into standard input.
inline std::string script(const std::vector<std::string>& answers) {
    std::string s;
    for (const auto& a : answers) s += a + "\n";
    return s;
}

// The blank-separated numbers of a line (Fortran E and F fields read as doubles).
inline std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    std::string tok;
    while (in >> tok) {
        char* end = nullptr;
        const double x = std::strtod(tok.c_str(), &end);
        if (end != tok.c_str() && *end == '\0') v.push_back(x);
    }
    return v;
}

inline bool starts_with(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// Index of the first line equal to `line` at or after `from`; lines.size() when none.
inline std::size_t find_line(const std::vector<std::string>& lines, const std::string& line,
                             std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return lines.size();
}

// Index of the first line starting with `prefix` at or after `from`; lines.size() when none.
inline std::size_t find_prefix(const std::vector<std::string>& lines, const std::string& prefix,
                               std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (starts_with(lines[i], prefix)) return i;
    return lines.size();
}

inline std::size_t count_lines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

inline std::string padded(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(n, s.size()));
    t.resize(n, ' ');
    return t;
}

// A time-series file read back: time, acceleration, velocity, displacement per sample.
struct TimeSeries {
    std::vector<double> t, a, v, d;
    std::size_t size() const { return a.size(); }
};

inline TimeSeries time_series(const std::vector<std::string>& lines) {
    TimeSeries ts;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto x = numbers(lines[i]);
        if (x.size() != 4) break;
        ts.t.push_back(x[0]);
        ts.a.push_back(x[1]);
        ts.v.push_back(x[2]);
        ts.d.push_back(x[3]);
    }
    return ts;
}

inline double peak(const std::vector<double>& x) {
    double m = 0.0;
    for (double xi : x) m = std::max(m, std::abs(xi));
    return m;
}

// Peak relative displacement of a damped oscillator, x'' + 2 zeta w x' + w^2 x = -a(t),
// a(t) linear between the samples, at rest at the first sample; the peak is taken over the
// samples 2..n. Classical fourth-order Runge-Kutta with sub-steps of at most 0.02/w, so its
// error (of order (w h)^4) is far below the 4 digits the column files print: an independent
// check of the exact-step recurrence the programs use.
inline double oscillator_peak(const std::vector<double>& acc, double dt, double omega,
                              double zeta) {
    constexpr double kMaxPhaseStep = 0.02;  // w h per sub-step
    const int m = std::max(1, static_cast<int>(std::ceil(omega * dt / kMaxPhaseStep)));
    const double h = dt / m;
    double x = 0.0, v = 0.0, rd = 0.0;
    auto f = [&](double xx, double vv, double a) {
        return -a - 2.0 * zeta * omega * vv - omega * omega * xx;
    };
    for (std::size_t i = 0; i + 1 < acc.size(); ++i) {
        const double a0 = acc[i], slope = (acc[i + 1] - acc[i]) / dt;
        for (int k = 0; k < m; ++k) {
            const double ta = k * h;
            const double am = a0 + slope * (ta + 0.5 * h), ae = a0 + slope * (ta + h);
            const double as = a0 + slope * ta;
            const double k1x = v, k1v = f(x, v, as);
            const double k2x = v + 0.5 * h * k1v, k2v = f(x + 0.5 * h * k1x, v + 0.5 * h * k1v, am);
            const double k3x = v + 0.5 * h * k2v, k3v = f(x + 0.5 * h * k2x, v + 0.5 * h * k2v, am);
            const double k4x = v + h * k3v, k4v = f(x + h * k3x, v + h * k3v, ae);
            x += h / 6.0 * (k1x + 2.0 * k2x + 2.0 * k3x + k4x);
            v += h / 6.0 * (k1v + 2.0 * k2v + 2.0 * k3v + k4v);
        }
        rd = std::max(rd, std::abs(x));
    }
    return rd;
}

// The 91 standard oscillator periods of the run frame (s), as printed with F6.3.
inline std::vector<double> standard_periods() {
    std::vector<double> p;
    auto run = [&](int from, int to, int step) {  // in ms
        for (int ms = from; ms <= to; ms += step) p.push_back(ms / 1000.0);
    };
    run(40, 50, 2);
    run(55, 100, 5);
    run(110, 200, 10);
    run(220, 500, 20);
    run(550, 1000, 50);
    run(1100, 2000, 100);
    run(2200, 5000, 200);
    run(5500, 10000, 500);
    run(11000, 15000, 1000);
    return p;
}

// A value as Fortran's Fw.d prints it (correctly rounded, right-justified).
inline std::string fixed(double x, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", w, d, x);
    return buf;
}

}  // namespace e2e
