// The banner that opens the console and every summary file of the interactive programs.
//
// The programs write to stream objects (std::ostream, std::ofstream) rather than to
// numbered file units, so no unit has to be handed out: each open file is its own object,
// closed when it goes out of scope.
#pragma once

#include <ostream>

namespace korva {

inline constexpr float kVersion = 2.2f;

// Three lines: an empty line, the name and version between rows of asterisks, an empty
// line.
void banner(std::ostream& os);

}  // namespace korva
