// Runs a built program in a scratch directory with scripted standard input, for the
// end-to-end tests, and reads back what it wrote.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int status = -1;               // exit status of the program
    std::vector<std::string> out;  // standard output, split into lines
    std::vector<std::string> err;  // standard error, split into lines
    std::string out_text;          // standard output as written
};

// A fresh, empty directory under the test's working directory, named after the test.
std::filesystem::path scratch_dir(const std::string& name);

// Runs KORVA_BIN_DIR/<program> in `dir` with `input` on standard input, the arguments
// `args` and the environment settings `env` ("NAME=value" each). The program gets a
// timeout, so a program that hangs fails its test instead of the suite.
RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                      const std::string& input, int timeout_seconds = 60,
                      const std::vector<std::string>& args = {},
                      const std::vector<std::string>& env = {});
// The same with the arguments first, as some tests write it.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& dir, const std::string& input,
                      int timeout_seconds = 60);
// The same with one environment setting, or none when `env` is empty.
inline RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                             const std::string& input, int timeout_seconds,
                             const std::vector<std::string>& args, const std::string& env) {
    return run_program(program, dir, input, timeout_seconds, args,
                       env.empty() ? std::vector<std::string>{} : std::vector<std::string>{env});
}

// Starts KORVA_BIN_DIR/<program> in `dir` as run_program does, waits until its standard
// output holds `trigger`, sends it `signo` and waits for its end. The status is the exit
// status (-1 when the signal killed it, or when the trigger never came within the
// timeout; the program is then killed).
RunResult run_and_signal(const std::string& program, const std::filesystem::path& dir,
                         const std::string& input, const std::vector<std::string>& args,
                         const std::string& trigger, int signo, int timeout_seconds = 60);
// The same, sending the signal once ready(standard output so far) holds.
RunResult run_and_signal_when(const std::string& program, const std::filesystem::path& dir,
                              const std::string& input, const std::vector<std::string>& args,
                              const std::function<bool(const std::string&)>& ready, int signo,
                              int timeout_seconds = 60);

// The lines of a text file (without their newline characters); an empty list when the
// file does not exist.
std::vector<std::string> read_lines(const std::filesystem::path& file);

// Copies a fixture (tests/programs/fixtures/<name>) into `dir`.
void copy_fixture(const std::string& name, const std::filesystem::path& dir);

// Path of the bundled example parameter file.
std::filesystem::path example_params();

}  // namespace e2e
