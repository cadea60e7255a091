// Runs one golden case of a program and compares what it wrote with the case's expected
// files.
//
//   golden_runner CASE-DIR BIN-DIR SCRATCH-DIR
//
// A case folder holds:
//   case       lines "program NAME", "args A B ..." (optional, split at blanks) and
//              "status N" (the exit status expected, 0 when absent)
//   stdin      the standard input (optional; empty when absent)
//   inputs/    files copied into the scratch folder, where the program runs
//   expected/  every file the run must write, compared line by line; "stdout" is the
//              standard output, "stderr-first-line" the first line of standard error;
//              "absent" lists, one a line, files the run must not create
//   masks      clock fields, one a line: FILE LINE COLUMN WIDTH (lines and columns from
//              1); those columns are not compared in that line of that file
//   README     one line: what the case guards and where its expected files come from
//
// Exit status 0 when the case passes; otherwise every difference goes to standard error
// (the first few per file) and the status is 1.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"

namespace fs = std::filesystem;
using test_support::lines_of;
using test_support::lines_of_file;
using test_support::read_file;

namespace {

constexpr int kTimeoutSeconds = 120;    // no case runs near this long
constexpr int kDifferencesPerFile = 5;  // lines of a file reported before "..."

struct Case {
    std::string program;
    std::vector<std::string> args;
    int status = 0;
};

struct Mask {
    int column = 0;  // from 1
    int width = 0;
};
// file -> line (from 1) -> masks of that line
using Masks = std::map<std::string, std::map<int, std::vector<Mask>>>;

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

Case read_case(const fs::path& file) {
    Case c;
    for (const std::string& line : lines_of_file(file)) {
        std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string key = w[0];
        w.erase(w.begin());
        if (key == "program" && w.size() == 1) {
            c.program = w[0];
        } else if (key == "args") {
            c.args = w;
        } else if (key == "status" && w.size() == 1) {
            c.status = std::stoi(w[0]);
        } else {
            throw std::runtime_error(file.string() + ": cannot read the line \"" + line + "\"");
        }
    }
    if (c.program.empty()) throw std::runtime_error(file.string() + ": no program line");
    return c;
}

Masks read_masks(const fs::path& file) {
    Masks masks;
    if (!fs::exists(file)) return masks;
    for (const std::string& line : lines_of_file(file)) {
        const std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (w.size() != 4) {
            throw std::runtime_error(file.string() + ": a mask is FILE LINE COLUMN WIDTH, not \"" +
                                     line + "\"");
        }
        masks[w[0]][std::stoi(w[1])].push_back({std::stoi(w[2]), std::stoi(w[3])});
    }
    return masks;
}

// Runs the program in `dir` with `stdin_file` as standard input; standard output and error
// go to files in `dir`. Returns the exit status, or -1 when it was killed or timed out.
int run(const fs::path& exe, const std::vector<std::string>& args, const fs::path& dir,
        const fs::path& stdin_file, const fs::path& out_file, const fs::path& err_file) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + exe.string());
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int in = open(stdin_file.c_str(), O_RDONLY);
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string name = exe.string();
        argv.push_back(name.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(name.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            std::cerr << exe.filename().string() << ": still running after " << kTimeoutSeconds
                      << " s, stopped\n";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

std::string masked(std::string line, const std::vector<Mask>& masks) {
    for (const Mask& m : masks) {
        for (int c = m.column; c < m.column + m.width; ++c) {
            if (c >= 1 && c <= static_cast<int>(line.size())) line[c - 1] = '#';
        }
    }
    return line;
}

// Compares the lines of `actual` with those of `expected`; reports differences as FILE:LINE.
bool same_lines(const std::string& name, const std::string& expected, const std::string& actual,
                const std::map<int, std::vector<Mask>>& masks) {
    const std::vector<std::string> want = lines_of(expected);
    const std::vector<std::string> got = lines_of(actual);
    int reported = 0;
    bool same = true;
    const std::size_t n = std::max(want.size(), got.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int line_no = static_cast<int>(i) + 1;
        const auto m = masks.find(line_no);
        const std::vector<Mask> none;
        const std::vector<Mask>& line_masks = m == masks.end() ? none : m->second;
        const std::string w = i < want.size() ? masked(want[i], line_masks) : "<no line>";
        const std::string g = i < got.size() ? masked(got[i], line_masks) : "<no line>";
        if (w == g) continue;
        same = false;
        if (++reported <= kDifferencesPerFile) {
            std::cerr << name << ":" << line_no << ": expected\n  [" << w << "]\n  got\n  [" << g
                      << "]\n";
        }
    }
    if (reported > kDifferencesPerFile) {
        std::cerr << name << ": " << reported - kDifferencesPerFile << " more lines differ\n";
    }
    if (same && expected != actual && !expected.empty() && !actual.empty() &&
        (expected.back() == '\n') != (actual.back() == '\n')) {
        std::cerr << name << ": the last line ends differently (newline)\n";
        same = false;
    }
    return same;
}

int run_case(const fs::path& case_dir, const fs::path& bin_dir, const fs::path& scratch) {
    const Case c = read_case(case_dir / "case");
    const Masks masks = read_masks(case_dir / "masks");
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    if (fs::exists(case_dir / "inputs")) {
        fs::copy(case_dir / "inputs", scratch, fs::copy_options::recursive);
    }
    const fs::path console = scratch.parent_path() / (scratch.filename().string() + ".console");
    fs::create_directories(console);
    const fs::path stdin_file = fs::exists(case_dir / "stdin") ? case_dir / "stdin" : "/dev/null";
    const int status = run(bin_dir / c.program, c.args, scratch, fs::absolute(stdin_file),
                           console / "stdout", console / "stderr");

    bool pass = true;
    if (status != c.status) {
        std::cerr << c.program << ": exit status " << status << ", expected " << c.status << "\n";
        pass = false;
    }
    const auto masks_of = [&](const std::string& name) {
        const auto m = masks.find(name);
        return m == masks.end() ? std::map<int, std::vector<Mask>>{} : m->second;
    };
    const fs::path expected = case_dir / "expected";
    for (const auto& entry : fs::directory_iterator(expected)) {
        const std::string name = entry.path().filename().string();
        if (name == "stderr-first-line") {
            const std::vector<std::string> err = lines_of_file(console / "stderr");
            const std::string first = err.empty() ? "<no line>" : err.front();
            const std::vector<std::string> want = lines_of_file(entry.path());
            const std::string w = want.empty() ? "" : want.front();
            if (first != w) {
                std::cerr << "stderr: expected first line\n  [" << w << "]\n  got\n  [" << first
                          << "]\n";
                pass = false;
            }
        } else if (name == "absent") {
            for (const std::string& f : lines_of_file(entry.path())) {
                if (!f.empty() && fs::exists(scratch / f)) {
                    std::cerr << f << ": written, expected no such file\n";
                    pass = false;
                }
            }
        } else {
            const fs::path actual = name == "stdout" ? console / "stdout" : scratch / name;
            if (!fs::exists(actual)) {
                std::cerr << name << ": not written\n";
                pass = false;
                continue;
            }
            pass = same_lines(name, read_file(entry.path()), read_file(actual), masks_of(name)) &&
                   pass;
        }
    }
    if (!pass)
        std::cerr << "case " << case_dir.string() << ": FAILED (run in " << scratch.string()
                  << ")\n";
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: golden_runner CASE-DIR BIN-DIR SCRATCH-DIR\n";
        return 2;
    }
    try {
        return run_case(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "golden_runner: " << e.what() << "\n";
        return 1;
    }
}
