/*
 * Takes one distance-magnitude pair of a time-domain run from its dialogue to its written results.
 * The steps must run in the order open_pair_files, compute_pair, write_pair_results, because each
 * leaves member state for the next: file names and the save choice, then the record layout and the
 * statistics in result. The free functions turn those statistics into PeakRow and SpectrumRow
 * values first, and the text and CSV writers then print the same rows. The engine itself is
 * reached through the virtual simulate, so a derived class supplies it. The object outlives a
 * pair: pair_rows_ gathers the peaks of every pair for the summary CSV, while the other state is
 * set anew.
 */
#include "programs/frame/time_domain/time_domain_steps.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "acc_ts/acc_ts.hpp"
#include "gm_td/gm_td.hpp"
#include "programs/frame/column_labels.hpp"
#include "recipes/memory_budget.hpp"
#include "textio/csv.hpp"
#include "textio/finite.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/stop.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

// The summary's peak lines: heading and values of the peaks, heading and value of the
// Arias intensity.
constexpr const char* kPeakHeading = "T5,A,T16,A,T25,A,T38,A,T46,A,T60,A";
// Six fields of a blank and ten characters, 66 columns in all. The scale factor 1P puts one digit
// before the point of each E field, so 0.0123 prints as 1.23E-02.
constexpr const char* kPeakRow = "1P,6(1X,E10.2)";
constexpr const char* kAriasHeading = "T2,A,T25,A";
// The 11X skips one field of the peak row, so the Arias value stands in columns 13 to 22, under
// the first sem value.
constexpr const char* kAriasRow = "1P,11X,2(1X,E10.2)";

// The summary's response spectrum: damping line, heading, one line per period.
constexpr const char* kDampingLine = "2X,A,F6.3";
constexpr const char* kSpectrumHeading = "T5,A,T17,A,T22,A,T35,A,T43,A,T57,A";
// 1P has to follow the two F fields: a scale factor stays in force for the rest of the format and
// multiplies F output by ten, so a period of 0.04 s would print as 0.400.
constexpr const char* kSpectrumRow = "T4,F7.3,T13,F8.3,1P,T22,E9.2,T32,E10.2,T43,E10.2,1X,E10.3";

// The response-spectrum column file: heading, one line per period.
constexpr const char* kRsHeading = "T5,A,T13,A,T17,A,T30,A,T43,A,T56,A";
// F6.3 has room for periods up to 99.999 s. As in the summary row, 1P comes only after the F
// fields, to leave period and frequency unscaled.
constexpr const char* kRsRow = "1X,F6.3,1X,F8.3,1P,T19,E10.3,T32,E10.3,T45,E10.3,T62,E10.3";

// The time-series file: heading, one line per sample.
constexpr const char* kTsHeading = "T12,A,T24,A,T36,A,T48,A";
constexpr const char* kTsRow = "1X,F11.6,1P,3(1X,E11.4)";

// Multiplies the zero-based index instead of adding dt repeatedly, so rounding does not build up
// along a long record. The first sample is at 0 and, with dt = 0.005, sample 200 is at 1 s.
float sample_time(int32_t i, float dt) { return static_cast<float>(i) * dt; }

}  // namespace

PeakRow peak_row(const TdResult& r, int32_t nsims, int32_t npw2, float dt, float te) {
    // The square root of the count, not the count itself, is what relative_sem gets. With 100
    // simulations n is 10, and sd = 2 with mean = 8 gives 2/10/8 = 0.025.
    const float n = std::sqrt(static_cast<float>(nsims));
    PeakRow row;
    row.npw2 = npw2;
    row.dt = dt;
    row.te = te;
    // Counts npw2 whole intervals, one more than the time of the last sample: 16384 samples at
    // 0.005 s give 81.92 s, while the last sample is at 81.915 s.
    row.duration = static_cast<float>(npw2) * dt;
    row.pgd = r.pgd;
    row.pgv = r.pgv;
    row.pga = r.pga;
    row.arias = r.arias;
    row.sem_pgd = relative_sem(r.pgd.sd, n, r.pgd.mean);
    row.sem_pgv = relative_sem(r.pgv.sd, n, r.pgv.mean);
    row.sem_pga = relative_sem(r.pga.sd, n, r.pga.mean);
    row.sem_arias = relative_sem(r.arias.sd, n, r.arias.mean);
    return row;
}

