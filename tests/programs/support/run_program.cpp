/*
 * Runs one program per call with its three standard streams tied to hidden files in the run's
 * folder, then turns those files and the wait status into a RunResult. Plain runs go through a
 * shell command line under the timeout tool; runs that must be signalled fork and exec the program
 * directly and poll it. Both paths write the input before the start and collect the output only
 * after the process has ended.
 */
#include "support/run_program.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.hpp"

namespace e2e {

namespace fs = std::filesystem;

namespace {

using test_support::lines_of;

// The file's text; empty while the file is not there.
std::string slurp(const fs::path& file) {
    // The polling loop may ask for .stdout before the child has created it.
    return fs::exists(file) ? test_support::read_file(file) : std::string();
}

// The text in single quotes for the shell, each quote in it written '\''.
std::string shell_quoted(const std::string& text) {
    // For example, it's becomes 'it'\''s': close the quote, add an escaped one, open again.
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// The standard input, output and error files of one run in its folder: written before the
// run, read back into its result and removed after it.
struct RunFiles {
    RunFiles(const fs::path& dir, const std::string& input)
        : in(dir / ".stdin"), out(dir / ".stdout"), err(dir / ".stderr") {
        // The temporary stream closes at the end of this statement, so the whole input is on disk
        // before the program starts.
        std::ofstream(in, std::ios::binary) << input;
    }
    // Call this only after the process has ended. Removing the three files keeps them out of later
    // listings of the folder.
    void read_into(RunResult& r) const {
        r.out_text = slurp(out);
        r.out = lines_of(r.out_text);
        r.err = lines_of(slurp(err));
        fs::remove(in);
        fs::remove(out);
        fs::remove(err);
    }
    fs::path in, out, err;
};

}  // namespace

fs::path scratch_dir(const std::string& name) { return test_support::scratch_dir(name); }

RunResult run_program(const std::string& program, const fs::path& dir, const std::string& input,
                      int timeout_seconds, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
    const RunFiles files(dir, input);
    const std::string exe = std::string(KORVA_BIN_DIR) + "/" + program;
    // The cd comes first because the redirections name files relative to the folder; if it fails,
    // nothing runs and the status is nonzero.
    std::string cmd = "cd " + shell_quoted(dir.string()) + " && env";
    for (const std::string& e : env) cmd += " " + shell_quoted(e);
    cmd += " timeout " + std::to_string(timeout_seconds) + " " + shell_quoted(exe);
    for (const std::string& a : args) cmd += " " + shell_quoted(a);
    cmd += " < .stdin > .stdout 2> .stderr";
    const int rc = std::system(cmd.c_str());
    RunResult r;
    // This is the shell's exit status; a run cut off by timeout gives 124.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    files.read_into(r);
    return r;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const fs::path& dir, const std::string& input, int timeout_seconds) {
    return run_program(program, dir, input, timeout_seconds, args);
}

RunResult run_and_signal(const std::string& program, const fs::path& dir, const std::string& input,
                         const std::vector<std::string>& args, const std::string& trigger,
                         int signo, int timeout_seconds) {
    return run_and_signal_when(
        program, dir, input, args,
        [&trigger](const std::string& out) { return out.find(trigger) != std::string::npos; },
        signo, timeout_seconds);
}

RunResult run_and_signal_when(const std::string& program, const fs::path& dir,
                              const std::string& input, const std::vector<std::string>& args,
                              const std::function<bool(const std::string&)>& ready, int signo,
                              int timeout_seconds) {
    const RunFiles files(dir, input);
    const std::string exe = std::string(KORVA_BIN_DIR) + "/" + program;
    std::vector<std::string> argv_text{exe};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argv_text, which must not change from here until execv.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Without a shell or timeout in between, pid is the program itself and receives the signal
    // directly.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int in = ::open(".stdin", O_RDONLY);
        const int out = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool signalled = false;
    int rc = 0;
    for (;;) {
        // Checked before the deadline, so a program that has already ended is not counted as timed
        // out.
        if (::waitpid(pid, &rc, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &rc, 0);
            // Marks the timeout, even if the signal had been sent before.
            rc = -1;
            break;
        }
        // Each poll passes the whole output so far, until the signal is sent once.
        if (!signalled && ready(slurp(files.out))) {
            ::kill(pid, signo);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An exit with 130 after the signal gives 130; an exit with 0 before any signal gives -1.
    r.status = rc != -1 && WIFEXITED(rc) && signalled ? WEXITSTATUS(rc) : -1;
    files.read_into(r);
    return r;
}

std::vector<std::string> read_lines(const fs::path& file) { return lines_of(slurp(file)); }

void copy_fixture(const std::string& name, const fs::path& dir) {
    // Folders within the name are dropped: a/b.params lands as b.params.
    fs::copy_file(fs::path(KORVA_FIXTURE_DIR) / name, dir / fs::path(name).filename(),
                  fs::copy_options::overwrite_existing);
}

fs::path example_params() {
    return fs::path(KORVA_SOURCE_DIR) / "examples" / "wna-generic-rock.params";
}

}  // namespace e2e
