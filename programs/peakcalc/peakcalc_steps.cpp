#include "programs/peakcalc/peakcalc_steps.hpp"

#include <algorithm>
#include <sstream>

#include "recipes/parallel.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/source.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

// Response spectra are computed when the psv answer was yes and there is a period.
bool spectra_wanted(const FrameState& st) { return st.psv() && st.nper > 0; }

PeakByproducts byproducts(const ParameterSet& p) {
    PeakByproducts b;
    b.domfreq = p.misc.domfreq;
    b.eps = p.rv.eps;
    b.nx = p.rv.nx;
    b.nz = p.rv.nz;
    b.pk_rms = p.rv.pk_rms;
    return b;
}

// The ordinates of a pair: pgd, pgv, pga (idisvelacc 0, 1, 2), then the response at
// each period.
constexpr int32_t kGroundPeaks = 3;
constexpr const char* kGroundProgress[kGroundPeaks] = {"  Patience! Computing peak displacement",
                                                       "  Patience! Computing peak velocity",
                                                       "  Patience! Computing peak acceleration"};

// Ordinate k of the pair on the worker's parameter set.
RvOrdinate compute_ordinate(ParameterSet& p, const FrameState& st, RvMoments mode,
                            const MomentGrid& grid, int32_t k) {
    RvOrdinate o;
    std::ostringstream console;
    try {
        if (k < kGroundPeaks) {
            p.const_params.igm_or_osc = 1;
            p.const_params.idisvelacc = k;
        } else {
            p.const_params.igm_or_osc = 2;
            p.rs.perosc = st.per[static_cast<std::size_t>(k - kGroundPeaks)];
        }
        if (mode == RvMoments::grid) {
            // the grid holds the spectrum; the pair's source values are the worker's own
            set_pi(p);
            spect_scale(p, console);
            const_am0_gsprd(p);
            gm_rv_grid(p, grid, o.peak, console);
        } else {
            gm_rv(p, o.peak, console);
        }
        o.bp = byproducts(p);
        o.arias = p.rv.arias;
        o.zupusd = p.rv.zupusd;
    } catch (...) {
        o.failure = std::current_exception();
    }
    o.console = console.str();
    return o;
}

// The by-products of a peak after its value, from column 43 on.
constexpr const char* kPeakLineTail = "0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2";

void write_peak_line(std::ostream& s, const char* head, float peak, const PeakByproducts& b) {
    textio::write(s, std::string(head) + "," + kPeakLineTail, peak, b.domfreq, b.eps, b.nx, b.nz,
                  b.pk_rms);
}

void write_peak_heading(std::ostream& s, const char* tab, const char* name) {
    textio::write(s, std::string(tab) + ",A,T43,A,T54,A,T63,A,T71,A,T74,A", name, "domfreq", "eps",
                  "nx", "nz", "pk_rms");
}

}  // namespace

std::array<std::string, 4> psv_column_labels(const std::string& trimmed_name) {
    constexpr std::size_t kStemPlaces = 8;
    const std::size_t dot = trimmed_name.find('.');
    std::string stem;
    if (dot != std::string::npos) stem = trimmed_name.substr(0, std::min(dot, kStemPlaces));
    stem.resize(kStemPlaces, '_');
    return {" sd:" + stem, "psv:" + stem, "psa:" + stem, "psa/pga:" + stem};
}

