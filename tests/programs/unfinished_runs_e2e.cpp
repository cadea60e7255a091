// No run loses a finished result. In a folder that holds a complete run of a program, a
// run of the same program that fails, is refused or is stopped by SIGINT or SIGTERM leaves
// every file of the earlier run byte for byte; what it wrote stays under the unfinished
// name NAME.partial, and its unfinished summary ends with one line saying why the run
// stopped: the line the run wrote on standard error. A run refused before it opens a file
// leaves no file at all. A normal run then replaces the earlier files and leaves no
// unfinished one. One table of the eight programs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/run_program.hpp"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Every file of the folder by name with its bytes (a folder in it by its name alone), the
// runs' own scratch files (".stdin") aside.
std::map<std::string, std::string> folder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.') continue;
        files[name] = e.is_regular_file() ? slurp(e.path()) : std::string("(a folder)");
    }
    return files;
}

// How the folder differs from what it held: the names of the files made, removed or
// changed; empty when it holds the same files with the same bytes.
std::string changes(const std::map<std::string, std::string>& now,
                    const std::map<std::string, std::string>& was) {
    std::string c;
    for (const auto& [name, bytes] : now) {
        if (!was.count(name))
            c += " made " + name + ";";
        else if (was.at(name) != bytes)
            c += " changed " + name + ";";
    }
    for (const auto& [name, bytes] : was)
        if (!now.count(name)) c += " removed " + name + ";";
    return c;
}

// The text with the lines that carry the clock (dates, times, elapsed seconds) left out.
std::string without_clock(const std::string& text) {
    static const std::regex clock(R"(\d\d:\d\d:\d\d\.\d\d|\d\d/\d\d/\d\d|[Ee]lapsed time)");
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (!std::regex_search(line, clock)) kept += line + "\n";
    return kept;
}

