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
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datetime/datetime.hpp"
#include "korva/parameter_set.hpp"
#include "peakscan_help.hpp"
#include "recipes/parallel.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rv_subs/moment_grid.hpp"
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

constexpr float kGPerGal = 0.0010193679f;  // 1/981: cm/s^2 to g

// Asks for the control file until one of that name exists; an empty answer takes
// peakscan.ctl. The end of standard input ends the run with a diagnostic.
std::string ask_control_file(textio::Console& con, const textio::CommandLine& cl) {
    return textio::trimmed(textio::control_file_answer(
        con,
        {" Enter name of control file (cr = peakscan.ctl; ctl-brk to quit): ", false,
         "peakscan.ctl", " ******* FILE DOES NOT EXIST ******* "},
        cl));
}

// True when the line holds nothing but blanks, tabs and commas: such lines carry no case.
bool holds_no_value(const std::string& line) {
    return line.find_first_not_of(" \t,") == std::string::npos;
}

// One case line: damping, period (s; negative: pgv, 0: pga), magnitude and distance (km),
// and the magnitude-distance pair it belongs to.
struct Case {
    float damp = 0.0f;
    float perosc = 0.0f;
    float amag = 0.0f;
    float r = 0.0f;
    int32_t pair = 0;
};

// Reads the next case; false at the end of the control file. Empty lines before a case
// (or at the end) are passed over.
bool read_case(textio::FreeReader& ctl, Case& c) {
    std::string line;
    for (;;) {
        if (!ctl.read_line(line)) return false;
        if (!holds_no_value(line)) break;
    }
    ctl.back_one_line();
    ctl.read(c.damp, c.perosc, c.amag, c.r);
    // the damping counts only for the response at a positive period
    if (c.perosc > 0.0f) require_damping(ctl, "damp", c.damp);
    require_magnitude(ctl, "amag", c.amag);
    require_distance(ctl, "r", c.r);
    return true;
}

