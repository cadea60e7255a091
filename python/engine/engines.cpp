// Every call of the engines that the Python extension makes is in this file.
#include "python/engine/engines.hpp"

#include <cmath>
#include <complex>
#include <memory>
#include <sstream>

#include "acc_ts/acc_ts.hpp"
#include "fs_td/fourier_sums.hpp"
#include "gm_td/record_sums.hpp"
#include "recipes/parallel.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rv_subs/moment_grid.hpp"
#include "rvtdsubs/param_layout.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/path.hpp"
#include "rvtdsubs/site.hpp"
#include "rvtdsubs/source.hpp"
#include "rvtdsubs/spect_amp.hpp"
#include "textio/fatal.hpp"
#include "textio/progress.hpp"

namespace korva::engine {

namespace {

// Reads the file into p for one family and hands back the error as text: empty means success.
// Catching Fatal here lets read_model try the other family after a failure. A Fatal without a
// diagnostic gives the path followed by "not a parameter file", because the trace text is dropped.
std::string read_family(ParameterSet& p, const std::string& path, int32_t tdflag) {
    try {
        std::ostringstream trace;  // the reader's console lines, not shown
        get_params(p, path, tdflag, trace);
        return {};
    } catch (const textio::Fatal& e) {
        return e.diagnostic().empty() ? std::string(path + ": not a parameter file")
                                      : e.diagnostic();
    }
}

// The spectral model of a Model: the random-vibration read when it succeeded (both reads
// share every model field).
const ParameterSet& spectral_model(const Model& m) {
    if (m.rv_error.empty()) return m.rv;
    return m.td;
}

// The engines' console text as a Fatal, for a failure that wrote its message there.
[[noreturn]] void rethrow_with_console(const textio::Fatal& e, const std::string& console) {
    // The diagnostic wins over the console text. Blanks and newlines are cut from both ends, so
    // "\n bad depth \n" is thrown as "bad depth", and text with nothing else in it becomes "engine
    // failure".
    std::string text = e.diagnostic();
    if (text.empty()) text = console;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const auto first = text.find_first_not_of(" \n");
    throw textio::Fatal(first == std::string::npos ? "engine failure" : text.substr(first));
}

}  // namespace

int32_t threads_for(int32_t requested) { return recipes::thread_count(requested); }

// Reads the same file twice, once per family, and keeps both outcomes. One failure is only
// recorded: rv() and simulate() throw the stored text when they are called. If both reads fail
// there is no usable set and the random-vibration error is thrown, so spectral_model can fall back
// on td without a further test.
Model read_model(const std::string& path) {
    Model m;
    m.rv_error = read_family(m.rv, path, 0);
    m.td_error = read_family(m.td, path, 1);
    if (!m.rv_error.empty() && !m.td_error.empty()) throw textio::Fatal(m.rv_error);
    return m;
}

// Works on a private copy of the parameters in nested loops over magnitude, distance and
// frequency, and stores the spectrum together with its separate factors. The factor arrays hold
// one value per magnitude, distance and frequency; gsprd and durex drop the frequency, q depends
// on frequency alone, and the source values on magnitude alone.
FasResult fas(const Model& m, const std::vector<float>& freq, const std::vector<float>& amag,
              const std::vector<float>& r, int32_t kind) {
    ParameterSet p = spectral_model(m);
    set_pi(p);
    const std::size_t nf = freq.size(), nm = amag.size(), nr = r.size();
    FasResult out;
    const std::size_t n = nm * nr * nf;
    for (auto* v :
         {&out.total, &out.level, &out.shape, &out.lowcut, &out.site, &out.dimin, &out.motion})
        v->resize(n);
    out.gsprd.resize(nm * nr);
    out.durex.resize(nm * nr);
    out.q.resize(nf);
    for (auto* v : {&out.am0, &out.stress, &out.fa, &out.fb, &out.kappa}) v->resize(nm);

    // A reference, not a copy: const_am0_gsprd_value is read through it after const_am0_gsprd(p)
    // has run for the current distance.
    auto& cp = p.const_params;
    cp.igm_or_osc = 1;
    cp.idisvelacc = kind;
    const auto& g = p.gsprd_params;
    const auto& sa = p.site_amp_params;
    const auto& pd = p.path_dur_params;
    for (std::size_t k = 0; k < nf; ++k) out.q[k] = q(p, freq[k]);
    std::ostringstream console;
    for (std::size_t i = 0; i < nm; ++i) {
        p.magdist.amag = amag[i];
        try {
            // Needs the magnitude set just above and fills the source values read below. It stands
            // outside the distance loop because those values are stored once per magnitude.
            spect_scale(p, console);
        } catch (const textio::Fatal& e) {
            rethrow_with_console(e, console.str());
        }
        const auto& sc = p.source_scale_params;
        const auto& sh = p.source_shape_params;
        out.am0[i] = sc.am0;
        out.stress[i] = sc.stress;
        out.fa[i] = sc.fa;
        out.fb[i] = sc.fb;
        out.kappa[i] = kappa_f(p, amag[i]);
        for (std::size_t j = 0; j < nr; ++j) {
            p.magdist.r = r[j];
            // Has to follow both spect_scale and the new distance, since the level stored for this
            // cell is read from p after it.
            const_am0_gsprd(p);
            // Cells run over distance fastest, and frequencies run inside a cell. With nr = 2 and
            // nf = 3, the second magnitude at the first distance is c = 2, and its last frequency
            // lands at 2 * 3 + 2 = 8.
            const std::size_t c = i * nr + j;
            out.gsprd[c] = gsprd(r[j], g.r_ref, g.nsegs, g.rlow.data(), g.a_s.data(), g.b_s.data(),
                                 g.m_s.data(), sh.numsource, amag[i]);
            // Total duration is the source part, from the two weighted corner frequencies, plus
            // the path part at this distance.
            out.durex[c] =
                dursource(p.source_dur_params.w_fa, sc.fa, p.source_dur_params.w_fb, sc.fb) +
                durpath(r[j], pd.nknots, pd.rdur.data(), pd.dur.data(), pd.slast, sh.numsource,
                        amag[i]);
            for (std::size_t k = 0; k < nf; ++k) {
                const float f = freq[k];
                const std::size_t at = c * nf + k;
                // The total comes from spect_amp itself and not from multiplying the factors
                // stored below it.
                out.total[at] = static_cast<float>(spect_amp(p, f));
                out.level[at] = cp.const_am0_gsprd_value;
                out.shape[at] =
                    spect_shape(f, sc.fa, sc.fb, sh.pf, sh.pd, sc.am0b_m0fa, sh.numsource);
                out.lowcut[at] =
                    buttrlcf(f, p.lowcut_filter__params.fcut, p.lowcut_filter__params.norder);
                out.site[at] = site_amp_factor(f, sa.namps, sa.famp.data(), sa.amp.data());
                out.dimin[at] = dimin(p, f);
                // Power of the angular frequency that turns displacement (kind 0) into velocity
                // (1) or acceleration (2). At 1 Hz, kind 2 gives about 39.5; kind 0 gives exactly
                // 1.
                out.motion[at] =
                    kind == 0 ? 1.0f : std::pow(cp.twopi * f, static_cast<float>(kind));
            }
        }
    }
    return out;
}

// Evaluates the spectrum for many records, each with its own magnitude, distance, field overrides
// and frequencies. values is a table of one row per record and one column per name, where NaN
// keeps the model's own value. offsets needs one entry more than there are records, and the result
// runs parallel to freq.
std::vector<float> fas_records(const Model& m, const std::vector<std::string>& names,
                               const std::vector<float>& values, const std::vector<float>& freq,
                               const std::vector<int64_t>& offsets, const std::vector<float>& amag,
                               const std::vector<float>& r, int32_t kind, int32_t threads,
                               const std::string& name) {
    // Must name the same family that spectral_model picks, because the field lookup and the field
    // check below both depend on it.
    const int32_t tdflag = m.rv_error.empty() ? 0 : 1;
    ParameterSet base = spectral_model(m);
    set_pi(base);
    base.const_params.igm_or_osc = 1;
    base.const_params.idisvelacc = kind;
    // a field's name, or a list element's "name[i]" (i from 0)
    std::vector<const LayoutField*> fields;
    std::vector<int32_t> index;
    for (const auto& n : names) {
        std::string field_name = n;
        int32_t i = 0;
        const auto open = n.find('[');
        // The size test asks for at least one character between the brackets: "ab[3]" has open = 2
        // and size 5, so its index text is "3", while "ab[]" is left whole and goes to the lookup
        // as it stands.
        if (open != std::string::npos && n.size() > open + 2 && n.back() == ']') {
            field_name = n.substr(0, open);
            const std::string digits = n.substr(open + 1, n.size() - open - 2);
            // Digits only, and four at most, so stoi below can neither throw nor return a negative
            // index.
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 4)
                throw textio::Fatal(n + ": not a field of the parameter file");
            i = std::stoi(digits);
        }
        const LayoutField* f = find_layout_field(field_name, tdflag);
        // Integer fields are refused because the workers fetch a float pointer from the field. A
        // bracket must go with a list element and a plain name with a single value, and the index
        // must lie within the list's length in the base set.
        if (f == nullptr || f->integer || f->element != (open != std::string::npos) ||
            (f->element && i >= layout_list_length(base, *f)))
            throw textio::Fatal(n + ": not a real field of the parameter file");
        fields.push_back(f);
        index.push_back(i);
    }
    const std::size_t nf = fields.size();
    const auto nrec = static_cast<int32_t>(amag.size());
    std::vector<float> out(freq.size());
    // No more threads than records, but at least one: 8 threads for 3 records become 3. The inner
    // max keeps the upper bound from falling below the lower one when there are no records.
    threads = std::clamp(threads, int32_t{1}, std::max(nrec, int32_t{1}));
    std::vector<std::unique_ptr<ParameterSet>> workers;
    // One parameter set per worker, since the records overwrite magnitude, distance and fields
    // while others are running. The copies are made after base is complete, as later changes to
    // base would not reach them.
    for (int32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<ParameterSet>(base));
    recipes::ordered_parallel(
        nrec, threads,
        [&](int32_t k, int32_t w) {
            ParameterSet& p = *workers[static_cast<std::size_t>(w)];
            const auto rec = static_cast<std::size_t>(k);
            for (std::size_t j = 0; j < nf; ++j) {
                const float v = values[rec * nf + j];
                // The worker's set still holds the overrides of its previous record, so each named
                // field is written again here, and a NaN restores the value from base instead of
                // leaving the old one.
                float* at = std::get<float*>(fields[j]->at(p, index[j]));
                *at = std::isnan(v) ? *std::get<float*>(fields[j]->at(base, index[j])) : v;
            }
            // Runs once the whole row is in place, so the check sees the fields in combination,
            // and before spect_scale uses them.
            check_layout_fields(p, tdflag, name);
            std::ostringstream console;
            p.magdist.amag = amag[rec];
            try {
                spect_scale(p, console);
            } catch (const textio::Fatal& e) {
                rethrow_with_console(e, console.str());
            }
            p.magdist.r = r[rec];
            const_am0_gsprd(p);
            // Half-open slice of freq. With offsets 0, 3, 3, 5 the first record fills 0 to 2, the
            // second nothing, the third 3 and 4. Workers write to out without a lock, so slices
            // must not overlap.
            for (int64_t i = offsets[rec]; i < offsets[rec + 1]; ++i) {
                const auto at = static_cast<std::size_t>(i);
                out[at] = static_cast<float>(spect_amp(p, freq[at]));
            }
            // A dummy result: the values are already in out, which is why the consumer below does
            // nothing.
            return 0;
        },
        [](int32_t, int) {}, nrec);
    return out;
}