std::string last_line(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    const std::size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// The example model; with `from` replaced by `to` when given.
std::string model(const std::string& from = {}, const std::string& to = {}) {
    std::string text;
    for (std::string l : e2e::read_lines(e2e::example_params())) {
        if (!from.empty() && l == from) l = to;
        text += l + "\n";
    }
    return text;
}

const std::string kStressLine = " 70.0 0.0 4.0 7.0";
const std::string kTimingLine = " 1.3 0.005 10.0 123.0 20 0";

struct RunInput {
    std::string input;              // standard input
    std::vector<std::string> args;  // command line
};

struct ProgramCase {
    std::string program;
    std::string summary;               // the summary file of every run below
    std::vector<std::string> outputs;  // the files of a normal run
    RunInput normal;
    RunInput failed;    // a parameter file with a typo (7O.0), or a table that is missing
    RunInput refused;   // a value refused by a rule once the files are open
    RunInput at_start;  // refused before any file is opened: no file at all
    int at_start_status;
    RunInput long_run;  // stopped while it computes
};

// The batch programs' case-list control file (peakscan, gridsynt).
std::string case_list(const std::string& params, const std::string& summary,
                      const std::string& column, const std::string& cases) {
    return "!title\nStopped and failed runs\n!parameter file\n" + params + "\n!summary file\n" +
           summary + "\n!column file\n" + column + "\n!label\n wna\n!cases\n" + cases;
}

std::string peakgrid_control(const std::string& summary, const std::string& params,
                             const std::string& grid, const std::string& periods) {
    return "Tables\n" + summary + "\n!\n!\n!\n" + params + "\n!\nwna\n!\n 0.0 0.0\n" + grid +
           "!\n 1\n!\n 2\n" + periods;
}

std::string accwrite_control(const std::string& summary, const std::string& params,
                             const std::string& pair, const std::string& records) {
    return "!Title\nTwo accelerograms\n!Summary file\n" + summary + "\n!Parameter file\n" + params +
           "\n!Stem\nwna\n!amag, r (km)\n" + pair + "\n!records\n" + records + "\n";
}

// The inputs of every run of the table, in one folder.
void prepare(const fs::path& dir) {
    write_file(dir / "m.params", model());
    write_file(dir / "bad.params", model(kStressLine, " 7O.0 0.0 4.0 7.0"));
    write_file(dir / "long.params", model(kTimingLine, " 1.3 0.005 10.0 123.0 50000 0"));

    const std::string grid = "!\n 5.0 1.0 3\n!\n 10.0 100.0 3\n";
    const std::string periods = "!\n 0.05 4\n!\n -1.0\n 0.0\n 0.2\n 1.0\n";
    write_file(dir / "pg.ctl", peakgrid_control("pg.sum", "m.params", grid, periods));
    write_file(dir / "pg-bad.ctl", peakgrid_control("pg.sum", "bad.params", grid, periods));
    // 0.02 s and 0.022 s would write two tables under one name
    write_file(dir / "pg-refused.ctl",
               peakgrid_control("pg.sum", "m.params", grid,
                                "!\n 0.05 4\n!\n -1.0\n 0.0\n 0.02\n 0.022\n"));
    write_file(dir / "pg-start.ctl", peakgrid_control("m.params", "m.params", grid, periods));
    write_file(
        dir / "pg-long.ctl",
        peakgrid_control("pg.sum", "m.params", "!\n 5.0 0.05 30\n!\n 10.0 100.0 999\n", periods));

    const std::string cases = " 0.05 -1.0 6.5 20.0\n 0.05 0.0 6.5 20.0\n 0.05 0.2 6.5 20.0\n";
    const std::string refused = " 0.05 0.0 6.5 20.0\n 0.05 0.2 6.5 0.0\n";
    for (const std::string p : {"ps", "gs"}) {
        const std::string sum = p + ".sum", col = p + ".col";
        write_file(dir / (p + ".ctl"), case_list("m.params", sum, col, cases));
        write_file(dir / (p + "-bad.ctl"), case_list("bad.params", sum, col, cases));
        write_file(dir / (p + "-refused.ctl"), case_list("m.params", sum, col, refused));
        write_file(dir / (p + "-start.ctl"), case_list("m.params", "m.params", col, cases));
    }
    std::string many;  // cases of as many pairs: each pair's motion is computed once
    for (int i = 0; i < 20000; ++i)
        many += " 0.05 0.2 " + std::to_string(5.0 + 0.01 * (i % 200)) + " " +
                std::to_string(10 + i / 200) + "\n";
    write_file(dir / "ps-long.ctl", case_list("m.params", "ps.sum", "ps.col", many));
    write_file(dir / "gs-long.ctl", case_list("long.params", "gs.sum", "gs.col", cases));

    write_file(dir / "aw.ctl", accwrite_control("aw.sum", "m.params", " 6.5 20.0", " 3 2 2"));
    write_file(dir / "aw-bad.ctl", accwrite_control("aw.sum", "bad.params", " 6.5 20.0", " 3 2 2"));
    write_file(dir / "aw-refused.ctl",
               accwrite_control("aw.sum", "m.params", " 6.5 0.0", " 3 2 2"));
    write_file(dir / "aw-start.ctl",
               accwrite_control("m.params", "m.params", " 6.5 20.0", " 3 2 2"));
    // the two records saved are the last ones: none is complete when the run is stopped
    write_file(dir / "aw-long.ctl",
               accwrite_control("aw.sum", "m.params", " 6.5 20.0", " 100000 99999 2"));

    const std::string triples =
        "a = wna_0p20.tbl wna__pga.tbl sa02_pga.tbl\nb = wna_1p00.tbl wna__pga.tbl "
        "sa10_pga.tbl\n";
    write_file(dir / "gq.ctl", triples + "stop\n");
    write_file(dir / "gq-bad.ctl",
               "a = wna_0p20.tbl wna__pga.tbl sa02_pga.tbl\nb = wna_1p00.tbl nosuch.tbl "
               "sa10_pga.tbl\nstop\n");
    // an output table named like an input table
    write_file(dir / "gq-refused.ctl",
               "a = wna_0p20.tbl wna__pga.tbl sa02_pga.tbl\nb = wna_1p00.tbl wna__pga.tbl "
               "wna_0p20.tbl\nstop\n");
    std::string many_triples;  // each quotient a table of its own: no two share a name
    for (int i = 0; i < 20000; ++i)
        many_triples += "q" + std::to_string(i) + " = wna_0p20.tbl wna__pga.tbl q" +
                        std::to_string(i) + ".tbl\n";
    write_file(dir / "gq-long.ctl", many_triples + "stop\n");
}

// The dialogue of the interactive programs around the pair's answers.
std::string dialogue(const std::string& params, const std::string& summary,
                     const std::string& periods, const std::string& pairs) {
    return "m\n" + params + "\n" + summary + "\n" + periods + pairs + "n\n";
}

const std::string kPcPeriods = "y\nn\ny\n0.05\nn\n";  // standard set; fup kept
const std::string kPcPair = "20\n6.5\npc.psv\ny\npc.pk\n";
const std::string kTdPeriods = "y\nn\nn\n0.05 0.05 5.0 9\n";
const std::string kWsPair = "20\n6.5\nws.rs\ny\nws.pk\ny\n1\nws.avd\n";
const std::string kSsPair = "20\n6.5\nss.rs\nn\nn\nss.fs\n";

// More pairs after the first, each with column files of its own (two pairs may not write
// one file).
std::string many_peakcalc_pairs(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        const std::string stem = "pc" + std::to_string(i);
        s += "y\n20\n6.5\n" + stem + ".psv\ny\n" + stem + ".pk\n";
    }
    return s;
}

