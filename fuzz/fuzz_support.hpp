// What every fuzz target shares: a scratch directory of the process for the readers that
// take a file name, a console sink, and the outcome rule: a refusal is a textio::Fatal,
// caught here; anything else (a crash, a sanitizer report, another exception, a fatal
// numerical failure that does not name its input) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "recipes/error.hpp"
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

}  // namespace korva_fuzz
