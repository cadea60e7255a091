// Integration of acceleration to velocity, displacement and the running integral of a^2.
#include "td_subs/acc2vd.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korva {
namespace {

// Both integrators are exact for piecewise-linear acceleration; what remains is the
// rounding of the 32-bit stored values (and of the 32-bit factor 0.33333334*dt).
constexpr double kRelTolVel = 2e-7;
constexpr double kRelTolDis = 1e-6;  // dis also sums the 32-bit rounded vel values
constexpr double kRelTolAsq = 4e-7;

struct ConstantCase {
    float a;   // cm/s^2
    float dt;  // s
    int32_t n;
};
// Closed forms for constant acceleration a: v = a t, d = a t^2/2, int a^2 dt = a^2 t.
const ConstantCase kConstantCases[] = {
    {1.0f, 0.01f, 101}, {-981.0f, 0.005f, 2001}, {37.5f, 0.02f, 4096}};

TEST(Acc2vd, ConstantAccelerationGivesLinearVelocityAndParabolicDisplacement) {
    for (const auto& c : kConstantCases) {
        std::vector<float> acc(c.n, c.a), vel(c.n), dis(c.n), asq(c.n);
        acc2vd(acc.data(), c.n, c.dt, 0, 0.0f, 0.0f, vel.data(), dis.data());
        accsqint(acc.data(), c.n, c.dt, 0, asq.data());
        for (int32_t i = 1; i <= c.n; ++i) {
            const double t = (i - 1) * static_cast<double>(c.dt);
            const double v = c.a * t, d = c.a * t * t / 2, s = double(c.a) * c.a * t;
            EXPECT_NEAR(vel[i - 1], v, kRelTolVel * std::fabs(v) + 1e-30) << "i = " << i;
            EXPECT_NEAR(dis[i - 1], d, kRelTolDis * std::fabs(d) + 1e-30) << "i = " << i;
            EXPECT_NEAR(asq[i - 1], s, kRelTolAsq * s + 1e-30) << "i = " << i;
        }
    }
}

// Ramp a = k t: v = k t^2/2 and d = k t^3/6 exactly for the piecewise-linear integration;
// the initial values add v0 and v0 t + d0.
TEST(Acc2vd, RampIsIntegratedExactlyWithInitialValues) {
    const float k = 3.0f, dt = 0.01f, v0 = 2.0f, d0 = -1.0f;
    const int32_t n = 501;
    std::vector<float> acc(n), vel(n), dis(n);
    for (int32_t i = 0; i < n; ++i) acc[i] = k * dt * static_cast<float>(i);
    acc2vd(acc.data(), n, dt, 0, v0, d0, vel.data(), dis.data());
    for (int32_t i = 0; i < n; ++i) {
        const double t = i * static_cast<double>(dt);
        const double v = v0 + k * t * t / 2, d = d0 + v0 * t + k * t * t * t / 6;
        EXPECT_NEAR(vel[i], v, kRelTolVel * std::fabs(v)) << "i = " << i;
        EXPECT_NEAR(dis[i], d, kRelTolDis * std::fabs(d) + 1e-6) << "i = " << i;
    }
}

// A ramp from 0 to a over one step: int_0^dt (a t/dt)^2 dt = a^2 dt/3.
TEST(Accsqint, RampOverOneStepGivesOneThird) {
    const float a = 12.0f, dt = 0.02f;
    float acc[2] = {0.0f, a};
    float asq[2] = {-1.0f, -1.0f};
    accsqint(acc, 2, dt, 0, asq);
    EXPECT_EQ(asq[0], 0.0f);
    EXPECT_NEAR(asq[1], a * a * dt / 3.0, kRelTolAsq * a * a * dt / 3.0);
}

TEST(Acc2vd, SingleSampleSetsOnlyTheInitialValues) {
    float acc[1] = {5.0f};
    float vel[2] = {-9.0f, -9.0f}, dis[2] = {-9.0f, -9.0f};
    acc2vd(acc, 1, 0.01f, 0, 1.5f, 2.5f, vel, dis);
    EXPECT_EQ(vel[0], 1.5f);
    EXPECT_EQ(dis[0], 2.5f);
    EXPECT_EQ(vel[1], -9.0f);
    EXPECT_EQ(dis[1], -9.0f);
}

// With detrend a straight-line acceleration is removed first (in place): nothing is left
// to integrate.
TEST(Acc2vdAccsqint, DetrendRemovesAStraightLineBeforeIntegrating) {
    constexpr float kAbsTolResidual = 1e-4f;  // cm/s^2, rounding of a line of size ~100
    const int32_t n = 200;
    const float dt = 0.01f;
    std::vector<float> line(n);
    for (int32_t i = 0; i < n; ++i) line[i] = 50.0f + 0.5f * static_cast<float>(i);

    std::vector<float> acc = line, vel(n), dis(n), asq(n);
    acc2vd(acc.data(), n, dt, 1, 0.0f, 0.0f, vel.data(), dis.data());
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(acc[i], 0.0f, kAbsTolResidual);
        EXPECT_NEAR(vel[i], 0.0f, kAbsTolResidual * n * dt);
    }
    acc = line;
    accsqint(acc.data(), n, dt, 1, asq.data());
    for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(acc[i], 0.0f, kAbsTolResidual);
    EXPECT_LT(asq[n - 1], kAbsTolResidual * kAbsTolResidual * n * dt * 3);
}

}  // namespace
}  // namespace korva