std::vector<ProgramCase> cases() {
    const std::vector<std::string> bad_limit = {"--memory-limit", "0"};
    const auto batch = [](const std::string& ctl) { return RunInput{"", {ctl}}; };
    return {
        {"peakcalc",
         "pc.sum",
         {"pc.sum", "pc.psv", "pc.pk"},
         {dialogue("m.params", "pc.sum", kPcPeriods, kPcPair), {}},
         {dialogue("bad.params", "pc.sum", kPcPeriods, kPcPair), {}},
         {dialogue("m.params", "pc.sum", kPcPeriods, "0\n"), {}},
         {dialogue("m.params", "pc.sum", kPcPeriods, kPcPair), bad_limit},
         2,
         {dialogue("m.params", "pc.sum", kPcPeriods, kPcPair + many_peakcalc_pairs(5000)), {}}},
        {"wavesynt",
         "ws.sum",
         {"ws.sum", "ws.rs", "ws.pk", "ws.avd"},
         {dialogue("m.params", "ws.sum", kTdPeriods, kWsPair), {}},
         {dialogue("bad.params", "ws.sum", kTdPeriods, kWsPair), {}},
         {dialogue("m.params", "ws.sum", kTdPeriods, "0\n"), {}},
         {dialogue("m.params", "ws.sum", kTdPeriods, kWsPair), bad_limit},
         2,
         {dialogue("long.params", "ws.sum", kTdPeriods, kWsPair), {}}},
        {"spekstat",
         "ss.sum",
         {"ss.sum", "ss.rs", "ss.fs"},
         {dialogue("m.params", "ss.sum", kTdPeriods, kSsPair), {}},
         {dialogue("bad.params", "ss.sum", kTdPeriods, kSsPair), {}},
         {dialogue("m.params", "ss.sum", kTdPeriods, "0\n"), {}},
         {dialogue("m.params", "ss.sum", kTdPeriods, kSsPair), bad_limit},
         2,
         {dialogue("long.params", "ss.sum", kTdPeriods, kSsPair), {}}},
        {"peakgrid",
         "pg.sum",
         {"pg.sum", "wna__pgv.tbl", "wna__pga.tbl", "wna_0p20.tbl", "wna_1p00.tbl"},
         batch("pg.ctl"),
         batch("pg-bad.ctl"),
         batch("pg-refused.ctl"),
         batch("pg-start.ctl"),
         1,
         {"", {"pg-long.ctl", "--threads", "1"}}},
        {"peakscan",
         "ps.sum",
         {"ps.sum", "ps.col"},
         batch("ps.ctl"),
         batch("ps-bad.ctl"),
         batch("ps-refused.ctl"),
         batch("ps-start.ctl"),
         1,
         {"", {"ps-long.ctl", "--threads", "1"}}},
        {"gridsynt",
         "gs.sum",
         {"gs.sum", "gs.col"},
         batch("gs.ctl"),
         batch("gs-bad.ctl"),
         batch("gs-refused.ctl"),
         batch("gs-start.ctl"),
         1,
         batch("gs-long.ctl")},
        {"accwrite",
         "aw.sum",
         {"aw.sum", "wna001.smc", "wna002.smc"},
         batch("aw.ctl"),
         batch("aw-bad.ctl"),
         batch("aw-refused.ctl"),
         batch("aw-start.ctl"),
         1,
         batch("aw-long.ctl")},
        {"gridquot",
         "gq.sum",
         {"gq.sum", "sa02_pga.tbl", "sa10_pga.tbl"},
         {"", {"gq.ctl", "--summary", "gq.sum"}},
         {"", {"gq-bad.ctl", "--summary", "gq.sum"}},
         {"", {"gq-refused.ctl", "--summary", "gq.sum"}},
         {"", {"gq.ctl", "--summary", "gq.ctl"}},
         1,
         {"", {"gq-long.ctl", "--summary", "gq.sum"}}},
    };
}

