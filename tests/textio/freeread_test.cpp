// Free-format input: the list-directed rules, round trips and the diagnostics of bad input.
#include "textio/freeread.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "support/console.hpp"
#include "support/fatal_check.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace {

using test_support::fatal_message;
using textio::FreeReader;

// Reads as gfortran 12.2's list-directed input reads the same lines (the measured table;
// the null-value and repeat cases below were also read by a gfortran program: read(*,*) a, b):
// remarks after the values, continuation lines, null values, repeat counts, "/", D exponents, tabs
// and a leading point.
TEST(FreeReader, ListDirectedRules) {
    std::istringstream in(
        " 1.0 2.0 3.0 ! remark after the last value\n"
        " 4.0, 5.0,6.0\n"
        " 7.0\n"
        " 8.0 9.0\n"
        " 1.0,,3.0 4.0\n"
        " 2*1.5 3.0 4.0\n"
        " 1.0 / 9.0 9.0\n"
        " 1.0d0\t2.5E-1 .5\n");
    FreeReader r(in, "input");
    float a = 0, b = 0, c = 0, d = 0;
    r.read(a, b);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 2.0f);
    r.read(a, b, c, d);
    EXPECT_EQ(d, 7.0f);
    r.read(a, b);
    EXPECT_EQ(a, 8.0f);
    EXPECT_EQ(b, 9.0f);
    b = -9.0f;
    r.read(a, b, c);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, -9.0f);
    EXPECT_EQ(c, 3.0f);
    r.read(a, b, c);
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, 1.5f);
    EXPECT_EQ(c, 3.0f);
    b = c = -9.0f;
    r.read(a, b, c);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, -9.0f);
    EXPECT_EQ(c, -9.0f);
    r.read(a, b, c);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 0.25f);
    EXPECT_EQ(c, 0.5f);
    EXPECT_EQ(r.line_number(), 9 - 1);
}

// A decimal comma: a number directly followed by a comma and digits where one value is
// read. The value is the number before the comma (the list-directed rule: gfortran 12 reads
// 6.0 from "6,5" by read(*,*) a, 2 from "2,5" by read(*,*) i); a warning names the input,
// the line and what was read.
// Two values read, a blank after the comma or a word after it: no warning.
TEST(FreeReader, ADecimalCommaIsWarnedOf) {
    struct Case {
        const char* line;
        int nvalues;  // 1 or 2 reals; 0: one integer
        float first;
        std::string warning;
    };
    const Case cases[] = {
        {"6,5", 1, 6.0f,
         "in: line 1: warning: \"6,5\" read as 6: a comma separates values and one value is read "
         "here; a decimal fraction is written with a point"},
        {" 0,035 ! kappa", 1, 0.0f,
         "in: line 1: warning: \"0,035\" read as 0: a comma separates values and one value is "
         "read here; a decimal fraction is written with a point"},
        {"2,5", 0, 2.0f,
         "in: line 1: warning: \"2,5\" read as 2: a comma separates values and one value is read "
         "here; a decimal fraction is written with a point"},
        {"6,5", 2, 6.0f, ""},
        {"6, 5", 1, 6.0f, ""},
        {"6,x", 1, 6.0f, ""},
        {"6.5", 1, 6.5f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(c.line);
        FreeReader reader(in, "in");
        test_support::ConsoleCapture err(std::cerr);
        float a = -1.0f;
        float b = -1.0f;
        int32_t i = -1;
        if (c.nvalues == 0) {
            reader.read(i);
            a = static_cast<float>(i);
        } else if (c.nvalues == 1) {
            reader.read(a);
        } else {
            reader.read(a, b);
        }
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(err.text(), c.warning.empty() ? "" : c.warning + "\n");
    }
}

TEST(FreeReader, NullValuesAndRepeats) {
    std::istringstream in(",2\n2* 3\n 1\n, 5\n 1 ,\n , 5\n3*7\n'a b', c\n2*'x' 4\n1.0+5 -.5E+1\n");
    FreeReader r(in, "input");
    float a = -1, b = -1, c = -1;
    r.read(a, b);
    EXPECT_EQ(a, -1.0f);  // a comma at the start of a read: the first item keeps its value
    EXPECT_EQ(b, 2.0f);
    r.read(a, b, c);
    EXPECT_EQ(a, -1.0f);  // "2*" alone: two null values
    EXPECT_EQ(c, 3.0f);
    r.read(a, b);  // the end of a line is a blank: blank and comma are one separator
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 5.0f);
    b = -1;
    r.read(a, b);  // but two commas with only the line end between them are a null value
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, -1.0f);
    int32_t i = 0, j = 0;
    r.read(i, j);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(j, 7);
    std::string s, t, u;
    r.read(s, t);
    EXPECT_EQ(s, "a b");
    EXPECT_EQ(t, "c");
    r.read(s, t, a);
    EXPECT_EQ(s, "x");
    EXPECT_EQ(t, "x");
    EXPECT_EQ(a, 4.0f);
    r.read(a, b);
    EXPECT_EQ(a, 1.0e5f);
    EXPECT_EQ(b, -5.0f);
}

