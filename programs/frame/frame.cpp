/*
 * Runs a question-and-answer session that computes and reports ground motions for one distance and
 * magnitude after another. run_frame asks for a message, a parameter file and a summary file, then
 * hands over to run_pairs, which settles the oscillator periods and reads the parameters once
 * before looping over pairs. Within the loop the program's ProgramSteps do the computing, while
 * the code here takes the times and writes the header and closing lines around them. Names,
 * answers, periods and open files travel in one FrameState, and the physical parameters in the
 * ParameterSet, so a step sees what earlier steps left there. The order is fixed: the period
 * answers come before the parameter file is read, and that file before the first distance is
 * checked.
 */
#include "programs/frame/frame.hpp"

#include <cctype>
#include <cmath>
#include <filesystem>

#include "datetime/datetime.hpp"
#include "programs/frame/batch.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"
#include "textio/stop.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

// Zero is accepted, and kMaxPeriods itself is still allowed. It must run before nper is used as a
// loop bound or passed to log_spaced_periods, because FrameState::per holds exactly kMaxPeriods
// values.
void check_period_count(const textio::FreeReader& answers, int32_t nper) {
    require(nper >= 0, answers, "nper", nper,
            "a number of oscillator periods must not be negative (0 for none)");
    if (nper > kMaxPeriods) {
        throw textio::Fatal("nper = " + std::to_string(nper) + " exceeds the " +
                            std::to_string(kMaxPeriods) + " oscillator periods a run may hold");
    }
}

// A positive column_name_chars gives a fixed-width field, so with 30 a 6-character name gets 24
// blanks after it. With 0 the blanks are trimmed from a local copy, leaving st.column_file_name as
// the program set it.
std::string pair_column_name(const FrameState& st) {
    if (st.opt.column_name_chars > 0)
        return fitted(st.column_file_name, static_cast<std::size_t>(st.opt.column_name_chars));
    std::string name = st.column_file_name;
    int32_t nc = 0;
    textio::trim_c(name, nc);
    return textio::printed_name(name.substr(0, static_cast<std::size_t>(nc)));
}

void write_timing(FrameState& st) {
    // The two branches print the same lines; they differ in whether the clock is read after or
    // before the empty line is written.
    if (st.opt.empty_line_before_stop_time) {
        textio::write(st.summary, "A", "");
        get_time(st.time_stop, 11);
    } else {
        get_time(st.time_stop, 11);
        textio::write(st.summary, "A", "");
    }
    textio::write(st.summary, "2X,2A", " Time Stop: ", st.time_stop);
    time_diff(st.time_start, st.time_stop, st.elapsed);
    textio::write(st.summary, "2X,A,1X,F6.1", " Elapsed time (sec): ", st.elapsed);
}

}  // namespace

FrameOptions peakcalc_frame_options() {
    FrameOptions o;
    o.program_name = "PEAKCALC";
    // tdflag is passed to get_params and write_params, and its value 0 also switches on the
    // far-field check of the distance in read_pair.
    o.tdflag = 0;
    o.summary_name_trimmed = true;
    o.pair_heading = kPairHeadingRv;
    o.column_name_chars = 0;
    o.console_line_after_pair = false;
    o.empty_line_before_stop_time = false;
    return o;
}

FrameOptions time_domain_frame_options(const std::string& program_name) {
    FrameOptions o;
    o.program_name = program_name;
    o.tdflag = 1;
    o.summary_name_trimmed = false;
    o.pair_heading = kPairHeadingTd;
    o.column_name_chars = 30;
    o.console_line_after_pair = true;
    o.empty_line_before_stop_time = true;
    return o;
}

// The console and the options are held by reference, so both must outlive the state; a temporary
// FrameOptions must not be passed here.
FrameState::FrameState(textio::Console& console, const FrameOptions& options)
    : con(console), opt(options) {
    // Loading the standard set now means that the standard-set answer in choose_periods has to
    // read only the damping. Individual or log-spaced periods overwrite the array from its start.
    std::copy(kStandardPeriods.begin(), kStandardPeriods.end(), per.begin());
}