// What a run that did not end normally leaves: the earlier files as they were, the
// unfinished summary ending with the reason, and nothing else under a real name.
void expect_unfinished(const fs::path& dir, const ProgramCase& c, const std::string& what,
                       const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& earlier,
                       const std::string& reason) {
    const auto after = folder(dir);
    for (const auto& [name, bytes] : earlier) {
        ASSERT_TRUE(after.count(name)) << what << ": " << name << " is gone";
        EXPECT_TRUE(after.at(name) == bytes) << what << ": " << name << " was changed";
    }
    for (const auto& [name, bytes] : after) {
        if (before.count(name)) continue;
        EXPECT_TRUE(name.ends_with(".partial")) << what << ": a new file " << name;
    }
    const std::string partial = c.summary + ".partial";
    ASSERT_TRUE(after.count(partial)) << what << ": no " << partial;
    EXPECT_EQ(last_line(after.at(partial)), " *** Run not finished: " + reason) << what;
}

TEST(UnfinishedRuns, EarlierFilesStayUntilANormalRunReplacesThem) {
    for (const ProgramCase& c : cases()) {
        SCOPED_TRACE(c.program);
        const fs::path dir = e2e::scratch_dir("unfinished_" + c.program);
        prepare(dir);
        if (c.program == "gridquot") {  // its tables come from peakgrid
            ASSERT_EQ(e2e::run_program("peakgrid", dir, "", 60, {"pg.ctl"}).status, 0);
        }
        const auto inputs = folder(dir);
        const auto first = e2e::run_program(c.program, dir, c.normal.input, 60, c.normal.args);
        ASSERT_EQ(first.status, 0) << (first.err.empty() ? "" : first.err[0]);
        std::map<std::string, std::string> earlier;  // the complete run's files
        for (const std::string& name : c.outputs) {
            ASSERT_TRUE(fs::exists(dir / name)) << name;
            earlier[name] = slurp(dir / name);
        }
        for (const auto& [name, bytes] : folder(dir))
            EXPECT_TRUE(inputs.count(name) || earlier.count(name)) << "unexpected " << name;
        auto before = folder(dir);

        struct Ending {
            const char* what;
            const RunInput& run;
            int status;
        };
        for (const Ending& e : {Ending{"failed", c.failed, 1}, Ending{"refused", c.refused, 1}}) {
            const auto r = e2e::run_program(c.program, dir, e.run.input, 60, e.run.args);
            EXPECT_EQ(r.status, e.status) << e.what;
            ASSERT_EQ(r.err.size(), 1u) << e.what;
            expect_unfinished(dir, c, e.what, before, earlier, r.err[0]);
        }

        // refused before anything is opened: not even an unfinished file
        before = folder(dir);
        const auto start = e2e::run_program(c.program, dir, c.at_start.input, 60, c.at_start.args);
        EXPECT_EQ(start.status, c.at_start_status);
        EXPECT_EQ(changes(folder(dir), before), "") << "refused at the start";
        if (c.program != "gridquot" && c.at_start_status == 1) {  // nor a shard folder
            std::vector<std::string> args = c.at_start.args;
            args.insert(args.end(), {"--shard", "1/2"});
            EXPECT_EQ(e2e::run_program(c.program, dir, c.at_start.input, 60, args).status, 1);
            EXPECT_EQ(changes(folder(dir), before), "") << "a shard refused at the start";
        }

        for (const auto& [signo, status, name] : std::vector<std::tuple<int, int, std::string>>{
                 {SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}}) {
            // signalled a little after its unfinished summary has appeared: computing
            const fs::path unfinished = dir / (c.summary + ".partial");
            fs::remove(unfinished);
            std::optional<std::chrono::steady_clock::time_point> opened;
            const auto ready = [&](const std::string&) {
                if (!opened && fs::exists(unfinished)) opened = std::chrono::steady_clock::now();
                return opened &&
                       std::chrono::steady_clock::now() - *opened > std::chrono::milliseconds(300);
            };
            const auto r = e2e::run_and_signal_when(c.program, dir, c.long_run.input,
                                                    c.long_run.args, ready, signo, 120);
            EXPECT_EQ(r.status, status) << name;
            ASSERT_EQ(r.err.size(), 1u) << name;
            EXPECT_EQ(r.err[0].rfind(c.program + " stopped by " + name, 0), 0u) << r.err[0];
            // the long runs' own outputs, one per pair (peakcalc) or quotient (gridquot): those
            // finished before the stop are complete under their real names, the one being
            // written unfinished; they are no earlier run's files
            const std::regex own_file("(pc[0-9]+\\.(psv|pk)|q[0-9]+\\.tbl)(\\.partial)?");
            for (const auto& [file, bytes] : folder(dir))
                if (std::regex_match(file, own_file)) fs::remove(dir / file);
            expect_unfinished(dir, c, name, before, earlier, r.err[0]);
        }

        // a normal run replaces the earlier files, and what the others left unfinished
        const auto last = e2e::run_program(c.program, dir, c.normal.input, 60, c.normal.args);
        ASSERT_EQ(last.status, 0) << (last.err.empty() ? "" : last.err[0]);
        const auto after = folder(dir);
        for (const auto& [name, bytes] : earlier) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_TRUE(without_clock(after.at(name)) == without_clock(bytes)) << name;
        }
        for (const auto& [name, bytes] : after)
            EXPECT_FALSE(name.ends_with(".partial")) << "left unfinished: " << name;
    }
}

