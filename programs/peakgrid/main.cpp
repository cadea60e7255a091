// peakgrid: tables of log10 ground motion by random vibration over a grid of magnitudes
// and log-spaced distances, one table per entry of a period list: peak ground velocity
// (negative period), peak ground acceleration (period 0) or a response-spectral value
// Sd, psv or psa (positive period), each scaled by the site factor of V2 relative to V1.
// Runs from a control file; the tables are read back by gridquot.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "datetime/datetime.hpp"
#include "korva/parameter_set.hpp"
#include "peakgrid_help.hpp"
#include "programs/peakgrid/construct_fname.hpp"
#include "rv_subs/gm_rv.hpp"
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

constexpr int32_t kMaxMagnitudes = 30;  // the magnitude and value arrays of a table row
constexpr int32_t kMaxDistances = 999;  // rows of a table: ndist is written as I3
constexpr float kGalPerG = 981.0f;      // cm/s^2 in one g

// The first n characters of a text, blank-padded when it is shorter.
std::string first_chars(const std::string& text, std::size_t n) {
    std::string s = text.substr(0, n);
    s.resize(n, ' ');
    return s;
}

// Asks for the control file until one of that name exists; an empty answer takes
// peakgrid.ctl. The end of standard input ends the run with a diagnostic.
std::string ask_control_file(textio::Console& con, const textio::CommandLine& cl) {
    return textio::trimmed(textio::control_file_answer(
        con, {" Enter name of control file (cr = peakgrid.ctl; ctl-brk to quit): ", false,
              "peakgrid.ctl", " ******* CONTROL FILE DOES NOT EXIST ******* "}, cl));
}

[[noreturn]] void refuse(const textio::FreeReader& ctl, const std::string& what) {
    throw textio::Fatal(ctl.name() + " line " + std::to_string(ctl.line_number()) + ": " + what);
}

struct Grid {
    std::string stem = std::string(20, ' ');
    float v1 = 0.0f, v2 = 0.0f;
    float maglow = 0.0f, dmag = 0.0f, maghigh = 0.0f;
    int32_t nmag = 0;
    std::vector<float> amag;
    float rlow = 0.0f, rhigh = 0.0f, dlogr = 0.0f;
    int32_t ndist = 0;
    int32_t g_units = 0;
    int32_t i_type_rs = 0;
    int32_t nper = 0;
    std::vector<float> periods;
};

// The site velocities, the magnitudes and the distances of the grid (control-file lines
// 9 to 14), each echoed to the summary file as it is read.
void read_grid(textio::FreeReader& ctl, std::ostream& summary, Grid& g) {
    auto text_line = [&ctl] { return ctl.read_line_padded(80); };
    textio::write(summary, "A", text_line());
    ctl.read(g.v1, g.v2);
    // the site correction interpolates in log10(v2/v1); a zero velocity means none
    require(g.v1 >= 0.0f, ctl, "v1", g.v1, "a site velocity must not be negative (0 for none)");
    require(g.v2 >= 0.0f, ctl, "v2", g.v2, "a site velocity must not be negative (0 for none)");
    textio::write(summary, "2X,F7.2,1X,F7.2", g.v1, g.v2);
    textio::write(summary, "A", text_line());
    ctl.read(g.maglow, g.dmag, g.nmag);
    textio::write(summary, "2X,F4.2,1X,F4.2,1X,I2", g.maglow, g.dmag, g.nmag);
    if (g.nmag < 1 || g.nmag > kMaxMagnitudes)
        refuse(ctl, "nmag = " + std::to_string(g.nmag) + " is outside 1 to " +
                        std::to_string(kMaxMagnitudes) + ", the magnitudes a table holds");
    for (int32_t i = 1; i <= g.nmag; ++i)
        g.amag.push_back(g.maglow + static_cast<float>(i - 1) * g.dmag);
    g.maghigh = g.amag.back();
    require_magnitude(ctl, "maglow", g.maglow);
    require_magnitude(ctl, "maghigh", g.maghigh);
    textio::write(summary, "A", text_line());
    ctl.read(g.rlow, g.rhigh, g.ndist);
    textio::write(summary, "2X,F6.2,1X,F7.2,1X,I3", g.rlow, g.rhigh, g.ndist);
    if (g.ndist < 2)
        refuse(ctl, "ndist = " + std::to_string(g.ndist) +
                        " is below 2 (the distances are log-spaced from rlow to rhigh)");
    if (!(g.rlow > 0.0f) || !(g.rhigh > 0.0f))
        refuse(ctl, "rlow =" + textio::free_format(g.rlow) +
                        " and rhigh =" + textio::free_format(g.rhigh) +
                        " km must both be positive (the tables hold log10 distances)");
    require_distance(ctl, "rlow", g.rlow);
    require_distance(ctl, "rhigh", g.rhigh);
    require(g.ndist <= kMaxDistances, ctl, "ndist", g.ndist,
            "a table holds at most 999 distances (the I3 field of its header)");
    g.dlogr = std::log10(g.rhigh / g.rlow) / static_cast<float>(g.ndist - 1);
}

