#include "recipes/error.hpp"

#include <iostream>
#include <string>

#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {

void error(std::string_view message) { error(message, std::cout); }

void error(std::string_view message, std::ostream& console) {
    textio::write(console, "A", message);
    console.flush();
    // The message is already on the console: no further diagnostic on standard error.
    throw textio::ConsoleFailure(std::string(message));
}

}  // namespace korva
