// korva._engine: the bindings of engines.hpp. Arrays come in as 32-bit reals (the reals
// of the model) and go out as numpy float32 arrays; every engine call runs with the GIL
// released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "programs/frame/periods.hpp"
#include "python/engine/engines.hpp"
#include "python/engine/rvt_bindings.hpp"
#include "records/record.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/param_layout.hpp"
#include "rvtdsubs/params.hpp"
#include "textio/fatal.hpp"

namespace py = pybind11;
using korva::LayoutField;
using korva::LayoutStep;
using korva::ParameterSet;
using korva::engine::Model;

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

// Copies the elements in row-major order into a vector that no longer depends on the numpy buffer,
// so the engine can read it after the GIL is released. The FloatArray type does the groundwork:
// forcecast turns other dtypes, such as float64, into 32-bit reals, and c_style makes the data
// contiguous, which the pointer range needs. size() counts over all dimensions, so a 2 by 3 array
// arrives as 6 values and its shape is lost.
std::vector<float> to_vector(const FloatArray& a) {
    const float* data = a.data();
    return std::vector<float>(data, data + a.size());
}

// The product of `shape` must equal v.size(), because the copy writes v.size() values whatever
// shape was allocated: {2, 3, 4} needs 24 values. The array owns its memory, so `v` may be
// destroyed afterwards.
py::array_t<float> to_array(const std::vector<float>& v, std::vector<py::ssize_t> shape) {
    py::array_t<float> a(shape);
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// Each named result into `d` as an array of `shape`.
using NamedArrays = std::initializer_list<std::pair<const char*, const std::vector<float>*>>;
// The entries are pointers so that the list holds no copies of the result vectors; they need to
// live only until the call returns, since to_array copies the values.
void put_arrays(py::dict& d, NamedArrays arrays, const std::vector<py::ssize_t>& shape) {
    for (const auto& [name, v] : arrays) d[name] = to_array(*v, shape);
}

// f.at gives a pointer into `p` that is either int32_t* or float*, and the type it holds picks the
// Python type, so an integer field reaches Python as int. `p` is not const because the same
// accessor also serves set_field for writing. `index` is the position in a list field; plain
// fields use 0.
py::object value_of(const LayoutField& f, ParameterSet& p, int32_t index) {
    const auto target = f.at(p, index);
    if (const auto* i = std::get_if<int32_t*>(&target)) return py::int_(**i);
    return py::float_(*std::get<float*>(target));
}

// The fields of the parameter file by their names, from the read of the family that
// reads them, in the order of the file's layout.
py::dict fields(const Model& m) {
    // Steps shared by both families are taken from the random-vibration read when it succeeded,
    // else from the time-domain read. The sets are copied because the layout's accessors want a
    // mutable reference while `m` is const.
    ParameterSet common = m.rv_error.empty() ? m.rv : m.td;
    ParameterSet rv = m.rv, td = m.td;
    py::dict d;
    // Trailing blanks are dropped from the copy only; the title in the model stays as it was read.
    // A title of blanks alone comes out as an empty string.
    std::string title = common.title.title;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    d["title"] = title;
    for (const LayoutStep& step : korva::parameter_layout()) {
        const bool is_rv = step.family == korva::LayoutFamily::rv;
        const bool is_td = step.family == korva::LayoutFamily::td;
        // A family whose read was refused adds no keys, so its fields are absent from the dict
        // instead of showing values from a refused read.
        if ((is_rv && !m.rv_error.empty()) || (is_td && !m.td_error.empty())) continue;
        ParameterSet& p = is_rv ? rv : (is_td ? td : common);
        if (step.kind == LayoutStep::Kind::read) {
            for (const auto& f : step.fields) d[f.name] = value_of(f, p, 0);
            // fup has no field of its own in the layout, so it is added next to the rv fields.
            // Since those steps are skipped after a refused read, the key appears only when the rv
            // read succeeded.
            if (is_rv) d["fup"] = m.rv.rv.fup;  // derived from the rv line and the filters
        } else if (step.kind == LayoutStep::Kind::list) {
            // The count is taken from the same set `p` as the list values, so the two agree even
            // when the rv and td sets hold lists of different lengths.
            const int32_t n = *std::get<int32_t*>(step.count.at(p, 0));
            d[step.count.name] = n;
            for (const auto& f : step.fields) {
                py::list values;
                // Indices stop at the smaller of the count and kListCapacity, which keeps f.at
                // within the storage of the list. A count of zero gives an empty Python list, and
                // the key is still present.
                for (int32_t i = 0; i < n && i < korva::kListCapacity; ++i)
                    values.append(value_of(f, p, i));
                d[f.name] = values;
            }
        }
    }
    return d;
}

// The layout for Python: one tuple per step, (family, "skip", lines),
// (family, "read", [names]) or (family, "list", count name, [names]); and the names of
// the integer fields.
py::list layout_steps() {
    py::list out;
    for (const LayoutStep& step : korva::parameter_layout()) {
        const char* family = step.family == korva::LayoutFamily::common
                                 ? "common"
                                 : (step.family == korva::LayoutFamily::rv ? "rv" : "td");
        py::list names;
        // A skip step's tuple carries a number of lines instead of names, so for that kind the
        // list built here is not used.
        for (const auto& f : step.fields) names.append(f.name);
        if (step.kind == LayoutStep::Kind::skip)
            out.append(py::make_tuple(family, "skip", step.lines));
        else if (step.kind == LayoutStep::Kind::read)
            out.append(py::make_tuple(family, "read", names));
        else
            out.append(py::make_tuple(family, "list", step.count.name, names));
    }
    return out;
}

py::list integer_fields() {
    py::list out;
    for (const LayoutStep& step : korva::parameter_layout()) {
        // The count of a list is kept apart from step.fields, so it has to be added separately. It
        // is an integer by its role, hence no test of the `integer` flag.
        if (step.kind == LayoutStep::Kind::list) out.append(step.count.name);
        for (const auto& f : step.fields)
            if (f.integer) out.append(f.name);
    }
    return out;
}

// Sets the field `f` of p to `value` (a number, or a sequence for a list field of the
// same length as the list).
void set_field(ParameterSet& p, const LayoutField& f, const LayoutStep& step,
               const py::handle& value) {
    // Whether `f` is the list's count is decided by address, not by name, so the caller must pass
    // a reference to the layout's own field object; a copy of it would be taken for one of the
    // list's value fields.
    if (step.kind == LayoutStep::Kind::list && &f != &step.count) {
        const int32_t n = *std::get<int32_t*>(step.count.at(p, 0));
        const auto values = value.cast<std::vector<float>>();
        // The length is compared before the first write, so a sequence of the wrong length leaves
        // the list untouched. The list keeps the length the file gave it: with a count of 4, only
        // a sequence of 4 numbers is accepted. Values are stored through float*, so the fields of
        // a list must be reals.
        if (static_cast<int32_t>(values.size()) != n)
            throw py::value_error(std::string(f.name) + ": " + std::to_string(values.size()) +
                                  " values given for a list of " + std::to_string(n));
        for (int32_t i = 0; i < n; ++i) *std::get<float*>(f.at(p, i)) = values[i];
        return;
    }
    // A list's count passes the first branch on purpose and ends here. Changing it alone would put
    // it out of step with the values of its lists.
    if (&f == &step.count)
        throw py::value_error(std::string(f.name) +
                              " is the length of its lists: it cannot be set");
    // The field's stored type decides the conversion. pybind11 does not turn a Python float into
    // an integer, so 2.0 given for an integer field is refused, not truncated; a Python int given
    // for a real field is accepted.
    const auto target = f.at(p, 0);
    if (auto* i = std::get_if<int32_t*>(&target)) {
        **i = value.cast<int32_t>();
    } else {
        *std::get<float*>(target) = value.cast<float>();
    }
}

// A copy of the model with fields set by name, checked by the reader's rules; no file is
// read or written (the model's text is Model's business in Python).
Model with_fields(const Model& m, const py::dict& changes, const std::string& name) {
    // Changes are made on this copy, so an exception halfway through the dict leaves the caller's
    // model as it was.
    Model out = m;
    for (auto item : changes) {
        const std::string field = py::str(item.first);
        bool found = false;
        // The scan does not stop at the first match: a name that occurs in more than one step of
        // the layout, for instance once per family, is set in each of them.
        for (const LayoutStep& step : korva::parameter_layout()) {
            const LayoutField* f = nullptr;
            if (step.kind == LayoutStep::Kind::list && field == step.count.name) f = &step.count;
            for (const auto& g : step.fields)
                if (field == g.name) f = &g;
            if (!f) continue;
            found = true;
            // The arguments 0 and 1 are the tdflag values of the two reads. A step that both
            // families read is written to both sets, which keeps their shared fields equal. A set
            // whose read was refused is not touched.
            if (out.rv_error.empty() && korva::family_reads(step.family, 0))
                set_field(out.rv, *f, step, item.second);
            if (out.td_error.empty() && korva::family_reads(step.family, 1))
                set_field(out.td, *f, step, item.second);
        }
        // A misspelt name is an error instead of being ignored, so a change never gets lost
        // through a typing mistake.
        if (!found) throw py::value_error(field + ": no such field of the parameter file");
    }
    // The rules are checked once after the last change, not field by field. Two fields that are
    // only valid together can therefore be changed in one call, in whatever order the dict gives
    // them.
    try {
        if (out.rv_error.empty()) {
            korva::check_layout_fields(out.rv, 0, name);
            // fup is derived from the filter fields, which may just have changed, so it is
            // computed again. Without this step the copy would carry the fup of the original
            // model, and fields() would report it.
            out.rv.rv.fup = korva::fup_from_filters(out.rv);
        }
        if (out.td_error.empty()) korva::check_layout_fields(out.td, 1, name);
    } catch (const textio::Fatal& e) {
        throw py::value_error(e.diagnostic());
    }
    return out;
}

// Raises only when both reads are refused. If one succeeds, the model is returned and the other's
// refusal is kept in rv_error or td_error, so a caller who needs a certain family should look
// there first. The file is read with the GIL held.
Model read_params(const std::string& path) {
    try {
        return korva::engine::read_model(path);
    } catch (const textio::Fatal& e) {
        throw py::value_error(e.diagnostic());
    }
}

py::dict fas(const Model& m, const FloatArray& freq, const FloatArray& amag, const FloatArray& r,
             int32_t kind) {
    // The inputs are copied while the GIL is still held. After that the engine works on these
    // vectors and touches no Python object.
    const auto f = to_vector(freq), am = to_vector(amag), rr = to_vector(r);
    korva::engine::FasResult res;
    {
        // The inner scope ends before the first numpy array is made, because the guard's
        // destructor takes the GIL back. An exception from the engine passes through the same
        // destructor, so pybind11 translates it with the GIL held.
        py::gil_scoped_release release;
        res = korva::engine::fas(m, f, am, rr, kind);
    }
    const auto nm = static_cast<py::ssize_t>(am.size()), nr = static_cast<py::ssize_t>(rr.size()),
               nf = static_cast<py::ssize_t>(f.size());
    py::dict d;
    // The shapes follow the engine's order of magnitude, distance, frequency. With 2 magnitudes, 3
    // distances and 100 frequencies, `total` has 600 values, `gsprd` 6, `q` 100 and `am0` 2.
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

py::array_t<float> fas_records(
    const Model& m, const std::vector<std::string>& names, const FloatArray& values,
    const FloatArray& freq,
    const py::array_t<int64_t, py::array::c_style | py::array::forcecast>& offsets,
    const FloatArray& amag, const FloatArray& r, int32_t kind, int32_t threads,
    const std::string& name) {
    const auto v = to_vector(values), f = to_vector(freq), am = to_vector(amag), rr = to_vector(r);
    const std::vector<int64_t> off(offsets.data(), offsets.data() + offsets.size());
    // For 3 records and 2 names this asks for 3 magnitudes, 3 distances, 6 values and 4 offsets,
    // the last of them equal to the number of frequencies. The order of the tests matters: the
    // first one makes sure `off` has at least one element, so off.back() is not reached on an
    // empty vector.
    if (off.size() != am.size() + 1 || am.size() != rr.size() ||
        v.size() != am.size() * names.size() || off.back() != static_cast<int64_t>(f.size()))
        throw py::value_error("fas_records: the arrays of the records do not agree");
    const int32_t nthreads = korva::engine::threads_for(threads);
    std::vector<float> out;
    {
        py::gil_scoped_release release;
        out = korva::engine::fas_records(m, names, v, f, off, am, rr, kind, nthreads, name);
    }
    // The result is one flat array, because records may have different numbers of frequencies; the
    // caller cuts it up with the same offsets it passed in.
    return to_array(out, {static_cast<py::ssize_t>(out.size())});
}

py::dict rv(const Model& m, const FloatArray& amag, const FloatArray& r, const FloatArray& periods,
            float damping, const std::string& moments, int32_t threads, float fup,
            const std::string& peak_calculator, const std::string& osc_correction) {
    const auto am = to_vector(amag), rr = to_vector(r), per = to_vector(periods);
    const korva::RvMomentsMode mode = korva::rv_moments_mode(moments);
    korva::engine::RvPeakChoice choice;
    // Names are resolved before the GIL is released, so a wrong one fails before any computing.
    // pybind11 turns std::invalid_argument into ValueError.
    if (const auto c = korva::peak_calculator_from_name(peak_calculator)) {
        choice.calculator = *c;
    } else {
        throw std::invalid_argument("peak_calculator = \"" + peak_calculator +
                                    "\": clh56, d64, v75, dk85 or tm87");
    }
    // An empty string leaves osc_crrctn at its default of -1, which tells the engine to keep the
    // correction of the parameter file.
    if (!osc_correction.empty()) {
        const auto c = korva::osc_correction_from_name(osc_correction);
        if (!c) {
            throw std::invalid_argument("osc_correction = \"" + osc_correction +
                                        "\": none, bj84 or lp99");
        }
        choice.osc_crrctn = static_cast<int32_t>(*c);
    }
    // The count is settled here and not left to the engine, so that the number passed on is also
    // the one reported under "threads".
    const int32_t nthreads = korva::engine::threads_for(threads);
    korva::engine::RvResult res;
    {
        py::gil_scoped_release release;
        res = korva::engine::rv(m, am, rr, per, damping, mode, nthreads, fup, choice);
    }
    // The last axis holds pgd, pgv and pga before the psv ordinates: 5 periods give a length of 8,
    // and the psv of the first period is at index 3.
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
    // The number of samples per record is known only from the result, so the shapes are built from
    // its counts and not from the arguments.
    const py::ssize_t ns = res.nsims, n = res.npw2, np = res.nper;
    py::dict d;
    put_arrays(
        d, {{"acc", &res.acc}, {"vel", &res.vel}, {"dis", &res.dis}, {"a_sq_int", &res.a_sq_int}},
        {ns, n});
    put_arrays(d, {{"pga", &res.pga}, {"pgv", &res.pgv}, {"pgd", &res.pgd}, {"arias", &res.arias}},
               {ns});
    put_arrays(d, {{"psv", &res.psv}}, {ns, np});
    put_arrays(d, {{"mean_psv", &res.mean_psv}, {"sd_psv", &res.sd_psv}}, {np});
    // The first entry names the pair type because the type of the list is deduced from it; the
    // bare braces of the later entries have no type of their own.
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
    // The Fourier keys exist only when `fourier` was asked for, so callers must not expect them
    // otherwise.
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
    // Samples are taken in flat order as one record; an array of several dimensions would be
    // joined row by row.
    rec.samples.assign(samples.data(), samples.data() + samples.size());
    rec.dt = dt;
    rec.units = units;
    records::WriteOptions w;
    // These six keys must be present in `codes`; a missing one raises KeyError before anything is
    // written.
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
        // The guard sits inside the try block, so it is already destroyed, and the GIL held again,
        // when the catch body runs.
        py::gil_scoped_release release;
        // For mseed the options are checked ahead of the write, so a refusal of the codes comes
        // before write_record is called with the path.
        if (*f == records::Format::mseed) records::check_write_options(w);
        records::write_record(path, *f, rec, w);
    } catch (const textio::Fatal& e) {
        throw py::value_error(e.diagnostic());
    }
}

// Every record of a file as the programs read it (records/record.hpp): a list of dicts.
py::list read_records(const std::string& path) {
    // Declared outside the try block so that the records outlive the scope in which the GIL is
    // released; the Python objects are built from them afterwards.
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
        // Records of one file may differ in length, so each gets its own array of doubles instead
        // of a row in a common one.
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
    // No constructor is bound, so Python code obtains a Params from read() or from with_fields(),
    // and both have passed the reader's rules. The two error properties tell which family can be
    // computed.
    py::class_<Model>(m, "Params", "A parameter file read by both families of programs.")
        .def_property_readonly("rv_error", [](const Model& p) { return p.rv_error; })
        .def_property_readonly("td_error", [](const Model& p) { return p.td_error; })
        .def("fields", &fields, "The parameter file's fields by name.")
        .def("with_fields", &with_fields, py::arg("changes"), py::arg("name") = "model",
             "A copy with fields set by name, checked by the reader's rules.");
    // Computed once at import and stored as plain lists, so Python code can walk the layout
    // without calling back into C++.
    m.attr("parameter_layout") = layout_steps();
    m.attr("integer_fields") = integer_fields();
    m.def("read", &read_params, py::arg("path"),
          "Reads a parameter file; ValueError on a refusal.");
    m.def("fas", &fas, py::arg("params"), py::arg("freq"), py::arg("amag"), py::arg("r"),
          py::arg("kind"));
    m.def("fas_records", &fas_records, py::arg("params"), py::arg("names"), py::arg("values"),
          py::arg("freq"), py::arg("offsets"), py::arg("amag"), py::arg("r"), py::arg("kind"),
          py::arg("threads"), py::arg("name") = "model",
          "The total Fourier spectra of many records of one model, fields set per record.");
    // The defaults stand for "as the programs do": fup = 0 takes the value derived from the
    // filters, and an empty osc_correction keeps the one of the parameter file.
    m.def("rv", &rv, py::arg("params"), py::arg("amag"), py::arg("r"), py::arg("periods"),
          py::arg("damping"), py::arg("moments"), py::arg("threads"), py::arg("fup") = 0.0f,
          py::arg("peak_calculator") = "clh56", py::arg("osc_correction") = "");
    m.def("simulate", &simulate, py::arg("params"), py::arg("amag"), py::arg("r"), py::arg("nsims"),
          py::arg("seed"), py::arg("periods"), py::arg("damping"), py::arg("threads"),
          py::arg("fourier"));
    // With the default of 0 this reports how many threads a call would use when none is requested.
    m.def("thread_count", &korva::engine::threads_for, py::arg("requested") = 0);
    m.def("write_record", &write_record, py::arg("path"), py::arg("format"), py::arg("samples"),
          py::arg("dt"), py::arg("units"), py::arg("codes"), py::arg("smc_itype"),
          py::arg("smc_comments"));
    m.def("read_records", &read_records, py::arg("path"));
    m.attr("mseed_available") = records::mseed_available();
    // Adds the rvt_ functions to this same module, so they are reached through korva._engine like
    // the rest.
    korva::engine::add_rvt_functions(m);
    m.attr("min_magnitude") = korva::kMinMagnitude;
    m.attr("max_magnitude") = korva::kMaxMagnitude;
    m.attr("max_distance_km") = korva::kMaxDistanceKm;
    // The periods are copied into a 32-bit array, the type the engine calls take, so they can be
    // passed back as `periods` without conversion.
    m.attr("standard_periods") =
        to_array(std::vector<float>(korva::kStandardPeriods.begin(), korva::kStandardPeriods.end()),
                 {korva::kNumStandardPeriods});
}