namespace {

// One cell's results, held apart from the shared output until the consumer copies them in. The
// vectors run parallel, with one entry per ordinate, and the console text travels along so that
// workers never write to a common stream.
struct RvCell {
    std::vector<float> peak, domfreq, eps, nx, nz, xi, pk_rms, zupusd, durex, arias;
    std::string console;
};

// The ordinates of one cell on the worker's parameter set, in the order of peakcalc:
// pgd, pgv, pga, then the oscillator at each period.
RvCell rv_cell(ParameterSet& p, float amag, float r, const std::vector<float>& periods,
               RvMomentsMode mode) {
    p.magdist.amag = amag;
    p.magdist.r = r;
    const std::size_t n_o = 3 + periods.size();
    RvCell cell;
    for (auto* v : {&cell.peak, &cell.domfreq, &cell.eps, &cell.nx, &cell.nz, &cell.xi,
                    &cell.pk_rms, &cell.zupusd, &cell.durex, &cell.arias})
        v->resize(n_o);
    std::ostringstream console;
    MomentGrid grid;
    try {
        // In grid mode the grid is built once, after magnitude and distance are set, and then
        // serves all ordinates of the cell; the other mode calls gm_rv afresh for each one.
        if (mode == RvMomentsMode::grid) build_moment_grid(p, p.rs.damp, grid, console);
        for (std::size_t k = 0; k < n_o; ++k) {
            if (k < 3) {
                p.const_params.igm_or_osc = 1;
                // k doubles as the motion code: 0 displacement, 1 velocity, 2 acceleration.
                p.const_params.idisvelacc = static_cast<int32_t>(k);
            } else {
                p.const_params.igm_or_osc = 2;
                // Has to be set back, because the acceleration pass left it at 2. The first
                // oscillator is k = 3 and takes periods[0].
                p.const_params.idisvelacc = 0;
                p.rs.perosc = periods[k - 3];
            }
            float peak = 0.0f;
            if (mode == RvMomentsMode::grid) {
                gm_rv_grid(p, grid, peak, console);
            } else {
                gm_rv(p, peak, console);
            }
            cell.peak[k] = peak;
            // These values live in the worker's set and are copied out before the next ordinate's
            // call reuses it.
            cell.domfreq[k] = p.misc.domfreq;
            cell.eps[k] = p.rv.eps;
            cell.nx[k] = p.rv.nx;
            cell.nz[k] = p.rv.nz;
            cell.xi[k] = p.rv.xi;
            cell.pk_rms[k] = p.rv.pk_rms;
            cell.zupusd[k] = p.rv.zupusd;
            cell.durex[k] = p.misc.durex;
            cell.arias[k] = p.rv.arias;
        }
    } catch (const textio::Fatal& e) {
        rethrow_with_console(e, console.str());
    }
    cell.console = console.str();
    return cell;
}

}  // namespace

