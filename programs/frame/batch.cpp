/*
 * Shared steps of the batch programs: asking for the control file, reading its items, reading and
 * checking cases, and writing the summary, column and CSV lines. A ControlReader hands out items
 * in file order, passing over the heading before an item, so callers must ask for them in the
 * order they stand in the file. Cases are then read one at a time until the file ends or one
 * fails, and a failure is kept beside the cases already read.
 */
#include "programs/frame/batch.hpp"

#include <cmath>
#include <limits>

#include "datetime/datetime.hpp"
#include "programs/frame/column_labels.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

constexpr const char* kCaseNeedsFour = "a case needs four numbers (damp, perosc, amag, r)";

// True when the line holds nothing but blanks, tabs and commas: such lines carry no case.
bool holds_no_value(const std::string& line) {
    return line.find_first_not_of(" \t,") == std::string::npos;
}

std::string at_line(const textio::FreeReader& in) {
    return in.name() + ": line " + std::to_string(in.line_number());
}

}  // namespace

// Exactly n characters: longer text is cut and shorter text blank-padded, so "ab" with n = 4
// becomes "ab" and two blanks.
std::string fitted(const std::string& text, std::size_t n) {
    std::string s = text.substr(0, std::min(n, text.size()));
    s.resize(n, ' ');
    return s;
}

std::string ask_control_file(textio::Console& con, const textio::CommandLine& cl,
                             const ControlFileQuestion& q) {
    // The program name also gives the default answer: accwrite offers accwrite.ctl.
    const std::string default_name = q.program + ".ctl";
    const std::string prompt =
        " Enter name of control file (cr = " + default_name + "; " + q.quit_key + " to quit): ";
    const char* missing = q.says_control ? " ******* CONTROL FILE DOES NOT EXIST ******* "
                                         : " ******* FILE DOES NOT EXIST ******* ";
    return textio::control_file_answer(con, {prompt, q.cursor_stays, default_name, missing}, cl);
}

ControlReader::ControlReader(const std::string& name, Headings headings)
    : in_(name), headings_(headings) {}

std::string ControlReader::name_line() { return textio::trimmed(in_.read_name_line()); }

void ControlReader::skip_heading() {
    // With one_line a single line is passed over whatever it holds; otherwise skipcmnt decides how
    // many, and the heading text and count it returns are dropped.
    if (headings_ == Headings::one_line) {
        in_.skip_lines(1);
        return;
    }
    std::vector<std::string> heading;
    int32_t nheading = 0;
    textio::skipcmnt(in_, heading, nheading);
}

std::string ControlReader::item_line(std::size_t width) {
    skip_heading();
    return line(width);
}

std::string ControlReader::item_name() {
    skip_heading();
    return name_line();
}

// Takes characters 2 to 5 of the line: column 1 is passed over, so " abcdef" gives "abcd".
std::string ControlReader::item_label() { return textio::trimmed(item_line().substr(1, 4)); }

void ControlReader::refuse(const std::string& what) const {
    throw textio::Fatal(in_.name() + " line " + std::to_string(in_.line_number()) + ": " + what);
}

RunClock read_clock() {
    RunClock c;
    get_date(c.date, 10);
    get_time(c.time, 11);
    return c;
}

std::string clock_time() {
    std::string t(11, ' ');
    get_time(t, 11);
    return t;
}

void write_results_line(std::ostream& summary, const std::string& name) {
    textio::write(summary, "A", " *** Results computed using " + name + " ***");
}

void write_date_time(std::ostream& summary, const RunClock& clock) {
    textio::write(summary, "2A", " Date: ", clock.date);
    textio::write(summary, "2A", " Time: ", clock.time);
}

void write_run_header(std::ostream& summary, const std::string& name, const RunClock& clock) {
    write_results_line(summary, name);
    write_date_time(summary, clock);
}

void write_file_names(std::ostream& summary, const std::string& f_summary,
                      const std::string& f_params, const std::string& f_ctl) {
    textio::write(summary, "2A", " summary file: ", textio::printed_name(f_summary));
    textio::write(summary, "2A", " parameter file: ", textio::printed_name(f_params));
    textio::write(summary, "2A", " control file: ", textio::printed_name(f_ctl));
}

