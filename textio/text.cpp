// Text routines shared by the parameter file, the control files and the programs.
#include "textio/text.hpp"

namespace textio {

namespace {
constexpr std::size_t kLineBuffer = 80;  // comment lines are read into 80-character buffers
}

void skip(FreeReader& nu, int32_t nlines) { nu.skip_lines(nlines); }

void skipcmnt(FreeReader& nu, std::vector<std::string>& comment, int32_t& ncomments,
              std::size_t length) {
    ncomments = 0;
    std::string line;
    while (nu.read_line(line)) {
        // Padding gives an empty line a first character to test; cutting at 80 means that a larger
        // length only adds blanks.
        line.resize(kLineBuffer, ' ');
        if (ncomments > 0 && line[0] != '!' && line[0] != '|') {
            nu.back_one_line();
            return;
        }
        ++ncomments;
        // Grows only: entries past ncomments keep what the caller had there.
        if (comment.size() < static_cast<std::size_t>(ncomments))
            comment.resize(static_cast<std::size_t>(ncomments));
        line.resize(length, ' ');
        comment[static_cast<std::size_t>(ncomments - 1)] = line;
    }
}

void trim_c(std::string& cstr, int32_t& nchar) {
    const std::size_t first = cstr.find_first_not_of(' ');
    if (first == std::string::npos) {
        nchar = 0;
        return;
    }
    const std::size_t last = cstr.find_last_not_of(' ');
    // Both ends count: in "  ab " first is 2 and last is 3, so n is 2 and the result is "ab"
    // followed by three blanks.
    const std::size_t n = last - first + 1;
    const std::size_t length = cstr.size();
    cstr = cstr.substr(first, n);
    cstr.resize(length, ' ');
    nchar = static_cast<int32_t>(n);
}

void upstr(std::string& text) {
    // Tests the character range itself, without the locale, so accented letters pass through
    // unchanged.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>('A' + (c - 'a'));
}

}  // namespace textio
