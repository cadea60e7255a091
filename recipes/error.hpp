// The fatal end of the numerical routines.
#pragma once

#include <iosfwd>
#include <string_view>

namespace korva {

// Writes `message` unchanged (leading blank included) as one line on standard output,
// then throws textio::Fatal("") so that main ends the run with a non-zero status.
[[noreturn]] void error(std::string_view message);

// The same with the line written to `console`: a worker thread writes it into its own
// buffer, which the program copies to standard output in serial order.
[[noreturn]] void error(std::string_view message, std::ostream& console);

}  // namespace korva