void write_time_start(std::ostream& summary, const std::string& t_start) {
    textio::write(summary, "2A", " Time Start: ", t_start);
}

void write_time_stop(std::ostream& summary, const std::string& t_stop) {
    textio::write(summary, "2A", " Time Stop: ", t_stop);
}

void write_elapsed(std::ostream& summary, const std::string& t_start, const std::string& t_stop) {
    float elapsed = 0.0f;
    time_diff(t_start, t_stop, elapsed);
    // 1P puts one digit before the point: 12.5 s prints as 1.250E+01, where write_closing_times
    // prints 12.5.
    textio::write(summary, "A,1X,1P,E10.3", " Elapsed time (sec): ", elapsed);
}

void write_closing_times(std::ostream& summary, const std::string& t_start,
                         const std::string& t_stop) {
    float elapsed = 0.0f;
    time_diff(t_start, t_stop, elapsed);
    textio::write(summary, "A", "");
    textio::write(summary, "2X,2A", " Time Stop: ", t_stop);
    textio::write(summary, "2X,A,1X,F6.1", " Elapsed time (sec): ", elapsed);
}

// The calls follow the order of the items in the control file. Each place is taken straight after
// its name, before the next item moves the reader on, so a later message can point at the right
// line.
CaseListControl read_case_list_control(ControlReader& ctl) {
    CaseListControl c;
    c.f_ctl = ctl.name();
    c.title = ctl.item_line();
    c.f_params = ctl.item_name();
    c.params_at = ctl.place();
    c.f_summary = ctl.item_name();
    c.summary_at = ctl.place();
    c.f_column = ctl.item_name();
    c.column_at = ctl.place();
    c.label = ctl.item_label();
    c.inputs.add(c.f_ctl, "control file");
    c.inputs.add(c.f_params, "parameter file");
    textio::refuse_input(c.f_column, "column file", c.inputs);
    // The summary is added to a copy, so the c.inputs handed back still lists just the control and
    // parameter files.
    textio::RunInputs named = c.inputs;  // and the summary, named before the column file
    named.add_output(c.f_summary, "summary file");
    textio::refuse_input(c.f_column, "column file", named);
    return c;
}

void write_case_list_head(std::ostream& summary, const CaseListControl& c) {
    banner(summary);
    textio::write(summary, "A", c.title);
    write_file_names(summary, c.f_summary, c.f_params, c.f_ctl);
}

// Returns false when the input ends before another case starts, and throws on a case that is
// incomplete or out of range. The numbers go into a local case first, so c keeps its old value
// unless the whole case passes.
bool read_case(textio::FreeReader& ctl, Case& c, float r_min) {
    std::string line;
    for (;;) {
        if (!ctl.read_line(line)) return false;
        if (!holds_no_value(line)) break;
    }
    // The line was read only to see that it holds something; it is put back so that the
    // free-format read starts on it. The reader then stands one line before the case, hence the +
    // 1 for the case's first line.
    ctl.back_one_line();
    const int32_t first = ctl.line_number() + 1;
    // A null value or "/" leaves a number unread: NaN marks it, as no number read is NaN.
    constexpr float kUnread = std::numeric_limits<float>::quiet_NaN();
    Case v{kUnread, kUnread, kUnread, kUnread};
    try {
        ctl.read(v.damp, v.perosc, v.amag, v.r);
    } catch (const textio::EndOfInput&) {
        // An end of file between cases has already returned false above; here the case has begun
        // and its remaining numbers are missing.
        throw textio::Fatal(at_line(ctl) + ": " + kCaseNeedsFour +
                            ": the file ends inside the case");
    } catch (const textio::Fatal& e) {
        throw textio::Fatal(std::string(e.what()) + "; " + kCaseNeedsFour);
    }
    // Catches the NaN of a number left unread, and also an infinite value.
    if (!std::isfinite(v.damp) || !std::isfinite(v.perosc) || !std::isfinite(v.amag) ||
        !std::isfinite(v.r)) {
        std::string what = at_line(ctl) + ": " + kCaseNeedsFour;
        // The line is quoted only when reading stopped on the line where the case began; a case
        // spread over several lines is not shown whole by its first one.
        if (ctl.line_number() == first) what += ": \"" + textio::trimmed(line) + "\"";
        throw textio::Fatal(what);
    }
    v.line = first;
    // Damping and period are checked only for a positive period. Zero and negative values are
    // codes, for pga and pgv in write_case_csv_row, and must get past the period check.
    if (v.perosc > 0.0f) require_damping(ctl, "damp", v.damp);
    if (v.perosc > 0.0f) require_period(ctl, "perosc", v.perosc);
    require_magnitude(ctl, "amag", v.amag);
    require_distance(ctl, "r", v.r);
    require_far_field(ctl, "r", v.r, r_min);
    // Assigned last, after the checks that can throw.
    c = v;
    return true;
}

