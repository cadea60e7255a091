// Free-format (list-directed) input.
//
// Values are separated by blanks, tabs or one comma (with blanks around it); two commas
// with only blanks between them leave the item between them unchanged (a null value), as
// does a comma that opens the first line of a read (after lines holding nothing, a comma
// only separates). "r*c" stands for r copies of c, "r*" for r null values; "/" ends the
// read, the items not yet read keep their values. The end of a line is a blank: a read
// that needs more values goes on to the next line. Whatever follows the last needed value
// is ignored, and every read starts on a new line.
//
// Numbers: [sign] digits [. digits] [exponent], or a leading point; the exponent letter
// is E or D (either case), or a signed exponent without a letter. Inf, Infinity and NaN
// (any case) are refused: no model quantity has a meaning there. Reals get the nearest
// value of their type (std::from_chars); a value beyond the type's range is refused too.
// Integers take digits only: "2.0" is refused.
//
// Lines: a trailing CR is dropped (CRLF files read as LF files do), and a line longer than
// kMaxLineLength is refused without reading on, so an endless line (a device such as
// /dev/zero named as the input) ends the run at once.
#include "textio/freeread.hpp"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>

#include "textio/fatal.hpp"
#include "textio/file_names.hpp"
#include "textio/files.hpp"

namespace textio {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

bool names_non_finite(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return equals_nocase(text, "inf") || equals_nocase(text, "infinity") ||
           equals_nocase(text, "nan");
}

namespace {

// Rewrites a Fortran real constant into the form std::from_chars reads: no leading '+',
// 'e' as the exponent letter (from D, or inserted before a bare signed exponent).
// Returns false when the text is not a number.
bool normalize_real(std::string_view s, std::string& out) {
    out.clear();
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = (s[i++] == '-');
    if (negative) out.push_back('-');
    std::size_t ndigits = 0;
    while (i < s.size() && is_digit(s[i])) {
        out.push_back(s[i++]);
        ++ndigits;
    }
    if (i < s.size() && s[i] == '.') {
        out.push_back(s[i++]);
        while (i < s.size() && is_digit(s[i])) {
            out.push_back(s[i++]);
            ++ndigits;
        }
    }
    if (ndigits == 0) return false;
    if (i == s.size()) return true;
    const char c = lower(s[i]);
    if (c == 'e' || c == 'd' || c == 'q') {
        ++i;
    } else if (c != '+' && c != '-') {
        return false;
    }
    out.push_back('e');
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') out.push_back('-');
        ++i;
    }
    std::size_t nexp = 0;
    while (i < s.size() && is_digit(s[i])) {
        out.push_back(s[i++]);
        ++nexp;
    }
    return nexp > 0 && i == s.size();
}

template <class Real>
bool parse_real(std::string_view s, Real& value) {
    std::string buf;
    if (!normalize_real(s, buf)) return false;
    Real v{};
    const auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    if (r.ptr != buf.data() + buf.size()) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Too large for the type: refused. Too small: the nearest value is a signed zero.
        const long double big = std::strtold(buf.c_str(), nullptr);
        if (std::fabs(big) > 1) return false;
        v = std::signbit(big) ? -Real(0) : Real(0);
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

bool parse_int(std::string_view s, int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = (s[i++] == '-');
    if (i == s.size()) return false;
    for (std::size_t j = i; j < s.size(); ++j)
        if (!is_digit(s[j])) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool FreeReader::bounded_getline(std::istream& in, std::string& line) const {
    line.clear();
    const std::istream::sentry ok(in, true);
    if (!ok) return false;
    std::streambuf* sb = in.rdbuf();
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        if (line.size() == kMaxLineLength) {
            throw Fatal(name_ + ": line " + std::to_string(line_no_ + 1) + ": longer than " +
                        std::to_string(kMaxLineLength) +
                        " characters, the longest line an input may hold; not read further");
        }
        line.push_back(static_cast<char>(c));
    }
}

FreeReader::FreeReader(const std::string& path) {
    // File names arrive in blank-padded text buffers: the blanks around them are not part
    // of them.
    const std::string p = trimmed(path);
    name_ = p;
    owned_ = std::make_unique<std::ifstream>(p);
    if (p.empty())
        throw OpenFailure("the name of a file to read is empty: no file to open", p,
                          "cannot open the file for reading");
    if (!owned_->is_open())
        throw OpenFailure(p + ": cannot open the file for reading", p,
                          "cannot open the file for reading");
    in_ = owned_.get();
}

FreeReader::FreeReader(std::istream& in, std::string name, int32_t first_line)
    : in_(&in), name_(std::move(name)), line_no_(first_line - 1) {}

bool FreeReader::next_line(std::string& line) {
    if (replay_) {
        replay_ = false;
        line = last_line_;
        ++line_no_;
        return true;
    }
    if (!bounded_getline(*in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    last_line_ = line;
    ++line_no_;
    return true;
}

void FreeReader::end_of_input() const {
    throw EndOfInput(name_ + ": end of input after line " + std::to_string(line_no_));
}

void FreeReader::bad_value(std::string_view what, std::string_view text) const {
    throw Fatal(name_ + ": line " + std::to_string(line_no_) + ": cannot read " +
                std::string(what) + " from \"" + std::string(text) + "\"");
}

bool FreeReader::read_line(std::string& line) { return next_line(line); }

std::string FreeReader::read_line_padded(std::size_t width) {
    std::string line;
    if (!next_line(line)) end_of_input();
    line.resize(width, ' ');
    return line;
}

std::string FreeReader::read_name_line() {
    std::string line;
    if (!next_line(line)) end_of_input();
    return name_buffer(line);
}

void FreeReader::skip_lines(int32_t n) {
    std::string line;
    for (int32_t i = 0; i < n; ++i)
        if (!next_line(line)) end_of_input();
}

void FreeReader::back_one_line() {
    if (line_no_ > 0 && !replay_) {
        replay_ = true;
        --line_no_;
    }
}

void FreeReader::assign(const Target& target, std::string_view text, bool quoted) const {
    if (auto* s = std::get_if<std::string*>(&target)) {
        **s = std::string(text);
        return;
    }
    if (!quoted && !std::holds_alternative<int32_t*>(target) && names_non_finite(text)) {
        throw Fatal(name_ + ": line " + std::to_string(line_no_) + ": \"" + std::string(text) +
                    "\" is not a finite number; every value of the model must be finite");
    }
    if (auto* f = std::get_if<float*>(&target)) {
        if (quoted || !parse_real(text, **f)) bad_value("a number", text);
    } else if (auto* d = std::get_if<double*>(&target)) {
        if (quoted || !parse_real(text, **d)) bad_value("a number", text);
    } else if (auto* i = std::get_if<int32_t*>(&target)) {
        if (quoted || !parse_int(text, **i)) bad_value("an integer", text);
    }
}

void FreeReader::read_targets(std::span<const Target> targets) {
    std::string line;
    if (!next_line(line)) end_of_input();
    std::size_t pos = 0;
    bool need_separator = false;  // a value was read and its comma not yet met
    bool started = false;         // something other than blanks met in this read
    int32_t repeat_left = 0;
    bool repeat_null = false;
    bool repeat_quoted = false;
    std::string repeat_text;
    std::string decimal_comma;  // the text of a number with a comma, when one is read

    for (const Target& target : targets) {
        if (repeat_left > 0) {
            --repeat_left;
            if (!repeat_null) assign(target, repeat_text, repeat_quoted);
            continue;
        }
        // The next value, null value or end of the read.
        std::string text;
        bool quoted = false;
        bool null = false;
        int32_t repeat = 1;
        for (;;) {
            while (pos < line.size() && is_blank(line[pos])) ++pos;
            if (pos == line.size()) {
                if (!next_line(line)) end_of_input();
                pos = 0;
                // Only a comma in the read's first line, with nothing before it, stands for a
                // null first value; after lines holding nothing it joins their ends (blanks)
                // into one separator.
                if (!started) need_separator = true;
                continue;
            }
            started = true;
            const char c = line[pos];
            if (c == ',') {
                ++pos;
                if (need_separator) {
                    need_separator = false;
                    continue;
                }
                null = true;
                break;
            }
            if (c == '/') return;
            need_separator = true;
            // An optional repeat count "r*", then the value: a quoted text or a word.
            std::size_t q = pos;
            while (q < line.size() && is_digit(line[q])) ++q;
            if (q > pos && q < line.size() && line[q] == '*') {
                const std::string_view count(line.data() + pos, q - pos);
                if (!parse_int(count, repeat) || repeat < 1)
                    bad_value("a repeat count", line.substr(pos, q + 1 - pos));
                pos = q + 1;
            }
            if (pos < line.size() && (line[pos] == '\'' || line[pos] == '"')) {
                const char quote = line[pos++];
                while (pos < line.size()) {
                    const char ch = line[pos++];
                    if (ch == quote) {
                        if (pos < line.size() && line[pos] == quote) {
                            text.push_back(quote);
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    text.push_back(ch);
                }
                quoted = true;
            } else {
                const std::size_t start = pos;
                while (pos < line.size() && !is_separator(line[pos])) ++pos;
                text.assign(line, start, pos - start);
                null = text.empty();  // "r*" alone: r null values
                // "6,5" where one number is read: a decimal comma, most likely
                if (!null && repeat == 1 && targets.size() == 1 &&
                    !std::holds_alternative<std::string*>(target) && pos + 1 < line.size() &&
                    line[pos] == ',' && is_digit(line[pos + 1])) {
                    std::size_t end = pos + 1;
                    while (end < line.size() && !is_separator(line[end])) ++end;
                    decimal_comma = line.substr(start, end - start);
                }
            }
            break;
        }
        if (repeat > 1) {
            repeat_left = repeat - 1;
            repeat_null = null;
            repeat_text = text;
            repeat_quoted = quoted;
        }
        if (!null) assign(target, text, quoted);
        if (!decimal_comma.empty()) {
            std::cerr << escaped(name_ + ": line " + std::to_string(line_no_) + ": warning: \"" +
                                 decimal_comma + "\" read as " + text +
                                 ": a comma separates values and one value is read here; a "
                                 "decimal fraction is written with a point")
                      << '\n';
        }
    }
}

}  // namespace textio