void ProgramSteps::after_echo(ParameterSet&, FrameState&) {}

void ProgramSteps::end_of_run(ParameterSet&, FrameState&) {}

bool ask_parameter_file(FrameState& st) {
    std::vector<std::string> missing;  // the names answered that name no file, in order
    for (;;) {
        st.con.prompt_line(" Enter name of file with parameters (cr to quit): ");
        try {
            st.f_params = st.con.read_name();
        } catch (const textio::EndOfInput&) {
            // After a missing file the end of input is no answer to quit: the run has failed.
            if (missing.empty()) return false;
            throw textio::missing_file_end("parameter file", missing);
        }
        // Only the first four characters decide, so a name typed after four or more blanks also
        // counts as the answer to quit.
        if (textio::first_four_blank(st.f_params)) return false;
        // A directory of that name is no parameter file: ask again as for a missing one.
        if (textio::is_existing_file(st.f_params)) {
            // Registered as soon as it is accepted, so that the later questions for output names
            // can refuse this file.
            st.con.inputs().add(st.f_params, "parameter file");
            return true;
        }
        missing.push_back(textio::trimmed(st.f_params));
        textio::write(st.con.out(), "A", " ******* FILE DOES NOT EXIST ******* ");
    }
}

void open_summary(FrameState& st) {
    do {
        st.con.prompt_line(" Enter name of summary file: ");
        st.f_summary = st.con.read_name();
        st.nc_summary = 0;
        // Trimming comes before the check in the loop condition, so the name compared with the
        // inputs is the same one that is opened. The length kept in nc_summary is used again by
        // write_summary_header.
        if (st.opt.summary_name_trimmed) textio::trim_c(st.f_summary, st.nc_summary);
    } while (st.con.refused_as_input(st.f_summary, "summary file"));
    st.summary = textio::opened_from(st.con.answer_place(), "summary file", [&] {
        return open_output_file(st.f_summary, "summary file");
    });
    st.con.inputs().add_output(st.f_summary, "summary file");
}

void write_summary_header(FrameState& st) {
    std::ostream& s = st.summary;
    banner(s);
    textio::write(s, "A", st.message);
    if (st.opt.summary_name_trimmed) {
        textio::write(
            s, "2A", " output file: ",
            textio::printed_name(st.f_summary.substr(0, static_cast<std::size_t>(st.nc_summary))));
    } else {
        textio::write(s, "2A", " summary file: ", fitted(st.f_summary, 20));
    }
    write_run_header(s, st.opt.program_name, read_clock());
    textio::write(s, "2A", " file with parameters: ", fitted(st.f_params, 20));
}

void choose_periods(ParameterSet& p, FrameState& st) {
    auto& con = st.con;
    con.prompt_line(" Compute psv (y/n): ");
    st.psv_answer = con.read_char();
    if (st.psv_answer != 'Y') {
        // With nper at 0, psv() is false and peak_motion_dialogue returns without asking anything.
        st.nper = 0;
        return;
    }
    con.prompt_line(" Enter individual periods(y/n)?: ");
    st.individual_answer = con.read_char();
    if (st.individual_answer == 'Y') {
        con.prompt_line(" Enter fractional damping, nperiods: ");
        // The damping and the count come from one read, and both are checked before the loop
        // stores a period. With nper = 3 the loop fills per[0] to per[2].
        con.read(p.rs.damp, st.nper);
        require_damping(con.answers(), "damp", p.rs.damp);
        check_period_count(con.answers(), st.nper);
        for (int32_t i = 0; i < st.nper; ++i) {
            con.prompt_line("    Enter oscillator period: ");
            con.read(st.per[i]);
            require_period(con.answers(), "period", st.per[i]);
        }
        return;
    }
    // This count stands only when the standard set is chosen; otherwise the range question below
    // reads a new nper over it.
    st.nper = kNumStandardPeriods;
    con.prompt_line(" Use standard set of 91 periods (y/n)? ");
    st.standard_answer = con.read_char();
    if (st.standard_answer == 'Y') {
        con.prompt_line(" Enter fractional damping: ");
        con.read(p.rs.damp);
        require_damping(con.answers(), "damp", p.rs.damp);
        return;
    }
    con.prompt_line(" Enter fractional damping, perlow, perhigh, nper: ");
    con.read(p.rs.damp, st.perlow, st.perhigh, st.nper);
    require_damping(con.answers(), "damp", p.rs.damp);
    // Zero and negative limits have no logarithm, so they are refused here with their own message
    // before the general period check.
    require(st.perlow > 0.0f, con.answers(), "perlow", st.perlow,
            "the periods (s) are log-spaced: perlow must be positive");
    require(st.perhigh > 0.0f, con.answers(), "perhigh", st.perhigh,
            "the periods (s) are log-spaced: perhigh must be positive");
    require_period(con.answers(), "perlow", st.perlow);
    require_period(con.answers(), "perhigh", st.perhigh);
    check_period_count(con.answers(), st.nper);
    log_spaced_periods(st.perlow, st.perhigh, st.nper, st.per.data());
}

