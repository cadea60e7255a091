// accwrite: simulated acceleration records written to files. A control file names the
// parameter file, a summary file, one magnitude and distance, a stem for the file names
// and how many records to simulate and to save. All nsims_total records are simulated in
// sequence from one random stream, seeded once, so record s is the same whatever is saved;
// records nsims_start onward, at most nsims of them, go to SMC files stem001.smc, ...
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "accwrite_help.hpp"
#include "datetime/datetime.hpp"
#include "gm_td/record_sums.hpp"
#include "korva/parameter_set.hpp"
#include "programs/accwrite/smc_record.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace korva {
namespace {

constexpr std::size_t kLine = 80;       // control-file lines and file names
constexpr std::size_t kStemChars = 20;  // characters of the stem line that count
constexpr int32_t kTimeDomain = 1;      // tdflag of the parameter-file reader and echo

// Asks until a control file of the given name exists; an empty answer takes
// accwrite.ctl. Returns the name cut by trim_c in its 80-character buffer.
std::string ask_control_file(textio::Console& con, const textio::CommandLine& cl) {
    std::string name = textio::control_file_answer(
        con, {" Enter name of control file (cr = accwrite.ctl; ctl_brk to quit): ", true,
              "accwrite.ctl", " ******* FILE DOES NOT EXIST ******* "}, cl);
    int32_t nchar = 0;
    textio::trim_c(name, nchar);
    return name;
}

// The next item of the control file: the heading lines before it are passed over.
void skip_heading(textio::FreeReader& ctl) {
    std::vector<std::string> heading;
    int32_t nheading = 0;
    textio::skipcmnt(ctl, heading, nheading);
}

// A whole item line, its first `width` characters cut by trim_c.
std::string read_name(textio::FreeReader& ctl, std::size_t width = kLine) {
    skip_heading(ctl);
    std::string text = ctl.read_line_padded(width);
    int32_t nchar = 0;
    textio::trim_c(text, nchar);
    return text.substr(0, static_cast<std::size_t>(nchar));
}

// The magnitude and distance of the records, refused outside their domains.
void read_magnitude_and_distance(textio::FreeReader& ctl, ParameterSet& p) {
    skip_heading(ctl);
    ctl.read(p.magdist.amag, p.magdist.r);
    require_magnitude(ctl, "amag", p.magdist.amag);
    require_distance(ctl, "r", p.magdist.r);
}

void accwrite(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl) {
    set_pi(p);
    banner(con.out());

    AccwriteRun run;
    run.control_file = ask_control_file(con, cl);
    const std::string f_ctl =
        run.control_file.substr(0, run.control_file.find_last_not_of(' ') + 1);
    auto ctl_file = std::make_unique<textio::FreeReader>(f_ctl);
    textio::FreeReader& ctl = *ctl_file;

    skip_heading(ctl);
    const std::string title = ctl.read_line_padded(kLine);
    const std::string f_summary = read_name(ctl);
    std::ofstream summary(f_summary, std::ios::out | std::ios::trunc);
    if (f_summary.empty() || !summary) {
        throw textio::Fatal("accwrite: cannot open the summary file \"" + f_summary +
                            "\" named in " + f_ctl + " line " + std::to_string(ctl.line_number()));
    }
    textio::name_output(summary, "summary file \"" + f_summary + "\"");
    textio::write(summary, "A", " Summary file for program accwrite");
    textio::write(summary, "A", "   Using control file: " + run.control_file);
    textio::write(summary, "A", " *** Results computed using ACCWRITE ***");
    banner(summary);
    textio::write(summary, "A", title);
    run.date = std::string(10, ' ');
    run.time = std::string(11, ' ');
    get_date(run.date, 10);
    get_time(run.time, 11);
    textio::write(summary, "2A", " Date: ", run.date);
    textio::write(summary, "2A", " Time: ", run.time);

    const std::string f_params = read_name(ctl);
    std::error_code ec;
    if (f_params.empty() || !std::filesystem::exists(f_params, ec)) {
        textio::write(con.out(), "3A", " ******* Parameter file ", f_params,
                      " does not exist; QUITTING!!! ******* ");
        // the message is on the console; the summary keeps the lines written so far
        throw textio::Fatal("");
    }
    textio::write(summary, "2A", " file with parameters: ", f_params);
    get_params(p, f_params, kTimeDomain);
    write_params(p, summary, kTimeDomain);

    const std::string stem = read_name(ctl, kStemChars);
    textio::write(summary, "2A", " Stem = ", stem);

    read_magnitude_and_distance(ctl, p);
    for (std::ostream* os : {static_cast<std::ostream*>(&summary), &con.out()}) {
        textio::write(*os, "A", " amag    r =");
        textio::write(*os, "2X,F4.2,1X,F7.2", p.magdist.amag, p.magdist.r);
    }
    p.misc.new_mr = 1;

    skip_heading(ctl);
    int32_t nsims_total = 0;
    int32_t nsims_start = 0;
    ctl.read(nsims_total, nsims_start, p.tdsim_params.nsims);
    textio::write(summary, "A", " nsims_total, nsims_start, nsims = ");
    textio::write_free(summary, nsims_total, nsims_start, p.tdsim_params.nsims);
    ctl_file.reset();  // the control file is closed after its last item
    run.nsims = p.tdsim_params.nsims;
    run.amag = p.magdist.amag;
    run.r = p.magdist.r;

    std::string t_start(11, ' ');
    get_time(t_start, 11);
    int32_t nstart = 0;
    int32_t nstop = 0;
    int32_t npw2 = 0;
    float te = 0.0f;  // set by the exponential window only
    get_npts(p, nstart, nstop, npw2, te);
    textio::write(summary, "A,1X,I6,1X,F8.2", " npw2, te = ", npw2, te);
    std::vector<float> acc(static_cast<std::size_t>(npw2));

    restart_random_stream(p);
    textio::write(con.out(), "A", "");

    int32_t nfiles = 0;
    for (int32_t isim = 1; isim <= nsims_total; ++isim) {
        textio::write(con.out(), "3(A,I3),A", "+ Patience! Computing accelerogram # ", isim, " of ",
                      nsims_total);
        con.out().flush();
        acc_ts(p, acc.data(), nstart, nstop, npw2, te);
        if (isim >= nsims_start && nfiles < p.tdsim_params.nsims) {
            ++nfiles;
            // a number that no longer fits the name stops the run here: the files
            // written so far are complete and closed
            const std::string fname = smc_file_name(stem, nfiles);
            write_accelerogram(fname, acc.data(), npw2, p.tdsim_params.dt,
                               p.lowcut_filter__params.fcut, accwrite_comments(run, nfiles, isim));
        }
    }
    acc.clear();
    acc.shrink_to_fit();

    std::string t_stop(11, ' ');
    get_time(t_stop, 11);
    float elapsed = 0.0f;
    time_diff(t_start, t_stop, elapsed);
    textio::write(summary, "A", "");
    textio::write(summary, "2X,2A", " Time Stop: ", t_stop);
    textio::write(summary, "2X,A,1X,F6.1", " Elapsed time (sec): ", elapsed);
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"accwrite", kHelpText, true, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        auto p = std::make_unique<korva::ParameterSet>();
        textio::Console con;
        korva::accwrite(*p, con, cl);
    });
}
