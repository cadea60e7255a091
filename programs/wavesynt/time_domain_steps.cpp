/*
 * Runs one magnitude-distance pair of a time-domain program, from the questions to the printed
 * results. Control passes through three steps that hand data on in members, so they must run in
 * order: open_pair_files settles the file names and the simulation to save, compute_pair fixes the
 * record layout, lets the derived class's engine fill the peaks and spectra and writes the saved
 * series, and write_pair_results prints what the engine left. The response-spectrum stream stays
 * open from the first step to the last. The members outlive a pair, so answers and layout are set
 * afresh for the next one.
 */
#include "programs/wavesynt/time_domain_steps.hpp"

#include <cmath>
#include <iostream>

#include "acc_ts/acc_ts.hpp"
#include "gm_td/gm_td.hpp"
#include "recipes/memory_budget.hpp"
#include "textio/finite.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

constexpr std::size_t kRootChars = 8;  // characters of a file name's root in a label

// Widths of the response-spectrum column labels.
constexpr std::size_t kLabelLength = 12;
// Four characters wider because the prefix "sem/psv:" has 8 characters against 4 in the others: 8
// + 8 and 4 + 8 let a full 8-character root fit exactly.
constexpr std::size_t kSemLabelLength = 16;

// Each array must hold npw2 values. Time is i * dt rather than a running sum, so rounding does not
// build up along the record: with dt = 0.005, sample 200 is at 1.0 s.
void write_time_series(std::ostream& os, int32_t npw2, float dt, const float* acc, const float* vel,
                       const float* dis) {
    textio::write(os, "T12,A,T24,A,T36,A,T48,A", "T", "A", "V", "D");
    for (int32_t i = 0; i < npw2; ++i) {
        const float t = static_cast<float>(i) * dt;
        textio::write(os, "1X,F11.6,1P,3(1X,E11.4)", t, acc[i], vel[i], dis[i]);
    }
}

}  // namespace

std::string column_label(const std::string& prefix, const std::string& trimmed_name,
                         std::size_t length) {
    // The dot position is capped at 8: "longrootname.col" has its dot at 12, so the root is
    // "longroot" and "psv:longroot" already fills 12 characters without padding.
    const std::size_t dot = trimmed_name.find('.');
    std::string root;
    if (dot != std::string::npos) root = trimmed_name.substr(0, std::min(dot, kRootChars));
    std::string label = prefix + root;
    // Pads but does not cut; a label longer than `length` is returned whole.
    if (label.size() < length) label.resize(length, '_');
    return label;
}

void TimeDomainSteps::open_pair_files(ParameterSet& p, FrameState& st) {
    auto& con = st.con;
    if (st.psv()) {
        int32_t nc = 0;
        // The file is opened after the loop, so a refused name is not opened for writing. nc, set
        // by trim_c, is the length used below to cut the name for the column labels.
        do {
            con.prompt_line(" Enter name of column file to contain response spectra: ");
            f_rs = std::string(80, ' ');
            f_rs = con.read_name();
            textio::trim_c(f_rs, nc);
        } while (con.refused_as_input(f_rs, "response-spectrum column file"));
        st.column_file_name = f_rs;
        rs = open_output_file(f_rs, "response-spectrum column file");
        const std::string name = f_rs.substr(0, static_cast<std::size_t>(nc));
        textio::write(rs, "T5,A,T13,A,T17,A,T30,A,T43,A,T56,A", "per", "freq",
                      column_label(" sd:", name, kLabelLength),
                      column_label("psv:", name, kLabelLength),
                      column_label("psa:", name, kLabelLength),
                      column_label("sem/psv:", name, kSemLabelLength));
        peak_motion_dialogue(st);
    }

    // Reset for this pair: without it a "no" would leave isim_save at the previous pair's
    // simulation.
    save_answer = 'N';
    con.prompt_line(" Save acc & vel time series? (y/n): ");
    save_answer = con.read_char();
    isim_save = 0;
    if (save_answer == 'Y') {
        ask_simulation_to_save(p, st);
        // An answer starting with three blanks selects avd.col, and that default passes the same
        // refusal check as a typed name.
        do {
            con.prompt_line("    Enter file name for time series (cr=avd.col): ");
            f_ts = std::string(80, ' ');
            f_ts = con.read_name();
            if (f_ts.compare(0, 3, "   ") == 0) f_ts = "avd.col";
        } while (con.refused_as_input(f_ts, "time-series file"));
    }
}

