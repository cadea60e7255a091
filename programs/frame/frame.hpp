// The interactive run frame shared by peakcalc, wavesynt and spekstat.
//
// The frame holds the whole dialogue around a program's computations:
//    1  pi, twopi                              10  dist, amag; new_mr = 1
//    2  banner on the console                  11  * open the pair's column files
//    3  message                                12  start time
//    4  parameter file (asked until it exists) 13  * compute the pair
//    5  summary file                           14  pair header block
//    6  summary header                         15  * write the pair's results
//    7  oscillator periods                     16  stop time, elapsed time
//    8  read and echo the parameter file       17  empty console line (time domain)
//    9  * after the echo                       18  another r and M?
// The steps marked * belong to the program: it plugs them in through ProgramSteps. The
// state of the run (names, answers, periods, files, clock texts) is a FrameState that the
// frame hands to every program step.
//
// The run ends normally on an empty answer (or the end of standard input) at the
// parameter-file question, and on an empty line, "n", "N" or the end of input at the
// loop question. The end of input at any other question throws textio::EndOfInput;
// files are closed on the way out in either case.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include "korva/parameter_set.hpp"
#include "programs/frame/pair_header.hpp"
#include "programs/frame/peak_motion.hpp"
#include "programs/frame/periods.hpp"
#include "recipes/error.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/files.hpp"

namespace korva {

// Where the three programs differ inside the frame.
struct FrameOptions {
    std::string program_name;  // in the header line " *** Results computed using NAME ***"
    int32_t tdflag = 0;        // 0: random-vibration reading of the parameter file, 1: time domain
    // Header line 5: " output file: " and the trimmed summary-file name (true), or
    // " summary file: " and the first 20 characters of the name as typed (false). The
    // summary file is opened under the trimmed name when true.
    bool summary_name_trimmed = true;
    std::string pair_heading = kPairHeadingRv;  // separator line of the pair header block
    // Pair header " Column file: ": 0 = the whole column_file_name with its blanks
    // trimmed; n > 0 = its first n characters.
    int32_t column_name_chars = 0;
    bool console_line_after_pair = false;      // step 17
    bool empty_line_before_stop_time = false;  // step 16: empty line, then stop time
};

// peakcalc: PEAKCALC, tdflag 0, trimmed summary name, ten-asterisk separator, whole
// trimmed column-file name, no empty console line.
FrameOptions peakcalc_frame_options();
// wavesynt and spekstat ("WAVESYNT", "SPEKSTAT"): tdflag 1, first 20 characters of the
// summary name, eleven-asterisk separator, first 30 characters of the column-file name,
// an empty console line after each pair.
FrameOptions time_domain_frame_options(const std::string& program_name);

// The state of one run, handed to the program steps.
struct FrameState {
    FrameState(textio::Console& console, const FrameOptions& options);

    textio::Console& con;
    const FrameOptions& opt;
    textio::CommandLine cl;  // the program's command line (quiet, threads, own options)

    std::string message = std::string(80, ' ');
    std::string f_params = std::string(80, ' ');   // as typed, 80 characters (longer names whole)
    std::string f_summary = std::string(80, ' ');  // trimmed when opt.summary_name_trimmed
    int32_t nc_summary = 0;                        // length of the trimmed summary name
    std::ofstream summary;                         // open for the whole run

    // Oscillator periods; damp is p.rs.damp.
    char psv_answer = 'N';                 // 'Y': response spectra wanted
    char individual_answer = 'N';          // 'Y': periods typed one by one
    char standard_answer = 'N';            // 'Y': the standard set of 91 periods
    int32_t nper = 0;                      // 0 when no response spectra are wanted
    std::array<float, kMaxPeriods> per{};  // per[i-1] = period i (s); standard set at start
    float perlow = 0.0f;
    float perhigh = 0.0f;

    // Name of the pair's main column file (psv or response-spectra file), 80 characters,
    // set by the program at step 11; the pair header reports it. Blank until then.
    std::string column_file_name = std::string(80, ' ');

    // Peak-motion column file of the current pair.
    char pk_answer = 'N';
    std::string f_pk = std::string(80, ' ');
    std::ofstream pk;  // open from step 11 to the end of step 15 when asked for
    PeakMotionSegments pk_periods;

