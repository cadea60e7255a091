// The one error type of a fatal end, and the frame of every program's main.
//
// A routine that must end the run (file that cannot be opened, value that cannot be read,
// fatal numerical failure) throws Fatal. main runs its body through run_program, which
// catches it, writes the diagnostic to standard error, lets every open file close on the
// way out (so no written line is lost) and returns a non-zero status.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace textio {

class Fatal : public std::runtime_error {
public:
    // `diagnostic` goes to standard error; empty when the message was already written on
    // the console (as the numerical routines' messages are).
    explicit Fatal(const std::string& diagnostic, int status = 1)
        : std::runtime_error(diagnostic), diagnostic_(diagnostic), status_(status) {}
    int status() const { return status_; }
    // The whole text, NUL bytes included (what() stops at the first of them).
    const std::string& diagnostic() const { return diagnostic_; }

private:
    std::string diagnostic_;
    int status_;
};

// A fatal failure whose message is already on the console (recipes' error, an illegal
// source model): its diagnostic on standard error is empty unless the program names the
// input that led there; the message is kept for the unfinished summary.
class ConsoleFailure : public Fatal {
public:
    explicit ConsoleFailure(std::string message, std::string diagnostic = {})
        : Fatal(std::move(diagnostic)), message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// The text with its control characters made visible, so that a name or value read from an
// input survives in a one-line diagnostic: \r, \n, \t, and \xHH for the others (NUL
// included) and for DEL; every other byte as it is.
std::string escaped(std::string_view text);

// A command line the program does not understand, found after the options were parsed
// (an option value outside its choices): the reason and then the usage line on standard
// error, status 2.
class UsageFailure : public Fatal {
public:
    UsageFailure(const std::string& reason, const std::string& usage)
        : Fatal(reason, 2), usage_(usage) {}
    const std::string& usage() const { return usage_; }

private:
    std::string usage_;
};

// A file that cannot be opened: `name` as given (empty when the name was empty), `what`
// it is ("parameter file", "summary file", ... or empty) and the reason.
class OpenFailure : public Fatal {
public:
    OpenFailure(const std::string& diagnostic, std::string name, std::string reason)
        : Fatal(diagnostic), name_(std::move(name)), reason_(std::move(reason)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_, reason_;
};

// Runs `open`; a file it cannot open is named with the place that named it:
//   "PLACE: WHAT "NAME": REASON", or "PLACE: WHAT: the name is empty, no file to open".
// `place` is for example `pg.ctl: line 6`.
template <class F>
auto opened_from(const std::string& place, const std::string& what, F&& open) {
    try {
        return open();
    } catch (const OpenFailure& e) {
        if (e.name().empty())
            throw Fatal(place + ": " + what + ": the name is empty, no file to open");
        throw Fatal(place + ": " + what + " \"" + e.name() + "\": " + e.reason());
    }
}

// Standard input ended while a program waited for an answer.
class EndOfInput : public Fatal {
public:
    explicit EndOfInput(const std::string& diagnostic) : Fatal(diagnostic) {}
};

// A normal end requested from deep inside the dialogue (for example the end of standard
// input where an empty answer would also have ended the run): status 0, no diagnostic.
class NormalEnd : public std::exception {
public:
    const char* what() const noexcept override { return "normal end"; }
};

// Runs `body` and turns its outcome into an exit status: 0 on return or NormalEnd, the
// Fatal's status (diagnostic on standard error, escaped) otherwise. Flushes standard
// output. An allocation that fails is one line, "PROGRAM: out of memory ...", status 1. A
// run that a signal stopped (stop.hpp) ends with "PROGRAM stopped by SIGINT ..." and
// 128 + the signal's number, however the body ended.
int run_program(const std::function<void()>& body, std::string_view program = {});

// Why the run ends by the exception `e`, in one line: what run_program writes on standard
// error for it ("PROGRAM stopped by SIGINT after 3 of 20 records", the failure's
// diagnostic), or the console message of a numerical failure. Empty for a normal end.
std::string end_reason(std::exception_ptr e, std::string_view program = {});

}  // namespace textio