FailureContext case_failure_context(const std::string& program, const Case& c,
                                    const std::string& f_params, const std::string& f_ctl,
                                    std::string computing) {
    FailureContext ctx;
    ctx.program = program;
    ctx.parameter_file = f_params;
    ctx.control_file = f_ctl;
    ctx.computing = std::move(computing);
    // Names the case by its first line in the control file and repeats its four numbers, so that a
    // failed computation can be traced to its input.
    ctx.items = {"case line " + std::to_string(c.line) + ": damp = " + item_value(c.damp),
                 "perosc = " + item_value(c.perosc) + " s", "amag = " + item_value(c.amag),
                 "r = " + item_value(c.r) + " km"};
    return ctx;
}

// Does not throw for a bad case: the exception is stored in failure and the cases before it are
// kept. If the third case is bad, the list holds two cases and the failure; the caller must look
// at failure to tell this from a normal end of file.
CaseList read_cases(textio::FreeReader& ctl, float r_min) {
    CaseList list;
    try {
        Case c;
        while (read_case(ctl, c, r_min)) list.cases.push_back(c);
    } catch (...) {
        list.failure = std::current_exception();
    }
    return list;
}

void write_case_heading(std::ostream& col, const std::string& label) {
    const auto labels =
        column_labels({"T:", "M:", "R:", "psa(cgs):", "psa(g)", "Arias(cgs):"}, label);
    textio::write(col, "T2,A,T8,A,T13,A,T20,A,T31,A,T38,A,T52,A,T64,A", "indx", "damp", labels[0],
                  labels[1], labels[2], labels[3], labels[4], labels[5]);
}

void write_case_line(std::ostream& col, int32_t indx, const Case& c, float value, float value_g,
                     float arias) {
    // 1P comes after the F fields because, as in Fortran, a scale factor multiplies what an F
    // field prints: placed ahead of them it would show a magnitude of 6.50 as 65.00. The T
    // positions set the start of the E fields whatever comes before.
    textio::write(col, "1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3",
                  indx, c.damp, c.perosc, c.amag, c.r, value, value_g, arias);
}

void write_case_csv_header(textio::CsvFile& csv) {
    csv.header({"case", "damping", "period_s", "magnitude", "distance_km", "measure", "value",
                "unit", "value_g", "arias_cm_s"});
}

void write_case_csv_row(textio::CsvFile& csv, int32_t indx, const Case& c, float value,
                        float value_g, float arias) {
    constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();  // an empty field
    // The sign of perosc picks the measure: -1 gives pgv in cm/s, 0 gives pga and 0.2 gives psa,
    // both in cm/s2. The period is left empty for pgv and pga, where perosc is a code, and value_g
    // is empty for pgv, since a velocity has no value in g.
    const bool pgv = c.perosc < 0.0f;
    const bool pga = c.perosc == 0.0f;
    csv.row(indx, c.damp, pgv || pga ? kEmpty : c.perosc, c.amag, c.r,
            pgv ? "pgv" : (pga ? "pga" : "psa"), value, pgv ? "cm/s" : "cm/s2",
            pgv ? kEmpty : value_g, arias);
}

void write_case_stop(std::ostream& summary, float perosc, float amag, float r, float kappa,
                     const std::string& t_stop) {
    // The scale factor covers the four E fields, so a perosc of 0.2 prints as 2.000E-01.
    textio::write(summary, "A,1P,4(1X,E10.3),A", " perosc, amag, r, kappa, Time Stop: ", perosc,
                  amag, r, kappa, t_stop);
}

}  // namespace korva
