// gridsynt: time-domain ground motions by the stochastic method for a list of cases read
// from a control file. Each case (damping, oscillator period, magnitude, distance) is
// simulated nsims times by gm_td; its line in the column file holds the mean
// pseudo-acceleration response at the period (pga for a period of 0, pgv for a negative
// period) and the mean Arias intensity, and two lines of timing go to the summary file.
//
// Control file, one item after each skipped heading line:
//   1 heading, 2 title, 3 heading, 4 parameter file, 5 heading, 6 summary file,
//   7 heading, 8 column file, 9 heading, 10 column label (columns 2 to 5),
//   11 heading of the cases, then one case per line: damp, perosc, amag, r.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "datetime/datetime.hpp"
#include "gm_td/gm_td.hpp"
#include "gridsynt_help.hpp"
#include "korva/parameter_set.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/site.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace korva {
namespace {

constexpr std::size_t kLineLength = 80;    // control-file lines are read into 80-character buffers
constexpr float kGPerGal = 1.0f / 981.0f;  // 1/g, g = 981 cm/s^2

// Asks for the control file until one of that name exists; an answer whose first four
// characters are blank takes gridsynt.ctl. The end of standard input ends the run with a
// diagnostic (Console throws EndOfInput), so the question is never asked in a loop
// without input.
std::string ask_control_file(textio::Console& con, const textio::CommandLine& cl) {
    return textio::trimmed(textio::control_file_answer(
        con, {" Enter name of control file (cr = gridsynt.ctl; ctl-brk to quit): ", false,
              "gridsynt.ctl", " ******* FILE DOES NOT EXIST ******* "}, cl));
}

bool blank_line(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

struct Case {
    float damp = 0.0f;
    float perosc = 0.0f;
    float amag = 0.0f;
    float r = 0.0f;
};

// One case from its own line of the control file: four numbers in free format, anything
// after them ignored (a remark). A case is never pieced together from two lines, and a
// null value or "/" does not leave a value of the case before: a line without four finite
// numbers ends the run, naming the line, rather than running a case nobody asked for or
// silently dropping the cases after it.
Case read_case(const std::string& line, const std::string& f_ctl, int32_t line_no) {
    constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
    Case c{kUnset, kUnset, kUnset, kUnset};
    const std::string where = f_ctl + ": line " + std::to_string(line_no);
    std::istringstream in(line);
    textio::FreeReader one_line(in, f_ctl, line_no);
    try {
        one_line.read(c.damp, c.perosc, c.amag, c.r);
    } catch (const textio::Fatal&) {
        c.r = kUnset;
    }
    if (!std::isfinite(c.damp) || !std::isfinite(c.perosc) || !std::isfinite(c.amag) ||
        !std::isfinite(c.r)) {
        throw textio::Fatal(where + ": a case needs four numbers (damp, perosc, amag, r): \"" +
                            textio::trimmed(line) + "\"");
    }
    if (c.perosc > 0.0f) require_damping(one_line, "damp", c.damp);
    require_magnitude(one_line, "amag", c.amag);
    require_distance(one_line, "r", c.r);
    return c;
}

// The column heading: each heading but "indx" and "damp" is followed by the label.
void write_column_heading(std::ostream& col, const std::string& label) {
    textio::write(col, "T2,A,T8,A,T13,A,T20,A,T31,A,T38,A,T52,A,T64,A", "indx", "damp",
                  "T:" + label, "M:" + label, "R:" + label, "psa(cgs):" + label, "psa(g)" + label,
                  "Arias(cgs):" + label);
}

void write_stop_line(ParameterSet& p, std::ostream& summary, const std::string& t_stop) {
    textio::write(summary, "A,1P,4(1X,E10.3),A",
                  " perosc, amag, r, kappa, Time Stop: ", p.rs.perosc, p.magdist.amag, p.magdist.r,
                  kappa_f(p, p.magdist.amag), t_stop);
}

void write_elapsed_line(std::ostream& summary, const std::string& t_start,
                        const std::string& t_stop) {
    float elapsed = 0.0f;
    time_diff(t_start, t_stop, elapsed);
    textio::write(summary, "A,1X,1P,E10.3", " Elapsed time (sec): ", elapsed);
}

void gridsynt(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl) {
    set_pi(p);
    banner(con.out());

    const std::string f_ctl = ask_control_file(con, cl);
    textio::FreeReader ctl(f_ctl);
    auto item_line = [&ctl] {
        ctl.skip_lines(1);
        return ctl.read_line_padded(kLineLength);
    };
    const std::string title = item_line();
    const std::string f_params = textio::trimmed(item_line());
    const std::string f_summary = textio::trimmed(item_line());
    const std::string f_col = textio::trimmed(item_line());
    const std::string label = textio::trimmed(item_line().substr(1, 4));

    std::ofstream summary = textio::open_output_file(f_summary, "summary file");
    banner(summary);
    textio::write(summary, "A", title);
    textio::write(summary, "2A", " summary file: ", f_summary);
    textio::write(summary, "2A", " parameter file: ", f_params);
    textio::write(summary, "2A", " control file: ", f_ctl);

    std::ofstream col = textio::open_output_file(f_col, "column file");
    write_column_heading(col, label);

    std::string date(10, ' ');
    std::string time(11, ' ');
    get_date(date, 10);
    get_time(time, 11);
    textio::write(summary, "A", " *** Results computed using GRIDSYNT ***");
    textio::write(summary, "2A", " Date: ", date);
    textio::write(summary, "2A", " Time: ", time);

    get_params(p, f_params, 1);
    write_params(p, summary, 1);

    std::string t_start(11, ' ');
    get_time(t_start, 11);
    textio::write(summary, "2A", " Time Start: ", t_start);

    // A control file that ends with the heading of the cases, or before it, has no cases.
    std::string line;
    const bool has_cases_heading = ctl.read_line(line);

    std::vector<float> per(1), psv(1), sd_psv(1);
    int32_t nstart = 0, nstop = 0, npw2 = 0;
    float te = 0.0f;
    std::string t_stop(11, ' ');
    int32_t indx = 0;
    while (has_cases_heading && ctl.read_line(line)) {
        if (blank_line(line)) continue;  // blank lines between or after the cases
        const Case c = read_case(line, f_ctl, ctl.line_number());
        ++indx;
        p.rs.damp = c.damp;
        p.rs.perosc = c.perosc;
        p.magdist.amag = c.amag;
        p.magdist.r = c.r;
        p.misc.new_mr = 1;

        const char psvcalc = p.rs.perosc > 0.0f ? 'y' : 'n';
        per[0] = p.rs.perosc;
        const int32_t nper = 1;
        const int32_t isim_save = 0;  // no record is handed back

        float pga = 0.0f, sd_pga = 0.0f, pgv = 0.0f, sd_pgv = 0.0f, pgd = 0.0f, sd_pgd = 0.0f;
        float arias = 0.0f, sd_arias = 0.0f;
        get_npts(p, nstart, nstop, npw2, te);
        gm_td(p, per.data(), nper, psv.data(), sd_psv.data(), pga, sd_pga, pgv, sd_pgv, pgd, sd_pgd,
              arias, sd_arias, psvcalc, isim_save, nullptr, nullptr, nullptr, nstart, nstop, npw2,
              te);

        get_time(t_stop, 11);
        write_stop_line(p, summary, t_stop);
        write_elapsed_line(summary, t_start, t_stop);

        // psa in cm/s^2 and in g at a positive period; pga likewise at period 0; pgv in
        // cm/s in both columns at a negative period.
        float psa_cgs = 0.0f;
        float psa_g = 0.0f;
        if (p.rs.perosc > 0.0f) {
            psa_cgs = (p.const_params.twopi / p.rs.perosc) * psv[0];
            psa_g = psa_cgs * kGPerGal;
        } else if (p.rs.perosc == 0.0f) {
            psa_cgs = pga;
            psa_g = pga * kGPerGal;
        } else {
            psa_cgs = pgv;
            psa_g = pgv;
        }
        textio::write(
            col, "1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3", indx,
            p.rs.damp, p.rs.perosc, p.magdist.amag, p.magdist.r, psa_cgs, psa_g, arias);
        col.flush();
    }

    get_time(t_stop, 11);
    write_stop_line(p, summary, t_stop);
    textio::write(summary, "A", "");
    write_elapsed_line(summary, t_start, t_stop);
    textio::close_output_file(col, "column file \"" + f_col + "\"");
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"gridsynt", kHelpText, true, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        auto p = std::make_unique<korva::ParameterSet>();
        textio::Console con;
        korva::gridsynt(*p, con, cl);
    });
}
