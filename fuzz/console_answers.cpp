// The answers of the interactive programs' dialogue: the message, the parameter-file
// question (names are only tested for existence), the choice of periods, and the loop of
// distance, magnitude and the question whether to go on. Files are neither opened nor
// written: the questions that name output files are left out.
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"
#include "programs/frame/frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva_fuzz::refusals_allowed([&] {
        std::istringstream in{std::string(korva_fuzz::as_text(data, size))};
        std::ostringstream out;
        textio::Console con(in, out);
        const korva::FrameOptions options =
            korva::peakcalc_frame_options();  // st keeps a reference
        korva::FrameState st(con, options);
        auto p = std::make_unique<korva::ParameterSet>();
        st.message = con.read_text();
        if (!korva::ask_parameter_file(st)) return;
        korva::choose_periods(*p, st);
        do {
            korva::read_pair(*p, st);
        } while (korva::ask_another_pair(st));
    });
    return 0;
}
