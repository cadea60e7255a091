/*
 * Numerical failures become console text plus an exception here, and later one diagnostic line.
 * error() throws a failure that holds the message alone; code that knows the item passes the
 * caught exception to named_failure or rethrow_named, which replace it with a new one carrying the
 * text of failure_line. The first context to name a failure wins, since a named one passes through
 * unchanged.
 */
#include "recipes/error.hpp"

#include <iostream>
#include <string>

#include "textio/layout.hpp"

namespace korva {

void error(std::string_view message) { error(message, std::cout); }

void error(std::string_view message, std::ostream& console) {
    textio::write(console, "A", message);
    console.flush();
    // The message is on the console; the program names the input on standard error.
    throw NumericalFailure(std::string(message));
}

std::string failure_line(const NumericalFailure& f, const FailureContext& ctx) {
    std::string line = ctx.program.empty() ? std::string() : ctx.program + ": ";
    line += "\"" + f.message() + "\"";
    if (!ctx.computing.empty()) line += " computing " + ctx.computing;
    for (std::size_t i = 0; i < ctx.items.size(); ++i)
        line += (i == 0 ? " at " : ", ") + ctx.items[i];
    if (!ctx.parameter_file.empty()) line += "; parameter file \"" + ctx.parameter_file + "\"";
    if (!ctx.control_file.empty()) line += ", control file \"" + ctx.control_file + "\"";
    return line;
}

std::exception_ptr named_failure(std::exception_ptr e, const FailureContext& ctx) {
    if (!e) return e;
    try {
        // An exception_ptr does not show its type, so it is rethrown here just to be sorted by the
        // handlers.
        std::rethrow_exception(e);
    } catch (const NumericalFailure& f) {
        if (f.named()) return e;
        return std::make_exception_ptr(NumericalFailure(f.message(), failure_line(f, ctx)));
    } catch (...) {
        return e;
    }
}

void rethrow_named(std::exception_ptr e, const FailureContext& ctx) {
    // e must not be null: named_failure hands null back, and std::rethrow_exception needs an
    // exception.
    std::rethrow_exception(named_failure(e, ctx));
}

std::string item_value(float v) {
    const std::string s = textio::free_format(v);
    return s.empty() || s[0] != ' ' ? s : s.substr(1);
}

}  // namespace korva
