// gridsynt's control file: the item lines and the cases, read by the batch frame as the
// program reads them (its source is compiled into the target).
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main gridsynt_program_main
#include "programs/gridsynt/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = korva_fuzz::scratch_path("gridsynt.ctl");
    korva_fuzz::write_file(name, korva_fuzz::as_text(data, size));
    korva_fuzz::refusals_allowed([&] {
        korva::ControlReader ctl(name);
        korva::read_case_list_control(ctl);
        if (ctl.skip_if_any()) korva::read_cases(ctl.reader());
    });
    return 0;
}
