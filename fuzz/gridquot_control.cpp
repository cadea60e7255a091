// gridquot's control file: the triples of table names, split by the program's own
// functions (its source is compiled into the target).
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main gridquot_program_main
#include "programs/gridquot/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva_fuzz::refusals_allowed([&] {
        std::istringstream in{std::string(korva_fuzz::as_text(data, size))};
        textio::FreeReader ctl(in, "gridquot.ctl");
        Triple t;
        while (next_triple(ctl, "gridquot.ctl", t)) {
        }
    });
    return 0;
}
