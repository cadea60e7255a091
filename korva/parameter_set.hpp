// The one record of model parameters, run settings and per-pair values that every
// routine of a program reads and writes.
//
// One ParameterSet exists per program: main creates it (zero-filled) and passes it by
// reference to every routine that needs it. The sub-records and their fields carry the
// names of the parameter file and of the summary-file echo.
//
// Numbers: "real" fields are float, "integer" fields int32_t. Lists hold at most
// kListCapacity elements; element i of a list (counted from 1, as in the parameter file
// and in the formulas) is stored at index i-1.
//
// Besides the fields of the record proper, `state` holds what routines keep between calls
// (random generator, Q transition values, model 2's locals, exponential window shape), so
// a fresh ParameterSet always starts a fresh run.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "korva/routine_state.hpp"

namespace korva {

inline constexpr int32_t kListCapacity = 50;

using RealList = std::array<float, kListCapacity>;

struct Title {
    std::string title = std::string(70, ' ');  // text 70: first line of the parameter file
};

struct ConstParams {
    float rho = 0.0f;        // g/cm^3
    float beta = 0.0f;       // km/s
    float prtitn = 0.0f;     // partition factor
    float rtp = 0.0f;        // radiation-pattern factor
    float fs = 0.0f;         // free-surface factor
    float pi = 0.0f;         // 4*atan(1) in single precision
    float twopi = 0.0f;      // pi + pi
    float const_ = 0.0f;     // prtitn*rtp*fs*1e-20/(4*pi*rho*beta^3*r_ref); "const" in the echo
    int32_t igm_or_osc = 0;  // 1 = ground motion, 2 = oscillator response
    int32_t idisvelacc = 0;  // 0 = displacement, 1 = velocity, 2 = acceleration
    float const_am0_gsprd_value = 0.0f;
};

struct SourceShapeParams {
    int32_t numsource = 0;
    float pf = 0.0f;
    float pd = 0.0f;
};

struct SourceScaleParams {
    float stressc = 0.0f;  // bars
    float dlsdm = 0.0f;    // per magnitude unit
    float amagc = 0.0f;
    float stress = 0.0f;  // bars
    float fa = 0.0f;      // Hz
    float fb = 0.0f;      // Hz
    float am0 = 0.0f;     // dyne*cm
    float am0b_m0fa = 0.0f;
    float fbdfa = 0.0f;
};

struct GsprdParams {
    int32_t nsegs = 0;
    float r_ref = 0.0f;  // km
    RealList rlow{};     // km
    RealList a_s{};
    RealList b_s{};
    RealList m_s{};
};

struct QParams {
    float fr1 = 0.0f;
    float Qr1 = 0.0f;
    float s1 = 0.0f;
    float ft1 = 0.0f;
    float ft2 = 0.0f;
    float fr2 = 0.0f;
    float qr2 = 0.0f;
    float s2 = 0.0f;
    float c_q = 0.0f;  // km/s
};

struct SourceDurParams {
    float w_fa = 0.0f;
    float w_fb = 0.0f;
};

struct PathDurParams {
    int32_t nknots = 0;
    RealList rdur{};     // km
    RealList dur{};      // s
    float slast = 0.0f;  // s/km
};

struct SiteAmpParams {
    int32_t namps = 0;
    RealList famp{};  // Hz
    RealList amp{};
};

struct SiteDiminParams {
    float fm = 0.0f;          // Hz
    float akappa = 0.0f;      // s
    float dkappadmag = 0.0f;  // s per magnitude unit
    float amagkref = 0.0f;
};

struct LowcutFilterParams {
    float fcut = 0.0f;  // Hz; 0 switches the filter off
    int32_t norder = 0;
};

struct RvParams {
    float fup = 0.0f;  // Hz
    int32_t mom_order = 0;
    float zup = 0.0f;
    float eps_int = 0.0f;
    float amp_cutoff = 0.0f;
    int32_t osc_crrctn = 0;
    float eps = 0.0f;
    float nx = 0.0f;
    float nz = 0.0f;
    float xi = 0.0f;
    float zupusd = 0.0f;
    float peak = 0.0f;
    float pk_rms = 0.0f;
    float arias = 0.0f;
    // The peak calculator of a run (rv_subs/peak_calculators.hpp, PeakCalculator as an
    // integer): 0, the Cartwright and Longuet-Higgins factor of the engine, unless a
    // program's --peak-calculator names another. Not read from the parameter file.
    int32_t peak_calc = 0;
};

struct WindParams {
    int32_t indxwind = 0;  // 0 = box, 1 = exponential
    float taper = 0.0f;
    float eps_w = 0.0f;
    float eta_w = 0.0f;
    float f_tb2te = 0.0f;
    float f_te_xtnd = 0.0f;
};

struct TdsimParams {
    float dur_fctr = 0.0f;
    float dt = 0.0f;      // s
    float tshift = 0.0f;  // s
    float seed = 0.0f;    // read as a real number
    int32_t nsims = 0;
    int32_t iseed = 0;      // running state of the random generator
    int32_t iran_type = 0;  // 0 = Gaussian, otherwise uniform
};

struct RsParams {
    float perosc = 0.0f;  // s
    float fosc = 0.0f;    // Hz
    float damp = 0.0f;    // fractional damping
};

struct MagDist {
    float r = 0.0f;     // km
    float amag = 0.0f;  // moment magnitude
};

struct Misc {
    float domfreq = 0.0f;  // Hz
    float durex = 0.0f;    // s
    int32_t new_mr = 0;
};

struct Clint {
    float cl_xi = 0.0f;
    float cl_nx = 0.0f;
};

// Storage of the ODE integrator for intermediate points; the integrator sets both counts
// to 0 and never fills it.
struct PathStorage {
    static constexpr int32_t kmaxx = 200;
    static constexpr int32_t nmax = 50;
    int32_t kmax = 0;
    int32_t kount = 0;
    float dxsav = 0.0f;
    std::array<float, kmaxx> xp{};
    std::array<std::array<float, kmaxx>, nmax> yp{};
};

struct ParameterSet {
    Title title;
    ConstParams const_params;
    SourceShapeParams source_shape_params;
    SourceScaleParams source_scale_params;
    GsprdParams gsprd_params;
    QParams q_params;
    SourceDurParams source_dur_params;
    PathDurParams path_dur_params;
    SiteAmpParams site_amp_params;
    SiteDiminParams site_dimin_params;
    LowcutFilterParams lowcut_filter__params;
    RvParams rv;
    WindParams wind_params;
    TdsimParams tdsim_params;
    RsParams rs;
    MagDist magdist;
    Misc misc;
    Clint clint;
    PathStorage path;

    RoutineState state;
};

// pi = 4 atan(1) in single precision and twopi = pi + pi, set on entry by every routine
// that uses them; the values never change.
inline void set_pi(ParameterSet& p) {
    p.const_params.pi = 4.0f * std::atan(1.0f);
    p.const_params.twopi = p.const_params.pi + p.const_params.pi;
}

}  // namespace korva
