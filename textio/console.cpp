// The console of the interactive programs.
#include "textio/console.hpp"

#include "textio/text.hpp"

namespace textio {

namespace {
constexpr std::size_t kAnswerLength = 80;  // answers are read into 80-character buffers
}

Console::Console(std::istream& in, std::ostream& out) : out_(out), reader_(in, "standard input") {}

void Console::prompt_line(std::string_view text) {
    out_ << text << '\n';
    out_.flush();
}

void Console::prompt(std::string_view text) {
    out_ << text;
    out_.flush();
}

std::string Console::read_text() { return reader_.read_line_padded(kAnswerLength); }

char Console::read_char() {
    std::string answer = read_text();
    upstr(answer);
    return answer[0];
}

bool first_four_blank(std::string_view answer) {
    for (std::size_t i = 0; i < 4 && i < answer.size(); ++i)
        if (answer[i] != ' ') return false;
    return true;
}

}  // namespace textio
