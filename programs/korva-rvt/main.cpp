// korva-rvt: random vibration on a tabulated Fourier spectrum (fa2psa) and a spectrum
// compatible with a target response spectrum (psa2fa).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korva-rvt_help.hpp"
#include "programs/frame/periods.hpp"
#include "recipes/parallel.hpp"
#include "rvt/response_spectrum.hpp"
#include "rvt/spectrum_files.hpp"
#include "rvtdsubs/input_rules.hpp"
#include "textio/command_line.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/stop.hpp"

namespace {

using namespace korva;
using namespace korva::rvt;

constexpr const char* kUsage =
    "usage: korva-rvt fa2psa|psa2fa FILE.csv (--duration S | --params FILE --magnitude M "
    "--distance KM) [--periods LIST|FILE] [--damping D] [--peak-calculator NAME] "
    "[--osc-correction none|bj84|lp99] [--threads N] [-o OUT.csv]";

// Thrown for a mistake in the command line. From parse() it is caught in main(), which prints the
// usage and returns 2; from settings_of(), which runs later, it is turned into a
// textio::UsageFailure.
struct Usage {
    std::string reason;
};

// The command line after parse(), with option values still as text. The keys of values carry no
// dashes, so --damping is found under "damping" and -o under "o".
struct Args {
    std::string command;
    std::string input;
    std::map<std::string, std::string> values;
    bool has(const std::string& k) const { return values.count(k) != 0; }
};

// Sorts the arguments into command, input file and option values, then checks which of them may
// stand together. The values themselves are checked later, in settings_of().
Args parse(int argc, char** argv) {
    // Every option listed takes a value; --help and --version are dealt with in main() before
    // parse() is called.
    static const std::set<std::string> with_value = {
        "duration", "params",          "magnitude",      "distance", "periods",
        "damping",  "peak-calculator", "osc-correction", "threads",  "o"};
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        // A lone "-" is too short to be an option and is taken as the command or the input file.
        if (s.size() > 1 && s[0] == '-') {
            std::string name = s.substr(s[1] == '-' ? 2 : 1);
            std::optional<std::string> value;
            // "--damping=0.05" is split into the name "damping" and the value "0.05". Only the
            // first equals sign separates, so a file name in the value may hold others.
            if (const auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            // These two tests fix the number of dashes: one for o, two for all the others.
            if (s[1] != '-' && name != "o") throw Usage{"unknown option " + s};
            if (s[1] == '-' && name == "o") throw Usage{"unknown option " + s};
            if (!with_value.count(name)) throw Usage{"unknown option " + s};
            if (!value) {
                if (i + 1 >= argc) throw Usage{s + " needs a value"};
                // The next argument is taken whatever it looks like, so "--magnitude -1" gives the
                // value "-1" rather than an unknown option.
                value = argv[++i];
            }
            if (a.values.count(name)) throw Usage{s + " is given twice"};
            a.values[name] = *value;
        } else if (a.command.empty()) {
            if (s != "fa2psa" && s != "psa2fa")
                throw Usage{"the command is fa2psa or psa2fa, not \"" + textio::escaped(s) + "\""};
            a.command = s;
        } else if (a.input.empty()) {
            a.input = s;
        } else {
            throw Usage{"one input file only (also \"" + textio::escaped(s) + "\")"};
        }
    }
    if (a.command.empty()) throw Usage{"no command (fa2psa or psa2fa)"};
    if (a.input.empty()) throw Usage{"no input file"};
    if (a.command == "psa2fa" && a.has("periods"))
        throw Usage{"--periods is for fa2psa: psa2fa takes the periods of its target"};
    // One of the three is enough to mean that the duration comes from the model. The tests that
    // follow then leave just two cases: --duration alone, or all three together. "--magnitude 6"
    // by itself gets as far as the last test and is refused there.
    const bool by_model = a.has("params") || a.has("magnitude") || a.has("distance");
    if (a.has("duration") && by_model)
        throw Usage{"--duration or --params with --magnitude and --distance, not both"};
    if (!a.has("duration") && !by_model)
        throw Usage{
            "the duration is needed: --duration S or --params FILE --magnitude M "
            "--distance KM"};
    if (by_model && !(a.has("params") && a.has("magnitude") && a.has("distance")))
        throw Usage{"--params, --magnitude and --distance go together"};
    return a;
}

// Reads an option as a finite number strictly between lo and hi; range is only the wording for the
// message. The option must be present, since at() throws otherwise.
double number(const Args& a, const std::string& name, double lo, double hi,
              const std::string& range) {
    const std::string& s = a.values.at(name);
    double v = 0.0;
    std::istringstream in(s);
    in >> v;
    // The end of the text must have been reached while reading the number, so "0.05x" and "0.05 "
    // are both refused. The bounds are written as negated comparisons, which a NaN cannot pass.
    if (!in || !in.eof() || !std::isfinite(v) || !(v > lo) || !(v < hi))
        throw Usage{"--" + name + " takes " + range + ", not \"" + textio::escaped(s) + "\""};
    return v;
}

struct Run {
    RvtSettings settings;
    double duration = 0.0;
    std::string out;  // empty: standard output
};

// Turns the option texts into settings and a duration. What the command line alone can show to be
// wrong is refused before the parameter file is opened.
Run settings_of(const Args& a) {
    Run r;
    if (a.has("damping"))
        r.settings.damping = number(a, "damping", 0.0, 1.0, "a damping 0 < D < 1");
    if (a.has("peak-calculator")) {
        const auto c = peak_calculator_from_name(a.values.at("peak-calculator"));
        if (!c)
            throw Usage{"--peak-calculator takes clh56, d64, v75, dk85 or tm87, not \"" +
                        textio::escaped(a.values.at("peak-calculator")) + "\""};
        r.settings.calculator = *c;
    }
    // Left empty when the option is absent, so that the choice can be made further down: the
    // option first, then the code in the parameter file, then bj84.
    std::optional<OscCorrection> corr;
    if (a.has("osc-correction")) {
        corr = osc_correction_from_name(a.values.at("osc-correction"));
        if (!corr)
            throw Usage{"--osc-correction takes none, bj84 or lp99, not \"" +
                        textio::escaped(a.values.at("osc-correction")) + "\""};
    }
    int32_t threads = 0;
    if (a.has("threads")) {
        const std::string& v = a.values.at("threads");
        int64_t n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        // The whole text must be used up, so "8x" is refused, as is "+8", because from_chars()
        // takes no plus sign. A number too large for 64 bits is reported through ec.
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 4096)
            throw Usage{"--threads needs a whole number of at least 1, not \"" +
                        textio::escaped(v) + "\""};
        threads = static_cast<int32_t>(n);
    }
    if (a.has("o")) r.out = a.values.at("o");
    // checked before the files are read
    double magnitude = 0.0, distance = 0.0;
    if (a.has("duration")) {
        // number() excludes its upper bound. Passing the next double above kMaxDuration lets
        // kMaxDuration itself through.
        r.duration = number(a, "duration", 0.0, std::nextafter(kMaxDuration, HUGE_VAL),
                            "a duration in seconds above 0, at most 1e6");
    } else {
        // the ranges of the programs' magnitude and distance, as 32-bit reals
        const std::string m_range = "a moment magnitude from -35 to 14.9";
        const std::string r_range = "a distance in km above 0, at most 20000";
        // The infinite bounds ask only for a finite number here; the real limits are tested below
        // on the 32-bit value.
        magnitude = number(a, "magnitude", -HUGE_VAL, HUGE_VAL, m_range);
        distance = number(a, "distance", 0.0, HUGE_VAL, r_range);
        const auto refuse = [&](const std::string& name, const std::string& range) {
            throw Usage{"--" + name + " takes " + range + ", not \"" +
                        textio::escaped(a.values.at(name)) + "\""};
        };
        // The limits apply to the narrowed values because those are what model_duration()
        // receives. A distance of 1e-60 is above 0 as a double but becomes 0 as a float, and is
        // refused.
        if (!(static_cast<float>(magnitude) >= kMinMagnitude &&
              static_cast<float>(magnitude) <= kMaxMagnitude))
            refuse("magnitude", m_range);
        if (!(static_cast<float>(distance) > 0.0f &&
              static_cast<float>(distance) <= kMaxDistanceKm))
            refuse("distance", r_range);
    }
    try {
        r.settings.threads = recipes::thread_count(threads);
    } catch (const std::invalid_argument& e) {
        // A thread count refused at this point ends the run as a Fatal, without the usage text
        // that a Usage would bring.
        throw textio::Fatal(e.what());
    }
    if (a.has("params")) {
        ParameterSet p{};
        read_model(p, a.values.at("params"));
        // The duration is computed from the model, so it is tested here just as a typed one is by
        // number().
        r.duration = model_duration(p, static_cast<float>(magnitude), static_cast<float>(distance));
        if (!(r.duration > 0.0) || !std::isfinite(r.duration))
            throw textio::Fatal(a.values.at("params") + ": the duration of excitation at M " +
                                a.values.at("magnitude") + ", " + a.values.at("distance") +
                                " km is not positive");
        // The parameter file's own code counts only when --osc-correction was not given.
        if (!corr) corr = osc_correction_of_code(p.rv.osc_crrctn);
    }
    r.settings.correction = corr.value_or(OscCorrection::bj84);
    // Tested before either command opens its output, because commit() would put the result in the
    // place of the input.
    if (!r.out.empty() && textio::same_file(r.out, a.input))
        throw textio::Fatal("output file \"" + r.out +
                            "\" is the input file of this run: not overwritten");
    return r;
}

