// accwrite: simulated acceleration records written to files. A control file names the
// parameter file, a summary file, one magnitude and distance, a stem for the file names
// and how many records to simulate and to save. All nsims_total records are simulated in
// sequence from one random stream, seeded once, so record s is the same whatever is saved;
// records nsims_start onward, at most nsims of them, go to SMC files stem001.smc, ... (or,
// with --format, to AT2, miniSEED or CSV files of the same names: records/record.hpp)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "accwrite_help.hpp"
#include "gm_td/record_sums.hpp"
#include "korva/parameter_set.hpp"
#include "programs/accwrite/smc_record.hpp"
#include "programs/frame/batch.hpp"
#include "recipes/memory_budget.hpp"
#include "recipes/parallel.hpp"
#include "recipes/parallel_staged.hpp"
#include "records/record.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "shard/shard.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/finite.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/text.hpp"

namespace korva {
namespace {

constexpr std::size_t kLine = 80;       // control-file lines and file names
constexpr std::size_t kStemChars = 20;  // characters of the stem line that count
constexpr int32_t kTimeDomain = 1;      // tdflag of the parameter-file reader and echo

// The k-th record file: its SMC name, with the format's extension for the other formats.
std::string record_file_name(const std::string& stem, int32_t k, records::Format f) {
    const std::string name = smc_file_name(stem, k);
    return f == records::Format::smc ? name : records::name_in_format(name, f);
}

// The parameter-file name of item 3, read ahead of its turn: the summary file is opened
// after item 2 and must not replace it. Empty when the control file ends before it (the
// run then ends where it reads that item).
std::string parameter_file_named(const std::string& f_ctl) {
    try {
        ControlReader ahead(f_ctl, Headings::comments);
        ahead.skip_heading();
        ahead.skip(1);
        ahead.item_name();
        return ahead.item_name();
    } catch (const textio::Fatal&) {
        return {};
    }
}

// The format of the saved records (--format, smc by default) and what their headers say
// (--network, --station, --location, --channel, --start-time), checked before anything is
// written.
records::Format record_format(const textio::CommandLine& cl, const textio::ProgramInfo& info,
                              records::WriteOptions& w) {
    const std::string name =
        textio::option_choice(cl, info, "format", {"smc", "at2", "mseed", "csv"}, "smc");
    w.network = cl.value("network", w.network);
    w.station = cl.value("station", w.station);
    w.location = cl.value("location", w.location);
    w.channel = cl.value("channel", w.channel);
    w.start_time = cl.value("start-time", w.start_time);
    records::check_write_options(w);
    const records::Format f = *records::format_named(name);
    if (f == records::Format::mseed && !records::mseed_available())
        throw textio::Fatal(
            "accwrite was built without libmseed: --format mseed is not available (install "
            "libmseed-dev and build again)");
    return f;
}

// The AT2 file's second line: the run's title, magnitude, distance, simulation and seed.
std::string record_description(const std::string& title, const ParameterSet& p, int32_t isim) {
    return textio::trimmed(title) + ", M " + textio::format("F4.2", p.magdist.amag) + ", R " +
           textio::trimmed(textio::format("F7.2", p.magdist.r)) + " km, simulation " +
           std::to_string(isim) + ", seed" + textio::free_format(p.tdsim_params.seed);
}

void accwrite(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl,
              const textio::ProgramInfo& info) {
    records::WriteOptions record_options;
    const records::Format format = record_format(cl, info, record_options);
    const bool smc = format == records::Format::smc;
    int32_t threads = recipes::thread_count(cl.threads);
    set_pi(p);
    banner(con.out());
    shard::Run shards("accwrite", cl);

    AccwriteRun run;
    run.control_file = ask_control_file(
        con, cl, {.program = "accwrite", .quit_key = "ctl_brk", .cursor_stays = true});
    int32_t nchar = 0;
    textio::trim_c(run.control_file, nchar);
    const std::string f_ctl =
        shards.control(run.control_file.substr(0, run.control_file.find_last_not_of(' ') + 1));
    auto ctl_file = std::make_unique<ControlReader>(f_ctl, Headings::comments);
    ControlReader& ctl = *ctl_file;

    textio::RunInputs inputs;
    inputs.add(f_ctl, "control file");
    inputs.add(parameter_file_named(f_ctl), "parameter file");

    const std::string title = ctl.item_line(kLine);
    const std::string f_summary = ctl.item_name();
    textio::refuse_input(f_summary, "summary file", inputs);
    std::ofstream summary;
    try {
        summary = shards.output(f_summary, "summary file");
    } catch (const textio::Fatal&) {
        throw textio::Fatal("accwrite: cannot open the summary file \"" + f_summary +
                            "\" named in " + f_ctl + " line " + std::to_string(ctl.line_number()));
    }
    textio::write(summary, "A", " Summary file for program accwrite");
    textio::write(summary, "A", "   Using control file: " + textio::printed_name(run.control_file));
    write_results_line(summary, "ACCWRITE");
    banner(summary);
    textio::write(summary, "A", title);
    RunClock clock = read_clock();
    shards.run_start(clock.date, clock.time);
    run.date = clock.date;
    run.time = clock.time;
    write_date_time(summary, clock);

    const std::string f_params = ctl.item_name();
    std::error_code ec;
    if (f_params.empty() || !std::filesystem::exists(f_params, ec)) {
        textio::write(con.out(), "3A", " ******* Parameter file ", textio::printed_name(f_params),
                      " does not exist; QUITTING!!! ******* ");
        // the message is on the console; the summary keeps the lines written so far
        throw textio::Fatal("");
    }
    textio::write(summary, "2A", " file with parameters: ", textio::printed_name(f_params));
    get_params(p, shards.input(f_params), kTimeDomain);
    write_params(p, summary, kTimeDomain);

    const std::string stem = textio::trimmed(ctl.item_line(kStemChars));
    textio::write(summary, "2A", " Stem = ", stem);

    ctl.item(p.magdist.amag, p.magdist.r);
    require_magnitude(ctl.reader(), "amag", p.magdist.amag);
    require_distance(ctl.reader(), "r", p.magdist.r);
    for (std::ostream* os : {static_cast<std::ostream*>(&summary), &con.out()}) {
        textio::write(*os, "A", " amag    r =");
        textio::write(*os, "2X,F4.2,1X,F7.2", p.magdist.amag, p.magdist.r);
    }
    p.misc.new_mr = 1;

    int32_t nsims_total = 0;
    int32_t nsims_start = 0;
    ctl.item(nsims_total, nsims_start, p.tdsim_params.nsims);
    textio::write(summary, "A", " nsims_total, nsims_start, nsims = ");
    textio::write_free(summary, nsims_total, nsims_start, p.tdsim_params.nsims);
    ctl_file.reset();  // the control file is closed after its last item
    run.nsims = p.tdsim_params.nsims;
    run.amag = p.magdist.amag;
    run.r = p.magdist.r;

    std::string t_start = clock_time();
    shards.run_start_time(t_start);
    int32_t nstart = 0;
    int32_t nstop = 0;
    int32_t npw2 = 0;
    float te = 0.0f;  // set by the exponential window only
    get_npts(p, nstart, nstop, npw2, te);
    textio::write(summary, "A,1X,I6,1X,F8.2", " npw2, te = ", npw2, te);
    summary.flush();  // the header and echo are kept whatever ends the run

    // The synthesis's tables once; on each thread its noise and the saved records waiting
    // to be written (up to five per thread), npw2 reals each.
    {
        recipes::MemoryNeed need = record_memory(nstart, nstop, npw2, 0);
        need.per_thread = 6 * sizeof(float) * static_cast<uint64_t>(npw2);
        threads = recipes::threads_within_budget(
            recipes::memory_budget(cl), "accwrite",
            "records of npw2 = " + std::to_string(npw2) +
                " samples (r = " + textio::free_format(p.magdist.r).substr(1) +
                " km, amag = " + textio::free_format(p.magdist.amag).substr(1) + ")",
            need, threads);
    }

    restart_random_stream(p);
    textio::write(con.out(), "A", "");

    // Every simulation takes its share of the stream, saved or not, so the record of
    // simulation s is the same whatever nsims_start and nsims are; only the records that
    // are saved are shaped. The stream is drawn in order, the records are shaped on
    // several threads and written, with their progress lines, in order.
    const RecordSynthesis synthesis(p, nstart, nstop, npw2, te);
    const int32_t first_saved = std::max(nsims_start, int32_t{1});
    const int32_t nsave = p.tdsim_params.nsims;
    auto saved = [&](int32_t isim) { return isim >= first_saved && isim - first_saved < nsave; };
    // The saved records are the items of a shard: a shard draws the stream up to its last
    // record, passing over the records before its own, and a merge copies the shards' files.
    const int64_t nsaved =
        std::max(int64_t{0}, std::min<int64_t>(nsave, int64_t{nsims_total} - first_saved + 1));
    shards.set_items(nsaved);
    auto own = [&](int32_t isim) { return saved(isim) && shards.computes(isim - first_saved); };
    int32_t nsims_drawn = nsims_total;
    if (shards.mode() == shard::Mode::shard)
        nsims_drawn =
            shards.owned_end() > 0 ? first_saved - 1 + static_cast<int32_t>(shards.owned_end()) : 0;
    if (shards.merging()) nsims_drawn = 0;
    textio::Progress progress(cl, "accwrite");
    progress.begin(std::max(nsims_total, int32_t{0}), "records");
    std::vector<std::vector<float>> noise(static_cast<std::size_t>(threads));
    int32_t nfiles = 0;
    recipes::ordered_parallel_staged(
        nsims_drawn, threads,
        [&](int32_t i) {
            StreamState share;
            if (own(i + 1)) {
                share = take_share(p, synthesis, threads);
            } else {
                synthesis.skip_noise(p.tdsim_params.iseed, p.state.random);
            }
            return share;
        },
        [&](int32_t i, int32_t w, StreamState& share) {
            std::vector<float> acc;
            if (!own(i + 1)) return acc;
            auto& mine = noise[static_cast<std::size_t>(w)];
            mine.resize(static_cast<std::size_t>(npw2));
            draw_share(p, synthesis, threads, share, mine.data());
            acc.resize(static_cast<std::size_t>(npw2));
            synthesis.shape(mine.data(), acc.data());
            return acc;
        },
        [&](int32_t i, std::vector<float>& acc) {
            // the progress line of each record before the name of its file
            if (progress.item_lines()) {
                textio::write(con.out(), "3(A,I3),A", "+ Patience! Computing accelerogram # ",
                              i + 1, " of ", nsims_total);
                con.out().flush();
            }
            if (saved(i + 1)) {
                ++nfiles;
                if (!acc.empty()) {  // empty: another shard's record
                    // a number that no longer fits the name stops the run here: the files
                    // written so far are complete and closed
                    const std::string fname = record_file_name(stem, nfiles, format);
                    textio::refuse_input(fname, smc ? "SMC file" : "record file", inputs);
                    textio::require_finite(fname, "simulation " + std::to_string(i + 1),
                                           "acceleration", std::span<const float>(acc));
                    if (smc) {
                        write_accelerogram(shards.record_file(fname), acc.data(), npw2,
                                           p.tdsim_params.dt, p.lowcut_filter__params.fcut,
                                           accwrite_comments(run, nfiles, i + 1));
                    } else {
                        textio::write(con.out(), "2X,A", " Output file name: ");
                        textio::write(con.out(), "2X,A", fname);
                        record_options.description = record_description(title, p, i + 1);
                        records::write_samples(shards.record_file(fname), format,
                                               std::span<const float>(acc), p.tdsim_params.dt,
                                               record_options);
                    }
                    if (cl.csv && format != records::Format::csv) {
                        const std::string csv = textio::csv_name_beside(fname);
                        textio::refuse_input(csv, "SMC CSV file", inputs);
                        write_accelerogram_csv(shards.record_file(csv), acc.data(), npw2,
                                               p.tdsim_params.dt);
                    }
                }
            }
            progress.advance();  // a stop asked for ends the run here, its file written
        });
    progress.end();
    if (shards.merging()) {
        for (int32_t k = 1; k <= nsaved; ++k) {
            try {
                shards.copy_record_file(record_file_name(stem, k, format));
            } catch (const textio::Fatal& e) {
                throw textio::Fatal(std::string(e.what()) + " (were the shards run with --format " +
                                    std::string(records::format_name(format)) +
                                    "? give korva-merge the --format of the shards)");
            }
            if (cl.csv && format != records::Format::csv)
                shards.copy_record_file(textio::csv_name_beside(smc_file_name(stem, k)));
        }
    }

    std::string t_stop = clock_time();
    shards.run_stop_time(t_stop);
    write_closing_times(summary, t_start, t_stop);
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
    shards.finish();
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{
        "accwrite", kHelpText, true,
        shard::with_shard_options(
            {{"format", "FMT", "the records' format: smc (default), at2, mseed or csv"},
             {"network", "CODE", "miniSEED network code (default XX)"},
             {"station", "CODE", "miniSEED station code, also on AT2 line 2 (default KORVA)"},
             {"location", "CODE", "miniSEED location code (default 00)"},
             {"channel", "CODE", "miniSEED channel code, also on AT2 line 2 (default HNZ)"},
             {"start-time", "TIME", "miniSEED start time (default 2000-01-01T00:00:00Z)"}})};
    return textio::run_program(argc, argv, info, [&info](const textio::CommandLine& cl) {
        auto p = std::make_unique<korva::ParameterSet>();
        textio::Console con;
        korva::accwrite(*p, con, cl, info);
    });
}
