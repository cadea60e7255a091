// Peak relative displacement of a damped oscillator by the exact step for linear
// excitation.
#include "td_subs/rdcalcdp.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korva {
namespace {

// Coefficients for omega = 2 pi/0.1 s (omega from the 32-bit twopi), zeta = 0.05,
// dt = 0.005 s, printed to 7 significant digits by an independent double-precision
// evaluation of the Nigam-Jennings step.
constexpr double kRelTolCoefficient = 6e-7;  // half a unit in the 7th digit
TEST(Rdcalcdp, StepCoefficients) {
    const float twopi = 4.0f * std::atan(1.0f) * 2.0f;
    const OscillatorStep k = rdcalcdp_coefficients(twopi / 0.1f, 0.05f, 0.005f);
    const struct {
        const char* name;
        double value, expected;
    } table[] = {
        {"a11", k.a11, 0.9515642},     {"a12", k.a12, 4.841708E-03},  {"a21", k.a21, -19.11430},
        {"a22", k.a22, 0.9211429},     {"b11", k.b11, -8.155082E-06}, {"b12", k.b12, -4.113846E-06},
        {"b21", k.b21, -2.387922E-03}, {"b22", k.b22, -2.453786E-03},
    };
    for (const auto& c : table) {
        EXPECT_NEAR(c.value, c.expected, kRelTolCoefficient * std::fabs(c.expected)) << c.name;
    }
}

TEST(Rdcalcdp, ZeroRecordAndSingleSampleGiveZero) {
    std::vector<float> zeros(1000, 0.0f);
    float rd = -1.0f;
    rdcalcdp(zeros.data(), 1000, 10.0f, 0.05f, 0.01f, rd);
    EXPECT_EQ(rd, 0.0f);
    const float one[] = {500.0f};
    rd = -1.0f;
    rdcalcdp(one, 1, 10.0f, 0.05f, 0.01f, rd);
    EXPECT_EQ(rd, 0.0f);
}

// Constant ground acceleration a from rest: x(t) = -(a/w^2)[1 - e^(-zwt)(cos wd t +
// z/sqrt(1-z^2) sin wd t)], whose largest value over the sample times is compared; the
// first overshoot is (a/w^2)(1 + exp(-z pi/sqrt(1-z^2))).
constexpr double kRelTolStep = 2e-6;  // double-precision recurrence, 32-bit rd
TEST(Rdcalcdp, StepLoadOvershootsTheStaticValue) {
    const struct {
        float period, zeta, dt;
    } cases[] = {{1.0f, 0.05f, 0.001f}, {0.2f, 0.0f, 0.002f}, {2.0f, 0.3f, 0.01f}};
    const float a = 250.0f;
    for (const auto& c : cases) {
        const float twopi = 8.0f * std::atan(1.0f);
        const float w = twopi / c.period;
        const int32_t n = static_cast<int32_t>(4.0f * c.period / c.dt);
        std::vector<float> acc(n, a);
        float rd = 0;
        rdcalcdp(acc.data(), n, w, c.zeta, c.dt, rd);

        const double wd = w * std::sqrt(1.0 - double(c.zeta) * c.zeta);
        double peak = 0;
        for (int32_t i = 1; i < n; ++i) {
            const double t = i * double(c.dt);
            const double x = -(a / (double(w) * w)) *
                             (1 - std::exp(-c.zeta * w * t) *
                                      (std::cos(wd * t) + c.zeta * w / wd * std::sin(wd * t)));
            peak = std::max(peak, std::fabs(x));
        }
        EXPECT_NEAR(rd, peak, kRelTolStep * peak) << "T = " << c.period;
        const double overshoot =
            a / (double(w) * w) * (1 + std::exp(-c.zeta * M_PI / std::sqrt(1 - c.zeta * c.zeta)));
        EXPECT_LE(rd, overshoot * (1 + kRelTolStep)) << "T = " << c.period;
        EXPECT_GT(rd, overshoot * 0.999) << "T = " << c.period;
    }
}

// A record with frequencies well below the oscillator: the oscillator follows the ground
// quasi-statically, so w^2 rd tends to the record's largest |a|.
constexpr double kRelTolQuasiStatic = 1e-3;  // (f/fosc)^2 = 1e-4 plus the start transient
TEST(Rdcalcdp, StiffOscillatorFollowsTheGround) {
    const float dt = 0.001f, w = 8.0f * std::atan(1.0f) / 0.01f;
    const int32_t n = 3000;
    std::vector<float> acc(n);
    for (int32_t i = 0; i < n; ++i) {
        const double t = i * double(dt);
        acc[i] = static_cast<float>(80.0 * std::sin(2 * M_PI * t) - 30.0 * std::sin(3 * M_PI * t));
    }
    float rd = 0;
    rdcalcdp(acc.data(), n, w, 0.05f, dt, rd);
    float peak = 0;
    for (float v : acc) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(double(w) * w * rd, peak, kRelTolQuasiStatic * peak);
}

// Independent reference: classical Runge-Kutta on x'' + 2 z w x' + w^2 x = -a(t) with a(t)
// linear between samples and 200 sub-steps per sample; sampled |x| maximum.
double rk4_peak(const std::vector<float>& acc, double w, double z, double dt) {
    const int sub = 200;
    const double h = dt / sub;
    double x = 0, v = 0, peak = 0;
    for (size_t i = 0; i + 1 < acc.size(); ++i) {
        const double a0 = acc[i], a1 = acc[i + 1];
        auto ground = [&](double s) { return a0 + (a1 - a0) * s / dt; };
        auto accel = [&](double s, double xx, double vv) {
            return -ground(s) - 2 * z * w * vv - w * w * xx;
        };
        for (int j = 0; j < sub; ++j) {
            const double s = j * h;
            const double k1x = v, k1v = accel(s, x, v);
            const double k2x = v + 0.5 * h * k1v, k2v = accel(s + 0.5 * h, x + 0.5 * h * k1x, k2x);
            const double k3x = v + 0.5 * h * k2v, k3v = accel(s + 0.5 * h, x + 0.5 * h * k2x, k3x);
            const double k4x = v + h * k3v, k4v = accel(s + h, x + h * k3x, k4x);
            x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
            v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
        peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

constexpr double kRelTolRk4 = 1e-6;  // RK4 error ~ (w h)^4 per step is far below this
TEST(Rdcalcdp, MatchesFineRungeKuttaOnAnIrregularRecord) {
    const float dt = 0.01f;
    std::vector<float> acc(400);
    uint32_t state = 12345u;
    for (auto& a : acc) {  // a fixed pseudo-random record (linear congruential)
        state = state * 1664525u + 1013904223u;
        a = static_cast<float>(state >> 8) / 16777216.0f * 200.0f - 100.0f;
    }
    const struct {
        float period, zeta;
    } cases[] = {{0.3f, 0.05f}, {0.05f, 0.02f}, {1.5f, 0.2f}, {0.1f, 0.0f}};
    for (const auto& c : cases) {
        const float w = 8.0f * std::atan(1.0f) / c.period;
        float rd = 0;
        rdcalcdp(acc.data(), static_cast<int32_t>(acc.size()), w, c.zeta, dt, rd);
        const double ref = rk4_peak(acc, w, c.zeta, dt);
        EXPECT_NEAR(rd, ref, kRelTolRk4 * ref) << "T = " << c.period << " zeta = " << c.zeta;
    }
}

// The oscillators stepped together in lanes give the bits of the one-oscillator loop, for
// any number of oscillators (a partial block of lanes included), mixed dampings and
// records of noise, a step load and an impulse.
TEST(RdcalcdpLanes, BitForBitTheOneOscillatorPeak) {
    const int32_t npts = 3000;
    std::vector<std::vector<float>> records;
    std::vector<float> noise(npts);
    uint32_t state = 12345u;
    for (float& a : noise) {
        state = state * 1664525u + 1013904223u;
        a = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 800.0f;
    }
    records.push_back(noise);
    records.emplace_back(npts, 981.0f);
    std::vector<float> impulse(npts, 0.0f);
    impulse[10] = 1.0e4f;
    records.push_back(impulse);

    const float twopi = 8.0f * std::atan(1.0f);
    const float dampings[] = {0.0f, 0.02f, 0.05f, 0.2f, 0.7f};
    for (const int32_t n : {1, 7, 8, 9, 17, 91}) {
        std::vector<float> omega(n), zeta(n);
        for (int32_t j = 0; j < n; ++j) {
            const float period = 0.04f * std::pow(375.0f, static_cast<float>(j) / 91.0f);
            omega[j] = twopi / period;
            zeta[j] = dampings[j % 5];
        }
        for (const float dt : {0.005f, 0.02f}) {
            for (std::size_t r = 0; r < records.size(); ++r) {
                std::vector<float> rd(n, -1.0f);
                rdcalcdp_lanes(records[r].data(), npts, omega.data(), zeta.data(), n, dt,
                               rd.data());
                for (int32_t j = 0; j < n; ++j) {
                    float one = 0.0f;
                    rdcalcdp(records[r].data(), npts, omega[j], zeta[j], dt, one);
                    EXPECT_EQ(std::bit_cast<uint32_t>(rd[j]), std::bit_cast<uint32_t>(one))
                        << "n " << n << " oscillator " << j << " record " << r << " dt " << dt;
                }
            }
        }
    }
}

TEST(RdcalcdpLanes, ShortRecordsAndNoOscillators) {
    const float acc[] = {100.0f, -50.0f};
    const float omega[] = {10.0f, 20.0f};
    const float zeta[] = {0.05f, 0.05f};
    float rd[2] = {-1.0f, -1.0f};
    rdcalcdp_lanes(acc, 1, omega, zeta, 2, 0.01f, rd);
    EXPECT_EQ(rd[0], 0.0f);
    EXPECT_EQ(rd[1], 0.0f);
    rdcalcdp_lanes(acc, 2, omega, zeta, 0, 0.01f, rd);  // nothing written
    EXPECT_EQ(rd[0], 0.0f);
}

}  // namespace
}  // namespace korva
