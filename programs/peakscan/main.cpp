// peakscan: random-vibration peaks for a free list of cases read from a control file,
// each case a damping, a period, a magnitude and a distance. A case gives peak ground
// velocity (negative period), peak ground acceleration (period 0) or the pseudo-
// acceleration response at the period, in cm/s^2 and in g, with the Arias intensity of
// the case's ground acceleration, one line per case in the column file.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "peakscan_help.hpp"
#include "datetime/datetime.hpp"
#include "korva/parameter_set.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/site.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/stop.hpp"
#include "textio/text.hpp"

namespace korva {
namespace {

constexpr float kGPerGal = 0.0010193679f;  // 1/981: cm/s^2 to g

// Asks for the control file until one of that name exists; an empty answer takes
// peakscan.ctl. The end of standard input ends the run with a diagnostic.
std::string ask_control_file(textio::Console& con, const textio::CommandLine& cl) {
    return textio::trimmed(textio::control_file_answer(
        con, {" Enter name of control file (cr = peakscan.ctl; ctl-brk to quit): ", false,
              "peakscan.ctl", " ******* FILE DOES NOT EXIST ******* "}, cl));
}

// True when the line holds nothing but blanks, tabs and commas: such lines carry no case.
bool holds_no_value(const std::string& line) {
    return line.find_first_not_of(" \t,") == std::string::npos;
}

// Reads the next case into rs.damp, rs.perosc, magdist.amag and magdist.r; false at the
// end of the control file. Empty lines before a case (or at the end) are passed over.
bool read_case(textio::FreeReader& ctl, ParameterSet& p) {
    std::string line;
    for (;;) {
        if (!ctl.read_line(line)) return false;
        if (!holds_no_value(line)) break;
    }
    ctl.back_one_line();
    ctl.read(p.rs.damp, p.rs.perosc, p.magdist.amag, p.magdist.r);
    return true;
}

void write_stop_lines(ParameterSet& p, std::ostream& summary, const std::string& t_start) {
    std::string t_stop(11, ' ');
    get_time(t_stop, 11);
    textio::write(summary, "A,1P,4(1X,E10.3),A",
                  " perosc, amag, r, kappa, Time Stop: ", p.rs.perosc, p.magdist.amag, p.magdist.r,
                  kappa_f(p, p.magdist.amag), t_stop);
    float elapsed = 0.0f;
    time_diff(t_start, t_stop, elapsed);
    textio::write(summary, "A,1X,1P,E10.3", " Elapsed time (sec): ", elapsed);
}

void peakscan(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl) {
    set_pi(p);
    banner(con.out());

    const std::string f_ctl = ask_control_file(con, cl);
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
    std::ofstream summary = textio::open_output_file(f_summary, "summary file", inputs);
    banner(summary);
    textio::write(summary, "A", title);
    textio::write(summary, "2A", " summary file: ", textio::printed_name(f_summary));
    textio::write(summary, "2A", " parameter file: ", textio::printed_name(f_params));
    textio::write(summary, "2A", " control file: ", textio::printed_name(f_ctl));

    std::ofstream column = textio::open_output_file(f_column, "column file", inputs);
    textio::write(column, "T2,A,T8,A,T13,A,T20,A,T31,A,T38,A,T52,A,T64,A", "indx", "damp",
                  "T:" + stem, "M:" + stem, "R:" + stem, "psa(cgs):" + stem, "psa(g)" + stem,
                  "Arias(cgs):" + stem);

    std::string date(10, ' ');
    std::string time(11, ' ');
    get_date(date, 10);
    get_time(time, 11);
    textio::write(summary, "A", " *** Results computed using PEAKSCAN ***");
    textio::write(summary, "2A", " Date: ", date);
    textio::write(summary, "2A", " Time: ", time);

    get_params(p, f_params, 0);
    write_params(p, summary, 0);
    p.rv.fup = fup_from_filters(p);
    textio::write(summary, "A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);
    summary.flush();  // the header and echo are kept whatever ends the run
    column.flush();

    text_line();
    int32_t indx = 0;
    std::string t_start(11, ' ');
    std::ostream& out = con.out();
    const char* const layout = "A,1X,F5.2,1X,F6.1,1X,F5.2";
    while (read_case(ctl, p)) {
        ++indx;
        const float perosc = p.rs.perosc;

        // Every case starts with the ground acceleration, for its Arias intensity.
        p.const_params.igm_or_osc = 1;
        p.const_params.idisvelacc = 2;
        float value = 0.0f;
        gm_rv(p, value);
        const float arias = p.rv.arias;

        get_time(t_start, 11);
        textio::write(summary, "2A", " Time Start: ", t_start);
        textio::write(out, "A", "");
        if (perosc <= 0.0f) {
            p.const_params.idisvelacc = perosc < 0.0f ? 1 : 2;
            textio::write(out, layout,
                          perosc < 0.0f ? "+ Patience! Computing pgv for perosc, r, m = "
                                        : "+ Patience! Computing pga for perosc, r, m = ",
                          perosc, p.magdist.r, p.magdist.amag);
            gm_rv(p, value);
            write_stop_lines(p, summary, t_start);
        } else {
            p.const_params.igm_or_osc = 2;
            textio::write(out, layout, "+ Patience! Computing psa for perosc, r, m = ", perosc,
                          p.magdist.r, p.magdist.amag);
            float psv = 0.0f;
            gm_rv(p, psv);
            value = (p.const_params.twopi / perosc) * psv;
        }
        const float value_g = perosc < 0.0f ? value : value * kGPerGal;

        textio::write(column,
                      "1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3",
                      indx, p.rs.damp, perosc, p.magdist.amag, p.magdist.r, value, value_g, arias);
        column.flush();
        summary.flush();
        textio::check_stop(indx, -1, "cases");
    }

    // The closing stop line reports the last case; a control file without cases has
    // nothing to report, and the files end after their headings.
    if (indx > 0) {
        write_stop_lines(p, summary, t_start);
    } else {
        std::cerr << f_ctl << ": no case lines after line 11, nothing computed\n";
    }
    textio::close_output_file(column, "column file \"" + f_column + "\"");
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"peakscan", kHelpText, true, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        auto p = std::make_unique<korva::ParameterSet>();
        textio::Console con;
        korva::peakscan(*p, con, cl);
    });
}
