// The batch run frame shared by the control-file programs (peakgrid, peakscan, gridsynt,
// accwrite and gridquot): the control-file question, a reader of control-file items, the
// run header and clock lines of the summary file, and the case list that peakscan and
// gridsynt share with its column file.
//
// A case list is read by one rule: each case is four numbers (damp, perosc, amag, r) read
// in free format from the next line that holds a value, over as many lines as they take;
// whatever follows the fourth number on its line is a remark. Lines holding nothing but
// blanks, tabs and commas between the cases are passed over. A case that cannot be read
// as four finite numbers (a word, a null value or "/" before the fourth number, or the
// end of the file inside a case) ends the list with a diagnostic naming the file and the
// line.
#pragma once

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "recipes/error.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/csv.hpp"
#include "textio/freeread.hpp"

namespace korva {

// The first n characters of a text, blank-padded when it is shorter: a name fitted to
// the field of a header line.
std::string fitted(const std::string& text, std::size_t n);

// The control-file question: " Enter name of control file (cr = PROGRAM.ctl; QUIT to
// quit): ", asked until a file of the answered name exists (the name given on the
// command line is taken without a question). Returns the answer's 80-character buffer,
// not cut.
struct ControlFileQuestion {
    std::string program;               // lower case: the default name is PROGRAM.ctl
    std::string quit_key = "ctl-brk";  // how the prompt names the break key
    bool cursor_stays = false;         // true: the answer is typed on the prompt's line
    bool says_control = false;         // " ******* CONTROL FILE DOES NOT EXIST ******* "
};
std::string ask_control_file(textio::Console& con, const textio::CommandLine& cl,
                             const ControlFileQuestion& q);

// How the heading lines before an item are passed over: exactly one line, whatever it
// holds; or skipcmnt's rule (the first line, then every line that begins with "!" or
// "|").
enum class Headings { one_line, comments };

// The items of a control file, read line by line.
class ControlReader {
public:
    explicit ControlReader(const std::string& name, Headings headings = Headings::one_line);

    textio::FreeReader& reader() { return in_; }
    const std::string& name() const { return in_.name(); }
    int32_t line_number() const { return in_.line_number(); }

    // The next line whole, cut or blank-padded to `width` characters.
    std::string line(std::size_t width = 80) { return in_.read_line_padded(width); }
    // The file name on the next line, without its blanks.
    std::string name_line();
    // Passes over n lines.
    void skip(int32_t n = 1) { in_.skip_lines(n); }
    // Passes over one line; false when the file has ended before it.
    bool skip_if_any() {
        std::string line;
        return in_.read_line(line);
    }
    // Passes over the heading lines before an item.
    void skip_heading();

    // An item after its heading: the whole line, a file name, or values in free format.
    std::string item_line(std::size_t width = 80);
    std::string item_name();
    template <class... T>
    void item(T&... values) {
        skip_heading();
        in_.read(values...);
    }
    // The column label of an item line: characters 2 to 5, without their blanks (the
    // first character of the line is never part of it).
    std::string item_label();

