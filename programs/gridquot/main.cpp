// gridquot: divides one table of ground motions written by peakgrid by another, cell by
// cell, for each triple (numerator, denominator, output table) of a control file. Tables
// of log10 values give 10**(numerator - denominator), tables of plain values the quotient.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gridquot_help.hpp"
#include "programs/frame/batch.hpp"
#include "programs/gridquot/rcc.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/finite.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/stop.hpp"
#include "textio/text.hpp"

namespace {

using korva::rcc;

constexpr std::size_t kControlLine = 100;  // characters of a control line that count
constexpr std::size_t kNameLength = 12;    // table names are cut to 12 characters
constexpr std::size_t kKindLength = 40;    // name of the ground-motion parameter
constexpr std::size_t kLine = 80;
constexpr std::size_t kGridLabel = 14;
constexpr std::size_t kHeading = 165;
// A table's heading line holds "logR\M:" and 20 magnitudes, each continuation line 19
// more (the layout T3,A,2X,F4.2,19(3X,F4.2) resumes at its repeated group).
constexpr int32_t kHeadingFirst = 20;
constexpr int32_t kHeadingMore = 19;

struct Grid {
    float low = 0.0f, high = 0.0f, step = 0.0f;
    int32_t count = 0;
};

int32_t heading_lines(int32_t nmag) {
    if (nmag <= kHeadingFirst) return 1;
    return 1 + (nmag - kHeadingFirst + kHeadingMore - 1) / kHeadingMore;
}

// The count of a grid: no table has a negative number of magnitudes or distances, and
// one beyond kMaxGridCount (rows of 400 kB) is no table of this suite.
constexpr int32_t kMaxGridCount = 100000;

Grid read_grid(textio::FreeReader& table) {
    Grid g;
    table.read(g.low, g.high, g.step, g.count);
    if (g.count < 0 || g.count > kMaxGridCount) {
        throw textio::Fatal(table.name() + ": line " + std::to_string(table.line_number()) +
                            ": count = " + std::to_string(g.count) +
                            " refused: a grid holds from 0 to " + std::to_string(kMaxGridCount) +
                            " magnitudes or distances");
    }
    return g;
}

// One row of a table: the leading value (log10 of the distance) and `count` values, read
// in free format over as many lines as they take.
std::vector<float> read_row(textio::FreeReader& table, int32_t count) {
    std::vector<float> row(static_cast<std::size_t>(std::max(count, 0)) + 1);
    std::vector<textio::FreeReader::Target> targets;
    for (float& v : row) targets.emplace_back(&v);
    table.read_targets(targets);
    return row;
}

void compare_grids(const char* message, const Grid& num, const Grid& den, const std::string& n1,
                   const std::string& n2, const char* what) {
    if (den.low == num.low && den.high == num.high && den.step == num.step) return;
    textio::write(std::cout, "A,6(E11.3)", message, den.low, num.low, den.high, num.high, den.step,
                  num.step);
    throw textio::Fatal("gridquot: the " + std::string(what) + " grids of " + n1 + " and " + n2 +
                        " differ; run stopped");
}

struct Triple {
    std::string num, den, out;  // 12 characters each, blank-padded
};

// The triple of one control line (names cut to 12 characters by rcc), or false when the
// line stops the run: empty or blank, or "STOP" after leading blanks in any case.
bool read_triple(std::string line, Triple& t) {
    line.resize(kControlLine, ' ');
    std::string upper = line;
    textio::upstr(upper);
    int32_t nchar = 0;
    textio::trim_c(upper, nchar);
    if (nchar == 0 || upper.compare(0, 4, "STOP") == 0) return false;
    std::string* names[3] = {&t.num, &t.den, &t.out};
    for (int32_t k = 0; k < 3; ++k) {
        names[k]->assign(kNameLength, ' ');
        int32_t nc = 0, first = 0, last = 0;
        rcc(k + 1, line, static_cast<int32_t>(kControlLine), *names[k], nc, first, last);
    }
    return true;
}

// The tables that the control file gives to be divided, up to its stop: the summary file,
// opened before the first of them is read, must not replace one of them.
void add_tables_read(const std::string& ctl_name, textio::RunInputs& inputs) {
    textio::FreeReader ctl(ctl_name);
    std::string line;
    Triple t;
    while (ctl.read_line(line) && read_triple(line, t) && !textio::trimmed(t.num).empty()) {
        inputs.add(textio::trimmed(t.num), "table");
        inputs.add(textio::trimmed(t.den), "table");
    }
}

// Divides the table num by the table den into the table out. The two tables read become
// inputs of the run; an output table that is one of the run's inputs is refused before
// it is opened.
// What a table holds, from its kind line (" log psa(g), T, damp =   0.2000  0.05"): the
// measure (pgv, pga, Sd, psv or psa) and, for a response spectrum, the period and damping
// of the line; NaN (an empty CSV field) where the line gives none. A line of another
// form gives its text, without blanks, as the measure.
struct TableKind {
    std::string measure;
    float period = std::numeric_limits<float>::quiet_NaN();
    float damping = std::numeric_limits<float>::quiet_NaN();
};

TableKind table_kind(const std::string& kind_line) {
    TableKind k;
    std::string text = textio::trimmed(kind_line);
    if (text.rfind("log ", 0) == 0) text = textio::trimmed(text.substr(4));
    k.measure = text.substr(0, text.find_first_of("(, "));
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) {
        std::istringstream values(text.substr(eq + 1));
        float period = 0.0f, damping = 0.0f;
        if (values >> period >> damping) {
            k.period = period;
            k.damping = damping;
        }
    }
    return k;
}

