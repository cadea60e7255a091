// peakscan: random-vibration peaks for a free list of cases read from a control file,
// each case a damping, a period, a magnitude and a distance. A case gives peak ground
// velocity (negative period), peak ground acceleration (period 0) or the pseudo-
// acceleration response at the period, in cm/s^2 and in g, with the Arias intensity of
// the case's ground acceleration, one line per case in the column file.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datetime/datetime.hpp"
#include "korva/parameter_set.hpp"
#include "korva/units.hpp"
#include "peakscan_help.hpp"
#include "programs/frame/batch.hpp"
#include "recipes/parallel.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rv_subs/moment_grid.hpp"
#include "rv_subs/peak_calculator_option.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/site.hpp"
#include "rvtdsubs/source.hpp"
#include "shard/shard.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/stop.hpp"
#include "textio/text.hpp"

namespace korva {
namespace {

// The case list to the end of the control file, each case numbered with its pair (in the
// order the pairs first appear); a pair's grid serves the smallest damping among its
// cases. A case that cannot be read ends the list; its failure is kept in the list, to
// end the run once the cases before it are written.
struct ScanCases {
    CaseList list;
    std::vector<int32_t> pair_of;  // per case
    std::vector<Case> pairs;       // the first case of each pair
};

ScanCases read_scan_cases(textio::FreeReader& ctl) {
    ScanCases sc;
    sc.list = read_cases(ctl);
    std::map<std::pair<uint32_t, uint32_t>, int32_t> pair_of;
    for (const Case& c : sc.list.cases) {
        const auto key =
            std::make_pair(std::bit_cast<uint32_t>(c.amag), std::bit_cast<uint32_t>(c.r));
        auto [it, added] = pair_of.emplace(key, static_cast<int32_t>(sc.pairs.size()));
        if (added) sc.pairs.push_back(c);
        Case& first = sc.pairs[static_cast<std::size_t>(it->second)];
        first.damp = std::min(first.damp, c.damp);
        sc.pair_of.push_back(it->second);
    }
    return sc;
}

// What every case of a pair shares: its ground acceleration (the Arias intensity of each
// case, and the value of a pga case), with the console lines it wrote, and in grid mode
// the pair's moment grid.
struct PairMotion {
    MomentGrid grid;
    float pga = 0.0f;
    float arias = 0.0f;
    std::string console;
    std::exception_ptr failure;
};

// The value of one case (pgv, pga or psa) with the console lines of its computation and
// the clock around it.
struct CaseMotion {
    float value = 0.0f;
    std::string console;
    std::string t_start = std::string(11, ' ');
    std::string t_stop = std::string(11, ' ');
    std::exception_ptr failure;
};

// The pair's source values and its ground acceleration on the worker's parameter set.
PairMotion compute_pair(ParameterSet& p, const Case& pair, RvMomentsMode mode) {
    PairMotion m;
    std::ostringstream console;
    try {
        p.magdist.amag = pair.amag;
        p.magdist.r = pair.r;
        p.const_params.igm_or_osc = 1;
        p.const_params.idisvelacc = 2;
        if (mode == RvMomentsMode::grid) {
            build_moment_grid(p, pair.damp, m.grid, console);
            gm_rv_grid(p, m.grid, m.pga, console);
        } else {
            gm_rv(p, m.pga, console);
        }
        m.arias = p.rv.arias;
    } catch (...) {
        m.failure = std::current_exception();
    }
    m.console = console.str();
    return m;
}

// The case's own value on the worker's parameter set; a pga case takes its pair's.
CaseMotion compute_case(ParameterSet& p, const Case& c, const PairMotion& pair,
                        RvMomentsMode mode) {
    CaseMotion m;
    get_time(m.t_start, 11);
    if (pair.failure) return m;  // the run ends at the pair's failure
    if (c.perosc == 0.0f) {
        m.value = pair.pga;
        m.console = pair.console;
        get_time(m.t_stop, 11);
        return m;
    }
    std::ostringstream console;
    try {
        p.rs.damp = c.damp;
        p.rs.perosc = c.perosc;
        p.magdist.amag = c.amag;
        p.magdist.r = c.r;
        p.const_params.igm_or_osc = c.perosc > 0.0f ? 2 : 1;
        p.const_params.idisvelacc = 1;
        float v = 0.0f;
        if (mode == RvMomentsMode::grid) {
            set_pi(p);
            spect_scale(p, console);
            const_am0_gsprd(p);
            gm_rv_grid(p, pair.grid, v, console);
        } else {
            gm_rv(p, v, console);
        }
        // pseudo-acceleration from the pseudo-velocity
        m.value = c.perosc > 0.0f ? (p.const_params.twopi / c.perosc) * v : v;
    } catch (...) {
        m.failure = std::current_exception();
    }
    m.console = console.str();
    get_time(m.t_stop, 11);
    return m;
}

void write_stop_lines(const ParameterSet& p, std::ostream& summary, const Case& c,
                      const std::string& t_start, const std::string& t_stop) {
    write_case_stop(summary, c.perosc, c.amag, c.r, kappa_f(p, c.amag), t_stop);
    write_elapsed(summary, t_start, t_stop);
}

void peakscan(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl,
              RvMomentsMode mode) {
    set_pi(p);
    banner(con.out());
    shard::Run run("peakscan", cl);

    const std::string f_ctl =
        run.control(textio::trimmed(ask_control_file(con, cl, {.program = "peakscan"})));
    ControlReader ctl(f_ctl);
    const CaseListControl items = read_case_list_control(ctl);
    const std::string& f_params = items.f_params;
    const std::string& f_summary = items.f_summary;
    const std::string& f_column = items.f_column;
    const textio::RunInputs& inputs = items.inputs;
    std::ofstream summary = run.output(f_summary, "summary file", inputs);
    write_case_list_head(summary, items);

    std::ofstream column = run.output(f_column, "column file", inputs);
    std::optional<textio::CsvFile> csv;
    if (cl.csv && !run.output_path(f_column).empty()) {
        csv.emplace(run.output_path(textio::csv_name_beside(f_column)), "column CSV file", inputs);
        write_case_csv_header(*csv);
    }
    write_case_heading(column, items.label);

    RunClock clock = read_clock();
    run.run_start(clock.date, clock.time);
    write_run_header(summary, "PEAKSCAN", clock);

    get_params(p, run.input(f_params), 0);
    write_params(p, summary, 0);
    p.rv.fup = fup_from_filters(p);
    textio::write(summary, "A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);
    summary.flush();  // the header and echo are kept whatever ends the run
    column.flush();

    ctl.skip();  // the heading of the cases
    const ScanCases scan = read_scan_cases(ctl.reader());
    const std::vector<Case>& cases = scan.list.cases;
    const std::vector<Case>& pairs = scan.pairs;
    const auto ncases = static_cast<int32_t>(cases.size());
    const auto npairs = static_cast<int32_t>(pairs.size());
    // The cases are the items of a shard; a shard computes the pairs of its own cases only,
    // and a merge takes every value from the shards' parts.
    if (run.mode() != shard::Mode::whole) run.set_items(ncases);
    std::vector<char> pair_needed(static_cast<std::size_t>(npairs), 0);
    for (int32_t k = 0; k < ncases; ++k)
        if (run.computes(k))
            pair_needed[static_cast<std::size_t>(scan.pair_of[static_cast<std::size_t>(k)])] = 1;

    // The pairs' ground accelerations, then the cases, computed on the threads with one
    // parameter set per worker; every case's lines are written in list order.
    const int32_t threads = recipes::thread_count(cl.threads);
    std::vector<std::unique_ptr<ParameterSet>> workers;
    for (int32_t w = 0; w < std::min(threads, ncases); ++w)
        workers.push_back(std::make_unique<ParameterSet>(p));
    auto worker = [&workers](int32_t w) -> ParameterSet& {
        return *workers[static_cast<std::size_t>(w)];
    };
    std::vector<PairMotion> pair_motion(static_cast<std::size_t>(npairs));
    recipes::ordered_parallel(
        npairs, threads,
        [&](int32_t k, int32_t w) {
            if (!pair_needed[static_cast<std::size_t>(k)]) return PairMotion{};
            return compute_pair(worker(w), pairs[static_cast<std::size_t>(k)], mode);
        },
        [&](int32_t k, PairMotion& m) { pair_motion[static_cast<std::size_t>(k)] = std::move(m); },
        npairs);  // every pair is kept for its cases

    textio::Progress progress(cl, "peakscan");
    progress.begin(ncases, "cases");
    std::ostream& out = con.out();
    const char* const layout = "A,1X,F5.2,1X,F6.1,1X,F5.2";
    std::string t_start(11, ' ');
    recipes::ordered_parallel(
        ncases, threads,
        [&](int32_t k, int32_t w) {
            if (!run.computes(k)) {  // a merge: the values come from the parts
                CaseMotion m;
                get_time(m.t_start, 11);
                get_time(m.t_stop, 11);
                return m;
            }
            const Case& c = cases[static_cast<std::size_t>(k)];
            return compute_case(worker(w), c,
                                pair_motion[static_cast<std::size_t>(scan.pair_of[k])], mode);
        },
        [&](int32_t k, CaseMotion& m) {
            if (!run.owns(k)) {  // another shard's case
                progress.advance();
                return;
            }
            const Case& c = cases[static_cast<std::size_t>(k)];
            const PairMotion& pm =
                pair_motion[static_cast<std::size_t>(scan.pair_of[static_cast<std::size_t>(k)])];
            out << pm.console;
            if (pm.failure) {
                out.flush();
                std::rethrow_exception(pm.failure);
            }
            t_start = m.t_start;
            write_time_start(summary, t_start);
            if (progress.item_lines()) {
                textio::write(out, "A", "");
                const char* patience =
                    c.perosc < 0.0f
                        ? "+ Patience! Computing pgv for perosc, r, m = "
                        : (c.perosc == 0.0f ? "+ Patience! Computing pga for perosc, r, m = "
                                            : "+ Patience! Computing psa for perosc, r, m = ");
                textio::write(out, layout, patience, c.perosc, c.r, c.amag);
            }
            out << m.console;
            if (m.failure) {
                out.flush();
                std::rethrow_exception(m.failure);
            }
            if (c.perosc <= 0.0f) write_stop_lines(p, summary, c, t_start, m.t_stop);
            float value = m.value;
            float arias = pm.arias;
            if (run.merging()) {
                const std::vector<float> v = run.values(k);
                value = v.at(0);
                arias = v.at(1);
            }
            run.record(f_column, k, {value, arias});
            const float value_g = c.perosc < 0.0f ? value : value * kGPerGal;
            write_case_line(column, k + 1, c, value, value_g, arias);
            if (csv) write_case_csv_row(*csv, k + 1, c, value, value_g, arias);
            column.flush();
            summary.flush();
            progress.advance();  // a stop asked for ends the run here, the case written
        },
        ncases);  // a case's result is a few lines: no window to hold a worker back
    progress.end();
    if (scan.list.failure) std::rethrow_exception(scan.list.failure);

    // The closing stop line reports the last case; a control file without cases has
    // nothing to report, and the files end after their headings.
    if (ncases > 0) {
        write_stop_lines(p, summary, cases.back(), t_start, clock_time());
    } else {
        std::cerr << f_ctl << ": no case lines after line 11, nothing computed\n";
    }
    textio::close_output_file(column, "column file \"" + f_column + "\"");
    if (csv) csv->close();
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
    run.finish();
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{
        "peakscan", kHelpText, true,
        shard::with_shard_options(
            {{"rv-moments", "MODE", "spectral moments: adaptive (default) or grid"},
             korva::peak_calculator_option_entry()})};
    return textio::run_program(argc, argv, info, [&info](const textio::CommandLine& cl) {
        const korva::RvMomentsMode mode = korva::rv_moments_mode(
            textio::option_choice(cl, info, "rv-moments", {"adaptive", "grid"}, "adaptive"));
        const korva::PeakCalculator calc = korva::peak_calculator_option(cl, info);
        auto p = std::make_unique<korva::ParameterSet>();
        p->rv.peak_calc = static_cast<int32_t>(calc);
        textio::Console con;
        korva::peakscan(*p, con, cl, mode);
    });
}
