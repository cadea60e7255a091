/*
 * Integrates small systems of equations in single precision with adaptive steps, in a general form
 * and a quadrature form. In the general form odeint sets the derivative and error scales of a
 * step, rkqs calls rkck and shrinks h until the error passes, and odeint then tests for the end of
 * the range before it takes up the proposed step. The quadrature form folds these layers into one
 * loop, so a change to the step arithmetic, its order or its constants must be made in both. Work
 * vectors are fixed local arrays.
 */
#include "recipes/odeint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "recipes/error.hpp"
#include "textio/fatal.hpp"
#include "textio/stop.hpp"

namespace korva {

namespace {

using Vector = std::array<float, kOdeMaxEquations>;

// Counts accepted steps; the retries inside a step are not limited by it.
constexpr int32_t kMaxSteps = 10000;
constexpr float kTiny = 1.0e-30f;  // keeps an error scale of a zero component finite
constexpr float kSafety = 0.9f;
constexpr float kPGrow = -0.2f;
// A rejected step has errmax above 1, where this power cuts harder than kPGrow would: errmax = 16
// gives 0.9 * 0.5 = 0.45 of h, against about 0.52.
constexpr float kPShrink = -0.25f;
constexpr float kErrCon = 1.89e-4f;  // (5/kSafety)^(1/kPGrow): growth is capped at 5
constexpr float kShrinkFloor = 0.1f;

// Cash-Karp coefficients, each the nearest single-precision value; the fourth-order
// differences dc are single-precision differences of single-precision values.
constexpr float a2 = 0.2f, a3 = 0.3f, a4 = 0.6f, a5 = 1.0f, a6 = 0.875f;
constexpr float b21 = 0.2f;
constexpr float b31 = 3.0f / 40.0f, b32 = 9.0f / 40.0f;
constexpr float b41 = 0.3f, b42 = -0.9f, b43 = 1.2f;
constexpr float b51 = -11.0f / 54.0f, b52 = 2.5f, b53 = -70.0f / 27.0f, b54 = 35.0f / 27.0f;
constexpr float b61 = 1631.0f / 55296.0f, b62 = 175.0f / 512.0f, b63 = 575.0f / 13824.0f,
                b64 = 44275.0f / 110592.0f, b65 = 253.0f / 4096.0f;
constexpr float c1 = 37.0f / 378.0f, c3 = 250.0f / 621.0f, c4 = 125.0f / 594.0f,
                c6 = 512.0f / 1771.0f;
// The second stage has no weight in either result, and the fifth has none in the fifth-order one,
// so dc5 is just minus its fourth-order weight.
constexpr float dc1 = c1 - 2825.0f / 27648.0f, dc3 = c3 - 18575.0f / 48384.0f,
                dc4 = c4 - 13525.0f / 55296.0f, dc5 = -277.0f / 14336.0f, dc6 = c6 - 0.25f;

// Each routine here that takes a count calls this before it touches its Vectors, whose indexing
// has no bounds check of its own.
void check_count(int32_t n, const char* routine) {
    if (n < 1 || n > kOdeMaxEquations) {
        throw textio::Fatal(std::string(routine) + ": " + std::to_string(n) +
                            " equations, it takes 1 to " + std::to_string(kOdeMaxEquations));
    }
}

}  // namespace

// The caller's dydx serves as the first stage, so derivs is called five times, each time at a
// point built from the stages before it.
void rkck(const float* y, const float* dydx, int32_t n, float x, float h, float* yout, float* yerr,
          const Derivs& derivs) {
    check_count(n, "rkck");
    Vector ak2, ak3, ak4, ak5, ak6, ytemp;
    for (int32_t i = 0; i < n; ++i) {
        ytemp[i] = y[i] + b21 * h * dydx[i];
    }
    derivs(x + a2 * h, ytemp.data(), ak2.data());
    for (int32_t i = 0; i < n; ++i) {
        ytemp[i] = y[i] + h * (b31 * dydx[i] + b32 * ak2[i]);
    }
    derivs(x + a3 * h, ytemp.data(), ak3.data());
    for (int32_t i = 0; i < n; ++i) {
        ytemp[i] = y[i] + h * (b41 * dydx[i] + b42 * ak2[i] + b43 * ak3[i]);
    }
    derivs(x + a4 * h, ytemp.data(), ak4.data());
    for (int32_t i = 0; i < n; ++i) {
        ytemp[i] = y[i] + h * (b51 * dydx[i] + b52 * ak2[i] + b53 * ak3[i] + b54 * ak4[i]);
    }
    derivs(x + a5 * h, ytemp.data(), ak5.data());
    for (int32_t i = 0; i < n; ++i) {
        ytemp[i] =
            y[i] + h * (b61 * dydx[i] + b62 * ak2[i] + b63 * ak3[i] + b64 * ak4[i] + b65 * ak5[i]);
    }
    derivs(x + a6 * h, ytemp.data(), ak6.data());
    for (int32_t i = 0; i < n; ++i) {
        yout[i] = y[i] + h * (c1 * dydx[i] + c3 * ak3[i] + c4 * ak4[i] + c6 * ak6[i]);
    }
    for (int32_t i = 0; i < n; ++i) {
        yerr[i] = h * (dc1 * dydx[i] + dc3 * ak3[i] + dc4 * ak4[i] + dc5 * ak5[i] + dc6 * ak6[i]);
    }
}

void rkqs(float* y, const float* dydx, int32_t n, float& x, float htry, float eps,
          const float* yscal, float& hdid, float& hnext, const Derivs& derivs,
          std::ostream& console) {
    check_count(n, "rkqs");
    Vector yerr, ytemp;
    float h = htry;
    float errmax = 0.0f;
    for (;;) {
        // The trial lands in ytemp, so y, x and dydx still describe the start of the step when a
        // smaller h is tried.
        rkck(y, dydx, n, x, h, ytemp.data(), yerr.data(), derivs);
        errmax = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            errmax = std::max(errmax, std::fabs(yerr[i] / yscal[i]));
        }
        errmax = errmax / eps;
        if (!(errmax > 1.0f)) {
            break;  // accepted (a NaN errmax, from a NaN eps, is not retried forever)
        }
        const float htemp = kSafety * h * std::pow(errmax, kPShrink);
        // Magnitudes are compared and the sign put back, so backward integration (h < 0) works the
        // same way. The floor limits a single cut: errmax = 1e8 asks for 0.009 h and gets 0.1 h.
        h = std::copysign(std::max(std::fabs(htemp), kShrinkFloor * std::fabs(h)), h);
        const float xnew = x + h;
        // Near x = 1 a step of 2e-8 is lost in rounding and x would stay where it is, so the run
        // ends instead of trying on.
        if (xnew == x) {
            error(" stepsize underflow in rkqs", console);
        }
    }
    // An accepted step can still propose a smaller one: errmax = 1 gives 0.9 h, errmax = 1/32
    // gives 1.8 h. The other branch also covers errmax = 0, where the power would be infinite.
    if (errmax > kErrCon) {
        hnext = kSafety * h * std::pow(errmax, kPGrow);
    } else {
        hnext = 5.0f * h;
    }
    hdid = h;
    x = x + h;
    for (int32_t i = 0; i < n; ++i) {
        y[i] = ytemp[i];
    }
}