// A comma opening the first line of a read is a null value; after lines holding nothing it
// only joins their ends into one separator.
// Read by gfortran 12.2 from a file: read(10,*) a, b, c, each preset to -1.
TEST(FreeReader, CommaAfterEmptyLines) {
    struct Row {
        std::string lines;
        float a, b, c;
    };
    const std::vector<Row> table = {
        {"   ,2 3\n", -1.0f, 2.0f, 3.0f},
        {"\n,2 3 4\n", 2.0f, 3.0f, 4.0f},
        {"  \n\n   ,2 3 4\n", 2.0f, 3.0f, 4.0f},
        {"1,\n,2 3\n", 1.0f, -1.0f, 2.0f},
    };
    for (const Row& row : table) {
        std::istringstream in(row.lines);
        FreeReader r(in, "input");
        float a = -1, b = -1, c = -1;
        r.read(a, b, c);
        EXPECT_EQ(a, row.a) << row.lines;
        EXPECT_EQ(b, row.b) << row.lines;
        EXPECT_EQ(c, row.c) << row.lines;
    }
    std::istringstream in("\n,\n");
    FreeReader r(in, "input");
    int32_t n = 0;
    EXPECT_THROW(r.read(n), textio::EndOfInput);  // no null value: the input ends first
}

// Decimal text goes to the nearest value of the item's type, double items included.
TEST(FreeReader, NearestValue) {
    std::istringstream in("0.1 2.675 0.995 1e-50 -0\n0.1 0.995\n1e-40\n");
    FreeReader r(in, "input");
    float a, b, c, d, e;
    r.read(a, b, c, d, e);
    EXPECT_EQ(a, 0.1f);
    EXPECT_EQ(b, 2.675f);
    EXPECT_EQ(c, 0.995f);
    EXPECT_EQ(d, 0.0f);  // below the smallest subnormal: zero
    EXPECT_TRUE(std::signbit(e));
    double x, y;
    r.read(x, y);
    EXPECT_EQ(x, 0.1);
    EXPECT_EQ(y, 0.995);
    r.read(a);
    EXPECT_EQ(a, 1e-40f);  // subnormal
}