void peak_motion_dialogue(FrameState& st) {
    // Reset first, so that the early return below cannot leave the previous pair's answer in
    // place.
    st.pk_answer = 'N';
    // The segments need a first and a last period; periods typed one by one need not
    // span a range, so the file is offered only over the standard set or a range.
    if (!st.psv() || st.individual_answer == 'Y' || st.nper < 1) return;
    st.con.prompt_line(" Write pga, pgv, pgd to a column file (y/n)? ");
    st.pk_answer = st.con.read_char();
    if (st.pk_answer != 'Y') return;
    do {
        st.con.prompt_line(" Enter name of column file to contain pga, pgv, pgd: ");
        st.f_pk = std::string(80, ' ');
        st.f_pk = st.con.read_name();
    } while (st.con.refused_as_input(st.f_pk, "peak-motion column file"));
    st.pk = textio::opened_from(st.con.answer_place(), "peak-motion column file", [&] {
        return open_output_file(st.f_pk, "peak-motion column file");
    });
    st.con.inputs().add_output(st.f_pk, "peak-motion column file");
    // The first and last periods in use bound the segments: with 91 periods these are per[0] and
    // per[90]. The nper < 1 test above keeps the last index from becoming -1.
    st.pk_periods = peak_motion_segments(st.per[0], st.per[static_cast<std::size_t>(st.nper - 1)]);
    write_peak_motion_heading(st.pk);
}

void finish_peak_motion_file(ParameterSet& p, FrameState& st, float pga, float pgv, float pgd) {
    // The open stream is the test, not pk_answer, so a program step can call this for every pair.
    if (!st.pk.is_open()) return;
    write_peak_motion_lines(p, st.pk, st.pk_periods, pga, pgv, pgd);
    close_output_file(st.pk, "peak-motion column file \"" + textio::trimmed(st.f_pk) + "\"");
}

void read_pair(ParameterSet& p, FrameState& st) {
    st.con.prompt_line(" dist: ");
    st.con.read(p.magdist.r);
    // The line number is taken straight after its own read, because reading the magnitude moves
    // the reader on; a failure message can then name both lines.
    st.dist_line = st.con.answers().line_number();
    require_distance(st.con.answers(), "dist", p.magdist.r);
    // the random-vibration integrals run to fup: the far field of their shortest wave
    if (st.opt.tdflag == 0)
        require_far_field(st.con.answers(), "dist", p.magdist.r, far_field_distance(p));
    st.con.prompt_line(" amag: ");
    st.con.read(p.magdist.amag);
    st.amag_line = st.con.answers().line_number();
    require_magnitude(st.con.answers(), "amag", p.magdist.amag);
    // Set for every pair, even when the same distance and magnitude are typed again.
    p.misc.new_mr = 1;
}

