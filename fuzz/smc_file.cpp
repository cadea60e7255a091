// The SMC reader, headers only and with a window of samples.
#include <array>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "td_subs/smc.hpp"

// Writes the input to a scratch file once, then has smcread parse that file with three values of
// tlength: zero, negative and positive.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = korva_fuzz::scratch_path("fuzz.smc");
    korva_fuzz::write_file(path, korva_fuzz::as_text(data, size));
    for (float tlength : {0.0f, -1.0f, 2.0f}) {
        // Wrapped inside the loop, so a refusal at one tlength still lets the next run, each with
        // fresh containers.
        korva_fuzz::refusals_allowed([&] {
            std::vector<float> y;
            std::vector<std::string> text, comments;
            std::array<int32_t, korva::kSmcIntSlots> iheader{};
            std::array<float, korva::kSmcRealSlots> rheader{};
            korva::smcread(path, 0.5f, tlength, y, text, iheader, rheader, comments);
        });
    }
    return 0;
}
