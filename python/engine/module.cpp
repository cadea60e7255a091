// korva._engine: the bindings of engines.hpp. Arrays come in as 32-bit reals (the reals
// of the model) and go out as numpy float32 arrays; every engine call runs with the GIL
// released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "programs/frame/periods.hpp"
#include "python/engine/engines.hpp"
#include "python/engine/rvt_bindings.hpp"
#include "records/record.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "textio/fatal.hpp"

namespace py = pybind11;
using korva::engine::Model;

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

std::vector<float> to_vector(const FloatArray& a) {
    const float* data = a.data();
    return std::vector<float>(data, data + a.size());
}

py::array_t<float> to_array(const std::vector<float>& v, std::vector<py::ssize_t> shape) {
    py::array_t<float> a(shape);
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// Each named result into `d` as an array of `shape`.
using NamedArrays = std::initializer_list<std::pair<const char*, const std::vector<float>*>>;
void put_arrays(py::dict& d, NamedArrays arrays, const std::vector<py::ssize_t>& shape) {
    for (const auto& [name, v] : arrays) d[name] = to_array(*v, shape);
}

py::list to_list(const korva::RealList& v, int32_t n) {
    py::list out;
    for (int32_t i = 0; i < n && i < korva::kListCapacity; ++i) out.append(v[i]);
    return out;
}

// The fields of the parameter file by their names, from the read of the family that
// reads them.
py::dict fields(const Model& m) {
    const korva::ParameterSet& p = m.rv_error.empty() ? m.rv : m.td;
    py::dict d;
    std::string title = p.title.title;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    d["title"] = title;
    const auto& c = p.const_params;
    d["rho"] = c.rho;
    d["beta"] = c.beta;
    d["prtitn"] = c.prtitn;
    d["rtp"] = c.rtp;
    d["fs"] = c.fs;
    d["numsource"] = p.source_shape_params.numsource;
    d["pf"] = p.source_shape_params.pf;
    d["pd"] = p.source_shape_params.pd;
    const auto& s = p.source_scale_params;
    d["stressc"] = s.stressc;
    d["dlsdm"] = s.dlsdm;
    d["fbdfa"] = s.fbdfa;
    d["amagc"] = s.amagc;
    const auto& g = p.gsprd_params;
    d["r_ref"] = g.r_ref;
    d["nsegs"] = g.nsegs;
    d["rlow"] = to_list(g.rlow, g.nsegs);
    d["a_s"] = to_list(g.a_s, g.nsegs);
    d["b_s"] = to_list(g.b_s, g.nsegs);
    d["m_s"] = to_list(g.m_s, g.nsegs);
    const auto& q = p.q_params;
    d["fr1"] = q.fr1;
    d["Qr1"] = q.Qr1;
    d["s1"] = q.s1;
    d["ft1"] = q.ft1;
    d["ft2"] = q.ft2;
    d["fr2"] = q.fr2;
    d["qr2"] = q.qr2;
    d["s2"] = q.s2;
    d["c_q"] = q.c_q;
    d["w_fa"] = p.source_dur_params.w_fa;
    d["w_fb"] = p.source_dur_params.w_fb;
    const auto& pd = p.path_dur_params;
    d["nknots"] = pd.nknots;
    d["rdur"] = to_list(pd.rdur, pd.nknots);
    d["dur"] = to_list(pd.dur, pd.nknots);
    d["slast"] = pd.slast;
    const auto& sa = p.site_amp_params;
    d["namps"] = sa.namps;
    d["famp"] = to_list(sa.famp, sa.namps);
    d["amp"] = to_list(sa.amp, sa.namps);
    const auto& dm = p.site_dimin_params;
    d["fm"] = dm.fm;
    d["akappa"] = dm.akappa;
    d["dkappadmag"] = dm.dkappadmag;
    d["amagkref"] = dm.amagkref;
    d["fcut"] = p.lowcut_filter__params.fcut;
    d["norder"] = p.lowcut_filter__params.norder;
    if (m.rv_error.empty()) {
        const auto& rv = m.rv.rv;
        d["zup"] = rv.zup;
        d["eps_int"] = rv.eps_int;
        d["amp_cutoff"] = rv.amp_cutoff;
        d["osc_crrctn"] = rv.osc_crrctn;
        d["fup"] = rv.fup;
    }
    if (m.td_error.empty()) {
        const auto& w = m.td.wind_params;
        d["indxwind"] = w.indxwind;
        d["taper"] = w.taper;
        d["eps_w"] = w.eps_w;
        d["eta_w"] = w.eta_w;
        d["f_tb2te"] = w.f_tb2te;
        d["f_te_xtnd"] = w.f_te_xtnd;
        const auto& t = m.td.tdsim_params;
        d["dur_fctr"] = t.dur_fctr;
        d["dt"] = t.dt;
        d["tshift"] = t.tshift;
        d["seed"] = t.seed;
        d["nsims"] = t.nsims;
        d["iran_type"] = t.iran_type;
    }
    return d;
}

Model read_params(const std::string& path) {
    try {
        return korva::engine::read_model(path);
    } catch (const textio::Fatal& e) {
        throw py::value_error(e.diagnostic());
    }
}

py::dict fas(const Model& m, const FloatArray& freq, const FloatArray& amag, const FloatArray& r,
             int32_t kind) {
    const auto f = to_vector(freq), am = to_vector(amag), rr = to_vector(r);
    korva::engine::FasResult res;
    {
        py::gil_scoped_release release;
        res = korva::engine::fas(m, f, am, rr, kind);
    }
    const auto nm = static_cast<py::ssize_t>(am.size()), nr = static_cast<py::ssize_t>(rr.size()),
               nf = static_cast<py::ssize_t>(f.size());
    py::dict d;
    put_arrays(d,
               {{"total", &res.total},
                {"level", &res.level},
                {"shape", &res.shape},
                {"lowcut", &res.lowcut},
                {"site", &res.site},
                {"dimin", &res.dimin},
                {"motion", &res.motion}},
               {nm, nr, nf});
    put_arrays(d, {{"gsprd", &res.gsprd}, {"durex", &res.durex}}, {nm, nr});
    put_arrays(d, {{"q", &res.q}}, {nf});
    put_arrays(d,
               {{"am0", &res.am0},
                {"stress", &res.stress},
                {"fa", &res.fa},
                {"fb", &res.fb},
                {"kappa", &res.kappa}},
               {nm});
    return d;
}

py::dict rv(const Model& m, const FloatArray& amag, const FloatArray& r, const FloatArray& periods,
            float damping, const std::string& moments, int32_t threads, float fup,
            const std::string& peak_calculator, const std::string& osc_correction) {
    const auto am = to_vector(amag), rr = to_vector(r), per = to_vector(periods);
    const korva::RvMomentsMode mode = korva::rv_moments_mode(moments);
    korva::engine::RvPeakChoice choice;
    if (const auto c = korva::peak_calculator_from_name(peak_calculator)) {
        choice.calculator = *c;
    } else {
        throw std::invalid_argument("peak_calculator = \"" + peak_calculator +
                                    "\": clh56, d64, v75, dk85 or tm87");
    }
    if (!osc_correction.empty()) {
        const auto c = korva::osc_correction_from_name(osc_correction);
        if (!c) {
            throw std::invalid_argument("osc_correction = \"" + osc_correction +
                                        "\": none, bj84 or lp99");
        }
        choice.osc_crrctn = static_cast<int32_t>(*c);
    }
    const int32_t nthreads = korva::engine::threads_for(threads);
    korva::engine::RvResult res;
    {
        py::gil_scoped_release release;
        res = korva::engine::rv(m, am, rr, per, damping, mode, nthreads, fup, choice);
    }
    const std::vector<py::ssize_t> shape{res.n_m, res.n_r, res.n_o};
    py::dict d;
    put_arrays(d,
               {{"peak", &res.peak},
                {"domfreq", &res.domfreq},
                {"eps", &res.eps},
                {"nx", &res.nx},
                {"nz", &res.nz},
                {"xi", &res.xi},
                {"pk_rms", &res.pk_rms},
                {"zupusd", &res.zupusd},
                {"durex", &res.durex},
                {"arias", &res.arias}},
               shape);
    d["fup"] = res.fup;
    d["twopi"] = res.twopi;
    d["console"] = res.console;
    d["threads"] = nthreads;
    return d;
}

py::dict simulate(const Model& m, float amag, float r, int32_t nsims, float seed,
                  const FloatArray& periods, float damping, int32_t threads, bool fourier) {
    const auto per = to_vector(periods);
    const int32_t nthreads = korva::engine::threads_for(threads);
    korva::engine::SimResult res;
    {
        py::gil_scoped_release release;
        res = korva::engine::simulate(m, amag, r, nsims, seed, per, damping, nthreads, fourier);
    }
    const py::ssize_t ns = res.nsims, n = res.npw2, np = res.nper;
    py::dict d;
    put_arrays(
        d, {{"acc", &res.acc}, {"vel", &res.vel}, {"dis", &res.dis}, {"a_sq_int", &res.a_sq_int}},
        {ns, n});
    put_arrays(d, {{"pga", &res.pga}, {"pgv", &res.pgv}, {"pgd", &res.pgd}, {"arias", &res.arias}},
               {ns});
    put_arrays(d, {{"psv", &res.psv}}, {ns, np});
    put_arrays(d, {{"mean_psv", &res.mean_psv}, {"sd_psv", &res.sd_psv}}, {np});
    for (const auto& [name, v] : {std::pair<const char*, float>{"mean_pga", res.mean_pga},
                                  {"sd_pga", res.sd_pga},
                                  {"mean_pgv", res.mean_pgv},
                                  {"sd_pgv", res.sd_pgv},
                                  {"mean_pgd", res.mean_pgd},
                                  {"sd_pgd", res.sd_pgd},
                                  {"mean_arias", res.mean_arias},
                                  {"sd_arias", res.sd_arias},
                                  {"dt", res.dt},
                                  {"te", res.te},
                                  {"twopi", res.twopi}})
        d[name] = v;
    d["npw2"] = res.npw2;
    d["nstart"] = res.nstart;
    d["nstop"] = res.nstop;
    d["threads"] = nthreads;
    if (fourier) {
        const auto nf = static_cast<py::ssize_t>(res.freq.size());
        put_arrays(d,
                   {{"freq", &res.freq},
                    {"model_fas", &res.model_fas},
                    {"last_fas", &res.last_fas},
                    {"rms_fas", &res.rms_fas},
                    {"mean_fas", &res.mean_fas}},
                   {nf});
    }
    return d;
}

// A record file written by the programs' writers (records/record.hpp); ValueError naming the
// file and the reason on a refusal.
void write_record(const std::string& path, const std::string& format,
                  const py::array_t<double, py::array::c_style | py::array::forcecast>& samples,
                  double dt, const std::string& units, const py::dict& codes, int32_t smc_itype,
                  const std::vector<std::string>& smc_comments) {
    records::Record rec;
    rec.samples.assign(samples.data(), samples.data() + samples.size());
    rec.dt = dt;
    rec.units = units;
    records::WriteOptions w;
    w.network = codes["network"].cast<std::string>();
    w.station = codes["station"].cast<std::string>();
    w.location = codes["location"].cast<std::string>();
    w.channel = codes["channel"].cast<std::string>();
    w.start_time = codes["start_time"].cast<std::string>();
    w.description = codes["description"].cast<std::string>();
    w.smc_itype = smc_itype;
    w.smc_comments = smc_comments;
    const std::optional<records::Format> f = records::format_named(format);
    if (!f) throw py::value_error("format = '" + format + "' refused: smc, at2, mseed or csv");
    try {
        py::gil_scoped_release release;
        if (*f == records::Format::mseed) records::check_write_options(w);
        records::write_record(path, *f, rec, w);
    } catch (const textio::Fatal& e) {
        throw py::value_error(e.diagnostic());
    }
}

// Every record of a file as the programs read it (records/record.hpp): a list of dicts.
py::list read_records(const std::string& path) {
    std::vector<records::Record> all;
    try {
        py::gil_scoped_release release;
        all = records::read_records(path);
    } catch (const textio::Fatal& e) {
        throw py::value_error(e.diagnostic());
    }
    py::list out;
    for (const records::Record& r : all) {
        py::dict d;
        py::array_t<double> a(static_cast<py::ssize_t>(r.samples.size()));
        std::copy(r.samples.begin(), r.samples.end(), a.mutable_data());
        d["acc"] = a;
        d["dt"] = r.dt;
        d["units"] = r.units;
        d["format"] = std::string(records::format_name(r.format));
        d["network"] = r.network;
        d["station"] = r.station;
        d["location"] = r.location;
        d["component"] = r.component;
        d["start_time"] = r.start_time;
        d["encoding"] = r.encoding;
        out.append(d);
    }
    return out;
}

}  // namespace

