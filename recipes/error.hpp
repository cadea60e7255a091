// The fatal end of the numerical routines, and the input that led there.
//
// error() writes the routine's message (" Too many steps in qromb") on the console and
// throws NumericalFailure. The routine knows no input: the program that computes an item
// (a pair, a cell of a grid, a case) names it where it catches the failure, with the
// FailureContext of that item, so that standard error gets one more line, e.g.
//   peakcalc: " Too many steps in qromb" computing pgd at dist = 20 km (standard input,
//   line 9), amag = 6.5 (line 10); parameter file "dk.params"
// (one line). A context is a value made for each item: workers name their own items.
#pragma once

#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "textio/fatal.hpp"

namespace korva {

// A fatal numerical failure. Its console message is written before it is thrown; its
// diagnostic (standard error) is empty until a program names the item that failed.
class NumericalFailure : public textio::ConsoleFailure {
public:
    explicit NumericalFailure(std::string message, std::string diagnostic = {})
        : textio::ConsoleFailure(std::move(message), std::move(diagnostic)) {}
    // message(): the console text, leading blank included.
    bool named() const { return !diagnostic().empty(); }
};

// Writes `message` unchanged (leading blank included) as one line on standard output,
// then throws NumericalFailure so that main ends the run with a non-zero status.
[[noreturn]] void error(std::string_view message);

// The same with the line written to `console`: a worker thread writes it into its own
// buffer, which the program copies to standard output in serial order.
[[noreturn]] void error(std::string_view message, std::ostream& console);

// What a program was computing when a numerical failure ended it: the program, the input
// file that holds the model (and the control file, when there is one), and the items that
// place the computation, each a "name = value" text with its source where it has one
// ("period = 1e-45 (control file \"pg.ctl\", line 22)").
struct FailureContext {
    std::string program;
    std::string parameter_file;
    std::string control_file;
    std::string computing;           // what was being computed: "pga", "psv at 0.2 s", ...
    std::vector<std::string> items;  // "dist = 20", "amag = 6.5", ...
};

// The one line of standard error that names a failure's input:
//   PROGRAM: "MESSAGE" computing WHAT at ITEM, ITEM, ...; parameter file "P", control
//   file "C"
// (the parts that the context leaves empty left out).
std::string failure_line(const NumericalFailure& f, const FailureContext& ctx);

// The exception `e` rethrown; a numerical failure not yet named is named by `ctx` first.
[[noreturn]] void rethrow_named(std::exception_ptr e, const FailureContext& ctx);

// `e` with a numerical failure not yet named named by `ctx` (other exceptions, and a
// failure already named, as they are); null stays null.
std::exception_ptr named_failure(std::exception_ptr e, const FailureContext& ctx);

// Runs `body`; a numerical failure not yet named leaves it named by `ctx`.
template <class F>
void naming_failures(const FailureContext& ctx, F&& body) {
    try {
        body();
    } catch (const NumericalFailure&) {
        rethrow_named(std::current_exception(), ctx);
    }
}

// The text of a value in an item: the free-format text of the value without its
// leading blank ("20", "6.5", "1E-45").
std::string item_value(float v);

}  // namespace korva
