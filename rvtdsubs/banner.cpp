/*
 * Writes a three-line heading to a stream; F6.3 sets kVersion in six columns, 2.2 as 2.200.
 */
#include "rvtdsubs/banner.hpp"

#include "textio/layout.hpp"

namespace korva {

void banner(std::ostream& os) {
    textio::write(os, "A", "");
    textio::write(os, "A,F6.3,A", "   ***************** KORVA, Version ", kVersion,
                  " ************************");
    textio::write(os, "A", "");
}

}  // namespace korva
