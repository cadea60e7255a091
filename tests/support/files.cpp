/*
 * Loads test files as raw bytes and cuts text at a separator by walking forward with find, so the
 * pieces are plain substrings with nothing trimmed.
 */
#include "support/files.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

std::string read_file(const std::filesystem::path& file) {
    // Binary mode stops platforms that translate line ends from dropping a '\r'; it stays at the
    // end of its line.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot open the file for reading");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // After a final '\n' start equals the size and the loop ends: "a\nb\n" moves start 0, 2, 4 and
    // gives two lines.
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> lines_of_file(const std::filesystem::path& file) {
    return lines_of(read_file(file));
}

std::filesystem::path scratch_dir(const std::filesystem::path& name) {
    const std::filesystem::path dir = std::filesystem::current_path() / "scratch" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<std::string> csv_fields(const std::string& row) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type comma = row.find(',', start);
        // Without a further comma the count is still at least the rest of the row, and substr cuts
        // it there.
        fields.push_back(row.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

}  // namespace test_support