FailureContext pair_failure_context(const ParameterSet& p, const FrameState& st,
                                    std::string computing) {
    FailureContext ctx;
    // Only the letters A to Z are lowered, by arithmetic, so the result does not depend on the
    // locale.
    for (const char c : st.opt.program_name)
        ctx.program.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    ctx.parameter_file = textio::trimmed(st.f_params);
    ctx.computing = std::move(computing);
    const std::string& in = st.con.answers().name();
    ctx.items = {
        "dist = " + item_value(p.magdist.r) + " km (" + in + ", line " +
            std::to_string(st.dist_line) + ")",
        "amag = " + item_value(p.magdist.amag) + " (line " + std::to_string(st.amag_line) + ")"};
    return ctx;
}

bool ask_another_pair(FrameState& st) {
    st.con.prompt_line(" Compute results for another r and M (y/n;cr=quit)? ");
    try {
        st.loop_answer = st.con.read_text();
    } catch (const textio::EndOfInput&) {
        if (textio::stop_signal() != 0) throw;  // a signal, not the end of the answers
        return false;
    }
    if (textio::first_four_blank(st.loop_answer)) return false;
    const char c = st.loop_answer[0];
    // Any other first character asks for another pair, so "y", "Y" and "x" all continue.
    return c != 'n' && c != 'N';
}

namespace {

// Steps 6 to 18, once the summary file is open.
void run_pairs(ParameterSet& p, ProgramSteps& steps, FrameState& st) {
    const FrameOptions& opt = st.opt;
    textio::Console& con = st.con;
    write_summary_header(st);
    choose_periods(p, st);

    get_params(p, st.f_params, opt.tdflag);
    write_params(p, st.summary, opt.tdflag);
    steps.after_echo(p, st);
    st.summary.flush();  // the header and echo are kept whatever ends the run

    const std::string summary_what = "summary file \"" + textio::trimmed(st.f_summary) + "\"";
    do {
        read_pair(p, st);

        // Cleared here as well, since open_pair_files need not call peak_motion_dialogue, for
        // instance when no response spectra are wanted.
        st.pk_answer = 'N';
        steps.open_pair_files(p, st);
        get_time(st.time_start, 11);
        // the program names what it computed; the pair names what is left unnamed
        naming_failures(pair_failure_context(p, st), [&] { steps.compute_pair(p, st); });
        write_pair_header(p, st.summary, opt.pair_heading, st.time_start, pair_column_name(st));
        naming_failures(pair_failure_context(p, st), [&] { steps.write_pair_results(p, st); });
        // A peak-motion file the program did not finish still closes with the pair.
        close_output_file(st.pk, "peak-motion column file");

        write_timing(st);
        if (opt.console_line_after_pair) textio::write(con.out(), "A", "");
        // Flushed after each pair, so the results of finished pairs have left the stream's buffer
        // before the next question waits for an answer.
        st.summary.flush();
    } while (ask_another_pair(st));

    steps.end_of_run(p, st);
    close_output_file(st.summary, summary_what);
}

// The program name as run_program reports it: lower case.
std::string program_of(const FrameOptions& opt) {
    std::string name = opt.program_name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

void run_frame(ParameterSet& p, const FrameOptions& opt, ProgramSteps& steps, textio::Console& con,
               const textio::CommandLine& cl) {
    set_pi(p);

    FrameState st(con, opt);
    st.cl = cl;
    banner(con.out());
    con.prompt_line(" Enter a message, if desired: ");
    st.message = con.read_text();

    // Quitting here returns before open_summary, so no summary file is created.
    if (!ask_parameter_file(st)) return;
    open_summary(st);
    // The guarded part starts only after open_summary has succeeded, because the handler writes
    // its note to the open summary. The exception is then passed on, so the caller still learns
    // that the run failed.
    try {
        run_pairs(p, steps, st);
    } catch (...) {
        // the summary stays under its unfinished name, its last line saying why
        textio::note_unfinished(st.summary, program_of(opt));
        throw;
    }
}

}  // namespace korva
