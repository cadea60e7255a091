// The record readers (records/record.hpp): the input as a file of any of the four formats,
// recognised by its content (SMC, PEER AT2, miniSEED through libmseed, CSV time series).
#include <string>

#include "fuzz_support.hpp"
#include "records/record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = korva_fuzz::scratch_path("fuzz.record");
    korva_fuzz::write_file(path, korva_fuzz::as_text(data, size));
    korva_fuzz::refusals_allowed([&] { records::read_records(path); });
    return 0;
}
