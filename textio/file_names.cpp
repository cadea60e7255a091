/*
 * Brings file names to a common form and decides whether two of them mean one file. A run
 * registers its names in RunInputs; find compares a new name with the entries through same_file,
 * and a match supplies the words for input_refusal. Names must be registered before the check that
 * should meet them.
 */
#include "textio/file_names.hpp"

#include <filesystem>
#include <system_error>

namespace textio {

namespace {

namespace fs = std::filesystem;

std::string without_blanks_around(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Resolves links in the part of the path that exists and keeps the rest, so a file not yet created
// can be compared; after an error the plain absolute path is normalised instead.
fs::path normal_absolute(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
    if (ec) p = fs::absolute(name, ec);
    return p.lexically_normal();
}

}  // namespace

std::string name_buffer(const std::string& line) {
    // The size test comes first because it makes index kNameField valid: 81 characters without
    // blanks are kept whole.
    const bool runs_on =
        line.size() > kNameField && line[kNameField - 1] != ' ' && line[kNameField] != ' ';
    if (!runs_on) {
        std::string buffer = line.substr(0, kNameField);
        buffer.resize(kNameField, ' ');
        return buffer;
    }
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

std::string printed_name(const std::string& name) { return name.substr(0, kNameField); }

bool same_file(const std::string& a, const std::string& b) {
    const std::string pa = without_blanks_around(a);
    const std::string pb = without_blanks_around(b);
    if (pa.empty() || pb.empty()) return false;
    std::error_code ec;
    const bool a_exists = fs::exists(pa, ec);
    const bool b_exists = fs::exists(pb, ec);
    // An error during the comparison counts as two different files.
    if (a_exists && b_exists) return fs::equivalent(pa, pb, ec) && !ec;
    if (a_exists != b_exists) return false;
    return normal_absolute(pa) == normal_absolute(pb);
}

void RunInputs::add(const std::string& name, const std::string& what) {
    std::string n = without_blanks_around(name);
    if (!n.empty()) inputs_.push_back({std::move(n), what});
}

void RunInputs::add_output(const std::string& name, const std::string& what) {
    std::string n = without_blanks_around(name);
    if (!n.empty()) inputs_.push_back({std::move(n), what, true});
}

// The first registered match wins. The pointer leads into the vector, so a later add or add_output
// may invalidate it.
const RunInputs::Input* RunInputs::find(const std::string& name) const {
    for (const Input& in : inputs_)
        if (same_file(name, in.name)) return &in;
    return nullptr;
}

std::string input_refusal(const std::string& name, const std::string& what,
                          const RunInputs::Input& input) {
    return what + " \"" + without_blanks_around(name) + "\" is the " + input.what + " \"" +
           input.name + "\" of this run: " +
           (input.output ? "two outputs of one run never share a name" : "not overwritten");
}

}  // namespace textio