// The CSV file beside an output table (--csv): one row per cell, distances by rows,
// magnitudes within a row, in long form
//   magnitude,distance_km,measure,period_s,damping,value,unit
// with the ratio as value (unit "ratio"). The magnitudes and distances are the grid's, as
// peakgrid computes them from the numerator's grid lines: maglow + (i - 1) dmag and
// rlow 10**((j - 1) log10(rhigh/rlow)/(ndist - 1)).
struct RatioCsv {
    textio::CsvFile file;
    TableKind kind;
    std::vector<float> amag;
    float rlow = 0.0f, dlogr = 0.0f;
};

void process(const Triple& t, const std::string& place, bool log_values, bool csv_wanted,
             textio::RunInputs& inputs) {
    const std::string n1 = textio::trimmed(t.num), n2 = textio::trimmed(t.den),
                      n3 = textio::trimmed(t.out);
    inputs.add(n1, "table");
    inputs.add(n2, "table");
    textio::refuse_input(n3, "output table", inputs);
    textio::FreeReader num =
        textio::opened_from(place, "numerator table", [&] { return textio::FreeReader(n1); });
    textio::FreeReader den =
        textio::opened_from(place, "denominator table", [&] { return textio::FreeReader(n2); });
    std::ofstream out = textio::opened_from(
        place, "output table", [&] { return textio::open_output_file(n3, "output table"); });
    inputs.add_output(n3, "output table");

    textio::write(out, "2A", " Arithmetic ratio of ground motions for the",
                  " parameter given in the next line");
    const std::string kind = num.read_line_padded(kKindLength);
    std::string line2 = kind + " | " + (n1 + " divided by " + n2 + " = " + n3).substr(0, 37);
    line2.resize(kLine, ' ');
    textio::write(out, "A", line2);

    textio::skip(num, 2);
    textio::write(out, "A", num.read_line_padded(kLine));
    const std::string mag_label = num.read_line_padded(kGridLabel);
    const Grid num_mag = read_grid(num);
    const std::string dist_label = num.read_line_padded(kGridLabel);
    const Grid num_dist = read_grid(num);
    std::vector<std::string> heading;
    for (int32_t i = 0; i < heading_lines(num_mag.count); ++i)
        heading.push_back(num.read_line_padded(kHeading));

    textio::skip(den, 3);
    textio::write(out, "A", den.read_line_padded(kLine));
    textio::skip(den, 1);
    const Grid den_mag = read_grid(den);
    compare_grids(" ABORT! amaglow, amaghigh, damag .ne.;  ", num_mag, den_mag, n1, n2,
                  "magnitude");
    textio::skip(den, 1);
    const Grid den_dist = read_grid(den);
    compare_grids(" ABORT! rlow, rhigh, dlogr .ne.;  ", num_dist, den_dist, n1, n2, "distance");
    // The denominator's rows are read whole, by its own count of magnitudes, so that a
    // row spanning two lines never shifts the next; it must hold every column used.
    if (den_mag.count < num_mag.count)
        throw textio::Fatal("gridquot: " + n2 + " holds " + std::to_string(den_mag.count) +
                            " magnitudes, fewer than the " + std::to_string(num_mag.count) +
                            " of " + n1 + "; run stopped");
    textio::skip(den, heading_lines(den_mag.count));

    textio::write(out, "A", mag_label);
    textio::write_free(out, num_mag.low, num_mag.high, num_mag.step, num_mag.count);
    textio::write(out, "A", dist_label);
    textio::write_free(out, num_dist.low, num_dist.high, num_dist.step, num_dist.count);
    for (const std::string& h : heading) textio::write(out, "A", h);

    std::optional<RatioCsv> csv;
    if (csv_wanted) {
        csv.emplace(RatioCsv{textio::CsvFile(textio::csv_name_beside(n3), "ratio CSV file", inputs),
                             table_kind(kind),
                             {},
                             num_dist.low,
                             0.0f});
        csv->file.header(
            {"magnitude", "distance_km", "measure", "period_s", "damping", "value", "unit"});
        for (int32_t i = 0; i < num_mag.count; ++i)
            csv->amag.push_back(num_mag.low + static_cast<float>(i) * num_mag.step);
        if (num_dist.count > 1)
            csv->dlogr =
                std::log10(num_dist.high / num_dist.low) / static_cast<float>(num_dist.count - 1);
    }

    const int32_t nmag = std::max(num_mag.count, 0);
    for (int32_t j = 0; j < num_dist.count; ++j) {
        const std::vector<float> a = read_row(num, nmag);
        const std::vector<float> b = read_row(den, den_mag.count);
        std::vector<float> ratio(static_cast<std::size_t>(nmag));
        for (int32_t i = 0; i < nmag; ++i) {
            const float x = a[i + 1], y = b[i + 1];
            ratio[i] = log_values ? std::pow(10.0f, x - y) : x / y;
            // a zero denominator (or a difference of logarithms beyond the reals) gives no
            // ratio: the table ends before the row that would hold it
            textio::require_finite(n3,
                                   "row " + std::to_string(j + 1) + ", magnitude " +
                                       std::to_string(i + 1) + " of " + n1 + " over " + n2 +
                                       " (cells" + textio::free_format(x, y) + ")",
                                   "the ratio", ratio[i]);
        }
        textio::write(out, "T3,F4.2,T9,20(1X,F6.3)", a[0], ratio);
        if (!csv) continue;
        const float r = csv->rlow * std::pow(10.0f, static_cast<float>(j) * csv->dlogr);
        for (int32_t i = 0; i < nmag; ++i)
            csv->file.row(csv->amag[static_cast<std::size_t>(i)], r, csv->kind.measure,
                          csv->kind.period, csv->kind.damping, ratio[static_cast<std::size_t>(i)],
                          "ratio");
    }
    if (csv) csv->file.close();
    textio::close_output_file(out, "output table \"" + n3 + "\"");
}

