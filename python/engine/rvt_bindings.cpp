/*
 * Binds two random-vibration conversions for Python: a Fourier amplitude spectrum to a response
 * spectrum, and a response spectrum back to a compatible Fourier spectrum. Both calls take the
 * same path: option names are checked and turned into settings, the arrays are copied into
 * vectors, the GIL is released for the computation, and the results are packed into a dict of
 * double arrays. Refused option names and std::invalid_argument from the computation both reach
 * Python as ValueError. No state is kept between calls.
 */
#include "python/engine/rvt_bindings.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "recipes/parallel.hpp"
#include "rvt/response_spectrum.hpp"

namespace py = pybind11;

namespace korva::engine {
namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Flattens and copies, so the computation does not read numpy memory while the GIL is released.
std::vector<double> to_vector(const DoubleArray& a) {
    return std::vector<double>(a.data(), a.data() + a.size());
}

py::array_t<double> to_array(const std::vector<double>& v) {
    py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// Must run with the GIL held and before the computation, so that a misspelt name is refused early.
// Unlike the rv binding, an empty correction name has no special meaning here, since there is no
// parameter file to fall back on.
rvt::RvtSettings settings(double damping, const std::string& calculator,
                          const std::string& correction, int32_t threads) {
    rvt::RvtSettings s;
    s.damping = damping;
    const auto c = peak_calculator_from_name(calculator);
    if (!c)
        throw py::value_error("peak_calculator = '" + calculator +
                              "' refused: one of 'clh56', 'd64', 'v75', 'dk85', 'tm87'");
    s.calculator = *c;
    const auto k = osc_correction_from_name(correction);
    if (!k)
        throw py::value_error("osc_correction = '" + correction +
                              "' refused: one of 'none', 'bj84', 'lp99'");
    s.correction = *k;
    s.threads = recipes::thread_count(threads);
    return s;
}

// The by-products of each peak as arrays.
py::dict peaks(const std::vector<RvPeak>& p) {
    // Turns a list of structs into parallel arrays: index k in each of them belongs to the same
    // peak.
    std::vector<double> peak, pf, arms, trms, crossings;
    for (const RvPeak& r : p) {
        peak.push_back(r.peak);
        pf.push_back(r.peak_factor);
        arms.push_back(r.arms);
        trms.push_back(r.trms);
        crossings.push_back(r.crossings);
    }
    py::dict d;
    d["peak"] = to_array(peak);
    d["peak_factor"] = to_array(pf);
    d["arms"] = to_array(arms);
    d["trms"] = to_array(trms);
    d["crossings"] = to_array(crossings);
    return d;
}

py::dict fa2psa(const DoubleArray& freq, const DoubleArray& fas, double duration,
                const DoubleArray& periods, double damping, const std::string& calculator,
                const std::string& correction, int32_t threads) {
    const rvt::RvtSettings s = settings(damping, calculator, correction, threads);
    const std::vector<double> f = to_vector(freq), a = to_vector(fas), t = to_vector(periods);
    rvt::ResponseSpectrum r;
    {
        py::gil_scoped_release release;
        try {
            r = rvt::fa2psa(f, a, duration, t, s);
        } catch (const std::invalid_argument& e) {
            // The try block lies inside the released scope, so this body starts without the GIL
            // and has to take it back. As the exception leaves, both guards unwind in turn and the
            // caller holds the GIL again.
            py::gil_scoped_acquire acquire;
            throw py::value_error(e.what());
        }
    }
    py::dict d;
    // The single PGA peak goes through the same packing as the spectrum, so its entries are arrays
    // of length 1, while those of "psa" follow the list of peaks in the result.
    d["pga"] = peaks({r.pga});
    d["psa"] = peaks(r.psa);
    return d;
}

py::dict psa2fa(const DoubleArray& periods, const DoubleArray& psa, double duration, double damping,
                const std::string& calculator, const std::string& correction, int32_t threads) {
    const rvt::RvtSettings s = settings(damping, calculator, correction, threads);
    const std::vector<double> t = to_vector(periods), a = to_vector(psa);
    rvt::CompatibleSpectrum c;
    {
        py::gil_scoped_release release;
        try {
            c = rvt::psa2fa(t, a, duration, s);
        } catch (const std::invalid_argument& e) {
            py::gil_scoped_acquire acquire;
            throw py::value_error(e.what());
        }
    }
    py::dict d;
    d["freq_hz"] = to_array(c.freq_hz);
    d["fas"] = to_array(c.fas);
    d["pga"] = peaks({c.pga});
    d["psa"] = peaks(c.psa);
    // The iteration history becomes three arrays with one element per entry of c.record. The
    // iteration number is stored as a double like the others.
    std::vector<double> it, misfit, at;
    for (const auto& r : c.record) {
        it.push_back(r.iteration);
        misfit.push_back(r.max_misfit);
        at.push_back(r.period_s);
    }
    d["iteration"] = to_array(it);
    d["max_misfit"] = to_array(misfit);
    d["misfit_period_s"] = to_array(at);
    // These scalars describe the returned spectrum as a whole, apart from the history above.
    // Callers should look at `accepted`, because a result that was not accepted is returned here
    // without an exception.
    d["accepted"] = c.accepted;
    d["result_misfit"] = c.max_misfit;
    d["result_period_s"] = c.period_s;
    return d;
}

}  // namespace

// Called while the module is being initialised. The threads argument has no default, but
// recipes::thread_count still settles the final number.
void add_rvt_functions(py::module_& m) {
    m.def("rvt_fa2psa", &fa2psa, py::arg("freq"), py::arg("fas"), py::arg("duration"),
          py::arg("periods"), py::arg("damping"), py::arg("peak_calculator"),
          py::arg("osc_correction"), py::arg("threads"));
    m.def("rvt_psa2fa", &psa2fa, py::arg("periods"), py::arg("psa"), py::arg("duration"),
          py::arg("damping"), py::arg("peak_calculator"), py::arg("osc_correction"),
          py::arg("threads"));
}

}  // namespace korva::engine
