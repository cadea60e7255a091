// gridsynt's control file: the item lines and the cases, read by the program's own
// functions (its source is compiled into the target).
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main gridsynt_program_main
#include "programs/gridsynt/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva_fuzz::refusals_allowed([&] {
        std::istringstream in{std::string(korva_fuzz::as_text(data, size))};
        textio::FreeReader ctl(in, "gridsynt.ctl");
        for (int k = 0; k < 5; ++k) {
            ctl.skip_lines(1);
            const std::string item = ctl.read_line_padded(korva::kLineLength);
            if (k == 4) textio::trimmed(item.substr(1, 4));
        }
        std::string line;
        if (!ctl.read_line(line)) return;
        while (ctl.read_line(line)) {
            if (korva::blank_line(line)) continue;
            korva::read_case(line, "gridsynt.ctl", ctl.line_number());
        }
    });
    return 0;
}