// A CSV file written under a temporary name and renamed when it is whole, or standard
// output.
class Output {
public:
    // A named file is written under its unfinished name and takes its own at commit(), as
    // every output of the programs (textio/files.hpp); no name writes to standard output.
    explicit Output(const std::string& name) : name_(name) {
        // With an empty name no file is opened, and file_ stays unused.
        if (!name_.empty()) file_ = textio::open_output_file(name_, "output file");
    }
    template <typename... F>
    void row(const F&... fields) {
        // Each field is followed by a comma and the last comma is then turned into the line end:
        // the fields freq_hz and fas_g_s give "freq_hz,fas_g_s," and then a complete line. At
        // least one field is needed, because back() may not be called on an empty string.
        std::string line;
        ((line += textio::csv_field(fields), line += ','), ...);
        line.back() = '\n';
        (name_.empty() ? std::cout : file_) << line;
    }
    // Must be the last call, after all rows. If an exception leaves the command earlier, a named
    // file does not get its final name.
    void commit() {
        if (name_.empty()) {
            // A failed write may show only when the buffer is emptied, so the stream is flushed
            // before it is tested.
            std::cout.flush();
            if (!std::cout) throw textio::Fatal("standard output cannot be written");
            return;
        }
        textio::close_output_file(file_, "output file");
    }

private:
    std::string name_;
    std::ofstream file_;
};

