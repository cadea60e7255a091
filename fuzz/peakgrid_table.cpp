// gridquot's reading of peakgrid tables: the input holds the numerator table, and after a
// line "====" the denominator (the numerator again when there is none); both are divided
// as log tables and as plain tables into a scratch file.
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main gridquot_program_main
#include "programs/gridquot/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = korva_fuzz::as_text(data, size);
    const std::size_t cut = text.find("\n====\n");
    const std::string num = korva_fuzz::scratch_path("num.tbl");
    const std::string den = korva_fuzz::scratch_path("den.tbl");
    const std::string out = korva_fuzz::scratch_path("out.tbl");
    korva_fuzz::write_file(num,
                           text.substr(0, cut == std::string_view::npos ? text.size() : cut + 1));
    korva_fuzz::write_file(den, cut == std::string_view::npos ? text : text.substr(cut + 6));
    const auto padded = [](std::string s) {
        s.resize(std::max<std::size_t>(s.size(), kNameLength), ' ');
        return s;
    };
    for (bool log_values : {true, false}) {
        korva_fuzz::refusals_allowed([&] {
            std::ostringstream err;
            auto* old = std::cerr.rdbuf(err.rdbuf());
            try {
                textio::RunInputs inputs;
                process(Triple{padded(num), padded(den), padded(out)}, "gridquot.ctl: line 1",
                        log_values, false, inputs);
            } catch (...) {
                std::cerr.rdbuf(old);
                throw;
            }
            std::cerr.rdbuf(old);
        });
    }
    return 0;
}