// The units, the kind of response, the damping and the period list (lines 15 to the
// end), echoed likewise; the whole list is read before the first table.
void read_table_list(textio::FreeReader& ctl, std::ostream& summary, ParameterSet& p, Grid& g) {
    auto text_line = [&ctl] { return ctl.read_line_padded(80); };
    textio::write(summary, "A", text_line());
    ctl.read(g.g_units);
    textio::write_free(summary, g.g_units);
    textio::write(summary, "A", text_line());
    ctl.read(g.i_type_rs);
    textio::write_free(summary, g.i_type_rs);
    textio::write(summary, "A", text_line());
    ctl.read(p.rs.damp, g.nper);
    if (g.nper > 0) require_damping(ctl, "damp", p.rs.damp);
    textio::write(summary, "2X,F5.3,1X,I3", p.rs.damp, g.nper);
    text_line();

    // The whole list is read and checked before the first table, so that a period
    // without a table-file code stops the run before any table is written.
    for (int32_t k = 1; k <= g.nper; ++k) {
        float period = 0.0f;
        ctl.read(period);
        std::string code;
        if (!period_code(period, code))
            refuse(ctl, "period" + textio::free_format(period) +
                            " s has no table-file code (periods from 9.995 s to below 10 s "
                            "and from 99.95 s up are not supported)");
        g.periods.push_back(period);
    }
}