// A signal stops a run within one long record too: each program below synthesises one
// record of 2^23 samples, and the stop is reported before the record is counted.
TEST(UnfinishedRuns, ASignalEndsARunInsideOneLongRecord) {
    struct Case {
        std::string program;
        std::string summary;
        RunInput run;
        std::string how_far;
    };
    const std::string answers = "m\nlong.params\n";
    const std::vector<Case> cases = {
        {"wavesynt",
         "w.sum",
         {answers + "w.sum\nn\n20\n6.5\nn\nn\n", {"--threads", "1"}},
         " after 0 of 1 records"},
        {"spekstat",
         "s.sum",
         {answers + "s.sum\nn\n20\n6.5\nn\ns.fs\nn\n", {"--threads", "1"}},
         " after 0 of 1 records"},
        {"gridsynt", "gs.sum", {"", {"gs.ctl", "--threads", "1"}}, " after 0 of 1 cases"},
        {"accwrite", "aw.sum", {"", {"aw.ctl", "--threads", "1"}}, " after 0 of 1 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const fs::path dir = e2e::scratch_dir("long_record_" + c.program);
        write_file(dir / "long.params", model(kTimingLine, " 1.3 0.000004 10.0 123.0 1 0"));
        write_file(dir / "gs.ctl",
                   case_list("long.params", "gs.sum", "gs.col", " 0.05 0.2 6.5 20.0\n"));
        write_file(dir / "aw.ctl",
                   accwrite_control("aw.sum", "long.params", " 6.5 20.0", " 1 1 1"));
        const fs::path unfinished = dir / (c.summary + ".partial");
        std::optional<std::chrono::steady_clock::time_point> opened;
        const auto ready = [&](const std::string&) {
            if (!opened && fs::exists(unfinished)) opened = std::chrono::steady_clock::now();
            return opened &&
                   std::chrono::steady_clock::now() - *opened > std::chrono::milliseconds(200);
        };
        const auto r =
            e2e::run_and_signal_when(c.program, dir, c.run.input, c.run.args, ready, SIGTERM, 120);
        EXPECT_EQ(r.status, 143);
        ASSERT_EQ(r.err.size(), 1u);
        EXPECT_EQ(r.err[0], c.program + " stopped by SIGTERM" + c.how_far);
        EXPECT_EQ(last_line(slurp(unfinished)), " *** Run not finished: " + r.err[0]);
    }
}

}  // namespace