// The case list to the end of the control file, each case numbered with its pair (in the
// order the pairs first appear). A line that cannot be read ends the list; its failure is
// kept in `read_failure`, to end the run once the cases before it are written.
std::vector<Case> read_cases(textio::FreeReader& ctl, std::vector<Case>& pairs,
                             std::exception_ptr& read_failure) {
    std::vector<Case> cases;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> pair_of;
    try {
        Case c;
        while (read_case(ctl, c)) {
            const auto key =
                std::make_pair(std::bit_cast<uint32_t>(c.amag), std::bit_cast<uint32_t>(c.r));
            auto [it, added] = pair_of.emplace(key, static_cast<int32_t>(pairs.size()));
            if (added) pairs.push_back(c);
            // the pair's grid serves the smallest damping among its cases
            Case& first = pairs[static_cast<std::size_t>(it->second)];
            first.damp = std::min(first.damp, c.damp);
            c.pair = it->second;
            cases.push_back(c);
        }
    } catch (...) {
        read_failure = std::current_exception();
    }
    return cases;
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
PairMotion compute_pair(ParameterSet& p, const Case& pair, RvMoments mode) {
    PairMotion m;
    std::ostringstream console;
    try {
        p.magdist.amag = pair.amag;
        p.magdist.r = pair.r;
        p.const_params.igm_or_osc = 1;
        p.const_params.idisvelacc = 2;
        if (mode == RvMoments::grid) {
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
CaseMotion compute_case(ParameterSet& p, const Case& c, const PairMotion& pair, RvMoments mode) {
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
        if (mode == RvMoments::grid) {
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
    textio::write(summary, "A,1P,4(1X,E10.3),A", " perosc, amag, r, kappa, Time Stop: ", c.perosc,
                  c.amag, c.r, kappa_f(p, c.amag), t_stop);
    float elapsed = 0.0f;
    time_diff(t_start, t_stop, elapsed);
    textio::write(summary, "A,1X,1P,E10.3", " Elapsed time (sec): ", elapsed);
}

void peakscan(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl,
              RvMoments mode) {
    set_pi(p);
    banner(con.out());
    shard::Run run("peakscan", cl);

    const std::string f_ctl = run.control(ask_control_file(con, cl));
    textio::FreeReader ctl(f_ctl);
    auto text_line = [&ctl] { return ctl.read_line_padded(80); };
    auto name_line = [&ctl] { return textio::trimmed(ctl.read_name_line()); };

    text_line();
    const std::string title = text_line();
    text_line();
    const std::string f_params = name_line();
    text_line();
    const std::string f_summary = name_line();
    text_line();
    const std::string f_column = name_line();
    text_line();
    const std::string stem =
        textio::trimmed(text_line().substr(1, 4));  // the first character is never part of it

    textio::RunInputs inputs;
    inputs.add(f_ctl, "control file");
    inputs.add(f_params, "parameter file");
    textio::refuse_input(f_column, "column file", inputs);
    std::ofstream summary = run.output(f_summary, "summary file", inputs);
    banner(summary);
    textio::write(summary, "A", title);
    textio::write(summary, "2A", " summary file: ", textio::printed_name(f_summary));
    textio::write(summary, "2A", " parameter file: ", textio::printed_name(f_params));
    textio::write(summary, "2A", " control file: ", textio::printed_name(f_ctl));

    std::ofstream column = run.output(f_column, "column file", inputs);
    textio::write(column, "T2,A,T8,A,T13,A,T20,A,T31,A,T38,A,T52,A,T64,A", "indx", "damp",
                  "T:" + stem, "M:" + stem, "R:" + stem, "psa(cgs):" + stem, "psa(g)" + stem,
                  "Arias(cgs):" + stem);

    std::string date(10, ' ');
    std::string time(11, ' ');
    get_date(date, 10);
    get_time(time, 11);
    run.run_start(date, time);
    textio::write(summary, "A", " *** Results computed using PEAKSCAN ***");
    textio::write(summary, "2A", " Date: ", date);
    textio::write(summary, "2A", " Time: ", time);

    get_params(p, run.input(f_params), 0);
    write_params(p, summary, 0);
    p.rv.fup = fup_from_filters(p);
    textio::write(summary, "A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);
    summary.flush();  // the header and echo are kept whatever ends the run
    column.flush();

    text_line();
    std::vector<Case> pairs;
    std::exception_ptr read_failure;
    const std::vector<Case> cases = read_cases(ctl, pairs, read_failure);
    const auto ncases = static_cast<int32_t>(cases.size());
    const auto npairs = static_cast<int32_t>(pairs.size());
    // The cases are the items of a shard; a shard computes the pairs of its own cases only,
    // and a merge takes every value from the shards' parts.
    if (run.mode() != shard::Mode::whole) run.set_items(ncases);
    std::vector<char> pair_needed(static_cast<std::size_t>(npairs), 0);
    for (int32_t k = 0; k < ncases; ++k)
        if (run.computes(k))
            pair_needed[static_cast<std::size_t>(cases[static_cast<std::size_t>(k)].pair)] = 1;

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
            return compute_case(worker(w), c, pair_motion[static_cast<std::size_t>(c.pair)], mode);
        },
        [&](int32_t k, CaseMotion& m) {
            if (!run.owns(k)) {  // another shard's case
                progress.advance();
                return;
            }
            const Case& c = cases[static_cast<std::size_t>(k)];
            const PairMotion& pm = pair_motion[static_cast<std::size_t>(c.pair)];
            out << pm.console;
            if (pm.failure) {
                out.flush();
                std::rethrow_exception(pm.failure);
            }
            t_start = m.t_start;
            textio::write(summary, "2A", " Time Start: ", t_start);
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
            textio::write(
                column, "1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3",
                k + 1, c.damp, c.perosc, c.amag, c.r, value, value_g, arias);
            column.flush();
            summary.flush();
            progress.advance();  // a stop asked for ends the run here, the case written
        },
        ncases);  // a case's result is a few lines: no window to hold a worker back
    progress.end();
    if (read_failure) std::rethrow_exception(read_failure);

    // The closing stop line reports the last case; a control file without cases has
    // nothing to report, and the files end after their headings.
    if (ncases > 0) {
        std::string t_stop(11, ' ');
        get_time(t_stop, 11);
        write_stop_lines(p, summary, cases.back(), t_start, t_stop);
    } else {
        std::cerr << f_ctl << ": no case lines after line 11, nothing computed\n";
    }
    textio::close_output_file(column, "column file \"" + f_column + "\"");
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
    run.finish();
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{
        "peakscan", kHelpText, true,
        shard::with_shard_options(
            {{"rv-moments", "MODE", "spectral moments: adaptive (default) or grid"}})};
    return textio::run_program(argc, argv, info, [&info](const textio::CommandLine& cl) {
        const korva::RvMoments mode = korva::rv_moments_mode(
            textio::option_choice(cl, info, "rv-moments", {"adaptive", "grid"}, "adaptive"));
        auto p = std::make_unique<korva::ParameterSet>();
        textio::Console con;
        korva::peakscan(*p, con, cl, mode);
    });
}
