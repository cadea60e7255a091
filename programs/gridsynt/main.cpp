// gridsynt: time-domain ground motions by the stochastic method for a list of cases read
// from a control file. Each case (damping, oscillator period, magnitude, distance) is
// simulated nsims times by gm_td; its line in the column file holds the mean
// pseudo-acceleration response at the period (pga for a period of 0, pgv for a negative
// period) and the mean Arias intensity, and two lines of timing go to the summary file.
//
// Control file, one item after each skipped heading line:
//   1 heading, 2 title, 3 heading, 4 parameter file, 5 heading, 6 summary file,
//   7 heading, 8 column file, 9 heading, 10 column label (columns 2 to 5),
//   11 heading of the cases, then the cases, damp, perosc, amag, r (read by the batch
//   frame's rule for case lists, programs/frame/batch.hpp).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "datetime/datetime.hpp"
#include "gm_td/gm_td.hpp"
#include "gm_td/record_sums.hpp"
#include "gridsynt_help.hpp"
#include "korva/parameter_set.hpp"
#include "korva/units.hpp"
#include "programs/frame/batch.hpp"
#include "recipes/memory_budget.hpp"
#include "recipes/parallel.hpp"
#include "recipes/parallel_staged.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/site.hpp"
#include "shard/shard.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/finite.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/text.hpp"

