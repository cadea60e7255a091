/*
 * Builds paths inside one scratch directory per process and writes input bytes to them.
 */
#include "fuzz_support.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace korva_fuzz {

namespace {

std::string make_scratch_dir() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X in place, so the template needs a writable string; an empty
    // TMPDIR counts as unset.
    std::string tmpl =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korva-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory");
    return tmpl;
}

}  // namespace

std::string scratch_path(const std::string& name) {
    static const std::string dir = make_scratch_dir();  // one per process, never changed
    return dir + "/" + name;
}

void write_file(const std::string& path, std::string_view text) {
    // Binary mode keeps the bytes untranslated, and trunc drops the tail of a longer earlier
    // input.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace korva_fuzz