void odeint(float* ystart, int32_t nvar, float x1, float x2, float eps, float h1, float hmin,
            int32_t& nok, int32_t& nbad, const Derivs& derivs, PathStorage& path,
            std::ostream& console) {
    check_count(nvar, "odeint");
    Vector y, dydx, yscal;
    float x = x1;
    // |h1| in the direction of x2 (forwards when x2 = x1).
    float h = std::copysign(std::fabs(h1), x2 - x1);
    nok = 0;
    nbad = 0;
    path.kmax = 0;
    path.kount = 0;
    for (int32_t i = 0; i < nvar; ++i) {
        y[i] = ystart[i];
    }
    for (int32_t nstp = 1; nstp <= kMaxSteps; ++nstp) {
        if ((nstp & 63) == 0) textio::stop_point();  // a long ordinate
        derivs(x, y.data(), dydx.data());
        for (int32_t i = 0; i < nvar; ++i) {
            // The |h dydx| term keeps the scale from collapsing where y passes through zero. It
            // uses h before the cut to x2 below; odeint_quadrature follows the same order to get
            // the same bits.
            yscal[i] = std::fabs(y[i]) + std::fabs(h * dydx[i]) + kTiny;
        }
        // With x1 = 0, x2 = 10, x = 8 and h = 5 the product is 3 * 13 > 0, so h becomes 2; h = 1
        // gives -1 * 9 and stays. The signs work out alike when x2 < x1.
        if ((x + h - x2) * (x + h - x1) > 0.0f) {
            h = x2 - x;  // the step would pass x2: end exactly on it
        }
        float hdid = 0.0f;
        float hnext = 0.0f;
        rkqs(y.data(), dydx.data(), nvar, x, h, eps, yscal.data(), hdid, hnext, derivs, console);
        // rkqs takes h by value, so h is still the trial step and exact equality means no retry. A
        // step cut to end on x2 also counts in nok if it passes at once.
        if (hdid == h) {
            ++nok;
        } else {
            ++nbad;
        }
        // The factor x2 - x1 makes the test hold in both directions; with x2 = x1 it is met after
        // the first step. ystart is written only here, so a failure leaves the starting values in
        // it.
        if ((x - x2) * (x2 - x1) >= 0.0f) {
            for (int32_t i = 0; i < nvar; ++i) {
                ystart[i] = y[i];
            }
            return;
        }
        // Tested after the return above, so a short final step is no failure; hmin = 0 turns the
        // test off.
        if (std::fabs(hnext) < hmin) {
            error(" stepsize smaller than minimum in odeint", console);
        }
        h = hnext;
    }
    error(" too many steps in odeint", console);
}