    // Ends the run: "NAME line N: what".
    [[noreturn]] void refuse(const std::string& what) const;
    // The place of the line last read, "NAME: line N", for textio::opened_from.
    std::string place() const { return name() + ": line " + std::to_string(line_number()); }

private:
    textio::FreeReader in_;
    Headings headings_;
};

// A clock reading: the date (get_date, 10 characters) and the time of day (get_time,
// 11 characters).
struct RunClock {
    std::string date = std::string(10, ' ');
    std::string time = std::string(11, ' ');
};
RunClock read_clock();
std::string clock_time();  // get_time's 11 characters

// The run header of a summary file: " *** Results computed using NAME ***" (NAME in upper
// case, as given), then " Date: " and " Time: " with the clock's texts (layout 2A).
void write_results_line(std::ostream& summary, const std::string& name);
void write_date_time(std::ostream& summary, const RunClock& clock);
void write_run_header(std::ostream& summary, const std::string& name, const RunClock& clock);

// The summary file's names block of peakscan and gridsynt: " summary file: ",
// " parameter file: " and " control file: " with each name (2A).
void write_file_names(std::ostream& summary, const std::string& f_summary,
                      const std::string& f_params, const std::string& f_ctl);

// Start, stop and elapsed lines.
// 2A: " Time Start: " and the start time.
void write_time_start(std::ostream& summary, const std::string& t_start);
// 2A: " Time Stop: " and the stop time.
void write_time_stop(std::ostream& summary, const std::string& t_stop);
// A,1X,1P,E10.3: " Elapsed time (sec): " and the seconds from start to stop.
void write_elapsed(std::ostream& summary, const std::string& t_start, const std::string& t_stop);
// The closing lines of the time-domain runs: an empty line, then 2X,2A " Time Stop: "
// and 2X,A,1X,F6.1 " Elapsed time (sec): ".
void write_closing_times(std::ostream& summary, const std::string& t_start,
                         const std::string& t_stop);

// The items of a case-list control file (peakscan, gridsynt), each after one heading
// line: 2 title (80 characters), 4 parameter file, 6 summary file, 8 column file (names
// without their blanks), 10 column label (characters 2 to 5). `inputs` holds the control
// file and the parameter file; a column file named like one of them is refused here,
// before any file is opened.
struct CaseListControl {
    std::string f_ctl;  // the control file, as named
    std::string title;
    std::string f_params;
    std::string f_summary;
    std::string f_column;
    std::string label;
    textio::RunInputs inputs;
    // Where each file is named ("NAME: line N"): a file that cannot be opened is named
    // with its line (textio::opened_from).
    std::string params_at, summary_at, column_at;
};
CaseListControl read_case_list_control(ControlReader& ctl);
// The summary file's head of a case list: the banner, the title and the names block.
void write_case_list_head(std::ostream& summary, const CaseListControl& c);

// One case of a case list: damping, period (s; negative: pgv, 0: pga), magnitude and
// distance (km).
struct Case {
    float damp = 0.0f;
    float perosc = 0.0f;
    float amag = 0.0f;
    float r = 0.0f;
    int32_t line = 0;  // the control-file line where the case begins
};

// A case of program `program`, for the line that names a numerical failure:
// "case line N: damp = D, perosc = T, amag = M, r = R km" with the parameter and
// control files; `computing` says what.
FailureContext case_failure_context(const std::string& program, const Case& c,
                                    const std::string& f_params, const std::string& f_ctl,
                                    std::string computing);

// Reads the next case by the rule above; false at the end of the file. The damping and
// the period are refused outside their domains only for a positive period (the only case
// that uses them), the magnitude and the distance always (rvtdsubs/input_rules.hpp); a
// distance below r_min (km: far_field_distance in the random-vibration programs, 0 in
// the others) is refused as well.
bool read_case(textio::FreeReader& ctl, Case& c, float r_min = 0.0f);

// The cases up to the end of the file. A case that cannot be read ends the list; its
// failure is kept, to end the run once the cases before it are written.
struct CaseList {
    std::vector<Case> cases;
    std::exception_ptr failure;
};
CaseList read_cases(textio::FreeReader& ctl, float r_min = 0.0f);

// The column file of a case list.
// Heading T2,A,T8,A,T13,A,T20,A,T31,A,T38,A,T52,A,T64,A: "indx", "damp" and the labels
// "T:", "M:", "R:", "psa(cgs):", "psa(g)", "Arias(cgs):", each followed by `label`.
void write_case_heading(std::ostream& col, const std::string& label);
// Case line 1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3:
// indx, damp, perosc, amag, r, the value, the value in g and the Arias intensity.
void write_case_line(std::ostream& col, int32_t indx, const Case& c, float value, float value_g,
                     float arias);
// The CSV file beside the column file (--csv), one row per case:
//   case,damping,period_s,magnitude,distance_km,measure,value,unit,value_g,arias_cm_s
// measure pgv (negative period), pga (period 0) or psa; value in cm/s (pgv) or cm/s^2,
// value_g the value in g (empty for pgv); period_s empty for pgv and pga.
void write_case_csv_header(textio::CsvFile& csv);
void write_case_csv_row(textio::CsvFile& csv, int32_t indx, const Case& c, float value,
                        float value_g, float arias);

// The summary's stop line of a case, A,1P,4(1X,E10.3),A: " perosc, amag, r, kappa, Time
// Stop: ", perosc, amag, r, kappa and the stop time.
void write_case_stop(std::ostream& summary, float perosc, float amag, float r, float kappa,
                     const std::string& t_stop);

}  // namespace korva