// Every float written in free format reads back to the same 32 bits; doubles likewise.
TEST(FreeReader, RoundTrip) {
    constexpr int kSamples = 20000;
    std::mt19937 gen(7);
    std::uniform_int_distribution<uint32_t> bits32;
    std::uniform_int_distribution<uint64_t> bits64;
    std::ostringstream out;
    std::vector<float> f;
    std::vector<double> g;
    for (int i = 0; i < kSamples; ++i) {
        const float x = std::bit_cast<float>(bits32(gen));
        const double y = std::bit_cast<double>(bits64(gen));
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        f.push_back(x);
        g.push_back(y);
        textio::write_free(out, x, y, i);
    }
    std::istringstream in(out.str());
    FreeReader r(in, "round trip");
    for (std::size_t i = 0; i < f.size(); ++i) {
        float x;
        double y;
        int32_t k;
        r.read(x, y, k);
        ASSERT_EQ(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(f[i])) << f[i];
        ASSERT_EQ(std::bit_cast<uint64_t>(y), std::bit_cast<uint64_t>(g[i])) << g[i];
    }
}

// Bad input ends the run with one line naming the input, the line and the text.
TEST(FreeReader, Diagnostics) {
    struct Bad {
        std::string input;
        std::string message;
    };
    const std::vector<Bad> table = {
        {" 2.0\n", "params.txt: line 1: cannot read an integer from \"2.0\""},
        {"1 2\n rho, beta\n", "params.txt: line 2: cannot read a number from \"rho\""},
        {"1 2.5.3\n", "params.txt: line 1: cannot read a number from \"2.5.3\""},
        {"1 3000000000\n", "params.txt: line 1: cannot read an integer from \"3000000000\""},
        {"1 1e40\n", "params.txt: line 1: cannot read a number from \"1e40\""},
        {"1 0*5\n", "params.txt: line 1: cannot read a repeat count from \"0*\""},
        {"1 'x'\n", "params.txt: line 1: cannot read a number from \"x\""},
        {"1 2\n", "params.txt: end of input after line 1"},
        {"", "params.txt: end of input after line 0"},
    };
    for (const Bad& b : table) {
        std::istringstream in(b.input);
        FreeReader r(in, "params.txt");
        float x = 0, y = 0;
        int32_t n = 0;
        const std::string msg = fatal_message([&] {
            if (b.input == " 2.0\n")
                r.read(n);
            else if (b.input.rfind("1 3", 0) == 0)
                r.read(x, n);
            else
                r.read(x, y, y);
        });
        EXPECT_EQ(msg, b.message) << b.input;
    }
    std::istringstream in("1\n");
    FreeReader r(in, "params.txt");
    float x;
    EXPECT_THROW(r.read(x, x), textio::EndOfInput);
}

TEST(FreeReader, Lines) {
    std::istringstream in("first\r\n" + std::string(90, 'x') + "\nthird\nfourth\n\n");
    FreeReader r(in, "input");
    std::string line;
    ASSERT_TRUE(r.read_line(line));
    EXPECT_EQ(line, "first");  // the carriage return of a CRLF line is not part of it
    EXPECT_EQ(r.read_line_padded(), std::string(80, 'x'));
    r.back_one_line();
    r.back_one_line();  // one step back only
    EXPECT_EQ(r.line_number(), 1);
    EXPECT_EQ(r.read_line_padded(4), "xxxx");
    r.skip_lines(0);
    r.skip_lines(1);
    EXPECT_EQ(r.read_line_padded(8), "fourth  ");
    r.read();  // an empty read passes over one line
    EXPECT_EQ(r.line_number(), 5);
    EXPECT_FALSE(r.read_line(line));
    EXPECT_THROW(r.read_line_padded(), textio::EndOfInput);
    EXPECT_THROW(r.skip_lines(1), textio::EndOfInput);
}

TEST(FreeReader, Files) {
    const std::string path = testing::TempDir() + "freeread_test.txt";
    {
        std::ofstream f(path);
        f << " 2.5 7\n";
    }
    FreeReader r(path + "     ");  // a blank-padded name buffer
    float x;
    int32_t n;
    r.read(x, n);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(r.name(), path);
    std::remove(path.c_str());
    EXPECT_EQ(fatal_message([&] { FreeReader missing(path); }),
              path + ": cannot open the file for reading");
}

}  // namespace
