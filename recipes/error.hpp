// The fatal end of the numerical routines.
#pragma once

#include <string_view>

namespace korva {

// Writes `message` unchanged (leading blank included) as one line on standard output,
// then throws textio::Fatal("") so that main ends the run with a non-zero status.
[[noreturn]] void error(std::string_view message);

}  // namespace korva