// When the CSV goes to standard output the messages go to standard error, so that a pipe receives
// only the table.
std::ostream& messages(const Run& r) { return r.out.empty() ? std::cerr : std::cout; }

std::string fixed(double v, int decimals) {
    char buf[64];
    // snprintf() cuts what does not fit in the buffer: a value near 1e300 would lose its tail but
    // not overrun it.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Reads the settings and the spectrum, computes every period in one call of fa2psa(), and only
// then opens the output. A refusal up to that point leaves no output behind.
void fa2psa_command(const Args& a) {
    Run r = settings_of(a);
    const FasTable t = read_fas_csv(a.input);
    std::vector<double> periods;
    if (a.has("periods")) {
        if (textio::same_file(a.values.at("periods"), r.out) && !r.out.empty())
            throw textio::Fatal("output file \"" + r.out +
                                "\" is the period file of this run: not overwritten");
        periods = read_periods(a.values.at("periods"));
    } else {
        for (float p : kStandardPeriods) periods.push_back(static_cast<double>(p));
    }
    const ResponseSpectrum rs = fa2psa(t.freq_hz, t.fas, r.duration, periods, r.settings);
    // Stands before the Output is made, so a stop raised here has no file to leave half written.
    textio::check_stop(0, 1, "spectra");
    if (!std::isfinite(rs.pga.peak))
        throw textio::Fatal(a.input + ": the pga is not a finite number");
    // The flag only chooses the column's name; the numbers are written in the unit they were
    // computed in.
    const std::string unit = t.in_g ? "psa_g" : "psa_cm_s2";
    Output out(r.out);
    out.row("measure", "period_s", unit, "damping", "peak_factor", "crossings", "rms_duration_s",
            "duration_s");
    // The pga has no period and no damping, so these two fields stay empty and the columns keep
    // their places.
    out.row("pga", "", rs.pga.peak, "", rs.pga.peak_factor, rs.pga.crossings, rs.pga.trms,
            r.duration);
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const RvPeak& p = rs.psa[i];
        // Found while rows are being written: the throw passes over commit(), so a named file is
        // not completed. On standard output the earlier rows may already be out.
        if (!std::isfinite(p.peak))
            throw textio::Fatal(a.input + ": the psa at " + fixed(periods[i], 4) +
                                " s is not a finite number");
        out.row("psa", periods[i], p.peak, r.settings.damping, p.peak_factor, p.crossings, p.trms,
                r.duration);
    }
    out.commit();
    if (!r.out.empty())
        std::cout << "korva-rvt fa2psa: pga and " << periods.size() << " periods written to "
                  << r.out << '\n';
}

