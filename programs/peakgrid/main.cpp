// peakgrid: tables of log10 ground motion by random vibration over a grid of magnitudes
// and log-spaced distances, one table per entry of a period list: peak ground velocity
// (negative period), peak ground acceleration (period 0) or a response-spectral value
// Sd, psv or psa (positive period), each scaled by the site factor of V2 relative to V1.
// Runs from a control file; the tables are read back by gridquot.
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"
#include "korva/units.hpp"
#include "peakgrid_help.hpp"
#include "programs/frame/batch.hpp"
#include "programs/peakgrid/construct_fname.hpp"
#include "programs/peakgrid/grid_values.hpp"
#include "programs/peakgrid/oq_export.hpp"
#include "recipes/memory_budget.hpp"
#include "recipes/parallel.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rv_subs/moment_grid.hpp"
#include "rv_subs/peak_calculator_option.hpp"
#include "rv_subs/response_spectrum.hpp"
#include "rvtdsubs/banner.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/site.hpp"
#include "shard/shard.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/text.hpp"

namespace korva {
namespace {

constexpr int32_t kMaxMagnitudes = 30;  // the magnitude and value arrays of a table row
constexpr int32_t kMaxDistances = 999;  // rows of a table: ndist is written as I3

// The parameter-file name of line 6, read ahead of its turn: the summary file is opened
// after line 2 and must not replace it. Empty when the control file ends before line 6
// (the run then ends where it reads that line).
std::string parameter_file_named(const std::string& f_ctl) {
    try {
        ControlReader ahead(f_ctl);
        ahead.skip(5);
        return ahead.name_line();
    } catch (const textio::Fatal&) {
        return {};
    }
}

// Two list entries that give one table: two negative periods (pgv) or the same period.
bool same_table(float a, float b) { return (a < 0.0f && b < 0.0f) || a == b; }

// --table-names MODE: short (the default) or long; any other value is a usage error
// (status 2), reported before any file is opened.
TableNames table_names_option(const textio::CommandLine& cl, const textio::ProgramInfo& info) {
    return textio::option_choice(cl, info, "table-names", {"short", "long"}, "short") == "long"
               ? TableNames::long_names
               : TableNames::short_names;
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
    TableNames names = TableNames::short_names;
};

// The site velocities, the magnitudes and the distances of the grid (control-file lines
// 9 to 14), each echoed to the summary file as it is read.
void read_grid(ControlReader& control, std::ostream& summary, Grid& g) {
    textio::FreeReader& ctl = control.reader();
    auto text_line = [&control] { return control.line(); };
    auto refuse = [&control](const std::string& what) { control.refuse(what); };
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
        refuse("nmag = " + std::to_string(g.nmag) + " is outside 1 to " +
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
        refuse("ndist = " + std::to_string(g.ndist) +
               " is below 2 (the distances are log-spaced from rlow to rhigh)");
    if (!(g.rlow > 0.0f) || !(g.rhigh > 0.0f))
        refuse("rlow =" + textio::free_format(g.rlow) +
               " and rhigh =" + textio::free_format(g.rhigh) +
               " km must both be positive (the tables hold log10 distances)");
    require_distance(ctl, "rlow", g.rlow);
    require_distance(ctl, "rhigh", g.rhigh);
    require(g.ndist <= kMaxDistances, ctl, "ndist", g.ndist,
            "a table holds at most 999 distances (the I3 field of its header)");
    g.dlogr = std::log10(g.rhigh / g.rlow) / static_cast<float>(g.ndist - 1);
}

// The units, the kind of response, the damping and the period list (lines 15 to the
// end), echoed likewise. The whole list is read and checked before the first table, so
// that a period without a table-file code, or two periods whose tables would share one
// name, stop the run before any table is written.
void read_table_list(ControlReader& control, std::ostream& summary, ParameterSet& p, Grid& g,
                     const textio::RunInputs& inputs = {}) {
    textio::FreeReader& ctl = control.reader();
    auto text_line = [&control] { return control.line(); };
    auto refuse = [&control](const std::string& what) { control.refuse(what); };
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

    std::vector<std::string> fnames;
    for (int32_t k = 1; k <= g.nper; ++k) {
        float period = 0.0f;
        ctl.read(period);
        std::string code;
        if (!period_code(period, code, g.names))
            refuse("period" + textio::free_format(period) +
                   " s has no table-file code (periods from 9.995 s to below 10 s "
                   "and from 99.95 s up are not supported)");
        std::string fname;
        construct_fname(g.stem, period, fname, g.names);
        for (std::size_t i = 0; i < fnames.size(); ++i) {
            if (fnames[i] == fname && !same_table(g.periods[i], period))
                refuse("periods" + textio::free_format(g.periods[i]) + " and" +
                       textio::free_format(period) + " s both give the table file " + fname +
                       " (--table-names=long names every period apart)");
        }
        textio::refuse_input(fname, "table file", inputs);
        fnames.push_back(fname);
        g.periods.push_back(period);
    }
}

// What the engine gave for one entry of the period list at one cell of the grid: the
// table's quantity (pgv, pga, Sd, psv or psa) before the site factor and the scale, the
// console lines it wrote (warnings, or the message of a failure) and the failure itself.
struct Ordinate {
    float value = 0.0f;
    std::string console;
    std::exception_ptr failure;
};

// The results of one cell (distance j, magnitude i) for every table computed.
struct Cell {
    std::vector<Ordinate> tables;
};

int32_t cell_index(const Grid& g, int32_t j, int32_t i) { return (j - 1) * g.nmag + (i - 1); }

float distance_of_row(const Grid& g, int32_t j) {
    return g.rlow * std::pow(10.0f, static_cast<float>(j - 1) * g.dlogr);
}

// The table's quantity from a row of the engine: the peak, or for the oscillator Sd, psv
// or psa by i_type_rs.
float table_quantity(const Grid& g, const RvRow& row) {
    if (!row.ordinate.oscillator()) return row.peak;
    if (g.i_type_rs == 0) return row.sd;
    if (g.i_type_rs == 2) return row.psa;
    return row.peak;
}

// All tables of one cell on the worker's own parameter set, in list order; a failure
// ends the cell's list (the later tables are never written).
Cell compute_cell(ParameterSet& p, const Grid& g, std::span<const RvOrdinate> ordinates,
                  RvMomentsMode mode, int32_t c) {
    const int32_t j = c / g.nmag + 1;
    const int32_t i = c % g.nmag + 1;
    p.magdist.r = distance_of_row(g, j);
    p.magdist.amag = g.amag[static_cast<std::size_t>(i - 1)];
    std::vector<RvRow> rows = response_spectrum(p, ordinates, {mode, 1});
    Cell cell;
    cell.tables.resize(ordinates.size());
    for (std::size_t t = 0; t < rows.size(); ++t) {
        Ordinate& o = cell.tables[t];
        o.value = table_quantity(g, rows[t]);
        o.console = std::move(rows[t].console);
        o.failure = rows[t].failure;
    }
    return cell;
}

// What a list entry's table holds: its measure and unit, the site factor and scale of its
// values and the console line of each of its cells.
struct TableKind {
    const char* measure = nullptr;
    const char* unit = nullptr;
    float amp_zel = 1.0f;
    float scale = 1.0f;
    const char* patience = nullptr;
};

TableKind table_kind(const Grid& g, float period) {
    TableKind k;
    const bool in_g = g.g_units != 0;
    if (period < 0.0f) {
        k = {"pgv", "cm/s", 1.0f, 1.0f, "+ Patience! Computing pgv for perosc, r, m = "};
    } else if (period == 0.0f) {
        k = {"pga", in_g ? "g" : "cm/s2", zelv1v2f(0.0f, g.v1, g.v2), 1.0f,
             "+ Patience! Computing pga for perosc, r, m = "};
        if (in_g) k.scale = 1.0f / kGalPerG;
    } else {
        constexpr const char* kMeasure[] = {"sd", "psv", "psa"};
        const bool legal = g.i_type_rs >= 0 && g.i_type_rs <= 2;
        k = {legal ? kMeasure[g.i_type_rs] : "", g.i_type_rs == 0 ? "cm" : "cm/s",
             zelv1v2f(period, g.v1, g.v2), 1.0f, "+ Patience! Computing rs for perosc, r, m = "};
        if (g.i_type_rs == 2) k.unit = in_g ? "g" : "cm/s2";
        if (g.i_type_rs == 2 && in_g) k.scale = 1.0f / kGalPerG;
    }
    return k;
}

// The values of the run from its cells: every table up to ntables, each cell's value
// scaled and corrected for the site (0 for a cell another shard owns, or past a failure).
GridValues grid_values(const Grid& g, float damp, int32_t ntables, const std::vector<Cell>& cells) {
    GridValues v;
    v.magnitudes = g.amag;
    for (int32_t j = 1; j <= g.ndist; ++j) v.distances.push_back(distance_of_row(g, j));
    for (int32_t t = 0; t < ntables; ++t) {
        const float period = g.periods[static_cast<std::size_t>(t)];
        const TableKind kind = table_kind(g, period);
        GridTable table{period,       kind.measure, kind.unit, period > 0.0f ? damp : 0.0f,
                        kind.amp_zel, kind.scale,   {}};
        table.values.reserve(cells.size());
        for (const Cell& cell : cells) {
            const auto k = static_cast<std::size_t>(t);
            table.values.push_back(
                k < cell.tables.size() ? kind.scale * kind.amp_zel * cell.tables[k].value : 0.0f);
        }
        v.tables.push_back(std::move(table));
    }
    return v;
}

// The rows of one table and the console lines of its cells, formed from the computed
// cells (on a worker: the tables are written in order afterwards). A cell that failed
// ends both texts there, its console lines and its failure last.
struct TableBody {
    std::string rows;
    std::string console;
    std::exception_ptr failure;
};

// The layouts of a table file: the kind line, the header lines, the magnitude heading
// and the rows (at most 20 magnitudes to a line; more continue on the next).
namespace table_layout {
constexpr const char* kKind = "A";
constexpr const char* kKindPeriod = "A,F8.4,1X,F5.2";
constexpr const char* kText = "2A";
constexpr const char* kLabel = "A";
constexpr const char* kMagnitudes = "2X,3(1X,F5.2),1X,I3";
constexpr const char* kDistances = "2X,3(1X,F6.1),1X,I3";
constexpr const char* kMagnitudeHeading = "T3,A,2X,F4.2,19(3X,F4.2)";
constexpr const char* kRow = "T3,F4.2,T9,20(1X,F6.3)";
}  // namespace table_layout

TableBody table_body(const Grid& g, int32_t t, const std::vector<Cell>& cells,
                     const GridValues& values, bool item_lines, const shard::Run& run) {
    const float period = g.periods[static_cast<std::size_t>(t)];
    const TableKind kind = table_kind(g, period);
    const std::vector<float>& value = values.tables[static_cast<std::size_t>(t)].values;
    TableBody b;
    std::ostringstream rows;
    std::ostringstream con;
    std::vector<float> logvalue(static_cast<std::size_t>(g.nmag));
    for (int32_t j = 1; j <= g.ndist && !b.failure; ++j) {
        const float r = values.distances[static_cast<std::size_t>(j - 1)];
        for (int32_t i = 1; i <= g.nmag; ++i) {
            const int32_t c = cell_index(g, j, i);
            if (!run.owns(c)) continue;  // another shard's cell
            if (item_lines)
                textio::write(con, "A,1X,F6.2,1X,F6.1,1X,F5.2", kind.patience, period, r,
                              g.amag[static_cast<std::size_t>(i - 1)]);
            const Ordinate& o =
                cells[static_cast<std::size_t>(c)].tables[static_cast<std::size_t>(t)];
            con << o.console;
            if (o.failure) {
                b.failure = o.failure;
                break;
            }
            logvalue[static_cast<std::size_t>(i - 1)] =
                std::log10(value[static_cast<std::size_t>(c)]);
        }
        if (!b.failure) textio::write(rows, table_layout::kRow, std::log10(r), logvalue);
    }
    b.rows = rows.str();
    b.console = con.str();
    return b;
}

// The kind line of a table: the measure and its unit (for response spectra with the period
// and damp); an illegal i_type_rs ends the run at the first positive period.
void write_table_kind(std::ostream& table, const Grid& g, float period, float damp,
                      std::ostream& con) {
    using namespace table_layout;
    if (period < 0.0f) {
        textio::write(table, kKind, " log pgv(cm/s)");
    } else if (period == 0.0f) {
        textio::write(table, kKind, g.g_units == 0 ? " log pga(cm/s/s)" : " log pga(g)");
    } else {
        const char* name = nullptr;
        switch (g.i_type_rs) {
            case 0:
                name = " log Sd(cm), T, damp = ";
                break;
            case 1:
                name = " log psv(cm/s), T, damp = ";
                break;
            case 2:
                name = g.g_units == 0 ? " log psa(cm/s/s), T, damp = " : " log psa(g), T, damp = ";
                break;
            default:
                textio::write(con, "A,I3,A",
                              " QUITTING!!! Illegal value of i_type_rs (=", g.i_type_rs, ")");
                throw textio::Fatal("");
        }
        textio::write(table, kKindPeriod, name, period, damp);
    }
}

// The header lines of a table after its kind line: the clock texts, the parameter file
// and the grid.
void write_table_header(std::ostream& table, const Grid& g, const std::string& date,
                        const std::string& t_start, const std::string& f_params) {
    using namespace table_layout;
    textio::write(table, kText, " Date: ", date);
    textio::write(table, kText, " Time: ", t_start);
    textio::write(table, kText, " file with input parameters: ", fitted(f_params, 20));
    textio::write(table, kLabel, " maglow, maghigh, dmag, nmag:");
    textio::write(table, kMagnitudes, g.maglow, g.maghigh, g.dmag, g.nmag);
    textio::write(table, kLabel, " rlow, rhigh, dlogr, ndist:");
    textio::write(table, kDistances, g.rlow, g.rhigh, g.dlogr, g.ndist);
    textio::write(table, kMagnitudeHeading, "logR\\M:", g.amag);
}

// --csv: beside every table file the table in long form, one row per cell (distance by
// distance, magnitudes within), and beside the summary file one row per table. A CSV
// name that is an input of the run is refused.
class CsvOutputs {
public:
    CsvOutputs(bool wanted, const textio::RunInputs& inputs, const shard::Run& run)
        : wanted_(wanted), inputs_(inputs), run_(run) {}

    void open_summary(const std::string& f_summary) {
        if (!wanted_) return;
        summary_.emplace(open(f_summary, "summary CSV file"));
        summary_->header(
            {"table_file", "measure", "period_s", "damping", "v1_m_s", "v2_m_s", "amp_zel"});
    }

    void table(const std::string& fname, const GridValues& v, int32_t t, const Grid& g) {
        if (!wanted_ || static_cast<std::size_t>(t) >= v.tables.size()) return;
        const GridTable& table = v.tables[static_cast<std::size_t>(t)];
        const bool oscillator = table.period > 0.0f;
        const std::string period = oscillator ? textio::csv_field(table.period) : std::string();
        const std::string damping = oscillator ? textio::csv_field(table.damping) : std::string();

        textio::CsvFile csv = open(fname, "table CSV file");
        csv.header({"magnitude", "distance_km", "measure", "period_s", "damping", "value", "unit"});
        for (std::size_t j = 0; j < v.distances.size(); ++j) {
            for (std::size_t i = 0; i < v.magnitudes.size(); ++i) {
                if (!run_.owns(static_cast<int64_t>(v.cell(j, i)))) continue;
                csv.row_fields({textio::csv_field(v.magnitudes[i]),
                                textio::csv_field(v.distances[j]), table.measure, period, damping,
                                textio::csv_field(table.values[v.cell(j, i)]), table.unit});
            }
        }
        csv.close();

        if (summary_)
            summary_->row_fields({textio::csv_field(fname), table.measure, period, damping,
                                  textio::csv_field(g.v1), textio::csv_field(g.v2),
                                  textio::csv_field(table.amp_zel)});
    }

    void close() {
        if (summary_) summary_->close();
    }

private:
    textio::CsvFile open(const std::string& result, const std::string& what) const {
        const std::string name = textio::csv_name_beside(result);
        return textio::CsvFile(name, what, run_.output(name, what, inputs_));
    }

    bool wanted_;
    const textio::RunInputs& inputs_;
    const shard::Run& run_;
    std::optional<textio::CsvFile> summary_;
};

// One table: the kind line, the header, and the rows of its body. A shard's part of a
// table holds its cells' values, item t*ncells + cell for table t.
void write_table(ParameterSet& p, const Grid& g, int32_t t, const TableBody& body,
                 const std::vector<Cell>& cells, const GridValues& values,
                 const std::string& f_params, const std::string& date, std::ostream& summary,
                 CsvOutputs& csv, std::ostream& con, shard::Run& run) {
    const float period = g.periods[static_cast<std::size_t>(t)];
    const std::string t_start = clock_time();
    p.rs.perosc = period;
    textio::write(summary, "A", "");

    std::string fname;
    construct_fname(g.stem, period, fname, g.names);
    std::ofstream table = run.output(fname, "table file");

    const RvOrdinate o = ordinate_of_period(period);
    p.const_params.igm_or_osc = o.igm_or_osc;
    p.const_params.idisvelacc = o.oscillator() ? 0 : o.idisvelacc;
    // past the tables computed only an illegal i_type_rs remains: it ends the run here
    write_table_kind(table, g, period, p.rs.damp, con);

    textio::write(summary, "A,1X,A", " Writing results into table ", fname);
    textio::write(summary, "A,1X,F7.3,1X,2F6.1,1X,1P,E10.3", " Perosc, V1, V2, AmpZEL: ", period,
                  g.v1, g.v2, values.tables[static_cast<std::size_t>(t)].amp_zel);

    write_table_header(table, g, date, t_start, f_params);
    table << body.rows;
    con << body.console;
    if (body.failure) {
        con.flush();
        std::rethrow_exception(body.failure);
    }
    const int32_t ncells = g.nmag * g.ndist;
    for (int32_t c = 0; c < ncells; ++c) {
        if (!run.owns(c)) continue;
        run.record(fname, static_cast<int64_t>(t) * ncells + c,
                   {cells[static_cast<std::size_t>(c)].tables[static_cast<std::size_t>(t)].value});
    }
    p.magdist.r = values.distances.back();
    p.magdist.amag = g.amag.back();
    textio::close_output_file(table, "table file \"" + fname + "\"");
    csv.table(fname, values, t, g);

    const std::string t_stop = clock_time();
    write_time_stop(summary, t_stop);
    write_elapsed(summary, t_start, t_stop);
    summary.flush();
}

// The grid and period list as the OpenQuake export takes them.
OqGrid oq_grid(const ParameterSet& p, const Grid& g) {
    return {g.maglow,
            g.dmag,
            g.nmag,
            g.rlow,
            g.rhigh,
            g.ndist,
            g.periods,
            g.i_type_rs,
            p.rs.damp,
            p.const_params.twopi,
            p.source_shape_params.numsource};
}

void peakgrid(ParameterSet& p, textio::Console& con, const textio::CommandLine& cl,
              TableNames names, RvMomentsMode mode, const std::optional<OqExport>& oq) {
    set_pi(p);
    shard::Run run("peakgrid", cl);

    const std::string f_ctl = run.control(
        textio::trimmed(ask_control_file(con, cl, {.program = "peakgrid", .says_control = true})));
    textio::RunInputs inputs;
    inputs.add(f_ctl, "control file");
    inputs.add(parameter_file_named(f_ctl), "parameter file");
    ControlReader ctl(f_ctl);

    const std::string title = ctl.line();
    const std::string f_summary = ctl.name_line();
    std::ofstream summary = run.output(f_summary, "summary file", inputs);
    banner(summary);
    textio::write(summary, "A", title);
    textio::write(summary, "A", textio::printed_name(f_summary));

    Grid g;
    g.names = names;
    for (int k = 3; k <= 5; ++k) textio::write(summary, "A", ctl.line());
    const std::string f_params = ctl.name_line();
    textio::write(summary, "A", textio::printed_name(f_params));
    textio::write(summary, "A", ctl.line());
    g.stem = fitted(ctl.line(), 20);
    textio::write(summary, "A", g.stem);
    read_grid(ctl, summary, g);

    RunClock clock = read_clock();
    run.run_start(clock.date, clock.time);
    const std::string& date = clock.date;
    write_run_header(summary, "PEAKGRID", clock);
    textio::write(summary, "2A", " file with parameters: ", fitted(f_params, 20));

    get_params(p, run.input(f_params), 0);
    write_params(p, summary, 0);
    p.rv.fup = fup_from_filters(p);
    textio::write(summary, "A,1P,E10.3", " fup calculated in driver = ", p.rv.fup);
    summary.flush();  // the header and echo are kept whatever ends the run

    read_table_list(ctl, summary, p, g, inputs);
    if (oq) check_oq_export(*oq, oq_grid(p, g), run.mode() == shard::Mode::shard, inputs);

    // The tables up to the first one that cannot be written (an illegal i_type_rs stops
    // the run at the first positive period) are computed cell by cell on the threads,
    // each with its own parameter set, and then written in order.
    int32_t ntables = 0;
    const bool legal_type = g.i_type_rs >= 0 && g.i_type_rs <= 2;
    while (ntables < g.nper &&
           (legal_type || !(g.periods[static_cast<std::size_t>(ntables)] > 0.0f)))
        ++ntables;
    // The grid's cells hold every table's value and console line until the tables are
    // written, and the run's values (GridValues) a float per cell and table: their count
    // and size are held against the memory budget before any is obtained, as is each
    // thread's parameter set.
    const int64_t cells_wanted = int64_t{g.nmag} * int64_t{g.ndist};
    if (cells_wanted > INT32_MAX)
        ctl.refuse("nmag = " + std::to_string(g.nmag) + " by ndist = " + std::to_string(g.ndist) +
                   " cells are more than a run can count");
    constexpr uint64_t kConsoleLineBytes = 64;  // one progress line of a cell, with its buffer
    const recipes::MemoryNeed need{
        static_cast<uint64_t>(cells_wanted) *
            (sizeof(Cell) + static_cast<uint64_t>(ntables) *
                                (sizeof(Ordinate) + kConsoleLineBytes + sizeof(float))),
        sizeof(ParameterSet)};
    const recipes::MemoryBudget budget = recipes::memory_budget(cl);
    const int32_t threads =
        recipes::threads_within_budget(budget, "peakgrid",
                                       "a grid of " + std::to_string(cells_wanted) + " cells by " +
                                           std::to_string(ntables) + " tables",
                                       need, recipes::thread_count(cl.threads));
    const auto ncells = static_cast<int32_t>(cells_wanted);
    std::vector<Cell> cells(static_cast<std::size_t>(ncells));
    textio::Progress progress(cl, "peakgrid");
    // The cells are the items of a shard, each with all its tables; a merge takes them
    // from the shards' parts.
    run.set_items(ncells);
    const shard::ItemRange own = run.own_block();
    if (run.merging()) {
        for (int32_t c = 0; c < ncells; ++c) {
            Cell& cell = cells[static_cast<std::size_t>(c)];
            cell.tables.resize(static_cast<std::size_t>(ntables));
            for (int32_t t = 0; t < ntables; ++t)
                cell.tables[static_cast<std::size_t>(t)].value =
                    run.values(static_cast<int64_t>(t) * ncells + c).at(0);
        }
    } else if (ntables > 0 && own.end > own.begin) {
        std::vector<RvOrdinate> ordinates;
        for (int32_t t = 0; t < ntables; ++t)
            ordinates.push_back(ordinate_of_period(g.periods[static_cast<std::size_t>(t)]));
        std::vector<std::unique_ptr<ParameterSet>> workers;
        const auto first = static_cast<int32_t>(own.begin);
        const auto nown = static_cast<int32_t>(own.end - own.begin);
        for (int32_t w = 0; w < std::min(threads, nown); ++w)
            workers.push_back(std::make_unique<ParameterSet>(p));
        progress.begin(nown, "cells");
        recipes::ordered_parallel(
            nown, threads,
            [&](int32_t k, int32_t w) {
                return compute_cell(*workers[static_cast<std::size_t>(w)], g, ordinates, mode,
                                    first + k);
            },
            [&](int32_t k, Cell& cell) {
                cells[static_cast<std::size_t>(first + k)] = std::move(cell);
                progress.advance();
            },
            ncells);  // every cell is kept for the tables: no window to hold a worker back
        progress.end();
    }

    // The run's values, then the tables' rows and console lines, formed on the threads as
    // well and written in list order; the entries past ntables (an illegal i_type_rs) have
    // no cells to show.
    const GridValues values = grid_values(g, p.rs.damp, ntables, cells);
    CsvOutputs csv(cl.csv, inputs, run);
    csv.open_summary(f_summary);
    recipes::ordered_parallel(
        g.nper, recipes::thread_count(cl.threads),
        [&](int32_t t, int32_t) {
            return t < ntables ? table_body(g, t, cells, values, progress.item_lines(), run)
                               : TableBody{};
        },
        [&](int32_t t, TableBody& body) {
            write_table(p, g, t, body, cells, values, f_params, date, summary, csv, con.out(), run);
        },
        g.nper);
    if (oq)
        write_oq_export(*oq, oq_grid(p, g), [&](int32_t t, int32_t c) {
            return static_cast<double>(
                       table_kind(g, g.periods[static_cast<std::size_t>(t)]).amp_zel) *
                   cells[static_cast<std::size_t>(c)].tables[static_cast<std::size_t>(t)].value;
        });
    csv.close();
    textio::close_output_file(summary, "summary file \"" + f_summary + "\"");
    run.finish();
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    textio::ProgramInfo info{
        "peakgrid", kHelpText, true,
        shard::with_shard_options(
            {{"table-names", "MODE",
              "short (default): 4-character period codes; long: every period named apart"},
             {"rv-moments", "MODE", "spectral moments: adaptive (default) or grid"},
             korva::peak_calculator_option_entry()})};
    for (const textio::OptionSpec& o : korva::oq_export_options()) info.options.push_back(o);
    return textio::run_program(argc, argv, info, [&info](const textio::CommandLine& cl) {
        const korva::TableNames names = korva::table_names_option(cl, info);
        const korva::RvMomentsMode mode = korva::rv_moments_mode(
            textio::option_choice(cl, info, "rv-moments", {"adaptive", "grid"}, "adaptive"));
        const korva::PeakCalculator calc = korva::peak_calculator_option(cl, info);
        const auto oq = korva::oq_export_request(cl, info);
        auto p = std::make_unique<korva::ParameterSet>();
        p->rv.peak_calc = static_cast<int32_t>(calc);
        textio::Console con;
        korva::peakgrid(*p, con, cl, names, mode, oq);
    });
}
