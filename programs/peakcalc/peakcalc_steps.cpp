/*
 * Computes the ground peaks and response spectrum of one distance and magnitude pair and writes
 * them out. For each pair open_pair_files opens the outputs, compute_pair fills rows and
 * psa_over_pga, and write_pair_results prints from them, so the three must run in that order.
 * after_echo comes before them, since it settles fup in the parameter set and opens the summary
 * CSV file that end_of_run closes. The writers rely on the row order, with three ground peaks
 * first and periods after them. A failed row keeps its exception, which is thrown again once the
 * results ahead of it are written.
 */
#include "programs/peakcalc/peakcalc_steps.hpp"

#include <algorithm>
#include <span>

#include "programs/frame/column_labels.hpp"
#include "recipes/parallel.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

// Response spectra are computed when the psv answer was yes and there is a period.
bool spectra_wanted(const FrameState& st) { return st.psv() && st.nper > 0; }

// The rows of a pair: pgd, pgv, pga (idisvelacc 0, 1, 2), then the response at each period.
constexpr std::size_t kGroundPeaks = 3;
// Indexed by the row number in compute_pair, so the texts must keep the order displacement,
// velocity, acceleration.
constexpr const char* kGroundProgress[kGroundPeaks] = {"  Patience! Computing peak displacement",
                                                       "  Patience! Computing peak velocity",
                                                       "  Patience! Computing peak acceleration"};

// The result lines of the summary file: a heading and a line for each peak, the Arias
// intensity, then the damping, the heading and one line per period of the spectra.
namespace summary_layout {
struct Peak {
    std::size_t row;  // of the pair's rows
    const char* name;
    const char* heading;
    const char* line;  // the peak, then domfreq, eps, nx, nz, pk_rms
};
constexpr Peak kPeaks[] = {{2, "pga(cm/s2)", "T31,A,T43,A,T54,A,T63,A,T71,A,T74,A",
                            "1P,T31,E10.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2"},
                           {1, "pgv(cm/s)", "T32,A,T43,A,T54,A,T63,A,T71,A,T74,A",
                            "1P,T32,E9.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2"},
                           {0, "pgd(cm)", "T34,A,T43,A,T54,A,T63,A,T71,A,T74,A",
                            "1P,T32,E9.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2"}};
constexpr const char* kAriasHeading = "T19,A";
constexpr const char* kAriasLine = "1P,T32,E9.2";
constexpr const char* kDampingLine = "2X,A,F6.3";
constexpr const char* kSpectraHeading = "T3,A,4X,A,1X,A,1X,A,1X,A,4X,A,5X,A,5X,A,1X,A,1X,A";
// Ten fields, matching the ten labels of kSpectraHeading and the ten values passed by
// write_summary_results; a column added to one must be added to all three.
constexpr const char* kSpectraLine =
    "T2,F7.3,1X,F7.3,1P,1X,E9.2,1X,E10.2,0P,1X,F7.2,1X,F6.4,1X,F6.1,1X,F6.1,1X,F6.2,2X,F5.2";
}  // namespace summary_layout

// Needs the three ground peaks present and without a failure, which compute_pair ensures by
// throwing otherwise. The period rows may still end in a failed one.
void write_summary_results(std::ostream& s, const std::vector<RvRow>& rows, bool spectra,
                           float damp) {
    using namespace summary_layout;
    for (const Peak& k : kPeaks) {
        const RvRow& r = rows[k.row];
        textio::write(s, k.heading, k.name, "domfreq", "eps", "nx", "nz", "pk_rms");
        textio::write(s, k.line, r.peak, r.domfreq, r.eps, r.nx, r.nz, r.pk_rms);
    }
    textio::write(s, kAriasHeading, "Arias intensity (cm/s)");
    // The Arias intensity is taken from the acceleration row, the same one that gave the pga line.
    textio::write(s, kAriasLine, rows[2].arias);
    if (!spectra) return;
    textio::write(s, kDampingLine, " Fractional oscillator damping = ", damp);
    textio::write(s, kSpectraHeading, "per(s)", "freq", "psv(cm/s)", "psa(cm/s2)", "domfreq", "eps",
                  "nx", "nz", "pk_rms", "zupusd");
    // Starts after the ground peaks and stops at the first failure, so nothing of a failed row is
    // printed: with five rows and the last one failed, only row 3 gets a line.
    for (std::size_t i = kGroundPeaks; i < rows.size() && !rows[i].failure; ++i) {
        const RvRow& r = rows[i];
        textio::write(s, kSpectraLine, r.ordinate.perosc, r.freq, r.peak, r.psa, r.domfreq, r.eps,
                      r.nx, r.nz, r.pk_rms, r.zupusd);
    }
}