// Builds one row per period, in the order of per. Both per and r.psv must hold at least nper
// values, no period may be zero since each one is a divisor, and nper must not be negative because
// it is cast to an unsigned size.
std::vector<SpectrumRow> spectrum_rows(const TdResult& r, int32_t nsims, const float* per,
                                       int32_t nper, float twopi) {
    const float n = std::sqrt(static_cast<float>(nsims));
    std::vector<SpectrumRow> rows(static_cast<std::size_t>(nper));
    for (int32_t j = 0; j < nper; ++j) {
        SpectrumRow& row = rows[static_cast<std::size_t>(j)];
        row.per = per[j];
        row.freq = 1.0f / row.per;
        row.psv = r.psv[static_cast<std::size_t>(j)];
        row.sem = relative_sem(row.psv.sd, n, row.psv.mean);
        // Psv is turned into acceleration and displacement through the angular frequency. For a
        // period of 0.5 s omega is about 12.566, so psv = 10 cm/s gives psa = 125.66 cm/s^2 and
        // psd = 0.796 cm.
        const float omega = twopi / row.per;
        row.psa = omega * row.psv.mean;
        row.psd = row.psv.mean / omega;
        // Goes through freq, a reciprocal that is already rounded, whereas omega divides by the
        // period directly. Replacing one expression by the other could change printed digits.
        row.psd_col = row.psv.mean / (twopi * row.freq);
    }
    return rows;
}

void write_peak_lines(std::ostream& os, const PeakRow& row) {
    textio::write(os, kPeakHeading, "pgd(cm)", "sem/pgd", "pgv(cm/s)", "sem/pgv", "pga(cm/s2)",
                  "sem/pga");
    textio::write(os, kPeakRow, row.pgd.mean, row.sem_pgd, row.pgv.mean, row.sem_pgv, row.pga.mean,
                  row.sem_pga);
    textio::write(os, kAriasHeading, "Arias intensity(cm/s)", "sem/Arias");
    textio::write(os, kAriasRow, row.arias.mean, row.sem_arias);
}

void write_spectrum_lines(std::ostream& os, float damp, const std::vector<SpectrumRow>& rows) {
    textio::write(os, kDampingLine, " Fractional oscillator damping = ", damp);
    textio::write(os, kSpectrumHeading, "per(s)", "freq", "psv(cm/s)", "sem/psv", "psa(cm/s2)",
                  "psd(cm)");
    for (const SpectrumRow& r : rows) {
        textio::write(os, kSpectrumRow, r.per, r.freq, r.psv.mean, r.sem, r.psa, r.psd);
    }
}

void write_rs_heading(std::ostream& os, const std::string& name) {
    // The labels stand in the order displacement, velocity, acceleration, error, which
    // write_rs_lines must follow. The summary's spectrum has another order, with the error
    // straight after psv.
    const auto labels = column_labels({" sd:", "psv:", "psa:", "sem/psv:"}, file_tag(name));
    textio::write(os, kRsHeading, "per", "freq", labels[0], labels[1], labels[2], labels[3]);
}

void write_rs_lines(std::ostream& os, const std::vector<SpectrumRow>& rows) {
    for (const SpectrumRow& r : rows) {
        textio::write(os, kRsRow, r.per, r.freq, r.psd_col, r.psv.mean, r.psa, r.sem);
    }
}

void write_time_series(std::ostream& os, int32_t npw2, float dt, const float* acc, const float* vel,
                       const float* dis) {
    textio::write(os, kTsHeading, "T", "A", "V", "D");
    for (int32_t i = 0; i < npw2; ++i) {
        // The mask replaces a remainder and works only while kStopStride is a power of two. A
        // stride of 1024, for example, would give a stop point at samples 0, 1024, 2048 and so on.
        if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();  // a long record
        textio::write(os, kTsRow, sample_time(i, dt), acc[i], vel[i], dis[i]);
    }
}

