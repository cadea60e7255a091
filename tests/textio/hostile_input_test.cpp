// Inputs written carelessly or with intent: values that are no finite number, endless
// lines, CRLF line ends, control characters in names, writes that fail, and a dialogue
// that ends after a missing file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/fatal_check.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"

namespace {

using test_support::fatal_message;
using textio::FreeReader;

// Every spelling that std::from_chars would take for a non-finite value is refused for
// both real types, with the file, the line and the text; an integer refuses them as any
// other non-integer text.
TEST(HostileInput, NonFiniteRealsAreRefused) {
    for (const char* text :
         {"NaN", "nan", "-nan", "Inf", "+inf", "-INF", "Infinity", "-infinity", "iNfInItY"}) {
        std::istringstream in(std::string("1.0\n2.0 ") + text + "\n");
        FreeReader r(in, "model.params");
        float a = 0;
        r.read(a);
        float f = 0;
        EXPECT_EQ(fatal_message([&] { r.read(a, f); }),
                  std::string("model.params: line 2: \"") + text +
                      "\" is not a finite number; every value of the model must be finite");
        std::istringstream in2(text);
        FreeReader r2(in2, "answers");
        double d = 0;
        EXPECT_NE(fatal_message([&] { r2.read(d); }).find("is not a finite number"),
                  std::string::npos);
    }
    std::istringstream in("nan\n");
    FreeReader r(in, "ctl");
    int32_t n = 0;
    EXPECT_EQ(fatal_message([&] { r.read(n); }),
              "ctl: line 1: cannot read an integer from \"nan\"");
    // Overflow is refused as before; a text item may still read "nan".
    std::istringstream in3("1e39\n'nan' nan\n");
    FreeReader r3(in3, "in");
    float f = 0;
    EXPECT_NE(fatal_message([&] { r3.read(f); }), "");
    std::string s;
    r3.read(s);
    EXPECT_EQ(s, "nan");
}

// A line up to the limit is read whole; one character more is refused at once, naming the
// line, without reading the rest of the input.
TEST(HostileInput, LineLengthLimit) {
    const std::string longest(textio::kMaxLineLength, 'x');
    std::istringstream ok("title\n" + longest + "\n1.5\n");
    FreeReader r(ok, "f");
    std::string line;
    ASSERT_TRUE(r.read_line(line));
    ASSERT_TRUE(r.read_line(line));
    EXPECT_EQ(line.size(), textio::kMaxLineLength);
    float v = 0;
    r.read(v);
    EXPECT_EQ(v, 1.5f);

    std::istringstream bad("title\n" + longest + "x\n1.5\n");
    FreeReader rb(bad, "f");
    rb.read_line(line);
    EXPECT_EQ(fatal_message([&] { rb.read_line(line); }),
              "f: line 2: longer than 1048576 characters, the longest line an input may hold; "
              "not read further");
}

// A device that never ends a line, named as the input, ends the read at the limit.
TEST(HostileInput, EndlessDeviceEndsAtOnce) {
    if (!std::ifstream("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    FreeReader r("/dev/zero");
    std::string title;
    EXPECT_NE(fatal_message([&] { title = r.read_line_padded(70); }).find("line 1: longer than"),
              std::string::npos);
}

// CRLF files read as LF files: no value, text or name keeps the CR.
TEST(HostileInput, TrailingCarriageReturnIsDropped) {
    std::istringstream in("name.sum\r\n 1.5 2\r\n\r\n'q'\r\n");
    FreeReader r(in, "ctl");
    std::string name;
    ASSERT_TRUE(r.read_line(name));
    EXPECT_EQ(name, "name.sum");
    float a = 0;
    int32_t n = 0;
    r.read(a, n);
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(r.read_line_padded(4), "    ");
    std::string q;
    r.read(q);
    EXPECT_EQ(q, "q");
}

// Control characters (NUL included) show as escapes, so the whole message reaches
// standard error on one line; printable bytes, UTF-8 included, stay.
TEST(HostileInput, ControlCharactersAreEscapedInDiagnostics) {
    EXPECT_EQ(textio::escaped(std::string("den\0x\r\n\t\x1b\x7f", 10)),
              "den\\x00x\\r\\n\\t\\x1b\\x7f");
    EXPECT_EQ(textio::escaped("km \xc2\xb5 ok"), "km \xc2\xb5 ok");

    std::ostringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    const int status = textio::run_program(
        [] { throw textio::Fatal(std::string("\0den.tbl: cannot open the file", 30)); });
    std::cerr.rdbuf(old);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "\\x00den.tbl: cannot open the file\n");
}

// A failed write names the file it was meant for, at the write and at the close.
TEST(HostileInput, WriteErrorsNameTheFile) {
    if (!std::ofstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::ofstream os = textio::open_output_file("/dev/full", "summary file");
    std::ofstream moved = std::move(os);  // the name goes with the stream
    std::string message;
    try {
        for (int i = 0; i < 100000; ++i) textio::write(moved, "A", std::string(100, 'x'));
    } catch (const textio::Fatal& e) {
        message = e.diagnostic();
    }
    EXPECT_EQ(message, "output failed: a line could not be written to summary file \"/dev/full\"");

    std::ofstream small = textio::open_output_file("/dev/full", "column file");
    textio::write(small, "A", "one line, still buffered");
    EXPECT_EQ(fatal_message([&] { textio::close_output_file(small, "column file"); }),
              "writing column file \"/dev/full\" failed: not every line reached the file");
}

// The end of the input after the missing-file message fails, naming the file; the end of
// the input at the first question stays the plain end of input.
TEST(HostileInput, EndOfInputAfterAMissingFile) {
    const textio::ExistingFileQuestion q{" Enter name of control file: ", false, "x.ctl",
                                         " ******* FILE DOES NOT EXIST ******* "};
    std::istringstream in("no-such.ctl\n");
    std::ostringstream out;
    textio::Console con(in, out);
    try {
        textio::ask_existing_file(con, q);
        ADD_FAILURE() << "no failure";
    } catch (const textio::EndOfInput&) {
        ADD_FAILURE() << "taken for a plain end of input";
    } catch (const textio::Fatal& e) {
        EXPECT_EQ(e.diagnostic(),
                  "standard input ended after the file \"no-such.ctl\" was not found; nothing "
                  "computed");
    }
    std::istringstream none("");
    textio::Console con2(none, out);
    EXPECT_THROW(textio::ask_existing_file(con2, q), textio::EndOfInput);
}

}  // namespace
