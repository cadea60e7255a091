// The parameter-file reader and its echo, for both families of programs.
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"
#include "korva/parameter_set.hpp"
#include "rvtdsubs/params.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = korva_fuzz::scratch_path("fuzz.params");
    korva_fuzz::write_file(path, korva_fuzz::as_text(data, size));
    for (int32_t tdflag : {0, 1}) {
        korva_fuzz::refusals_allowed([&] {
            auto p = std::make_unique<korva::ParameterSet>();
            korva::get_params(*p, path, tdflag);
            std::ostringstream echo;
            korva::write_params(*p, echo, tdflag);
        });
    }
    return 0;
}
