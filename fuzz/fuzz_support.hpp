// What every fuzz target shares: a scratch directory of the process for the readers that
// take a file name, a console sink, and the outcome rule: a refusal is a textio::Fatal,
// caught here; anything else (a crash, a sanitizer report, another exception, a fatal
// numerical failure that does not name its input) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "korva/parameter_set.hpp"
#include "recipes/error.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

namespace korva_fuzz {

// The bytes of one input as text.
inline std::string_view as_text(const uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A path in the process's own scratch directory (made on first use under $TMPDIR or /tmp).
std::string scratch_path(const std::string& name);

// Writes `text` to `path`, replacing it.
void write_file(const std::string& path, std::string_view text);

// Makes the process's scratch directory the working directory, with the bundled example
// parameter file in it as wna.params (copied on first use): the targets that run a whole
// program write their outputs there.
void enter_scratch_with_example_params();

// Sends standard output to nowhere while it lives: the readers trace what they read.
class QuietConsole {
public:
    QuietConsole() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(old_); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    std::ostringstream sink_;
    std::streambuf* old_;
};

// Runs `body`; a textio::Fatal (a refused input) ends it quietly. A fatal numerical
// failure that does not name its input (korva::NumericalFailure without its line for
// standard error) is a finding.
template <class F>
void refusals_allowed(F&& body) {
    QuietConsole quiet;
    try {
        body();
    } catch (const korva::NumericalFailure& f) {
        if (!f.named() || f.diagnostic().find('\n') != std::string::npos) __builtin_trap();
    } catch (const textio::Fatal& f) {
        // A refusal is one non-empty line; an empty one only when the message went to the
        // console (the numerical routines' messages).
        if (f.diagnostic().find('\n') != std::string::npos) __builtin_trap();
    }
}

// Runs a batch program's main routine, `run(p, con, cl)`, on the control file `control`
// of the scratch directory: quietly, on one thread, a fresh parameter set, no standard
// input, under the outcome rule of refusals_allowed. `run` may return early (an input
// that is only slow).
template <class F>
void run_batch(const std::string& control, F&& run) {
    refusals_allowed([&] {
        textio::CommandLine cl;
        cl.control_file = control;
        cl.quiet = true;
        cl.threads = 1;
        std::istringstream in;
        std::ostringstream out;
        textio::Console con(in, out);
        auto p = std::make_unique<korva::ParameterSet>();
        run(*p, con, cl);
    });
}

}  // namespace korva_fuzz