// The response-spectrum column file: its heading and one line per period.
namespace psv_layout {
constexpr const char* kHeading = "T7,A,T15,A,T19,A,T32,A,T45,A,T58,A,T75,A";
constexpr const char* kLine =
    "1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,T47,E10.3,0P,T67,F7.3,T75,F9.4";
}  // namespace psv_layout

// The labels must come as sd, psv, psa, psa/pga, the order in which write_psv_lines prints the
// values under them.
void write_psv_heading(std::ostream& os, const std::array<std::string, 4>& labels) {
    textio::write(os, psv_layout::kHeading, "per", "freq", labels[0], labels[1], labels[2],
                  labels[3], "domfrqpsv");
}

void write_psv_lines(std::ostream& os, const std::vector<RvRow>& rows,
                     const std::vector<float>& psa_over_pga) {
    for (std::size_t i = kGroundPeaks; i < rows.size() && !rows[i].failure; ++i) {
        const RvRow& r = rows[i];
        // The peak of an oscillator row is its psv, so it belongs between sd and psa. The ratios
        // have no entries for the ground peaks, hence the shift by three: row 3 takes ratio 0.
        textio::write(os, psv_layout::kLine, r.ordinate.perosc, r.freq, r.sd, r.peak, r.psa,
                      psa_over_pga[i - kGroundPeaks], r.domfreq);
    }
}

// The CSV files beside them (--csv).
const char* measure_name(const RvOrdinate& o) {
    if (o.oscillator()) return "psv";
    constexpr const char* kGround[] = {"pgd", "pgv", "pga"};
    // The index is used unchecked, so an ordinate that is not an oscillator must have idisvelacc
    // 0, 1 or 2. measure_unit relies on the same range.
    return kGround[o.idisvelacc];
}
const char* measure_unit(const RvOrdinate& o) {
    if (o.oscillator()) return "cm/s";
    constexpr const char* kGround[] = {"cm", "cm/s", "cm/s2"};
    return kGround[o.idisvelacc];
}

void write_summary_csv_header(textio::CsvFile& csv) {
    csv.header({"magnitude", "distance_km", "measure", "period_s", "damping", "value", "unit",
                "psa_cm_s2", "domfreq_hz", "eps", "nx", "nz", "pk_rms", "zupusd", "arias_cm_s"});
}

void write_summary_csv_rows(textio::CsvFile& csv, const ParameterSet& p,
                            const std::vector<RvRow>& rows) {
    // Fills the period, damping and psa fields of a ground peak, so that these rows keep the
    // fifteen columns of the header.
    const std::string none;
    for (const RvRow& r : rows) {
        if (r.failure) break;
        const bool osc = r.ordinate.oscillator();
        csv.row_fields({textio::csv_field(p.magdist.amag), textio::csv_field(p.magdist.r),
                        measure_name(r.ordinate), osc ? textio::csv_field(r.ordinate.perosc) : none,
                        osc ? textio::csv_field(p.rs.damp) : none, textio::csv_field(r.peak),
                        measure_unit(r.ordinate), osc ? textio::csv_field(r.psa) : none,
                        textio::csv_field(r.domfreq), textio::csv_field(r.eps),
                        textio::csv_field(r.nx), textio::csv_field(r.nz),
                        textio::csv_field(r.pk_rms), textio::csv_field(r.zupusd),
                        textio::csv_field(r.arias)});
    }
}