PYBIND11_MODULE(_engine, m) {
    m.doc() = "The KORVA engines: parameter files, spectra, random vibration, simulation.";
    py::class_<Model>(m, "Params", "A parameter file read by both families of programs.")
        .def_property_readonly("rv_error", [](const Model& p) { return p.rv_error; })
        .def_property_readonly("td_error", [](const Model& p) { return p.td_error; })
        .def("fields", &fields, "The parameter file's fields by name.");
    m.def("read", &read_params, py::arg("path"),
          "Reads a parameter file; ValueError on a refusal.");
    m.def("fas", &fas, py::arg("params"), py::arg("freq"), py::arg("amag"), py::arg("r"),
          py::arg("kind"));
    m.def("rv", &rv, py::arg("params"), py::arg("amag"), py::arg("r"), py::arg("periods"),
          py::arg("damping"), py::arg("moments"), py::arg("threads"), py::arg("fup") = 0.0f,
          py::arg("peak_calculator") = "clh56", py::arg("osc_correction") = "");
    m.def("simulate", &simulate, py::arg("params"), py::arg("amag"), py::arg("r"), py::arg("nsims"),
          py::arg("seed"), py::arg("periods"), py::arg("damping"), py::arg("threads"),
          py::arg("fourier"));
    m.def("thread_count", &korva::engine::threads_for, py::arg("requested") = 0);
    m.def("write_record", &write_record, py::arg("path"), py::arg("format"), py::arg("samples"),
          py::arg("dt"), py::arg("units"), py::arg("codes"), py::arg("smc_itype"),
          py::arg("smc_comments"));
    m.def("read_records", &read_records, py::arg("path"));
    m.attr("mseed_available") = records::mseed_available();
    korva::engine::add_rvt_functions(m);
    m.attr("min_magnitude") = korva::kMinMagnitude;
    m.attr("max_magnitude") = korva::kMaxMagnitude;
    m.attr("max_distance_km") = korva::kMaxDistanceKm;
    m.attr("standard_periods") =
        to_array(std::vector<float>(korva::kStandardPeriods.begin(), korva::kStandardPeriods.end()),
                 {korva::kNumStandardPeriods});
}