// Settles all run settings on one base set, copies it to the workers, computes the magnitude and
// distance cells in parallel and gathers them into flat arrays. Throws the stored read error if
// the random-vibration read failed.
RvResult rv(const Model& m, const std::vector<float>& amag, const std::vector<float>& r,
            const std::vector<float>& periods, float damping, RvMomentsMode mode, int32_t threads,
            float fup, const RvPeakChoice& choice) {
    if (!m.rv_error.empty()) throw textio::Fatal(m.rv_error);
    ParameterSet base = m.rv;
    base.rv.peak_calc = static_cast<int32_t>(choice.calculator);
    // A negative value keeps the setting read from the parameter file.
    if (choice.osc_crrctn >= 0) base.rv.osc_crrctn = choice.osc_crrctn;
    set_pi(base);
    // Zero or a negative fup asks for the limit derived from the model's filters; the value used
    // is reported in out.fup.
    base.rv.fup = fup > 0.0f ? fup : fup_from_filters(base);
    base.rs.damp = damping;

    RvResult out;
    out.n_m = static_cast<int32_t>(amag.size());
    out.n_r = static_cast<int32_t>(r.size());
    out.n_o = static_cast<int32_t>(3 + periods.size());
    out.fup = base.rv.fup;
    out.twopi = base.const_params.twopi;
    const int32_t ncells = out.n_m * out.n_r;
    const std::size_t n = static_cast<std::size_t>(ncells) * static_cast<std::size_t>(out.n_o);
    for (auto* v : {&out.peak, &out.domfreq, &out.eps, &out.nx, &out.nz, &out.xi, &out.pk_rms,
                    &out.zupusd, &out.durex, &out.arias})
        v->resize(n);

    threads = std::clamp(threads, int32_t{1}, std::max(ncells, int32_t{1}));
    std::vector<std::unique_ptr<ParameterSet>> workers;
    for (int32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<ParameterSet>(base));
    std::ostringstream console;
    recipes::ordered_parallel(
        ncells, threads,
        [&](int32_t c, int32_t w) {
            // Unpacks the cell number with distance fastest: for n_r = 3, cell 7 is magnitude 2
            // and distance 1, counted from 0. With no distances there are no cells, so the
            // division is not reached.
            return rv_cell(*workers[static_cast<std::size_t>(w)],
                           amag[static_cast<std::size_t>(c / out.n_r)],
                           r[static_cast<std::size_t>(c % out.n_r)], periods, mode);
        },
        [&](int32_t c, RvCell& cell) {
            // Each cell owns a block of n_o entries: with two periods n_o is 5, and cell 7 fills
            // 35 to 39. Appending to console below has no lock, so it relies on cells being handed
            // over one at a time.
            const std::size_t at = static_cast<std::size_t>(c) * static_cast<std::size_t>(out.n_o);
            std::copy(cell.peak.begin(), cell.peak.end(), out.peak.begin() + at);
            std::copy(cell.domfreq.begin(), cell.domfreq.end(), out.domfreq.begin() + at);
            std::copy(cell.eps.begin(), cell.eps.end(), out.eps.begin() + at);
            std::copy(cell.nx.begin(), cell.nx.end(), out.nx.begin() + at);
            std::copy(cell.nz.begin(), cell.nz.end(), out.nz.begin() + at);
            std::copy(cell.xi.begin(), cell.xi.end(), out.xi.begin() + at);
            std::copy(cell.pk_rms.begin(), cell.pk_rms.end(), out.pk_rms.begin() + at);
            std::copy(cell.zupusd.begin(), cell.zupusd.end(), out.zupusd.begin() + at);
            std::copy(cell.durex.begin(), cell.durex.end(), out.durex.begin() + at);
            std::copy(cell.arias.begin(), cell.arias.end(), out.arias.begin() + at);
            console << cell.console;
        },
        ncells);
    out.console = console.str();
    return out;
}