void PeakcalcSteps::after_echo(ParameterSet& p, FrameState& st) {
    p.rv.fup = fup_from_filters(p);
    textio::write(st.summary, "A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);
    st.con.write("A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);

    st.con.prompt_line("   Override this value (y,n)? ");
    if (st.con.read_char() != 'Y') return;
    st.con.prompt_line("     Enter new value for fup: ");
    st.con.read(p.rv.fup);
    require(p.rv.fup > 0.0f, st.con.answers(), "fup", p.rv.fup,
            "the upper frequency of the spectral integrals must be positive (Hz)");
    st.con.write("A,1X,F8.3", "     You entered fup = ", p.rv.fup);
    textio::write(st.summary, "A,1P,E10.3",
                  " calculated fup overridden; fup from user = ", p.rv.fup);
}

void PeakcalcSteps::open_pair_files(ParameterSet&, FrameState& st) {
    if (!spectra_wanted(st)) return;

    std::string name;
    do {
        st.con.prompt_line(" Enter name of column file for psv results: ");
        f_psv = std::string(80, ' ');
        f_psv = st.con.read_name();
        textio::trim_c(f_psv, nc_f_psv);
        name = f_psv.substr(0, static_cast<std::size_t>(nc_f_psv));
    } while (st.con.refused_as_input(name, "psv column file"));
    psv = open_output_file(name, "psv column file");
    st.column_file_name = f_psv;

    const auto labels = psv_column_labels(name);
    textio::write(psv, "T7,A,T15,A,T19,A,T32,A,T45,A,T58,A,T75,A", "per", "freq", labels[0],
                  labels[1], labels[2], labels[3], "domfrqpsv");

    peak_motion_dialogue(st);
}

void PeakcalcSteps::compute_pair(ParameterSet& p, FrameState& st) {
    const int32_t nspectra = spectra_wanted(st) ? st.nper : 0;
    const int32_t n = kGroundPeaks + nspectra;
    spectra.clear();
    spectra_failure = nullptr;

    // In grid mode the pair's grid serves all its ordinates; what building it writes
    // (or its failure) comes where the first ordinate's computation would write it.
    MomentGrid grid;
    std::string grid_console;
    std::exception_ptr grid_failure;
    if (moments == RvMoments::grid) {
        std::ostringstream console;
        try {
            build_moment_grid(p, p.rs.damp, grid, console);
        } catch (...) {
            grid_failure = std::current_exception();
        }
        grid_console = console.str();
    }

    const int32_t threads = recipes::thread_count(st.cl.threads);
    std::vector<std::unique_ptr<ParameterSet>> workers;
    for (int32_t w = 0; w < std::min(threads, n); ++w)
        workers.push_back(std::make_unique<ParameterSet>(p));
    textio::Progress progress(st.cl, "peakcalc");
    progress.begin(n, "ordinates");
    std::ostream& out = st.con.out();
    recipes::ordered_parallel(
        grid_failure ? 0 : n, threads,
        [&](int32_t k, int32_t w) {
            ParameterSet& pw = *workers[static_cast<std::size_t>(w)];
            RvOrdinate o = compute_ordinate(pw, st, moments, grid, k);
            // the state the serial run leaves for the pair header (after pga) and for
            // the next pair (after the last ordinate)
            if (k == kGroundPeaks - 1 || k == n - 1) o.state = std::make_unique<ParameterSet>(pw);
            return o;
        },
        [&](int32_t k, RvOrdinate& o) {
            if (spectra_failure) return;  // nothing after a failed period is written
            if (progress.item_lines()) {
                if (k < kGroundPeaks) {
                    st.con.write("A", kGroundProgress[k]);
                } else {
                    st.con.write("A,I3,A,I3,A", "+ Patience! Computing response spectra number ",
                                 k - kGroundPeaks + 1, " out of ", st.nper, " periods.");
                }
            }
            out << o.console;
            if (o.failure) {
                out.flush();
                if (k < kGroundPeaks) std::rethrow_exception(o.failure);
                spectra_failure = o.failure;
                return;
            }
            if (o.state) p = *o.state;
            progress.advance();
            if (k == 0) {
                pgd = o.peak;
                bp_pgd = o.bp;
            } else if (k == 1) {
                pgv = o.peak;
                bp_pgv = o.bp;
            } else if (k == 2) {
                pga = o.peak;
                bp_pga = o.bp;
                arias = o.arias;
            } else {
                spectra.push_back(std::move(o));
            }
        },
        n);  // every ordinate is kept for the result lines
    progress.end();
    if (grid_failure) {
        if (progress.item_lines()) st.con.write("A", kGroundProgress[0]);
        out << grid_console;
        out.flush();
        std::rethrow_exception(grid_failure);
    }
}

void PeakcalcSteps::write_pair_results(ParameterSet& p, FrameState& st) {
    std::ostream& s = st.summary;
    write_peak_heading(s, "T31", "pga(cm/s2)");
    write_peak_line(s, "1P,T31,E10.2", pga, bp_pga);
    write_peak_heading(s, "T32", "pgv(cm/s)");
    write_peak_line(s, "1P,T32,E9.2", pgv, bp_pgv);
    write_peak_heading(s, "T34", "pgd(cm)");
    write_peak_line(s, "1P,T32,E9.2", pgd, bp_pgd);
    textio::write(s, "T19,A", "Arias intensity (cm/s)");
    textio::write(s, "1P,T32,E9.2", arias);

    if (spectra_wanted(st)) {
        textio::write(s, "2X,A,F6.3", " Fractional oscillator damping = ", p.rs.damp);
        textio::write(s, "T3,A,4X,A,1X,A,1X,A,1X,A,4X,A,5X,A,5X,A,1X,A,1X,A", "per(s)", "freq",
                      "psv(cm/s)", "psa(cm/s2)", "domfreq", "eps", "nx", "nz", "pk_rms", "zupusd");
        const float twopi = p.const_params.twopi;
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            const RvOrdinate& o = spectra[i];
            const float psv_i = o.peak;
            const float perosc = st.per[i];
            const float freq = 1.0f / perosc;
            const float omega = twopi / perosc;
            const float psa = omega * psv_i;
            const float sd = psv_i / omega;
            textio::write(s,
                          "T2,F7.3,1X,F7.3,1P,1X,E9.2,1X,E10.2,0P,1X,F7.2,1X,F6.4,1X,F6.1,1X,"
                          "F6.1,1X,F6.2,2X,F5.2",
                          perosc, freq, psv_i, psa, o.bp.domfreq, o.bp.eps, o.bp.nx, o.bp.nz,
                          o.bp.pk_rms, o.zupusd);
            textio::write(psv,
                          "1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,T47,E10.3,0P,T67,F7.3,T75,F9.4",
                          perosc, freq, sd, psv_i, psa, psa / pga, o.bp.domfreq);
        }
        if (spectra_failure) std::rethrow_exception(spectra_failure);
        close_output_file(psv, "psv column file \"" + f_psv.substr(0, nc_f_psv) + "\"");
    }

    finish_peak_motion_file(p, st, pga, pgv, pgd);
}

}  // namespace korva