    // The answer lines of the pair's distance and magnitude (standard input).
    int32_t dist_line = 0;
    int32_t amag_line = 0;

    std::string time_start = std::string(11, ' ');
    std::string time_stop = std::string(11, ' ');
    float elapsed = 0.0f;
    std::string loop_answer = std::string(80, ' ');

    bool psv() const { return psv_answer == 'Y'; }
};

// The program's own steps. Each is called with the parameter set and the frame state.
class ProgramSteps {
public:
    virtual ~ProgramSteps() = default;
    // Step 9, once, after the parameter echo (peakcalc's fup dialogue). Default: nothing.
    virtual void after_echo(ParameterSet& p, FrameState& st);
    // Step 11, every pair, after dist and amag: ask for and open the column files, set
    // st.column_file_name, and (when response spectra are wanted) end the response-
    // spectrum part with peak_motion_dialogue(st).
    virtual void open_pair_files(ParameterSet& p, FrameState& st) = 0;
    // Step 13: compute the ground motion of the pair (after the start time is taken).
    virtual void compute_pair(ParameterSet& p, FrameState& st) = 0;
    // Step 15, after the pair header block: the pair's result lines, response spectra
    // and column files; after closing the response-spectrum file, finish_peak_motion_file
    // with the pair's pga, pgv and pgd.
    virtual void write_pair_results(ParameterSet& p, FrameState& st) = 0;
    // At the normal end of the run, before the summary file is closed: closes the files
    // the program keeps open for the whole run (they take their real names). Default:
    // nothing.
    virtual void end_of_run(ParameterSet& p, FrameState& st);
};

// Runs the whole dialogue with the program's steps; returns at the normal end.
void run_frame(ParameterSet& p, const FrameOptions& opt, ProgramSteps& steps, textio::Console& con,
               const textio::CommandLine& cl = {});

// The pieces of the frame, for the program steps and for tests.

// Step 4: asks for the parameter file until one exists, and registers it as an input of
// the run (con.inputs()), which no output file may replace. False when the answer's
// first four characters are blank or standard input has ended: the run ends. The end of
// standard input after " ******* FILE DOES NOT EXIST ******* " throws textio::Fatal.
bool ask_parameter_file(FrameState& st);

// Steps 5 and 6: asks for the summary-file name, opens the file (replacing it) and
// writes its header. A name that is an input of the run is refused and asked for again
// (Console::refused_as_input). Throws textio::Fatal when the file cannot be opened.
void open_summary(FrameState& st);
void write_summary_header(FrameState& st);

// Step 7: the psv question and the choice of periods and damping. A number of periods
// below 0 or above kMaxPeriods is refused with textio::Fatal before any period is stored.
void choose_periods(ParameterSet& p, FrameState& st);

// End of step 11: offers the peak-motion column file when response spectra are wanted
// over the standard set or a range of at least one period (not over periods typed one by
// one); opens it, writes its heading and sets st.pk_periods. A name that is an input of
// the run is asked for again. st.pk_answer is 'N' unless the file was asked for.
void peak_motion_dialogue(FrameState& st);

// End of step 15: writes the two data lines of the peak-motion column file and closes
// it; nothing when the file is not open.
void finish_peak_motion_file(ParameterSet& p, FrameState& st, float pga, float pgv, float pgd);

// Step 18: true when another pair is wanted. An empty line (first four characters
// blank), a first character "n" or "N", or the end of standard input end the run.
bool ask_another_pair(FrameState& st);

// Step 10: the distance and magnitude of the next pair (refused outside their domains,
// rvtdsubs/input_rules.hpp); sets new_mr.
void read_pair(ParameterSet& p, FrameState& st);

// The pair being computed, for the line that names a numerical failure: the program, the
// parameter file, and dist and amag with their answer lines; `computing` says what.
FailureContext pair_failure_context(const ParameterSet& p, const FrameState& st,
                                    std::string computing = {});

// Output files of the run: textio's open_output_file and close_output_file.
using textio::close_output_file;
using textio::open_output_file;

}  // namespace korva
