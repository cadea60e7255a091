// The console: prompts, answer lines and the end of standard input.
#include "textio/console.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "textio/fatal.hpp"

namespace {

TEST(Console, PromptsAndAnswers) {
    // Each call below takes one line, in this order. The carriage return must not end up in the
    // first answer, and the last line has 85 characters so that the cut at 80 shows.
    std::istringstream in("params.txt\r\nyes\n\n n\n 10.0, 6.5\n" + std::string(85, 'a') + "\n");
    std::ostringstream out;
    textio::Console con(in, out);
    con.prompt_line(" Enter name of file with parameters (cr to quit): ");
    EXPECT_EQ(con.read_text(), "params.txt" + std::string(70, ' '));
    con.prompt(" Compute psv (y/n): ");
    EXPECT_EQ(con.read_char(), 'Y');
    EXPECT_EQ(con.read_char(), ' ');  // an empty line: a blank, which is not yes
    // The line is " n": only its first column counts, so the answer is a blank and not N.
    EXPECT_EQ(con.read_char(), ' ');
    float r = 0, amag = 0;
    con.read(r, amag);
    EXPECT_EQ(r, 10.0f);
    EXPECT_EQ(amag, 6.5f);
    EXPECT_EQ(con.read_text(), std::string(80, 'a'));
    // prompt_line ends its line and prompt does not; the answers are not echoed.
    EXPECT_EQ(out.str(),
              " Enter name of file with parameters (cr to quit): \n Compute psv (y/n): ");
    con.write("2X,F5.2", 1.5f);
    // Two blanks from 2X, then 1.50 right-aligned in five columns, and the newline make the 8
    // characters compared.
    EXPECT_EQ(out.str().substr(out.str().size() - 8), "   1.50\n");
}

TEST(Console, EndOfInput) {
    std::istringstream in("");
    std::ostringstream out;
    textio::Console con(in, out);
    float x;
    // The stream stays at its end, so each reading call gets its own pass and has to throw by
    // itself.
    for (int k = 0; k < 3; ++k) {
        try {
            if (k == 0) con.read_text();
            if (k == 1) con.read_char();
            if (k == 2) con.read(x);
            ADD_FAILURE() << "no EndOfInput";
        } catch (const textio::EndOfInput& e) {
            // rfind with position 0 can match only at the start, so this checks the beginning of
            // the message and leaves the rest open.
            EXPECT_EQ(std::string(e.what()).rfind("standard input: end of input", 0), 0u)
                << e.what();
        }
    }
}

// A non-blank in column 4 counts, one in column 5 does not; missing columns count as blank, but a
// tab does not.
TEST(Console, FirstFourBlank) {
    const std::vector<std::pair<std::string, bool>> table = {
        {"", true},    {"    ", true}, {"    x", true}, {"   ", true}, {std::string(80, ' '), true},
        {" n", false}, {"n", false},   {"   y", false}, {"\t", false},
    };
    for (const auto& [answer, blank] : table)
        EXPECT_EQ(textio::first_four_blank(answer), blank) << '"' << answer << '"';
}

}  // namespace