std::string beside(const std::string& out) {
    std::string stem = out;
    // "run.csv" gives "run.psa.csv" and "run" gives the same. The name ".csv" alone is not longer
    // than the ending, so it is kept whole and becomes ".csv.psa.csv"; the comparison is
    // case-sensitive.
    if (stem.size() > 4 && stem.substr(stem.size() - 4) == ".csv") stem.resize(stem.size() - 4);
    return stem + ".psa.csv";
}

// Searches for the spectrum with psa2fa(), reporting each iteration through the callback, and
// writes only an accepted result. With a named output a second table beside it compares the
// response with the target.
void psa2fa_command(const Args& a) {
    Run r = settings_of(a);
    const PsaTable t = read_psa_csv(a.input);
    std::ostream& msg = messages(r);
    // Short periods get one more decimal: 0.075 is shown as 0.0750 and 1.5 as 1.500.
    const auto shown = [](double period) { return fixed(period, period < 0.1 ? 4 : 3); };
    // The 0.01 is the largest misfit accepted, as a fraction. The refusal below states it as "1 %"
    // in fixed text, so the two must be changed together.
    const CompatibleSpectrum c =
        psa2fa(t.period_s, t.psa, r.duration, r.settings, 0.01, [&](const IterationRecord& rec) {
            // The extra blank before one-digit numbers keeps the columns aligned when the count
            // reaches 10.
            msg << " iteration " << (rec.iteration < 10 ? " " : "") << rec.iteration
                << ": largest misfit " << fixed(100.0 * rec.max_misfit, 3) << " % at "
                << shown(rec.period_s) << " s\n";
            msg.flush();
            // Called from inside the iteration, so a stop takes effect between iterations instead
            // of after the whole search.
            textio::check_stop(rec.iteration + 1, kMaxIterations, "iterations");
        });
    const int32_t iterations = c.record.back().iteration;
    // Comes before any Output is made, which is what makes "nothing written" true.
    if (!c.accepted)
        throw textio::Fatal("korva-rvt psa2fa: " + a.input +
                            ": no spectrum within 1 % of the "
                            "target after " +
                            std::to_string(iterations) + " iterations: largest misfit " +
                            fixed(100.0 * c.max_misfit, 3) + " % at " + shown(c.period_s) +
                            " s; nothing written");
    const std::string unit = t.in_g ? "fas_g_s" : "fas_cm_s";
    const std::string psa_unit = t.in_g ? "psa_g" : "psa_cm_s2";
    Output out(r.out);
    out.row("freq_hz", unit);
    for (std::size_t i = 0; i < c.freq_hz.size(); ++i) out.row(c.freq_hz[i], c.fas[i]);
    // Exists only with a named output, since standard output carries the spectrum and could not
    // hold a second table as well.
    std::optional<Output> response;
    if (!r.out.empty()) {
        response.emplace(beside(r.out));
        response->row("measure", "period_s", psa_unit, "target_" + psa_unit, "misfit", "damping",
                      "peak_factor", "crossings", "rms_duration_s", "duration_s");
        response->row("pga", "", c.pga.peak, "", "", "", c.pga.peak_factor, c.pga.crossings,
                      c.pga.trms, r.duration);
        for (std::size_t j = 0; j < t.period_s.size(); ++j) {
            const RvPeak& p = c.psa[j];
            // The misfit is a fraction with its sign: a response of 0.505 against a target of 0.5
            // gives 0.505 / 0.5 - 1 = 0.01. The messages show it times 100, as a percentage.
            response->row("psa", t.period_s[j], p.peak, t.psa[j], p.peak / t.psa[j] - 1.0,
                          r.settings.damping, p.peak_factor, p.crossings, p.trms, r.duration);
        }
    }
    // Both tables are written in full before either is committed, so an exception while rows are
    // being made leaves neither under its final name.
    out.commit();
    if (response) response->commit();
    msg << "korva-rvt psa2fa: accepted after " << iterations << " iterations, largest misfit "
        << fixed(100.0 * c.max_misfit, 3) << " % at " << shown(c.period_s) << " s";
    if (!r.out.empty())
        msg << ": " << c.freq_hz.size() << " frequencies written to " << r.out
            << ", their response to " << beside(r.out);
    msg << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    // This pass runs ahead of parse(), so --help or --version is answered wherever it stands, even
    // next to arguments that parse() would refuse.
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--help") {
            std::cout << kHelpText;
            return 0;
        }
        if (s == "--version") {
            std::cout << "korva-rvt (KORVA) " << textio::suite_version() << '\n';
            return 0;
        }
    }
    Args args;
    try {
        args = parse(argc, argv);
    } catch (const Usage& u) {
        std::cerr << "korva-rvt: " << u.reason << '\n' << kUsage << '\n';
        return 2;
    }
    textio::install_stop_handlers();
    return textio::run_program(
        [&] {
            try {
                if (args.command == "fa2psa")
                    fa2psa_command(args);
                else
                    psa2fa_command(args);
            } catch (const Usage& u) {
                // The mistakes that settings_of() finds arrive here, inside run_program(), and
                // take the usage text along.
                throw textio::UsageFailure("korva-rvt: " + u.reason, kUsage);
            } catch (const std::invalid_argument& e) {
                throw textio::Fatal(std::string("korva-rvt: ") + e.what());
            } catch (const textio::Stopped&) {
                // Stopped and UsageFailure pass through unchanged. Their clauses stand before the
                // one for Fatal, so that neither can be caught there and given a prefix.
                throw;
            } catch (const textio::UsageFailure&) {
                throw;
            } catch (const textio::Fatal& f) {
                // Some messages, such as psa2fa's refusal of a spectrum, already begin with the
                // program's name and are not prefixed twice. The others are rebuilt with their own
                // status carried over.
                if (f.diagnostic().rfind("korva-rvt", 0) == 0) throw;
                throw textio::Fatal("korva-rvt: " + f.diagnostic(), f.status());
            }
        },
        "korva-rvt");
}