namespace korva {
namespace {

// The cases grouped by magnitude-distance pair: every case of a pair is computed from the
// same records (the random stream restarts for every case), so a pair's records are
// simulated once, and each record drives the distinct oscillators of its cases at once.
struct PairPlan {
    struct Pair {
        float amag = 0.0f;
        float r = 0.0f;
        std::vector<float> per;   // distinct oscillators (perosc > 0) of the pair's cases
        std::vector<float> damp;  // and their dampings
    };
    std::vector<Pair> pairs;       // in the order of their first case
    std::vector<int32_t> pair_of;  // per case
    std::vector<int32_t> osc_of;   // per case: its oscillator in the pair, -1 for none
};

bool same_bits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

PairPlan plan_pairs(const std::vector<Case>& cases) {
    PairPlan plan;
    for (const Case& c : cases) {
        int32_t j = 0;
        const auto npairs = static_cast<int32_t>(plan.pairs.size());
        while (j < npairs &&
               !(same_bits(plan.pairs[j].amag, c.amag) && same_bits(plan.pairs[j].r, c.r))) {
            ++j;
        }
        if (j == npairs) plan.pairs.push_back({c.amag, c.r, {}, {}});
        PairPlan::Pair& pair = plan.pairs[j];
        int32_t k = -1;
        if (c.perosc > 0.0f) {
            const auto nosc = static_cast<int32_t>(pair.per.size());
            k = 0;
            while (k < nosc &&
                   !(same_bits(pair.per[k], c.perosc) && same_bits(pair.damp[k], c.damp))) {
                ++k;
            }
            if (k == nosc) {
                pair.per.push_back(c.perosc);
                pair.damp.push_back(c.damp);
            }
        }
        plan.pair_of.push_back(j);
        plan.osc_of.push_back(k);
    }
    return plan;
}

// What a case's lines need: the means over its records.
struct CaseResult {
    float psv = 0.0f;  // at the case's period, when it is positive
    float pga = 0.0f;
    float pgv = 0.0f;
    float arias = 0.0f;
};

// Simulates the records of every pair, nsims each, on `threads` threads, and calls
// write_case(case, result) for every case in the order of the list, as soon as its pair
// and the cases before it are done. Each pair's records are those gm_td simulates for any
// of its cases: the layout from get_npts and the stream restarted from the seed. The
// records of all pairs form one sequence of work: the pair's layout and spectrum, each
// record's progress through the random stream in sequence; the records themselves and
// their oscillators in parallel; the sums in record order.
// The arrays of a pair's records on each thread and once, as simulate_cases holds them:
// on each thread its work arrays and up to five staged pairs' tables (with one record per
// pair, the records staged ahead may each be of another pair).
recipes::MemoryNeed pair_memory(int32_t nstart, int32_t nstop, int32_t npw2, int32_t nosc) {
    const recipes::MemoryNeed record = record_memory(nstart, nstop, npw2, nosc);
    return {record.shared, record.per_thread + 5 * record.shared};
}

std::string pair_text(int32_t npw2, const PairPlan::Pair& pair) {
    return "records of npw2 = " + std::to_string(npw2) +
           " samples (r = " + textio::free_format(pair.r).substr(1) +
           " km, amag = " + textio::free_format(pair.amag).substr(1) + ")";
}

template <class WriteCase>
void simulate_cases(const ParameterSet& p, const std::vector<Case>& cases, const PairPlan& plan,
                    int32_t threads, const recipes::MemoryBudget& budget,
                    const textio::Progress& progress, WriteCase&& write_case) {
    if (cases.empty()) return;
    ParameterSet sim = p;  // the simulations' own parameter set
    const int32_t nsims = sim.tdsim_params.nsims;
    const auto npairs = static_cast<int32_t>(plan.pairs.size());

    struct PairWork {
        int32_t nstart = 0, nstop = 0, npw2 = 0;
        std::unique_ptr<RecordSynthesis> synthesis;
        std::unique_ptr<RecordSums> sums;
    };
    std::vector<PairWork> pair_work(static_cast<std::size_t>(npairs));
    float te = 0.0f;  // kept from pair to pair, as the box window leaves it
    auto lay_out = [&](int32_t j) {
        const PairPlan::Pair& pair = plan.pairs[j];
        PairWork& pw = pair_work[static_cast<std::size_t>(j)];
        sim.magdist.amag = pair.amag;
        sim.magdist.r = pair.r;
        sim.misc.new_mr = 1;
        get_npts(sim, pw.nstart, pw.nstop, pw.npw2, te);
        require_simulations(sim, "gm_td");
        const auto nosc = static_cast<int32_t>(pair.per.size());
        // a pair that does not fit the budget on one thread is refused at its turn
        recipes::threads_within_budget(budget, "gridsynt", pair_text(pw.npw2, pair),
                                       pair_memory(pw.nstart, pw.nstop, pw.npw2, nosc), 1);
        pw.sums = std::make_unique<RecordSums>(sim, pair.per.data(), nosc, nosc > 0 ? 'y' : 'n',
                                               pw.npw2, pair.damp.data());
        restart_random_stream(sim);
        pw.synthesis = std::make_unique<RecordSynthesis>(sim, pw.nstart, pw.nstop, pw.npw2, te);
    };
    if (nsims < 1) lay_out(0);  // ends the run with get_npts' or gm_td's message

    std::vector<std::unique_ptr<RecordWork>> workers(
        static_cast<std::size_t>(std::max(threads, int32_t{1})));
    if (static_cast<int64_t>(npairs) * nsims > INT32_MAX) {
        throw textio::Fatal("gridsynt: " + std::to_string(npairs) + " pairs of " +
                            std::to_string(nsims) +
                            " simulations are more records than one run "
                            "can count");
    }
    const int32_t ntasks = npairs * nsims;
    threads = std::clamp(threads, int32_t{1}, std::max(ntasks, int32_t{1}));

    // The threads are as many as the largest pair's arrays allow within the memory budget,
    // from every pair's layout laid out ahead on a copy of the parameter set (a layout
    // that fails, or a pair that fits on no thread, ends the run at its turn instead).
    {
        ParameterSet ahead = sim;
        float te_ahead = 0.0f;
        int32_t fewest = threads;
        int32_t worst = -1;
        int32_t worst_npw2 = 0;
        recipes::MemoryNeed worst_need;
        for (int32_t j = 0; j < npairs; ++j) {
            const PairPlan::Pair& pair = plan.pairs[j];
            ahead.magdist.amag = pair.amag;
            ahead.magdist.r = pair.r;
            ahead.misc.new_mr = 1;
            int32_t nstart = 0, nstop = 0, npw2 = 0;
            try {
                get_npts(ahead, nstart, nstop, npw2, te_ahead);
            } catch (const textio::Fatal&) {
                continue;
            }
            const recipes::MemoryNeed need =
                pair_memory(nstart, nstop, npw2, static_cast<int32_t>(pair.per.size()));
            const int32_t fit = recipes::threads_that_fit(budget, need, threads);
            if (fit > 0 && fit < fewest) {
                fewest = fit;
                worst = j;
                worst_need = need;
                worst_npw2 = npw2;
            }
        }
        if (worst >= 0) {
            threads = recipes::threads_within_budget(
                budget, "gridsynt", pair_text(worst_npw2, plan.pairs[worst]), worst_need, threads);
        }
    }

    std::vector<char> pair_done(static_cast<std::size_t>(npairs), 0);
    std::vector<CaseResult> results(static_cast<std::size_t>(npairs));
    std::vector<std::vector<float>> psv(static_cast<std::size_t>(npairs));
    std::size_t next_case = 0;

    progress.counted([&] {
        recipes::ordered_parallel_staged(
            ntasks, threads,
            [&](int32_t t) {
                const int32_t j = t / nsims;
                if (t % nsims == 0) lay_out(j);
                return take_share(sim, *pair_work[static_cast<std::size_t>(j)].synthesis, threads);
            },
            [&](int32_t t, int32_t w, StreamState& share) {
                const PairWork& pw = pair_work[static_cast<std::size_t>(t / nsims)];
                auto& mine = workers[static_cast<std::size_t>(w)];
                if (!mine || static_cast<int32_t>(mine->acc.size()) != pw.npw2) {
                    mine.reset();  // the old arrays go before the new ones are obtained
                    mine = std::make_unique<RecordWork>(pw.npw2);
                }
                RecordWork& work = *mine;
                draw_share(sim, *pw.synthesis, threads, share, work.noise.data());
                pw.synthesis->shape(work.noise.data(), work.acc.data());
                return pw.sums->measure(work, t % nsims + 1, 0, nullptr, nullptr, nullptr);
            },
            [&](int32_t t, RecordValues& v) {
                progress.check_stop();  // between records, counting the cases written
                const int32_t j = t / nsims;
                PairWork& pw = pair_work[static_cast<std::size_t>(j)];
                pw.sums->add(v);
                if (t % nsims != nsims - 1) return;

                // the pair's means, then every case that now has its results
                const TdResult stats = pw.sums->statistics(nsims);
                CaseResult& res = results[static_cast<std::size_t>(j)];
                res.pga = stats.pga.mean;
                res.pgv = stats.pgv.mean;
                res.arias = stats.arias.mean;
                std::vector<float>& mean_psv = psv[static_cast<std::size_t>(j)];
                for (const MeanSd& o : stats.psv) mean_psv.push_back(o.mean);
                pw = PairWork{};
                pair_done[static_cast<std::size_t>(j)] = 1;
                while (next_case < cases.size() && pair_done[plan.pair_of[next_case]] != 0) {
                    const int32_t pj = plan.pair_of[next_case];
                    CaseResult r = results[static_cast<std::size_t>(pj)];
                    const int32_t k = plan.osc_of[next_case];
                    if (k >= 0)
                        r.psv = psv[static_cast<std::size_t>(pj)][static_cast<std::size_t>(k)];
                    write_case(cases[next_case], r);
                    ++next_case;
                }
            });
    });
}

// One case's line of the column file: psa in cm/s^2 and in g at a positive period; pga
// likewise at period 0; pgv in cm/s in both columns at a negative period.
struct CaseRow {
    int32_t indx = 0;
    Case c;
    float psa_cgs = 0.0f;
    float psa_g = 0.0f;
    float arias = 0.0f;
};

CaseRow case_row(int32_t indx, const Case& c, const CaseResult& res, float twopi) {
    CaseRow row{indx, c, 0.0f, 0.0f, res.arias};
    if (c.perosc > 0.0f) {
        row.psa_cgs = (twopi / c.perosc) * res.psv;
        row.psa_g = row.psa_cgs * kGPerGal;
    } else if (c.perosc == 0.0f) {
        row.psa_cgs = res.pga;
        row.psa_g = res.pga * kGPerGal;
    } else {
        row.psa_cgs = res.pgv;
        row.psa_g = res.pgv;
    }
    return row;
}

void write_stop_line(ParameterSet& p, std::ostream& summary, const std::string& t_stop) {
    write_case_stop(summary, p.rs.perosc, p.magdist.amag, p.magdist.r, kappa_f(p, p.magdist.amag),
                    t_stop);
}

void gridsynt(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl) {
    const int32_t threads = recipes::thread_count(cl.threads);
    set_pi(p);
    banner(con.out());
    shard::Run run("gridsynt", cl);

    const std::string f_ctl =
        run.control(textio::trimmed(ask_control_file(con, cl, {.program = "gridsynt"})));
    ControlReader ctl(f_ctl);
    const CaseListControl items = read_case_list_control(ctl);
    const std::string& f_params = items.f_params;
    const std::string& f_summary = items.f_summary;
    const std::string& f_col = items.f_column;
    const textio::RunInputs& inputs = items.inputs;
    std::ofstream summary = textio::opened_from(items.summary_at, "summary file", [&] {
        return run.output(f_summary, "summary file", inputs);
    });
    try {
        write_case_list_head(summary, items);

        std::ofstream col = textio::opened_from(items.column_at, "column file", [&] {
            return run.output(f_col, "column file", inputs);
        });
        write_case_heading(col, items.label);
        col.flush();
        std::optional<textio::CsvFile> csv;
        if (cl.csv) {
            const std::string name = textio::csv_name_beside(f_col);
            csv.emplace(name, "CSV file of the column file",
                        run.output(name, "CSV file of the column file", inputs));
            write_case_csv_header(*csv);
            csv->flush();
        }

        RunClock clock = read_clock();
        run.run_start(clock.date, clock.time);
        write_run_header(summary, "GRIDSYNT", clock);

        textio::opened_from(items.params_at, "parameter file",
                            [&] { get_params(p, run.input(f_params), 1); });
        write_params(p, summary, 1);

        std::string t_start = clock_time();
        run.run_start_time(t_start);
        write_time_start(summary, t_start);
        summary.flush();  // the header and echo are kept whatever ends the run

        // A control file that ends with the heading of the cases, or before it, has no cases.
        // The cases are read before any is computed; a case that cannot be read ends the list,
        // and the run ends with its message once the cases before it are written, as if it had
        // been read after them.
        CaseList list;
        if (ctl.skip_if_any()) list = read_cases(ctl.reader());
        const std::vector<Case>& cases = list.cases;

        const PairPlan plan = plan_pairs(cases);
        textio::Progress progress(cl, "gridsynt");
        progress.begin(static_cast<int64_t>(cases.size()), "cases");
        std::string t_stop(11, ' ');
        int32_t indx = 0;
        // Writes the lines of case indx (0-based) from the results of its pair.
        auto write_case = [&](const Case& c, const CaseResult& res) {
            ++indx;
            p.rs.damp = c.damp;
            p.rs.perosc = c.perosc;
            p.magdist.amag = c.amag;
            p.magdist.r = c.r;
            const int32_t nsims = p.tdsim_params.nsims;
            if (progress.item_lines()) {
                textio::write(con.out(), "A", "");
                for (int32_t isim = 1; isim <= nsims; ++isim) {
                    write_progress_line(con.out(), isim, nsims, 1);
                }
            }

            const CaseRow row = case_row(indx, c, res, p.const_params.twopi);
            const std::string where = "case " + std::to_string(indx) + " (damp, perosc, amag, r =" +
                                      textio::free_format(c.damp, c.perosc, c.amag, c.r) + ")";
            textio::require_finite(f_col, where, "psa(cgs)", row.psa_cgs);
            textio::require_finite(f_col, where, "Arias(cgs)", res.arias);
            textio::require_finite(f_summary, where, "kappa", kappa_f(p, p.magdist.amag));

            t_stop = clock_time();
            write_stop_line(p, summary, t_stop);
            write_elapsed(summary, t_start, t_stop);

            write_case_line(col, indx, c, row.psa_cgs, row.psa_g, row.arias);
            col.flush();
            if (csv) {
                write_case_csv_row(*csv, indx, c, row.psa_cgs, row.psa_g, row.arias);
                csv->flush();
            }
            summary.flush();
            progress.advance();
        };
        // The cases are the items of a shard, every case of a pair in the pair's shard; a
        // shard simulates the pairs of its own cases, a merge takes the results from the parts.
        run.set_item_groups(plan.pair_of);
        if (run.merging()) {
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const std::vector<float> v = run.values(static_cast<int64_t>(i));
                write_case(cases[i], CaseResult{v.at(0), v.at(1), v.at(2), v.at(3)});
            }
        } else {
            std::vector<Case> own;
            std::vector<int64_t> own_item;
            for (std::size_t i = 0; i < cases.size(); ++i) {
                if (!run.computes(static_cast<int64_t>(i))) continue;
                own.push_back(cases[i]);
                own_item.push_back(static_cast<int64_t>(i));
            }
            const PairPlan own_plan = own.size() == cases.size() ? plan : plan_pairs(own);
            std::size_t written = 0;
            simulate_cases(
                p, own, own_plan, threads, recipes::memory_budget(cl), progress,
                [&](const Case& c, const CaseResult& res) {
                    run.record(f_col, own_item[written++], {res.psv, res.pga, res.pgv, res.arias});
                    write_case(c, res);
                });
        }
        progress.end();
        if (list.failure) std::rethrow_exception(list.failure);

        t_stop = clock_time();
        run.run_stop_time(t_stop);
        write_stop_line(p, summary, t_stop);
        textio::write(summary, "A", "");
        write_elapsed(summary, t_start, t_stop);
        textio::close_output_file(col, "column file \"" + f_col + "\"");
        if (csv) {
            csv->close();
        }
        textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
        run.finish();
    } catch (...) {
        // the summary stays under its unfinished name, its last line saying why
        textio::note_unfinished(summary, "gridsynt");
        throw;
    }
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"gridsynt", kHelpText, true, shard::shard_options()};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        auto p = std::make_unique<korva::ParameterSet>();
        textio::Console con;
        korva::gridsynt(*p, con, cl);
    });
}