std::string TimeDomainSteps::summary_csv_name(const FrameState& st) {
    return textio::csv_name_beside(textio::trimmed(st.f_summary));
}

void TimeDomainSteps::open_pair_files(ParameterSet& p, FrameState& st) {
    // A fresh object forgets the names of the previous pair. The summary's name goes in before
    // those of the pair's own files, which are named beside it.
    pair_csv_names_ = textio::CsvNames();
    pair_csv_names_.take(st.f_summary);
    auto& con = st.con;
    if (st.psv()) {
        int32_t nc = 0;
        do {
            con.prompt_line(" Enter name of column file to contain response spectra: ");
            f_rs = std::string(80, ' ');
            f_rs = con.read_name();
            textio::trim_c(f_rs, nc);
        } while (con.refused_as_input(f_rs, "response-spectrum column file"));
        st.column_file_name = f_rs;
        // Opened while the dialogue is still going on, so a name that cannot be opened shows
        // before the simulations are run. The heading is written at once; the lines follow in
        // write_pair_results, which closes the file.
        rs = textio::opened_from(con.answer_place(), "response-spectrum column file", [&] {
            return open_output_file(f_rs, "response-spectrum column file");
        });
        con.inputs().add_output(f_rs, "response-spectrum column file");
        write_rs_heading(rs, f_rs.substr(0, static_cast<std::size_t>(nc)));
        peak_motion_dialogue(st);
    }

    save_answer = 'N';
    con.prompt_line(" Save acc & vel time series? (y/n): ");
    save_answer = con.read_char();
    // Cleared for each pair, since the member would otherwise keep the number chosen for an
    // earlier pair and simulate would still be asked to hand that record back.
    isim_save = 0;
    if (save_answer == 'Y') {
        ask_simulation_to_save(p, st);
        do {
            con.prompt_line("    Enter file name for time series (cr=avd.col): ");
            f_ts = std::string(80, ' ');
            f_ts = con.read_name();
            // Three leading blanks count as an empty answer and select the default name. The test
            // needs a blank-padded string: a string of length zero does not compare equal to three
            // blanks.
            if (f_ts.compare(0, 3, "   ") == 0) f_ts = "avd.col";
        } while (con.refused_as_input(f_ts, "time-series file"));
        con.inputs().add_output(f_ts, "time-series file");
        // The time-series file is opened only in compute_pair, after the simulations, so the place
        // of the answer is kept now for the message of a failed opening.
        ts_at_ = con.answer_place();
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

// Fixes the record layout first, because the memory estimate, the array sizes and the engine all
// depend on npw2. The statistics stay in result for write_pair_results; the saved series lives
// only in local arrays and so has to be written before this method returns.
void TimeDomainSteps::compute_pair(ParameterSet& p, FrameState& st) {
    // Reset because get_npts leaves te alone for the box window, and the value of an earlier pair
    // would otherwise be reported.
    te = 0.0f;
    get_npts(p, nstart, nstop, npw2, te);

    // the three save arrays, and the engine's arrays, held against the memory budget
    recipes::MemoryNeed need = engine_memory(st.nper);
    // Counted as shared because there is one set of save arrays whatever the number of threads.
    // For npw2 = 16384 they take 3 * 4 * 16384 = 196608 bytes. The 64-bit cast keeps the product
    // from overflowing for long records.
    need.shared += 3 * sizeof(float) * static_cast<uint64_t>(npw2);
    const int32_t threads = recipes::threads_within_budget(
        recipes::memory_budget(st.cl), program_,
        "records of npw2 = " + std::to_string(npw2) +
            " samples (r = " + textio::free_format(p.magdist.r).substr(1) +
            " km, amag = " + textio::free_format(p.magdist.amag).substr(1) + ")",
        need, threads_);

    // All three arrays are allocated even when no series was asked for, since simulate takes their
    // pointers in either case.
    std::vector<float> acc_save(static_cast<std::size_t>(npw2), 0.0f);
    std::vector<float> vel_save(static_cast<std::size_t>(npw2), 0.0f);
    std::vector<float> dis_save(static_cast<std::size_t>(npw2), 0.0f);
    textio::Progress progress(st.cl, program_);
    progress.begin(p.tdsim_params.nsims, "records");
    progress.counted([&] {
        result = simulate(p, st, acc_save.data(), vel_save.data(), dis_save.data(),
                          {threads, &progress});
    });
    progress.end();

    // the means about to be written, and the saved series, are numbers (finite.hpp)
    const std::string where = "r = " + textio::free_format(p.magdist.r).substr(1) +
                              " km, amag = " + textio::free_format(p.magdist.amag).substr(1);
    const std::string summary = textio::trimmed(st.f_summary);
    // The first element spells out the pair type because the list's element type is deduced from
    // it; the plain braces after it are converted to that type.
    for (const auto& [name, value] : {std::pair<const char*, float>{"pgd", result.pgd.mean},
                                      {"pgv", result.pgv.mean},
                                      {"pga", result.pga.mean},
                                      {"Arias intensity", result.arias.mean}}) {
        textio::require_finite(summary, where, name, value);
    }
    // The psv() test in the condition skips the whole loop when no response spectra were asked
    // for, so result.psv is not read then.
    for (int32_t j = 0; j < st.nper && st.psv(); ++j) {
        textio::require_finite(summary, where,
                               "psv at " + textio::free_format(st.per[j]).substr(1) + " s",
                               result.psv[static_cast<std::size_t>(j)].mean);
    }
    if (save_answer == 'Y') {
        textio::require_finite(textio::trimmed(f_ts), where, "acceleration",
                               std::span<const float>(acc_save));
    }

    // a stop while the saved record is written says that the records are done
    progress.counted([&] {
        if (save_answer == 'Y') {
            // Closed once written: the series is complete on disk when the pair ends.
            std::ofstream ts = textio::opened_from(ts_at_, "time-series file", [&] {
                return open_output_file(f_ts, "time-series file");
            });
            write_time_series(ts, npw2, p.tdsim_params.dt, acc_save.data(), vel_save.data(),
                              dis_save.data());
            close_output_file(ts, "time-series file");
            if (st.cl.csv) {
                textio::CsvFile csv(pair_csv_names_.take(f_ts), "time-series CSV file",
                                    st.con.inputs());
                csv.header({"time_s", "acc_cm_s2", "vel_cm_s", "dis_cm"});
                for (int32_t i = 0; i < npw2; ++i) {
                    if ((i & (textio::kStopStride - 1)) == 0) textio::stop_point();
                    csv.row(sample_time(i, p.tdsim_params.dt), acc_save[i], vel_save[i],
                            dis_save[i]);
                }
                csv.close();
            }
        }
    });
}

// Uses the layout members, so it gives the right size only after get_npts has set them for the
// pair. An engine with further arrays overrides it.
recipes::MemoryNeed TimeDomainSteps::engine_memory(int32_t nper) const {
    return record_memory(nstart, nstop, npw2, nper);
}

void TimeDomainSteps::write_record_layout(std::ostream& os, const PeakRow& row) const {
    textio::write(os, "2X,A,I6,1X,F8.5,2(1X,F6.1)", " npw2, dt, te, total duration = ", row.npw2,
                  row.dt, row.te, row.duration);
}

// Relies on compute_pair having filled result, npw2 and te for this same pair. The rows are
// computed before anything is written, so the summary, the column file and the CSV files print the
// same values.
void TimeDomainSteps::write_pair_results(ParameterSet& p, FrameState& st) {
    const int32_t nsims = p.tdsim_params.nsims;
    const PeakRow peaks = peak_row(result, nsims, npw2, p.tdsim_params.dt, te);
    std::vector<SpectrumRow> spectrum;
    if (st.psv()) {
        // Takes twopi from p as it stands. The peak-motion calls further down set it too, but they
        // come too late for this line, so it must have been set before this step.
        spectrum = spectrum_rows(result, nsims, st.per.data(), st.nper, p.const_params.twopi);
    }

    write_record_layout(st.summary, peaks);
    write_peak_lines(st.summary, peaks);
    textio::write(st.con.out(), "A", "");
    if (st.cl.csv) write_pairs_csv(st, p, peaks);

    if (st.psv()) {
        write_spectrum_lines(st.summary, p.rs.damp, spectrum);
        write_rs_lines(rs, spectrum);
        close_output_file(rs, "response-spectrum column file");
        if (st.cl.csv) write_rs_csv(st, p.rs.damp, spectrum);
        // An open st.pk is the sign that a peak-motion file was asked for, so the test is made
        // before finish_peak_motion_file deals with that stream.
        if (st.cl.csv && st.pk.is_open()) write_peak_motion_csv(p, st);
        // The peaks go in the order pga, pgv, pgd, the reverse of the PeakRow order. All are
        // floats, so the compiler would not notice a swap.
        finish_peak_motion_file(p, st, result.pga.mean, result.pgv.mean, result.pgd.mean);
    }
}

void TimeDomainSteps::write_pairs_csv(FrameState& st, const ParameterSet& p, const PeakRow& peaks) {
    // The row is added first and the file then rewritten from the start, so after the third pair
    // it holds three rows. It is thus a complete file after each pair, even if the run ends before
    // the next one.
    pair_rows_.push_back({{p.magdist.amag, p.magdist.r}, peaks});
    textio::CsvFile csv(summary_csv_name(st), "summary CSV file", st.con.inputs());
    // The 18 names must stay in step with the 18 values of the row call below: six for the pair
    // and its layout, then mean, sd and relative error for each of the four quantities.
    csv.header({"magnitude", "distance_km", "npw2", "dt_s", "te_s", "duration_s", "pgd_cm",
                "sd_pgd_cm", "sem_pgd", "pgv_cm_s", "sd_pgv_cm_s", "sem_pgv", "pga_cm_s2",
                "sd_pga_cm_s2", "sem_pga", "arias_cm_s", "sd_arias_cm_s", "sem_arias"});
    for (const auto& [mr, r] : pair_rows_) {
        csv.row(mr[0], mr[1], r.npw2, r.dt, r.te, r.duration, r.pgd.mean, r.pgd.sd, r.sem_pgd,
                r.pgv.mean, r.pgv.sd, r.sem_pgv, r.pga.mean, r.pga.sd, r.sem_pga, r.arias.mean,
                r.arias.sd, r.sem_arias);
    }
    csv.close();
}

void TimeDomainSteps::write_rs_csv(FrameState& st, float damp,
                                   const std::vector<SpectrumRow>& rows) {
    textio::CsvFile csv(pair_csv_names_.take(f_rs), "response-spectrum CSV file", st.con.inputs());
    csv.header({"period_s", "frequency_hz", "damping", "psd_cm", "psv_cm_s", "sd_psv_cm_s",
                "psa_cm_s2", "sem_psv"});
    for (const SpectrumRow& r : rows) {
        // Uses psd_col, not psd, so that the displacement agrees with the column file this CSV
        // stands beside. The damping is the same in every row.
        csv.row(r.per, r.freq, damp, r.psd_col, r.psv.mean, r.psv.sd, r.psa, r.sem);
    }
    csv.close();
}

void TimeDomainSteps::write_peak_motion_csv(ParameterSet& p, FrameState& st) {
    textio::CsvFile csv(pair_csv_names_.take(st.f_pk), "peak-motion CSV file", st.con.inputs());
    const auto columns = peak_motion_columns();
    csv.header(std::vector<std::string>(columns.begin(), columns.end()));
    // Gives two rows, one per segment end, each with the twelve values in the order of
    // peak_motion_columns. The call also sets pi and twopi in p, which is why p is not const here.
    for (const PeakMotionLine& line :
         peak_motion_values(p, st.pk_periods, result.pga.mean, result.pgv.mean, result.pgd.mean)) {
        std::vector<std::string> fields;
        for (float v : line) fields.push_back(textio::csv_field(v));
        csv.row_fields(fields);
    }
    csv.close();
}

}  // namespace korva