void write_psv_csv(textio::CsvFile& csv, const std::vector<RvRow>& rows,
                   const std::vector<float>& psa_over_pga) {
    csv.header({"period_s", "frequency_hz", "sd_cm", "psv_cm_s", "psa_cm_s2", "psa_over_pga",
                "domfreq_hz"});
    for (std::size_t i = kGroundPeaks; i < rows.size() && !rows[i].failure; ++i) {
        const RvRow& r = rows[i];
        csv.row(r.ordinate.perosc, r.freq, r.sd, r.peak, r.psa, psa_over_pga[i - kGroundPeaks],
                r.domfreq);
    }
}

void write_peak_motion_csv(ParameterSet& p, const FrameState& st, const std::vector<RvRow>& rows,
                           textio::CsvNames& names) {
    // The CSV file takes its name from the peak-motion column file and is skipped when that is not
    // open. The call therefore has to come while st.pk is still open, which is why
    // write_pair_results makes it before finish_peak_motion_file.
    if (!st.cl.csv || !st.pk.is_open()) return;
    textio::CsvFile csv(names.take(st.f_pk), "peak-motion CSV file", st.con.inputs());
    const auto columns = peak_motion_columns();
    csv.header(std::vector<std::string>(columns.begin(), columns.end()));
    // The peaks are passed as pga, pgv, pgd, the reverse of the row order.
    for (const PeakMotionLine& line :
         peak_motion_values(p, st.pk_periods, rows[2].peak, rows[1].peak, rows[0].peak)) {
        std::vector<std::string> fields;
        for (float v : line) fields.push_back(textio::csv_field(v));
        csv.row_fields(fields);
    }
    csv.close();
}

// The first failed row's failure, named by the pair and the row's ordinate.
void rethrow_failure(const ParameterSet& p, const FrameState& st, const std::vector<RvRow>& rows) {
    // Falls through when no row failed, so callers need no test of their own. Periods are numbered
    // from 1 in the message: row 3 is period 1 and row 5 is period 3.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!rows[k].failure) continue;
        const RvOrdinate& o = rows[k].ordinate;
        const std::string what = o.oscillator()
                                     ? "the psv of period " + std::to_string(k - kGroundPeaks + 1) +
                                           " (" + item_value(o.perosc) + " s)"
                                     : measure_name(o);
        rethrow_named(rows[k].failure, pair_failure_context(p, st, what));
    }
}

}  // namespace

