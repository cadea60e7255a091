// The same run of a program with different thread counts: every output file and the
// console must come out byte for byte the same, apart from the lines that carry the clock
// (dates, times, elapsed seconds).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace e2e {

// What a run leaves: its status, its console and every file of its directory, each without
// the clock lines; the console as written and the directory, where the files stay.
struct RunSnapshot {
    int status = -1;
    std::string console;
    std::map<std::string, std::string> files;
    std::vector<std::string> out;
    std::filesystem::path dir;
};

// The lines of `text` but those for which `dropped` holds, each ended by a newline.
inline std::string lines_except(const std::string& text,
                                const std::function<bool(const std::string&)>& dropped) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (!dropped(line)) kept += line + "\n";
    }
    return kept;
}

inline std::string without_clock_lines(const std::string& text) {
    static const std::regex clock(R"(\d\d:\d\d:\d\d\.\d\d|\d\d/\d\d/\d\d|[Ee]lapsed time)");
    return lines_except(text,
                        [](const std::string& line) { return std::regex_search(line, clock); });
}

// Runs `program` in a fresh directory `name` that `prepare` fills, with `input` on
// standard input and the given arguments and environment.
inline RunSnapshot snapshot_run(const std::string& program, const std::string& name,
                                const std::function<void(const std::filesystem::path&)>& prepare,
                                const std::string& input, const std::vector<std::string>& args,
                                const std::string& env) {
    const std::filesystem::path dir = scratch_dir(name);
    prepare(dir);
    const RunResult r = run_program(program, dir, input, 120, args, env);
    RunSnapshot s;
    s.status = r.status;
    s.console = without_clock_lines(r.out_text);
    s.out = r.out;
    s.dir = dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        s.files[entry.path().filename().string()] = without_clock_lines(text.str());
    }
    return s;
}

// The console and every file of a run in one text, each under its name ("console:",
// "pc1.psv:", ...), in the order of the names.
inline std::string all_outputs(const RunSnapshot& s) {
    std::string all = "console:\n" + s.console;
    for (const auto& [file, text] : s.files) all += file + ":\n" + text;
    return all;
}

// A run directory with the fixtures `fixtures` and the bundled example parameters under
// the name `params`.
inline std::function<void(const std::filesystem::path&)> fixtures_and_params(
    std::vector<std::string> fixtures, std::string params) {
    return [fixtures = std::move(fixtures),
            params = std::move(params)](const std::filesystem::path& dir) {
        for (const auto& f : fixtures) copy_fixture(f, dir);
        std::filesystem::copy_file(example_params(), dir / params);
    };
}

// The run with KORVA_THREADS = 1, 2 and 7, with --threads 3 over KORVA_THREADS = 1 and
// with --threads 7 alone, each after the arguments `args`: the same status, console and
// files every time. Returns the single-thread run.
inline RunSnapshot expect_same_for_any_thread_count(
    const std::string& program, const std::string& name,
    const std::function<void(const std::filesystem::path&)>& prepare, const std::string& input,
    const std::vector<std::string>& args = {}) {
    const RunSnapshot one =
        snapshot_run(program, name + "_t1", prepare, input, args, "KORVA_THREADS=1");
    const struct {
        const char* suffix;
        std::vector<std::string> args;
        const char* env;
    } runs[] = {{"_t2", {}, "KORVA_THREADS=2"},
                {"_t7", {}, "KORVA_THREADS=7"},
                {"_arg3", {"--threads", "3"}, "KORVA_THREADS=1"},
                {"_arg7", {"--threads", "7"}, ""}};
    for (const auto& run : runs) {
        std::vector<std::string> all_args = args;
        all_args.insert(all_args.end(), run.args.begin(), run.args.end());
        const RunSnapshot other =
            snapshot_run(program, name + run.suffix, prepare, input, all_args, run.env);
        EXPECT_EQ(other.status, one.status) << run.suffix;
        EXPECT_EQ(other.console, one.console) << run.suffix;
        EXPECT_EQ(other.files.size(), one.files.size()) << run.suffix;
        for (const auto& [file, text] : one.files) {
            const auto it = other.files.find(file);
            if (it == other.files.end()) {
                ADD_FAILURE() << file << " missing with " << run.suffix;
                continue;
            }
            EXPECT_TRUE(it->second == text) << file << " differs with " << run.suffix;
        }
    }
    return one;
}

}  // namespace e2e
