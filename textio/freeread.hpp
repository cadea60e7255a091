// Free-format input of values from text lines.
//
// Values are separated by blanks, commas or tabs. Every read starts on a new line; a read
// that needs more values than its line holds continues on the next lines; whatever
// follows the last needed value on its line is ignored. A line without a number where one
// is needed, or the end of the input before the last needed line, throws textio::Fatal
// naming the input and the line number (EndOfInput at the end of the input). Inf, Infinity
// and NaN are refused for every real, and so is a line longer than kMaxLineLength; a
// trailing CR is dropped from every line. A read of one number whose text runs on into a
// comma and digits ("6,5": a decimal comma, most likely) reads the number before the
// comma, as the rule says, and warns on standard error, naming the input, the line and
// what was read.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace textio {

// The longest line an input may hold (1 MiB); a longer line is refused.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

// True for the texts Inf, Infinity and NaN (any case, optionally signed).
bool names_non_finite(std::string_view text);

class FreeReader {
public:
    // Reads the named file; throws Fatal when it cannot be opened.
    explicit FreeReader(const std::string& path);
    // Reads from a stream owned by the caller; `name` names it in diagnostics, and its
    // first line is line `first_line` there (a line cut out of a larger input).
    FreeReader(std::istream& in, std::string name, int32_t first_line = 1);

    // Where the values of one read go.
    using Target = std::variant<float*, double*, int32_t*, std::string*>;

    // Reads the values in order (float, double, int32_t or std::string), starting on a
    // new line. An empty read passes over one line.
    template <class... T>
    void read(T&... values);

    // Reads the next line whole (without its newline). False at the end of the input.
    bool read_line(std::string& line);
    // The next line cut or blank-padded to `width` characters; EndOfInput at the end.
    std::string read_line_padded(std::size_t width = 80);
    // The file name on the next line: its 80-character buffer, or the whole name when it
    // runs on past column 80 (name_buffer of file_names.hpp); EndOfInput at the end.
    std::string read_name_line();
    // Passes over n lines (an empty read each); nothing when n <= 0.
    void skip_lines(int32_t n);
    // The next read gets the line last read once more (one step back only).
    void back_one_line();

    int32_t line_number() const { return line_no_; }
    const std::string& name() const { return name_; }

    // The read behind read(values...).
    void read_targets(std::span<const Target> targets);

private:
    // The next line of the input (replaying the line stepped back over); false at the end.
    bool next_line(std::string& line);
    // One line of at most kMaxLineLength characters (Fatal beyond); false at the end.
    bool bounded_getline(std::istream& in, std::string& line) const;
    [[noreturn]] void end_of_input() const;
    [[noreturn]] void bad_value(std::string_view what, std::string_view text) const;
    void assign(const Target& target, std::string_view text, bool quoted) const;

    std::unique_ptr<std::ifstream> owned_;
    std::istream* in_ = nullptr;
    std::string name_;
    int32_t line_no_ = 0;
    std::string last_line_;
    bool replay_ = false;
};

template <class... T>
void FreeReader::read(T&... values) {
    static_assert(((std::is_same_v<T, float> || std::is_same_v<T, double> ||
                    std::is_same_v<T, int32_t> || std::is_same_v<T, std::string>)&&...),
                  "free-format items are float, double, int32_t or std::string");
    if constexpr (sizeof...(T) == 0) {
        read_targets({});
    } else {
        const std::array<Target, sizeof...(T)> targets{Target(&values)...};
        read_targets(targets);
    }
}

}  // namespace textio