// A number outside 1..nsims would leave the save arrays unwritten and the time-series
// file full of zeros: it is refused and asked for again (standard input ending ends the
// run, so the question cannot loop on a closed input). With no simulations at all any
// answer is taken, and the engine ends the run with its own message.
void TimeDomainSteps::ask_simulation_to_save(ParameterSet& p, FrameState& st) {
    const int32_t nsims = p.tdsim_params.nsims;
    for (;;) {
        st.con.write("A,I4,A", "    Save which simulation (out of ", nsims, ")? ");
        st.con.read(isim_save);
        if (nsims < 1 || (isim_save >= 1 && isim_save <= nsims)) return;
        std::cerr << "simulation " << isim_save << " is not one of the " << nsims
                  << " simulated: type a number from 1 to " << nsims << '\n';
    }
}

void TimeDomainSteps::compute_pair(ParameterSet& p, FrameState& st) {
    // Cleared before get_npts, which may leave te untouched; otherwise the previous pair's value
    // would reach the engine and the layout line.
    te = 0.0f;
    get_npts(p, nstart, nstop, npw2, te);

    // the three save arrays, and the engine's arrays, held against the memory budget
    recipes::MemoryNeed need = engine_memory(st.nper);
    // Counted as shared because there is one set of save arrays whatever the thread count: 12
    // bytes a sample, so 196608 bytes for npw2 = 16384. engine_memory reads the layout members,
    // hence its place after get_npts.
    need.shared += 3 * sizeof(float) * static_cast<uint64_t>(npw2);
    // The result goes into a local and threads_ keeps the requested count, so a long record that
    // has to run on fewer threads does not hold back the next pair.
    const int32_t threads = recipes::threads_within_budget(
        recipes::memory_budget(st.cl), program_,
        "records of npw2 = " + std::to_string(npw2) +
            " samples (r = " + textio::free_format(p.magdist.r).substr(1) +
            " km, amag = " + textio::free_format(p.magdist.amag).substr(1) + ")",
        need, threads_);

    // Allocated after the budget check, and also when nothing is saved, since simulate takes the
    // three pointers in either case.
    std::vector<float> acc_save(static_cast<std::size_t>(npw2), 0.0f);
    std::vector<float> vel_save(static_cast<std::size_t>(npw2), 0.0f);
    std::vector<float> dis_save(static_cast<std::size_t>(npw2), 0.0f);
    textio::Progress progress(st.cl, program_);
    progress.begin(p.tdsim_params.nsims, "records");
    simulate(p, st, acc_save.data(), vel_save.data(), dis_save.data(), {threads, &progress});
    progress.end();

    // the means about to be written, and the saved series, are numbers (finite.hpp)
    const std::string where = "r = " + textio::free_format(p.magdist.r).substr(1) +
                              " km, amag = " + textio::free_format(p.magdist.amag).substr(1);
    const std::string summary = textio::trimmed(st.f_summary);
    // These checks stand before the time-series file is opened, so a result refused here does not
    // touch that file.
    for (const auto& [name, value] : {std::pair<const char*, float>{"pgd", pgd},
                                      {"pgv", pgv},
                                      {"pga", pga},
                                      {"Arias intensity", arias}}) {
        textio::require_finite(summary, where, name, value);
    }
    // psv() is part of the condition because, without response spectra, the array may still hold
    // an earlier pair's values.
    for (int32_t j = 0; j < st.nper && st.psv(); ++j) {
        textio::require_finite(summary, where,
                               "psv at " + textio::free_format(st.per[j]).substr(1) + " s", psv[j]);
    }
    if (save_answer == 'Y') {
        textio::require_finite(textio::trimmed(f_ts), where, "acceleration",
                               std::span<const float>(acc_save));
    }

    if (save_answer == 'Y') {
        // Closed once written, so that a later pair may save under the same name.
        std::ofstream ts = open_output_file(f_ts, "time-series file");
        write_time_series(ts, npw2, p.tdsim_params.dt, acc_save.data(), vel_save.data(),
                          dis_save.data());
        close_output_file(ts, "time-series file");
    }
}