// A step accepted at its first trial costs four evaluations of g, against six of derivs in odeint;
// the one at x1 comes on top.
void odeint_quadrature(float& ystart, float x1, float x2, float eps, float h1, float hmin,
                       int32_t& nok, int32_t& nbad, const QuadratureDerivs& g, PathStorage& path,
                       std::ostream& console) {
    // The arithmetic of odeint, rkqs and rkck for n = 1, in the same order; the stage
    // values of y, and the second stage that only they need, are not formed.
    float x = x1;
    float h = std::copysign(std::fabs(h1), x2 - x1);
    nok = 0;
    nbad = 0;
    path.kmax = 0;
    path.kount = 0;
    float y = ystart;
    float dydx = 0.0f;
    g(&x, 1, &dydx);
    for (int32_t nstp = 1; nstp <= kMaxSteps; ++nstp) {
        if ((nstp & 63) == 0) textio::stop_point();  // a long ordinate
        const float yscal = std::fabs(y) + std::fabs(h * dydx) + kTiny;
        if ((x + h - x2) * (x + h - x1) > 0.0f) {
            h = x2 - x;
        }
        // The trial loop shrinks h in place, so the first value is kept for the nok and nbad
        // count.
        const float htry = h;

        // rkqs: trials until the error is accepted.
        std::array<float, kQuadratureStages> xs;
        std::array<float, kQuadratureStages> ak;  // ak3 .. ak6
        float ytemp = 0.0f;
        float errmax = 0.0f;
        for (;;) {
            // Rebuilt for each trial, so that ak belongs to the h finally accepted. The order of
            // the slots matters: ak[2] becomes the derivative of the next step.
            xs = {x + a3 * h, x + a4 * h, x + a5 * h, x + a6 * h};
            g(xs.data(), kQuadratureStages, ak.data());
            const float ak3 = ak[0], ak4 = ak[1], ak5 = ak[2], ak6 = ak[3];
            ytemp = y + h * (c1 * dydx + c3 * ak3 + c4 * ak4 + c6 * ak6);
            const float yerr = h * (dc1 * dydx + dc3 * ak3 + dc4 * ak4 + dc5 * ak5 + dc6 * ak6);
            errmax = 0.0f;
            errmax = std::max(errmax, std::fabs(yerr / yscal));
            errmax = errmax / eps;
            if (!(errmax > 1.0f)) {
                break;
            }
            const float htemp = kSafety * h * std::pow(errmax, kPShrink);
            h = std::copysign(std::max(std::fabs(htemp), kShrinkFloor * std::fabs(h)), h);
            const float xnew = x + h;
            if (xnew == x) {
                error(" stepsize underflow in rkqs", console);
            }
        }
        float hnext;
        if (errmax > kErrCon) {
            hnext = kSafety * h * std::pow(errmax, kPGrow);
        } else {
            hnext = 5.0f * h;
        }
        const float hdid = h;
        x = x + h;
        y = ytemp;
        // a5 is 1: the stage x + a5 h of the accepted trial is the new x.
        dydx = ak[2];

        if (hdid == htry) {
            ++nok;
        } else {
            ++nbad;
        }
        if ((x - x2) * (x2 - x1) >= 0.0f) {
            ystart = y;
            return;
        }
        if (std::fabs(hnext) < hmin) {
            error(" stepsize smaller than minimum in odeint", console);
        }
        h = hnext;
    }
    // Reached after 10000 accepted steps that stop short of x2, with ystart unchanged.
    error(" too many steps in odeint", console);
}

}  // namespace korva