// Simulates nsims records for one magnitude and distance, keeping every time series as well as the
// peaks and their statistics. Workers synthesize and measure; the running sums are touched only in
// the consumer. The Fourier arrays are filled only when fourier is true.
SimResult simulate(const Model& m, float amag, float r, int32_t nsims, float seed,
                   const std::vector<float>& periods, float damping, int32_t threads,
                   bool fourier) {
    if (!m.td_error.empty()) throw textio::Fatal(m.td_error);
    ParameterSet p = m.td;
    set_pi(p);
    p.magdist.amag = amag;
    p.magdist.r = r;
    p.misc.new_mr = 1;
    p.rs.damp = damping;
    p.tdsim_params.nsims = nsims;
    p.tdsim_params.seed = seed;
    require_simulations(p, "simulate");

    SimResult out;
    out.nsims = nsims;
    out.nper = static_cast<int32_t>(periods.size());
    out.dt = p.tdsim_params.dt;
    out.twopi = p.const_params.twopi;
    try {
        // The layout comes first because npw2 sizes the series, the sums and the transforms below.
        get_npts(p, out.nstart, out.nstop, out.npw2, out.te);
    } catch (const textio::Fatal& e) {
        rethrow_with_console(e, "");
    }
    const auto npw2 = static_cast<std::size_t>(out.npw2);
    const auto ns = static_cast<std::size_t>(nsims);
    const auto nper = static_cast<std::size_t>(out.nper);
    // One row of npw2 samples per simulation, so memory grows with nsims times npw2 for four
    // series.
    for (auto* v : {&out.acc, &out.vel, &out.dis, &out.a_sq_int}) v->resize(ns * npw2);
    for (auto* v : {&out.pga, &out.pgv, &out.pgd, &out.arias}) v->resize(ns);
    out.psv.resize(ns * nper);
    out.mean_psv.resize(nper);
    out.sd_psv.resize(nper);

    const char psvcalc = nper > 0 ? 'y' : 'n';
    RecordSums sums(p, periods.data(), out.nper, psvcalc, out.npw2);
    restart_random_stream(p);
    const RecordSynthesis synthesis(p, out.nstart, out.nstop, out.npw2, out.te);
    FourierSums fas(out.npw2, p.tdsim_params.dt);

    threads = std::clamp(threads, int32_t{1}, std::max(nsims, int32_t{1}));
    // One transform buffer per worker, so that threads do not share scratch space. It gets its
    // size on the worker's first record and keeps it afterwards.
    std::vector<std::vector<std::complex<float>>> spectra(static_cast<std::size_t>(threads));
    struct Values {
        RecordValues record;
        std::vector<float> amplitudes;
    };
    textio::Progress quiet(false, "korva", nullptr);
    std::ostringstream progress_lines;
    simulate_records(
        p, synthesis, nsims, out.nper, progress_lines, RecordRun{threads, &quiet},
        [&](int32_t isim, int32_t worker, RecordWork& work) {
            Values v;
            if (fourier) {
                auto& spectrum = spectra[static_cast<std::size_t>(worker)];
                spectrum.resize(npw2);
                v.amplitudes.resize(static_cast<std::size_t>(fas.nf));
                fas.amplitudes(work.acc.data(), spectrum.data(), v.amplitudes.data());
            }
            // Simulations count from 1: with npw2 = 1024, the third record starts at 2048. Rows do
            // not overlap, so workers can fill them without a lock.
            const std::size_t at = static_cast<std::size_t>(isim - 1) * npw2;
            // measure hands back the record it is told to save: this one, into its row
            v.record = sums.measure(work, isim, isim, out.acc.data() + at, out.vel.data() + at,
                                    out.dis.data() + at);
            std::copy(work.a_sq_int.begin(), work.a_sq_int.end(), out.a_sq_int.begin() + at);
            return v;
        },
        [&](int32_t isim, Values& v) {
            const auto i = static_cast<std::size_t>(isim - 1);
            out.pga[i] = v.record.pga;
            out.pgv[i] = v.record.pgv;
            out.pgd[i] = v.record.pgd;
            out.arias[i] = arias_intensity(p.const_params.pi, v.record.q);
            std::copy(v.record.psv.begin(), v.record.psv.end(), out.psv.begin() + i * nper);
            if (fourier) fas.add(v.amplitudes.data());
            sums.add(v.record);
        });
    // Runs after simulate_records has returned, when the consumer has added the records to the
    // sums.
    sums.statistics(nsims, out.mean_psv.data(), out.sd_psv.data(), out.mean_pga, out.sd_pga,
                    out.mean_pgv, out.sd_pgv, out.mean_pgd, out.sd_pgd, out.mean_arias,
                    out.sd_arias);
    if (fourier) {
        std::ostringstream columns;
        // The column text itself is not used. The copies below take fas.sum and fas.sum_sq as mean
        // and rms in the state this call leaves them, so it must stay ahead of them.
        write_fstd_columns(p, columns, "", fas, nsims);
        out.freq = fas.freq;
        out.last_fas = fas.last;
        out.mean_fas = fas.sum;
        out.rms_fas = fas.sum_sq;
        out.model_fas.resize(out.freq.size());
        // The model is evaluated at the records' own frequencies, so the spectra can be compared
        // entry by entry.
        for (std::size_t k = 0; k < out.freq.size(); ++k)
            out.model_fas[k] = static_cast<float>(spect_amp(p, out.freq[k]));
    }
    return out;
}

}  // namespace korva::engine
