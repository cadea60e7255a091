// The console of the interactive programs.
#include "textio/console.hpp"

#include <iostream>

#include "textio/text.hpp"

namespace textio {

namespace {
constexpr std::size_t kAnswerLength = 80;  // answers are read into 80-character buffers
}

Console::Console(std::istream& in, std::ostream& out) : out_(out), reader_(in, "standard input") {}

void Console::prompt_line(std::string_view text) {
    out_ << text << '\n';
    out_.flush();
    last_prompt_ = text;
    last_prompt_on_own_line_ = true;
}

void Console::prompt(std::string_view text) {
    out_ << text;
    out_.flush();
    last_prompt_ = text;
    last_prompt_on_own_line_ = false;
}

// The text is copied first because prompt and prompt_line assign to last_prompt_, which a view
// taken straight from it would still refer to.
void Console::repeat_prompt() {
    const std::string text = last_prompt_;
    if (last_prompt_on_own_line_) {
        prompt_line(text);
    } else {
        prompt(text);
    }
}

std::string Console::read_text() {
    std::string answer = reader_.read_line_padded(kAnswerLength);
    for (const GuardedQuestion& q : guarded_) {
        // The match is on the whole prompt text, blanks included.
        if (q.prompt != last_prompt_) continue;
        // Repeating the prompt leaves last_prompt_ unchanged, so each new answer is checked too,
        // until one is accepted or the input ends and the read throws.
        while (refused_as_input(answer.substr(0, q.chars), q.what)) {
            repeat_prompt();
            answer = reader_.read_line_padded(kAnswerLength);
        }
    }
    return answer;
}

bool Console::refused_as_input(const std::string& name, const std::string& what) {
    const RunInputs::Input* input = inputs_.find(name);
    if (!input) return false;
    // Flushed so that pending console text comes out before the refusal on standard error.
    out_.flush();
    std::cerr << input_refusal(name, what, *input) << '\n';
    textio::write(out_, "A",
                  input->output ? " ******* FILE IS ANOTHER OUTPUT OF THIS RUN ******* "
                                : " ******* FILE IS AN INPUT OF THIS RUN ******* ");
    return true;
}

void Console::guard_output_question(std::string prompt, std::string what, std::size_t chars) {
    guarded_.push_back({std::move(prompt), std::move(what), chars});
}

// Guarded questions are not checked here, unlike in read_text.
std::string Console::read_name() { return reader_.read_name_line(); }

char Console::read_char() {
    std::string answer = read_text();
    upstr(answer);
    // The blank padding makes index 0 valid even for an empty line.
    return answer[0];
}

// An empty answer and "    run" give true, "  x" gives false.
bool first_four_blank(std::string_view answer) {
    for (std::size_t i = 0; i < 4 && i < answer.size(); ++i)
        if (answer[i] != ' ') return false;
    return true;
}

}  // namespace textio