// The next triple of table names from the control file, echoed to the console; false at
// the end of the file, at an empty line, at a line that begins with STOP or at a line
// without a first name.
bool next_triple(textio::FreeReader& ctl, const std::string& ctl_name, Triple& t) {
    std::string line;
    if (!ctl.read_line(line) || !read_triple(line, t)) return false;
    textio::write(std::cout, "2A", "  Table1 = ", t.num);
    textio::write(std::cout, "2A", "  Table2 = ", t.den);
    textio::write(std::cout, "2A", "  Table3 = ", t.out);
    if (textio::trimmed(t.num).empty()) return false;
    if (textio::trimmed(t.den).empty() || textio::trimmed(t.out).empty())
        throw textio::Fatal(
            ctl_name + ": line " + std::to_string(ctl.line_number()) + " names no " +
            (textio::trimmed(t.den).empty() ? "denominator" : "output") + " table; run stopped");
    return true;
}

void run(const textio::CommandLine& cl) {
    textio::Console con;

    const std::string ctl_name = textio::trimmed(
        korva::ask_control_file(con, cl, {.program = "gridquot", .says_control = true}));

    // With the control file named on the command line nothing is asked: --summary and
    // --plain answer the two questions, and their absence gives the answers' defaults.
    const bool ask = !cl.control_file;
    std::string sum_name = cl.value("summary");
    if (!cl.has("summary") && ask) {
        con.prompt(" Enter name of summary file: ");
        sum_name = textio::trimmed(con.read_name());
    }
    if (sum_name.empty()) sum_name = "gridquot.sum";  // the default beside gridquot.ctl

    bool log_values = !cl.has("plain");
    if (!cl.has("plain") && ask) {
        con.prompt("  Are table values log values? (cr or y=yes)");
        const char answer = con.read_char();
        log_values = answer == ' ' || answer == 'Y';
    }

    textio::RunInputs inputs;
    inputs.add(ctl_name, "control file");
    {
        textio::RunInputs tables = inputs;
        add_tables_read(ctl_name, tables);
        textio::refuse_input(sum_name, "summary file", tables);
    }
    textio::FreeReader ctl(ctl_name);
    std::ofstream sum = textio::open_output_file(sum_name, "summary file");
    inputs.add_output(sum_name, "summary file");

    try {
        Triple t;
        int64_t done = 0;
        while (next_triple(ctl, ctl_name, t)) {
            textio::check_stop(done, -1, "tables");  // a stop asked for ends the run here
            process(t, ctl_name + ": line " + std::to_string(ctl.line_number()), log_values, cl.csv,
                    inputs);
            ++done;
            textio::write(sum, "4(1X,A)", " Processed: ", t.num, t.den, t.out);
        }
        textio::close_output_file(sum, "summary file \"" + sum_name + "\"");
    } catch (...) {
        // the summary stays under its unfinished name, its last line saying why
        textio::note_unfinished(sum, "gridquot");
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const textio::ProgramInfo info{
        "gridquot",
        kHelpText,
        true,
        {{"summary", "FILE", "summary file (default gridquot.sum)"},
         {"plain", "", "the tables hold plain values, not log10 values"}}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) { run(cl); });
}
