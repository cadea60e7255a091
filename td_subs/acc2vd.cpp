/*
 * Turns a sampled acceleration into running integrals in one forward pass per call, after an
 * optional detrend that overwrites the caller's acc.
 */
#include "td_subs/acc2vd.hpp"

#include "td_subs/baseline.hpp"
#include "textio/stop.hpp"

namespace korva {

void acc2vd(float* acc, int32_t npts, float dt, int32_t detrend, float vel0, float dis0, float* vel,
            float* dis) {
    if (detrend != 0) rmvtrend(acc, npts);

    // Element 0 is stored unconditionally, so npts must be at least 1.
    vel[0] = vel0;
    dis[0] = dis0;
    const double dtd = dt;
    const double half_dt = 0.5 * dtd;
    const double dt2_6 = dtd * dtd / 6.0;
    double sum_v = 0.0;
    double sum_d = 0.0;
    for (int32_t i = 1; i < npts; ++i) {
        // The mask acts as a remainder only while kStopStride is a power of two.
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        const double a1 = acc[i - 1];
        const double a2 = acc[i];
        sum_v += half_dt * (a1 + a2);
        vel[i] = vel0 + static_cast<float>(sum_v);
        // vel(i-1) is the stored 32-bit value, so dis is consistent with the returned vel
        sum_d = sum_d + dtd * static_cast<double>(vel[i - 1]) + dt2_6 * (2.0 * a1 + a2);
        // With dt = 1, zero starts and samples 0 then 6, vel[1] is 3 and dis[1] is 1.
        dis[i] = dis0 + static_cast<float>(sum_d);
    }
}

void accsqint(float* acc, int32_t npts, float dt, int32_t detrend, float* a_sq_int) {
    if (detrend != 0) dcdt(acc, dt, npts, 1, npts, 0, 1);

    // dt/3 as the 32-bit product 0.33333334*dt
    const float dt_3 = 0.33333334f * dt;
    a_sq_int[0] = 0.0f;
    double sum = 0.0;
    for (int32_t i = 1; i < npts; ++i) {
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        const double a1 = acc[i - 1];
        const double a2 = acc[i];
        // Samples 0 then 3 with dt = 1 add about 9/3 = 3, the integral of (3t)^2.
        sum += static_cast<double>(dt_3) * (a1 * a1 + a1 * a2 + a2 * a2);
        a_sq_int[i] = static_cast<float>(sum);
    }
}

}  // namespace korva
