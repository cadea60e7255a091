// The console of the interactive programs: prompts and answers.
//
// Prompts go to the output exactly as given. Answers are whole lines: texts in 80-character
// buffers, one-character answers folded to upper case, values in free format. At the end
// of the input every read throws EndOfInput.
#pragma once

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "textio/file_names.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"

namespace textio {

class Console {
public:
    Console(std::istream& in = std::cin, std::ostream& out = std::cout);

    std::ostream& out() { return out_; }

    // A prompt on a line of its own: the answer is typed on the next line.
    void prompt_line(std::string_view text);
    // A prompt that keeps the cursor on its line.
    void prompt(std::string_view text);

    // One answer line in an 80-character buffer (blank-padded, cut at 80).
    std::string read_text();
    // A file name answered on one line: its 80-character buffer, or the whole name when it
    // runs on past column 80 (name_buffer).
    std::string read_name();
    // The first character of the answer line, upper-cased (a blank for an empty line).
    char read_char();
    // Values in free format, starting on a new answer line.
    template <class... T>
    void read(T&... values) {
        reader_.read(values...);
    }
    // The reader of the answers: its name and line number place a refused answer.
    const FreeReader& answers() const { return reader_; }
    // The place of the answer last read, "standard input: line N" (textio::opened_from).
    std::string answer_place() const {
        return reader_.name() + ": line " + std::to_string(reader_.line_number());
    }

    // Writes the records of one write in a record layout.
    template <class... Args>
    void write(std::string_view layout, const Args&... args) {
        textio::write(out_, layout, args...);
    }

    // The files the run reads: the output-file questions refuse them.
    RunInputs& inputs() { return inputs_; }
    const RunInputs& inputs() const { return inputs_; }

    // For an output-file question: true when the answered `name` is an input of the run,
    // or an output already named in it (RunInputs::add_output). The refusal
    // (input_refusal) then goes to standard error as one line and the console gets
    // " ******* FILE IS AN INPUT OF THIS RUN ******* " (or " ******* FILE IS ANOTHER
    // OUTPUT OF THIS RUN ******* "); the caller asks again.
    bool refused_as_input(const std::string& name, const std::string& what);

    // An output-file question that a routine below the program asks and reads with
    // read_text (the engine's fstd column file): when the last prompt was `prompt`,
    // read_text refuses an answer whose first `chars` characters name an input of the
    // run, as refused_as_input does, writes the prompt again and reads the next line.
    void guard_output_question(std::string prompt, std::string what, std::size_t chars);

private:
    struct GuardedQuestion {
        std::string prompt, what;
        std::size_t chars = 0;
    };
    void repeat_prompt();

    std::ostream& out_;
    FreeReader reader_;
    RunInputs inputs_;
    std::vector<GuardedQuestion> guarded_;
    std::string last_prompt_;
    bool last_prompt_on_own_line_ = false;
};

// True when the first four characters of an answer are blank (or the answer is shorter
// and blank): quit, or take the default name.
bool first_four_blank(std::string_view answer);

}  // namespace textio
