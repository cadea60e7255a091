/*
 * Gives a fuzz process one scratch directory, created when a path in it is first asked for, and
 * places input files and the example parameters there.
 */
#include "fuzz_support.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace korva_fuzz {

namespace {

std::string make_scratch_dir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string tmpl =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korva-fuzz-XXXXXX";
    // mkdtemp replaces the X's inside tmpl, which therefore holds the real name afterwards.
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory");
    // absolute, so that it is found again after a target has made it the working directory
    return std::filesystem::absolute(tmpl).string();
}

}  // namespace

std::string scratch_path(const std::string& name) {
    static const std::string dir = make_scratch_dir();  // one per process, never changed
    return dir + "/" + name;
}

void enter_scratch_with_example_params() {
    const std::string params = scratch_path("wna.params");
    // Later calls keep the copy already there and go straight to the chdir.
    if (access(params.c_str(), F_OK) != 0) {
        std::ifstream in(KORVA_EXAMPLE_PARAMS, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the example parameter file");
        std::ofstream(params, std::ios::binary) << in.rdbuf();
    }
    // The empty name yields the directory itself with a trailing slash.
    if (chdir(scratch_path("").c_str()) != 0)
        throw std::runtime_error("cannot enter the scratch directory");
}

void write_file(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Written by length, so zero bytes in the input reach the file.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace korva_fuzz