void PeakcalcSteps::after_echo(ParameterSet& p, FrameState& st) {
    // Opened once, ahead of the first pair, because every pair appends its rows to this one file.
    if (st.cl.csv) {
        summary_csv.emplace(textio::csv_name_beside(st.f_summary), "summary CSV file",
                            st.con.inputs());
        write_summary_csv_header(*summary_csv);
    }
    p.rv.fup = fup_from_filters(p);
    textio::write(st.summary, "A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);
    st.con.write("A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);

    st.con.prompt_line("   Override this value (y,n)? ");
    // Any answer other than Y keeps the value calculated from the filters.
    if (st.con.read_char() != 'Y') return;
    st.con.prompt_line("     Enter new value for fup: ");
    st.con.read(p.rv.fup);
    // Stated as a condition that must hold, so a NaN fails it as well as zero and negative values.
    require(p.rv.fup > 0.0f, st.con.answers(), "fup", p.rv.fup,
            "the upper frequency of the spectral integrals must be positive (Hz)");
    st.con.write("A,1X,F8.3", "     You entered fup = ", p.rv.fup);
    textio::write(st.summary, "A,1P,E10.3",
                  " calculated fup overridden; fup from user = ", p.rv.fup);
}

void PeakcalcSteps::open_pair_files(ParameterSet&, FrameState& st) {
    // Each pair starts a new set of names. The summary file's name is entered first, since its CSV
    // file stays open throughout the run and the names of the pair's files are taken from the same
    // set.
    pair_csv_names = textio::CsvNames();
    pair_csv_names.take(st.f_summary);
    // Returning here also passes over the peak-motion dialogue at the end, so without spectra the
    // user is asked for neither file.
    if (!spectra_wanted(st)) return;

    std::string name;
    // Asks again until the name is not one of the run's inputs; this has to be settled before the
    // file is opened for writing below.
    do {
        st.con.prompt_line(" Enter name of column file for psv results: ");
        f_psv = std::string(80, ' ');
        f_psv = st.con.read_name();
        textio::trim_c(f_psv, nc_f_psv);
        name = f_psv.substr(0, static_cast<std::size_t>(nc_f_psv));
    } while (st.con.refused_as_input(name, "psv column file"));
    psv = textio::opened_from(st.con.answer_place(), "psv column file",
                              [&] { return open_output_file(name, "psv column file"); });
    st.con.inputs().add_output(name, "psv column file");
    st.column_file_name = f_psv;

    write_psv_heading(psv, column_labels({" sd:", "psv:", "psa:", "psa/pga:"}, file_tag(name)));
    if (st.cl.csv) psv_csv.emplace(pair_csv_names.take(name), "psv CSV file", st.con.inputs());

    peak_motion_dialogue(st);
}

void PeakcalcSteps::compute_pair(ParameterSet& p, FrameState& st) {
    // Uses the same test as open_pair_files and write_pair_results, so that periods are computed
    // exactly when there is a column file to take them. Otherwise the span is empty and only the
    // three ground peaks remain.
    const int32_t nspectra = spectra_wanted(st) ? st.nper : 0;
    const std::vector<RvOrdinate> ordinates = peaks_then_periods(
        std::span<const float>(st.per.data(), static_cast<std::size_t>(nspectra)));
    const auto n = static_cast<int32_t>(ordinates.size());

    textio::Progress progress(st.cl, "peakcalc");
    progress.begin(n, "ordinates");
    std::ostream& out = st.con.out();
    rows = response_spectrum(
        p, ordinates, {moments, recipes::thread_count(st.cl.threads)},
        [&](int32_t k, const RvRow& row) {
            if (progress.item_lines()) {
                // The first three rows have fixed texts; after them k = 3 is announced as spectrum
                // number 1.
                if (k < static_cast<int32_t>(kGroundPeaks)) {
                    st.con.write("A", kGroundProgress[k]);
                } else {
                    st.con.write("A,I3,A,I3,A", "+ Patience! Computing response spectra number ",
                                 k - static_cast<int32_t>(kGroundPeaks) + 1, " out of ", st.nper,
                                 " periods.");
                }
            }
            out << row.console;
            // The failure's console text is flushed at once because the run is about to end, and
            // the row is not counted as done.
            if (row.failure) {
                out.flush();
                return;
            }
            progress.advance();
        });
    // a stop inside an ordinate ends the run here, saying how many are done
    progress.check_stop();
    progress.end();
    // A failed ground-motion peak ends the run here; a failed period once the lines
    // before it are written.
    if (rows.size() <= kGroundPeaks) rethrow_failure(p, st, rows);
    // The vector outlives the pair, so the previous ratios must go before new ones are appended;
    // entry i - 3 belongs to row i.
    psa_over_pga.clear();
    for (std::size_t i = kGroundPeaks; i < rows.size(); ++i)
        psa_over_pga.push_back(rows[i].psa / rows[2].peak);
}

void PeakcalcSteps::write_pair_results(ParameterSet& p, FrameState& st) {
    const bool spectra = spectra_wanted(st);
    write_summary_results(st.summary, rows, spectra, p.rs.damp);
    if (summary_csv) write_summary_csv_rows(*summary_csv, p, rows);

    if (spectra) {
        write_psv_lines(psv, rows, psa_over_pga);
        if (psv_csv) {
            write_psv_csv(*psv_csv, rows, psa_over_pga);
            psv_csv->close();
            // Emptied so that a filled psv_csv stands for the current pair's open file;
            // open_pair_files fills it again for the next pair.
            psv_csv.reset();
        }
        // Placed after the summary, column and CSV lines so that the periods computed before a
        // failure are kept. When it throws, the peak-motion output below is not written for this
        // pair.
        rethrow_failure(p, st, rows);
        close_output_file(psv, "psv column file \"" + f_psv.substr(0, nc_f_psv) + "\"");
    }

    write_peak_motion_csv(p, st, rows, pair_csv_names);
    finish_peak_motion_file(p, st, rows[2].peak, rows[1].peak, rows[0].peak);
}

void PeakcalcSteps::end_of_run(ParameterSet&, FrameState&) {
    if (summary_csv) summary_csv->close();
}

}  // namespace korva
