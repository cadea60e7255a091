// The console of the interactive programs: prompts and answers.
//
// Prompts go to the output exactly as given. Answers are whole lines: texts in 80-character
// buffers, one-character answers folded to upper case, values in free format. At the end
// of the input every read throws EndOfInput.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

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
    // The first character of the answer line, upper-cased (a blank for an empty line).
    char read_char();
    // Values in free format, starting on a new answer line.
    template <class... T>
    void read(T&... values) { reader_.read(values...); }
    // The reader of the answers: its name and line number place a refused answer.
    const FreeReader& answers() const { return reader_; }

    // Writes the records of one write in a record layout.
    template <class... Args>
    void write(std::string_view layout, const Args&... args) { textio::write(out_, layout, args...); }

private:
    std::ostream& out_;
    FreeReader reader_;
};

// True when the first four characters of an answer are blank (or the answer is shorter
// and blank): quit, or take the default name.
bool first_four_blank(std::string_view answer);

}  // namespace textio
