// skip, skipcmnt, trim_c, upstr and the run frame of main.
#include "textio/text.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "textio/fatal.hpp"
#include "textio/freeread.hpp"

namespace {

// The five lines of input are used up in turn: skipcmnt takes three, read_line the fourth and skip
// the fifth, so line_number ends at 5.
TEST(Text, SkipAndComments) {
    std::istringstream in("title line\n| second\n!third\nvalue line\n1 2\n");
    textio::FreeReader r(in, "control");
    std::vector<std::string> comment;
    int32_t n = -1;
    textio::skipcmnt(r, comment, n);
    ASSERT_EQ(n, 3);  // the first line is a comment whatever it begins with
    EXPECT_EQ(comment[0], "title line" + std::string(70, ' '));
    EXPECT_EQ(comment[2].substr(0, 6), "!third");
    std::string line;
    ASSERT_TRUE(r.read_line(line));
    EXPECT_EQ(line, "value line");  // the first non-comment is left for the caller
    // Counts below one read nothing. Only the third call moves the reader, and the one after it
    // meets the end of input and throws.
    textio::skip(r, -1);
    textio::skip(r, 0);
    textio::skip(r, 1);
    EXPECT_EQ(r.line_number(), 5);
    EXPECT_THROW(textio::skip(r, 1), textio::EndOfInput);
}

TEST(Text, CommentsUpToEndOfFile) {
    std::istringstream in("abc\n!def");
    textio::FreeReader r(in, "control");
    std::vector<std::string> comment(5);
    int32_t n = 0;
    // With a width of 4, "abc" gains one blank and "!def" fits exactly; the last line counts
    // although no newline ends it.
    textio::skipcmnt(r, comment, n, 4);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(comment[0], "abc ");
    EXPECT_EQ(comment[1], "!def");
    textio::skipcmnt(r, comment, n);
    EXPECT_EQ(n, 0);
}

TEST(Text, TrimC) {
    struct Row {
        std::string in, out;
        int32_t nchar;
    };
    // Leading blanks move to the end, so the length stays: "  ab c  " has 8 characters before and
    // after, and nchar is 4 because the inner blank counts.
    const std::vector<Row> table = {
        {"  ab c  ", "ab c    ", 4},
        {"        ", "        ", 0},  // all blank: unchanged
        {"", "", 0},
        {"abc", "abc", 3},
        {"\tab ", "\tab ", 3},  // only the space counts as blank
        {" x", "x ", 1},
    };
    for (const Row& row : table) {
        std::string s = row.in;
        int32_t n = -1;
        textio::trim_c(s, n);
        EXPECT_EQ(s, row.out) << '"' << row.in << '"';
        EXPECT_EQ(n, row.nchar) << '"' << row.in << '"';
    }
}

TEST(Text, Upstr) {
    // The backquote and the brace are the characters just before a and just after z, and the two
    // bytes above 127 form one UTF-8 letter; none of them may change.
    std::string s = "abz AZ 09 \xc3\xa9 {`}";
    textio::upstr(s);
    EXPECT_EQ(s, "ABZ AZ 09 \xc3\xa9 {`}");
}

// run_program: the diagnostic on standard error, the status, nothing for a normal end.
TEST(RunProgram, Outcomes) {
    std::ostringstream err;
    // From here std::cerr writes into err. The old buffer must be put back before err is
    // destroyed, or std::cerr would be left with a dangling pointer.
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    const int ok = textio::run_program([] {});
    const int normal = textio::run_program([] { throw textio::NormalEnd(); });
    const int fatal =
        textio::run_program([] { throw textio::Fatal("params.txt: cannot open the file", 3); });
    const int quiet = textio::run_program([] { throw textio::Fatal(""); });
    const int eof = textio::run_program(
        [] { throw textio::EndOfInput("standard input: end of input after line 2"); });
    const int other = textio::run_program([] { throw std::runtime_error("out of memory"); });
    std::cerr.rdbuf(old);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(normal, 0);
    EXPECT_EQ(fatal, 3);
    EXPECT_EQ(quiet, 1);
    EXPECT_EQ(eof, 1);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(err.str(),
              "params.txt: cannot open the file\nstandard input: end of input after line 2\nout of "
              "memory\n");
}

}  // namespace