recipes::MemoryNeed TimeDomainSteps::engine_memory(int32_t nper) const {
    return record_memory(nstart, nstop, npw2, nper);
}

void TimeDomainSteps::write_record_layout(ParameterSet& p, FrameState& st) {
    const float dt = p.tdsim_params.dt;
    textio::write(st.summary, "2X,A,I6,1X,F8.5,2(1X,F6.1)",
                  " npw2, dt, te, total duration = ", npw2, dt, te, static_cast<float>(npw2) * dt);
}

void TimeDomainSteps::write_pair_results(ParameterSet& p, FrameState& st) {
    std::ostream& s = st.summary;
    // The square root of the number of simulations, not the number itself: 100 simulations give
    // 10, which turns the standard deviation of one record into the standard error of the mean.
    const float n = std::sqrt(static_cast<float>(p.tdsim_params.nsims));

    write_record_layout(p, st);
    textio::write(s, "T5,A,T16,A,T25,A,T38,A,T46,A,T60,A", "pgd(cm)", "sem/pgd", "pgv(cm/s)",
                  "sem/pgv", "pga(cm/s2)", "sem/pga");
    textio::write(s, "1P,6(1X,E10.2)", pgd, relative_sem(sd_pgd, n, pgd), pgv,
                  relative_sem(sd_pgv, n, pgv), pga, relative_sem(sd_pga, n, pga));
    textio::write(s, "T2,A,T25,A", "Arias intensity(cm/s)", "sem/Arias");
    textio::write(s, "1P,11X,2(1X,E10.2)", arias, relative_sem(sd_arias, n, arias));
    textio::write(st.con.out(), "A", "");

    if (st.psv()) {
        const float twopi = p.const_params.twopi;
        textio::write(s, "2X,A,F6.3", " Fractional oscillator damping = ", p.rs.damp);
        textio::write(s, "T5,A,T17,A,T22,A,T35,A,T43,A,T57,A", "per(s)", "freq", "psv(cm/s)",
                      "sem/psv", "psa(cm/s2)", "psd(cm)");
        // One pass feeds both the summary and the column file, whose column orders differ. With
        // omega = 2 pi / period, psa is omega * psv and psd is psv / omega: at 1 s, a psv of 10
        // cm/s gives about 62.8 cm/s2 and 1.59 cm.
        for (int32_t j = 0; j < st.nper; ++j) {
            const float per = st.per[j];
            const float sem = relative_sem(sd_psv[j], n, psv[j]);
            const float omega = twopi / per;
            textio::write(s, "T4,F7.3,T13,F8.3,1P,T22,E9.2,T32,E10.2,T43,E10.2,1X,E10.3", per,
                          1.0f / per, psv[j], sem, omega * psv[j], psv[j] / omega);
            const float freq = 1.0f / per;
            // Divides by twopi * freq, where the summary line divides by omega; in 32-bit
            // arithmetic the two can differ in the last digit, so merging them may change printed
            // output.
            const float psd = psv[j] / (twopi * freq);
            const float psa = (twopi / per) * psv[j];
            textio::write(rs, "1X,F6.3,1X,F8.3,1P,T19,E10.3,T32,E10.3,T45,E10.3,T62,E10.3", per,
                          freq, psd, psv[j], psa, sem);
        }
        // Closed here so that the next pair can open its own column file on the same stream
        // member.
        close_output_file(rs, "response-spectrum column file");
        // Stays under the same psv() test as peak_motion_dialogue in open_pair_files, so the two
        // calls remain paired.
        finish_peak_motion_file(p, st, pga, pgv, pgd);
    }
}

}  // namespace korva