// One table: the kind line, the header, and a row of log10 values per distance.
void write_table(ParameterSet& p, const Grid& g, float period, const std::string& f_params,
                 const std::string& date, std::ostream& summary, std::ostream& con) {
    std::string t_start(11, ' ');
    get_time(t_start, 11);
    p.rs.perosc = period;
    textio::write(summary, "A", "");
    float omega = 0.0f;
    if (period > 0.0f) omega = p.const_params.twopi / period;

    std::string fname;
    construct_fname(g.stem, period, fname);
    std::ofstream table = textio::open_output_file(fname, "table file");

    float amp_zel = 1.0f;
    float scale = 1.0f;
    const char* patience = nullptr;
    if (period < 0.0f) {
        p.const_params.igm_or_osc = 1;
        p.const_params.idisvelacc = 1;
        textio::write(table, "A", " log pgv(cm/s)");
        patience = "+ Patience! Computing pgv for perosc, r, m = ";
    } else if (period == 0.0f) {
        p.const_params.igm_or_osc = 1;
        p.const_params.idisvelacc = 2;
        amp_zel = zelv1v2f(0.0f, g.v1, g.v2);
        if (g.g_units == 0) {
            textio::write(table, "A", " log pga(cm/s/s)");
        } else {
            textio::write(table, "A", " log pga(g)");
            scale = 1.0f / kGalPerG;
        }
        patience = "+ Patience! Computing pga for perosc, r, m = ";
    } else {
        p.const_params.igm_or_osc = 2;
        p.const_params.idisvelacc = 0;
        amp_zel = zelv1v2f(period, g.v1, g.v2);
        const char* kind = nullptr;
        switch (g.i_type_rs) {
            case 0:
                kind = " log Sd(cm), T, damp = ";
                break;
            case 1:
                kind = " log psv(cm/s), T, damp = ";
                break;
            case 2:
                if (g.g_units == 0) {
                    kind = " log psa(cm/s/s), T, damp = ";
                } else {
                    kind = " log psa(g), T, damp = ";
                    scale = 1.0f / kGalPerG;
                }
                break;
            default:
                textio::write(con, "A,I3,A",
                              " QUITTING!!! Illegal value of i_type_rs (=", g.i_type_rs, ")");
                throw textio::Fatal("");
        }
        textio::write(table, "A,F8.4,1X,F5.2", kind, period, p.rs.damp);
        patience = "+ Patience! Computing rs for perosc, r, m = ";
    }

    textio::write(summary, "A,1X,A", " Writing results into table ", fname);
    textio::write(summary, "A,1X,F7.3,1X,2F6.1,1X,1P,E10.3", " Perosc, V1, V2, AmpZEL: ", period,
                  g.v1, g.v2, amp_zel);

    textio::write(table, "2A", " Date: ", date);
    textio::write(table, "2A", " Time: ", t_start);
    textio::write(table, "2A", " file with input parameters: ", first_chars(f_params, 20));
    textio::write(table, "A", " maglow, maghigh, dmag, nmag:");
    textio::write(table, "2X,3(1X,F5.2),1X,I3", g.maglow, g.maghigh, g.dmag, g.nmag);
    textio::write(table, "A", " rlow, rhigh, dlogr, ndist:");
    textio::write(table, "2X,3(1X,F6.1),1X,I3", g.rlow, g.rhigh, g.dlogr, g.ndist);
    textio::write(table, "T3,A,2X,F4.2,19(3X,F4.2)", "logR\\M:", g.amag);

    std::vector<float> logvalue(static_cast<std::size_t>(g.nmag));
    for (int32_t j = 1; j <= g.ndist; ++j) {
        p.magdist.r = g.rlow * std::pow(10.0f, static_cast<float>(j - 1) * g.dlogr);
        for (int32_t i = 1; i <= g.nmag; ++i) {
            p.magdist.amag = g.amag[i - 1];
            textio::write(con, "A,1X,F6.2,1X,F6.1,1X,F5.2", patience, period, p.magdist.r,
                          p.magdist.amag);
            float value = 0.0f;
            gm_rv(p, value);
            if (period > 0.0f) {
                if (g.i_type_rs == 0) value = value / omega;
                if (g.i_type_rs == 2) value = value * omega;
            }
            logvalue[i - 1] = std::log10(scale * amp_zel * value);
        }
        textio::write(table, "T3,F4.2,T9,20(1X,F6.3)", std::log10(p.magdist.r), logvalue);
    }
    textio::close_output_file(table, "table file \"" + fname + "\"");

    std::string t_stop(11, ' ');
    get_time(t_stop, 11);
    float elapsed = 0.0f;
    time_diff(t_start, t_stop, elapsed);
    textio::write(summary, "2A", " Time Stop: ", t_stop);
    textio::write(summary, "A,1X,1P,E10.3", " Elapsed time (sec): ", elapsed);
}

void peakgrid(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl) {
    set_pi(p);

    const std::string f_ctl = ask_control_file(con, cl);
    textio::FreeReader ctl(f_ctl);
    auto text_line = [&ctl] { return ctl.read_line_padded(80); };

    const std::string title = text_line();
    const std::string f_summary = textio::trimmed(text_line());
    std::ofstream summary = textio::open_output_file(f_summary, "summary file");
    banner(summary);
    textio::write(summary, "A", title);
    textio::write(summary, "A", f_summary);

    Grid g;
    for (int k = 3; k <= 5; ++k) textio::write(summary, "A", text_line());
    const std::string f_params = textio::trimmed(text_line());
    textio::write(summary, "A", f_params);
    textio::write(summary, "A", text_line());
    g.stem = first_chars(text_line(), 20);
    textio::write(summary, "A", g.stem);
    read_grid(ctl, summary, g);

    std::string date(10, ' ');
    std::string time(11, ' ');
    get_date(date, 10);
    get_time(time, 11);
    textio::write(summary, "A", " *** Results computed using PEAKGRID ***");
    textio::write(summary, "2A", " Date: ", date);
    textio::write(summary, "2A", " Time: ", time);
    textio::write(summary, "2A", " file with parameters: ", first_chars(f_params, 20));

    get_params(p, f_params, 0);
    write_params(p, summary, 0);
    p.rv.fup = fup_from_filters(p);
    textio::write(summary, "A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);

    read_table_list(ctl, summary, p, g);

    for (float period : g.periods) write_table(p, g, period, f_params, date, summary, con.out());
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"peakgrid", kHelpText, true, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        auto p = std::make_unique<korva::ParameterSet>();
        textio::Console con;
        korva::peakgrid(*p, con, cl);
    });
}
