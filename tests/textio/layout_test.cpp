// Exact-string tests of the record-layout formatter.
#include "textio/layout.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "textio/fatal.hpp"

namespace {

using textio::Value;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
    std::string layout;
    std::vector<Value> values;
    std::string expected;  // the records joined by '\n'
};

std::string records(const std::string& layout, const std::vector<Value>& values) {
    const std::vector<std::string> recs = textio::format_records(layout, values);
    std::string joined;
    for (std::size_t i = 0; i < recs.size(); ++i) joined += (i ? "\n" : "") + recs[i];
    return joined;
}

void check(const std::vector<Case>& table) {
    for (const Case& c : table)
        EXPECT_EQ(records(c.layout, c.values), c.expected) << "layout " << c.layout;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// One value per write, each descriptor with the cases that are easy to get wrong: digits of
// the stored binary value, ties to even, rounding that carries, the optional leading zero,
// the sign of -0 and of values rounding to zero, 1P, exponent forms and widths, overflow
// asterisks, Iw.m, NaN and Infinity.
// Printed by gfortran 12.2 (Debian 12.2.0-14), default options, program:
//   real :: x; x = <value>; write(*,'(<layout>)') x      (real(8) y for the double rows)
const std::vector<Case> kOneValue = {
    // F editing: rounding, leading zero, sign, scale factor
    {"F4.2", {0.995f}, "1.00"},
    {"F4.2", {0.995}, "0.99"},
    {"F4.2", {1.005f}, "1.00"},
    {"F4.2", {2.675f}, "2.67"},
    {"F4.2", {9.995f}, "9.99"},
    {"F4.2", {9.996f}, "****"},
    {"F4.2", {0.5f}, "0.50"},
    {"F3.2", {0.5f}, ".50"},
    {"F4.2", {-0.5f}, "-.50"},
    {"F5.2", {-0.5f}, "-0.50"},
    {"F3.2", {-0.5f}, "***"},
    {"F4.2", {0.0f}, "0.00"},
    {"F3.2", {0.0f}, ".00"},
    {"F6.1", {0.0f}, "   0.0"},
    {"F4.2", {-0.0f}, "-.00"},
    {"F5.2", {-0.0f}, "-0.00"},
    {"F4.2", {0.004f}, "0.00"},
    {"F4.2", {-0.004f}, "-.00"},
    {"F5.2", {-0.004f}, "-0.00"},
    {"F6.1", {-0.04f}, "  -0.0"},
    {"F3.1", {-0.04f}, "-.0"},
    {"F3.0", {0.4f}, " 0."},
    {"F2.0", {0.4f}, "0."},
    {"F3.0", {-0.4f}, "-0."},
    {"F6.4", {0.005f}, "0.0050"},
    {"F6.1", {123.0f}, " 123.0"},
    {"F8.5", {0.005f}, " 0.00500"},
    {"F14.10", {0.1f}, "  0.1000000015"},
    {"F12.1", {123456789.0f}, " 123456792.0"},
    {"F12.3", {16777217.0f}, "16777216.000"},
    {"1P,E16.9", {0.1f}, " 1.000000015E-01"},
    {"1P,F6.2", {1.5f}, " 15.00"},
    // Exact decimal ties
    {"F4.2", {0.125f}, "0.12"},
    {"F4.2", {0.375f}, "0.38"},
    {"F4.2", {0.625f}, "0.62"},
    {"F4.2", {-0.125f}, "-.12"},
    {"F3.0", {2.5f}, " 2."},
    {"F3.0", {3.5f}, " 4."},
    {"F3.0", {-2.5f}, "-2."},
    {"F2.0", {0.5f}, "0."},
    {"F2.0", {1.5f}, "2."},
    {"F3.1", {1.25f}, "1.2"},
    {"F3.1", {1.75f}, "1.8"},
    {"F4.1", {0.35f}, " 0.3"},
    {"F4.1", {0.45f}, " 0.4"},
    {"F4.1", {0.15f}, " 0.2"},
    {"E9.2", {0.125f}, " 0.12E+00"},
    {"E9.2", {0.375f}, " 0.38E+00"},
    {"1P,E9.1", {1.25f}, "  1.2E+00"},
    {"1P,E9.1", {1.75f}, "  1.8E+00"},
    {"1P,E10.3", {1.0625f}, " 1.062E+00"},
    {"1P,E10.3", {1.0635f}, " 1.064E+00"},
    // E editing without a scale factor (0.ddd form)
    {"E10.3", {0.0f}, " 0.000E+00"},
    {"E10.3", {-0.0f}, "-0.000E+00"},
    {"E10.3", {1.0f}, " 0.100E+01"},
    {"E10.3", {0.5f}, " 0.500E+00"},
    {"E10.3", {1234.5f}, " 0.123E+04"},
    {"E10.3", {-1234.5f}, "-0.123E+04"},
    {"E10.3", {-1.0f}, "-0.100E+01"},
    {"E10.3", {-0.5f}, "-0.500E+00"},
    {"E9.3", {-1234.5f}, "-.123E+04"},
    {"E8.3", {1.0f}, ".100E+01"},
    {"E8.3", {-1.0f}, "********"},
    {"E10.3", {0.99949f}, " 0.999E+00"},
    {"E10.3", {0.99951f}, " 0.100E+01"},
    {"E10.3", {1.0E-5f}, " 0.100E-04"},
    {"E10.3", {9.9999E+37f}, " 0.100E+39"},
    {"E11.3", {5.0f}, "  0.500E+01"},
    {"E11.3", {-0.25f}, " -0.250E+00"},
    {"E15.7", {1.7E+38f}, "  0.1700000E+39"},
    {"E15.7", {200.0f}, "  0.2000000E+03"},
    {"E15.7", {0.005f}, "  0.5000000E-02"},
    {"E15.7", {-32768.0f}, " -0.3276800E+05"},
    {"E15.7", {0.0f}, "  0.0000000E+00"},
    // E editing with 1P (d.ddd form)
    {"1P,E10.3", {0.0f}, " 0.000E+00"},
    {"1P,E10.3", {-0.0f}, "-0.000E+00"},
    {"1P,E10.3", {1.0f}, " 1.000E+00"},
    {"1P,E10.3", {1234.5f}, " 1.234E+03"},
    {"1P,E10.3", {-1234.5f}, "-1.234E+03"},
    {"1P,E10.3", {0.035f}, " 3.500E-02"},
    {"1P,E10.3", {62.82277f}, " 6.282E+01"},
    {"1P,E10.3", {9.99949f}, " 9.999E+00"},
    {"1P,E10.3", {9.99951f}, " 1.000E+01"},
    {"1P,E9.3", {-1234.5f}, "*********"},
    {"1P,E10.2", {123.456f}, "  1.23E+02"},
    {"1P,E9.2", {123.456f}, " 1.23E+02"},
    {"1P,E9.2", {-0.5f}, "-5.00E-01"},
    {"1P,E8.2", {-0.5f}, "********"},
    {"1P,E11.4", {-2.5E-1f}, "-2.5000E-01"},
    {"1P,E10.3", {1.0E-5f}, " 1.000E-05"},
    {"1P,E10.3", {3.4028235E+38f}, " 3.403E+38"},
    {"1P,E10.3", {1.17549435E-38f}, " 1.175E-38"},
    // Exponents that need three digits
    {"E10.3", {1.0E+100}, " 0.100+101"},
    {"E10.3", {-1.0E+100}, "-0.100+101"},
    {"E10.3", {1.0E-100}, " 0.100E-99"},
    {"1P,E10.3", {1.0E-100}, " 1.000-100"},
    {"1P,E10.3", {1.0E+100}, " 1.000+100"},
    {"E10.3", {1.0E+99}, " 0.100+100"},
    {"1P,E10.3", {1.0E+99}, " 1.000E+99"},
    {"1P,E10.3", {1.0E-99}, " 1.000E-99"},
    {"E10.3E3", {1.0E+100}, "0.100E+101"},
    {"E10.3", {3.4028235E+38f}, " 0.340E+39"},
    {"E10.3", {1.4E-45f}, " 0.140E-44"},
    {"1P,E10.3", {1.4E-45f}, " 1.401E-45"},
    // Ew.dEe: exponent with e digits
    {"1P,E10.4E1", {1.2345f}, " 1.2345E+0"},
    {"1P,E10.4E1", {-1.2345E-3f}, "-1.2345E-3"},
    {"1P,E10.4E1", {0.0f}, " 0.0000E+0"},
    {"1P,E10.4E1", {-0.0f}, "-0.0000E+0"},
    {"1P,E10.4E1", {12345.678f}, " 1.2346E+4"},
    {"1P,E10.4E1", {999999999.0f}, " 1.0000E+9"},
    {"1P,E10.4E1", {9.99995E+9f}, " 9.9999E+9"},
    {"1P,E10.4E1", {1.2345E+10f}, "**********"},
    {"1P,E10.4E1", {1.0E-9f}, " 1.0000E-9"},
    {"1P,E10.4E1", {9.99995E-10f}, "**********"},
    {"1P,E10.4E1", {1.0E-10f}, "**********"},
    {"1P,E10.4E1", {-98765.4f}, "-9.8765E+4"},
    {"1P,E9.3E1", {123.4f}, " 1.234E+2"},
    {"1P,E9.3E1", {-123.4f}, "-1.234E+2"},
    {"1P,E9.3E1", {9.9996f}, " 1.000E+1"},
    {"1P,E9.3E1", {9.9996E+9f}, "*********"},
    {"1P,E9.3E1", {1.234E+12f}, "*********"},
    {"1P,E9.3E1", {0.0f}, " 0.000E+0"},
    {"E10.4E1", {1.2345f}, " 0.1235E+1"},
    {"E10.4E1", {-1.2345f}, "-0.1235E+1"},
    {"1P,E10.4E2", {1.2345f}, "1.2345E+00"},
    // Iw and Iw.m
    {"I5.3", {int32_t(7)}, "  007"},
    {"I5.3", {int32_t(-7)}, " -007"},
    {"I4.3", {int32_t(-7)}, "-007"},
    {"I3.3", {int32_t(-7)}, "***"},
    {"I3.3", {int32_t(0)}, "000"},
    {"I3.3", {int32_t(12)}, "012"},
    {"I3.3", {int32_t(1000)}, "***"},
    {"I2.2", {int32_t(7)}, "07"},
    {"I3.0", {int32_t(0)}, "   "},
    {"I3.0", {int32_t(5)}, "  5"},
    {"I3", {int32_t(0)}, "  0"},
    {"I2", {int32_t(-5)}, "-5"},
    {"I2", {int32_t(-10)}, "**"},
    {"I2", {int32_t(100)}, "**"},
    {"I1", {int32_t(-1)}, "*"},
    {"I1", {int32_t(12)}, "*"},
    {"I10", {int32_t(-32768)}, "    -32768"},
    {"I10", {std::numeric_limits<int32_t>::min()}, "**********"},
    // Overflow: asterisks
    {"F4.2", {10.0f}, "****"},
    {"F4.2", {-9.99f}, "****"},
    {"F5.2", {-9.99f}, "-9.99"},
    {"F6.3", {100.0f}, "******"},
    {"F6.3", {-10.2f}, "******"},
    {"F6.3", {-9.9996f}, "******"},
    {"F10.3", {1.0E+30f}, "**********"},
    {"F1.0", {0.4f}, "*"},
    {"E8.3", {-1.0f}, "********"},
    {"E6.3", {1.0f}, "******"},
    {"1P,E8.3", {1.0f}, "********"},
    {"1P,E9.3", {-1.0f}, "*********"},
    {"1P,E8.2", {-0.5f}, "********"},
    {"I2", {int32_t(100)}, "**"},
    {"I4", {int32_t(-1000)}, "****"},
    {"I6", {int32_t(1234567)}, "******"},
    // NaN and Infinity
    {"F8.3", {kNaN}, "     NaN"},
    {"F8.3", {-kNaN}, "     NaN"},
    {"F3.1", {kNaN}, "NaN"},
    {"F2.1", {kNaN}, "**"},
    {"F8.3", {kInf}, "Infinity"},
    {"F9.3", {kInf}, " Infinity"},
    {"F7.3", {kInf}, "    Inf"},
    {"F3.1", {kInf}, "Inf"},
    {"F2.1", {kInf}, "**"},
    {"F8.3", {-kInf}, "    -Inf"},
    {"F9.3", {-kInf}, "-Infinity"},
    {"F4.2", {-kInf}, "-Inf"},
    {"F3.2", {-kInf}, "***"},
    {"F6.3", {std::log10(0.0f)}, "  -Inf"},
    {"F6.3", {std::log10(-1.0f)}, "   NaN"},
    {"E10.3", {kNaN}, "       NaN"},
    {"1P,E10.3", {kNaN}, "       NaN"},
    {"1P,E10.3", {kInf}, "  Infinity"},
    {"1P,E10.3", {-kInf}, " -Infinity"},
    {"1P,E9.2", {-kInf}, "-Infinity"},
    {"1P,E8.2", {-kInf}, "    -Inf"},
    {"1P,E10.4E1", {kNaN}, "       NaN"},
    {"1P,E9.3E1", {kInf}, " Infinity"},
    // Positioning: T, X and A
    {"T3,F4.2", {1.0f}, "  1.00"},
    // Format reversion and exhausted item lists
    {"T3,F4.2,T9,20(1X,F6.3)", {2.0f}, "  2.00"},
    {"I3,2X,A", {int32_t(5)}, "  5"},
    {"I3,' of ',I3", {int32_t(5)}, "  5 of "},
    // Empty records
    // List-directed (free-format) output
    // List-directed input (how the parameter file is read)
};

TEST(Layout, OneValuePerDescriptor) { check(kOneValue); }

// Several values in one write: the scale factor through the write, positioning, texts.
// Printed by gfortran 12.2, program: write(*,'(<layout>)') <values>
const std::vector<Case> kSeveralValues = {
    {"1P,E10.3,F6.2", {1.5f, 1.5f}, " 1.500E+00 15.00"},
    {"1P,E10.3,0P,F6.2", {1.5f, 1.5f}, " 1.500E+00  1.50"},
    {"2X,F4.2,1P,2(1X,E10.3)",
     {1.f, 2.f, 3.f, 4.f, 5.f, 6.f},
     "  1.00  2.000E+00  3.000E+00\n  4.000E+00  5.000E+00\n  6.000E+00"},
    {"A,T3,A", {"abcdef", "XY"}, "abXYef"},
    {"A,T3,F4.2", {"abcdefghij", 1.5f}, "ab1.50ghij"},
    {"T5,A,T1,A", {"xyz", "ab"}, "ab  xyz"},
    {"A,T10,A", {"ab", "cd"}, "ab       cd"},
    {"A,5X", {"ab"}, "ab"},
    {"A,T20", {"ab"}, "ab"},
    {"A,T20,A", {"ab", ""}, "ab" + blanks(17)},
    {"A,T20,A", {"ab", " "}, "ab" + blanks(18)},
    {"A", {"ab  "}, "ab  "},
    {"A10", {"ab"}, blanks(8) + "ab"},
    {"A2", {"abcdef"}, "ab"},
    {"2X,2A", {" Time Stop: ", "12:34:56.78"}, "   Time Stop: 12:34:56.78"},
    {"T31,A,T43,A", {"pga(cm/s2)", "domfreq"}, blanks(30) + "pga(cm/s2)  domfreq"},
    {"A,T5,A", {"abcdefghij", ""}, "abcdefghij"},
    {"3(A,I3),A", {"+ # ", 5, " of ", 20}, "+ #   5 of  20"},
    {"I3,2X,A", {5}, "  5"},
    {"I3,' of ',I3", {5}, "  5 of "},
    {"A", {}, ""},
    {"A", {""}, ""},
};

TEST(Layout, SeveralValues) { check(kSeveralValues); }

// Cases beyond the measured notes.
// Printed by gfortran 12.2, program: write(*,'(<layout>)') <values>
const std::vector<Case> kMoreCases = {
    {"A,/", {"x"}, "x\n"},  // "/" after the last value still ends a record
    {"I3,/,I3", {5}, "  5\n"},
    {"I3,2/,I3", {1, 2}, "  1\n\n  2"},
    {"2P,E12.4", {1234.5f}, "  12.345E+02"},
    {"3P,E12.4", {1234.5f}, "  123.45E+01"},
    {"-1P,E12.4", {1234.5f}, "  0.0123E+05"},
    {"2P,F8.2", {1.5f}, "  150.00"},
    {"-1P,F8.3", {1.5f}, "   0.150"},
    // a negative scale that leaves no decimals rounds the exact value, not a rescaled one
    {"-2P,F17.0", {2.3554595365689754e+17f}, "2355459536568975."},
    {"-2P,F22.1", {4.2823785915494066e+21f}, "42823785915494065766.4"},
    {"-1P,F5.0", {0.5f}, "   0."},
    {"1P,F6.2", {-0.05f}, " -0.50"},
    {"1P,E9.0", {2.5f}, "   2.E+00"},
    {"1P,E9.0", {3.5f}, "   4.E+00"},
    {"1P,E10.3", {9.9995f}, " 1.000E+01"},
    {"E30.20", {0.1f}, "    0.10000000149011611938E+00"},
    {"F25.20", {0.1}, "   0.10000000000000000555"},
    {"E12.4", {1.0e-300}, "  0.1000-299"},
    {"3E10.3", {1.f, 2.f, 3.f}, " 0.100E+01 0.200E+01 0.300E+01"},
    {"2(A,I2)", {"a", 1, "b"}, "a 1b"},
    {"2A3", {"abcdef", "x"}, "abc  x"},
    {"A,T1,A", {"abc", ""}, "abc"},
    {"1PE10.3,2X,E10.3", {1.5f, 2.5f}, " 1.500E+00   2.500E+00"},
    {"1P,3(1X,E9.2),0P,F5.1",
     {1.f, 2.f, 3.f, 4.f, 5.f},
     "  1.00E+00  2.00E+00  3.00E+00  4.0\n  0.50E+01"},  // 0P still in force after reversion
    {"F5.1,1P", {1.f, 2.f}, "  1.0\n 20.0"},
    {"A,'it''s'", {"x"}, "xit's"},
    {"F3.0", {-0.0f}, "-0."},
    {"F2.0", {-0.0f}, "**"},
    {"E9.3", {0.0f}, "0.000E+00"},
    {"E8.3", {0.0f}, ".000E+00"},
    {"E8.3", {-0.0f}, "********"},
    {"2P,E12.4", {0.0f}, "  00.000E+00"},
    {"-1P,E12.4", {0.0f}, "  0.0000E+00"},
    {"2P,F8.2", {0.001f}, "    0.10"},
};

TEST(Layout, MoreCases) { check(kMoreCases); }

// Written the same with the whole layout in parentheses, in lower case, and with blanks.
TEST(Layout, NotationVariants) {
    const std::vector<Value> v = {1.5f, 2};
    const std::string expected = textio::format("1X,F5.2,I3", 1.5f, 2);
    EXPECT_EQ(expected, "  1.50  2");
    EXPECT_EQ(records("(1X,F5.2,I3)", v), expected);
    EXPECT_EQ(records(" 1x , f5.2 , i 3 ", v), expected);
    EXPECT_EQ(textio::format("A,1X,A", std::string("ab"), 'c'), "ab c");
    EXPECT_EQ(textio::format("2I3,F5.1", std::vector<int32_t>{1, 2}, std::vector<double>{0.25}),
              "  1  2  0.2");
    EXPECT_EQ(textio::format("I3", std::size_t{7}), "  7");
}

// Format reversion: the rows of peakgrid and gridquot tables.
// Printed by gfortran 12.2, program: write(*,'(T3,F4.2,T9,20(1X,F6.3))') 2.0, (real(i), i=1,n)
TEST(Layout, FormatReversion) {
    std::vector<float> v22, v20;
    for (int i = 1; i <= 22; ++i) v22.push_back(static_cast<float>(i));
    v20.assign(v22.begin(), v22.begin() + 20);
    const std::string row1 =
        "  2.00    1.000  2.000  3.000  4.000  5.000  6.000  7.000  8.000  9.000 10.000 11.000 "
        "12.000 13.000 14.000 15.000 16.000 17.000 18.000 19.000 20.000";
    ASSERT_EQ(row1.size(), 148u);
    EXPECT_EQ(textio::format("T3,F4.2,T9,20(1X,F6.3)", 2.0f, v22), row1 + "\n 21.000 22.000");
    EXPECT_EQ(textio::format("T3,F4.2,T9,20(1X,F6.3)", 2.0f, v20), row1);  // no empty line
    EXPECT_EQ(textio::format("T3,F4.2,T9,20(1X,F6.3)", 2.0f), "  2.00");

    std::vector<float> mags;
    for (int i = 0; i < 22; ++i) mags.push_back(5.0f + 0.1f * static_cast<float>(i));
    const std::string mrow = textio::format("T3,A,2X,F4.2,19(3X,F4.2)", "logR\\M:", mags);
    EXPECT_EQ(mrow.substr(0, 24), "  logR\\M:  5.00   5.10  ");
    EXPECT_EQ(mrow.substr(mrow.find('\n')), "\n   7.00   7.10");

    std::vector<int32_t> ints;
    for (int i = 1; i <= 16; ++i) ints.push_back(i);
    std::string r1, r2;
    for (int i = 1; i <= 8; ++i) r1 += textio::format("I10", i);
    for (int i = 9; i <= 16; ++i) r2 += textio::format("I10", i);
    EXPECT_EQ(textio::format("8(I10)", std::span<const int32_t>(ints.data(), 10)),
              r1 + "\n" + r2.substr(0, 20));
    EXPECT_EQ(textio::format("8(I10)", ints), r1 + "\n" + r2);  // exact multiple: no empty line

    std::vector<float> e;
    for (int i = 1; i <= 10; ++i) e.push_back(1.5f * static_cast<float>(i));
    EXPECT_EQ(textio::format("8(1P,E10.4E1)", e),
              " 1.5000E+0 3.0000E+0 4.5000E+0 6.0000E+0 7.5000E+0 9.0000E+0 1.0500E+1 1.2000E+1\n"
              " 1.3500E+1 1.5000E+1");
    EXPECT_EQ(textio::format("5(E15.7)", std::vector<float>{1, 2, 3, 4, 5, 6, 7}),
              "  0.1000000E+01  0.2000000E+01  0.3000000E+01  0.4000000E+01  0.5000000E+01\n"
              "  0.6000000E+01  0.7000000E+01");
}

// Every write starts at scale factor 0 again.
TEST(Layout, NewWriteResetsScale) {
    EXPECT_EQ(textio::format("1P,E10.3", 1.5f), " 1.500E+00");
    EXPECT_EQ(textio::format("E10.3", 1.5f), " 0.150E+01");
}

TEST(Layout, WriteAppendsNewlines) {
    std::ostringstream os;
    textio::write(os, "A,/,A", "a", "b");
    textio::write(os, "A");
    EXPECT_EQ(os.str(), "a\nb\n\n");
}

// Wide fields keep the exact digits of the binary value.
TEST(Layout, WideFields) {
    std::vector<char> buf(1000);
    std::snprintf(buf.data(), buf.size(), "%.599E", 0.1);  // d.ddd form: shift the point for 0P
    const std::string e = textio::format("E700.600", 0.1);
    EXPECT_EQ(e.substr(e.size() - 606),
              std::string("0.") + buf[0] + std::string(buf.data() + 2, 599) + "E+00");
    std::snprintf(buf.data(), buf.size(), "%.500f", 1e300);
    const std::string f(buf.data());
    EXPECT_EQ(textio::format("F820.500", 1e300), blanks(820 - f.size()) + f);
}

// A line that cannot be written is not passed over in silence.
TEST(Layout, FailedStream) {
    std::ostringstream os;
    os.setstate(std::ios::badbit);
    EXPECT_THROW(textio::write(os, "I3", 1), textio::Fatal);
    EXPECT_THROW(textio::write_free(os, 1), textio::Fatal);
}

// Layouts outside the grammar are refused with a message naming the layout.
TEST(Layout, RefusesMalformedLayouts) {
    for (const char* bad :
         {"F5",   "E10",       "I",     "Q5",     "F5.2,",   ",F5.2", "(F5.2",   "F5.2)", "2T5",
          "'abc", "F5.2 F5.2", "0X",    "T0",     "I3.4",    "+1X",   "E10.3E0", "A0",    "F0.0",
          "()",   "3(F5.2,)",  "G10.3", "ES10.3", "SP,F5.2", "TL3",   "F5.2:I3"}) {
        try {
            (void)textio::format(bad, 1.0f);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const textio::Fatal& f) {
            EXPECT_NE(std::string(f.what()).find(std::string("layout \"") + bad + "\""),
                      std::string::npos)
                << f.what();
        }
    }
}

// Values that the layout cannot write end the run with a message naming the layout.
TEST(Layout, RefusesMismatchedValues) {
    EXPECT_THROW((void)textio::format("F5.2", 1), textio::Fatal);
    EXPECT_THROW((void)textio::format("I5", 1.0f), textio::Fatal);
    EXPECT_THROW((void)textio::format("A", 1.0), textio::Fatal);
    EXPECT_THROW((void)textio::format("E10.3", "x"), textio::Fatal);
    EXPECT_THROW((void)textio::format("'no fields'", 1), textio::Fatal);
    EXPECT_THROW((void)textio::format("I3,2('x')", 1, 2, 3), textio::Fatal);
    EXPECT_THROW((void)textio::format("5P,E10.3", 1.0f), textio::Fatal);  // k >= d+2
    EXPECT_THROW((void)textio::format("E10.0", 1.0f), textio::Fatal);     // 0P needs d >= 1
    EXPECT_THROW((void)textio::format("I12", int64_t{1} << 40), textio::Fatal);
}

// The digits of F and 1P,E fields agree with glibc's exact conversion (snprintf), for
// floats of every magnitude, ties included.
std::string reference_f(float x, int w, int d) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(static_cast<double>(x)));
    std::string t = buf;
    if (t.rfind("0.", 0) == 0 && static_cast<int>(t.size()) + std::signbit(x) > w) t.erase(0, 1);
    if (std::signbit(x)) t = "-" + t;
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return blanks(static_cast<std::size_t>(w) - t.size()) + t;
}

std::string reference_1pe(float x, int w, int d) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*E", d, static_cast<double>(x));
    std::string t = buf;
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return blanks(static_cast<std::size_t>(w) - t.size()) + t;
}

TEST(Layout, DigitsMatchExactConversion) {
    constexpr int kSamples = 100000;
    std::mt19937 gen(12345);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_int_distribution<int> small(-2000, 2000);
    int mismatches = 0;
    for (int i = 0; i < kSamples && mismatches < 10; ++i) {
        float x;
        if (i % 2 == 0) {
            const uint32_t b = bits(gen);
            std::memcpy(&x, &b, sizeof x);
            if (!std::isfinite(x)) continue;
        } else {
            x = static_cast<float>(small(gen)) / 8.0f;  // exact ties in the last digits
        }
        const std::string f12 = textio::format("F12.3", x);
        const std::string f6 = textio::format("F6.2", x);
        const std::string e12 = textio::format("1P,E12.4", x);
        if (std::fabs(x) < 1e30f) {
            mismatches += f12 != reference_f(x, 12, 3);
            mismatches += f6 != reference_f(x, 6, 2);
            EXPECT_EQ(f12, reference_f(x, 12, 3)) << x;
            EXPECT_EQ(f6, reference_f(x, 6, 2)) << x;
        }
        mismatches += e12 != reference_1pe(x, 12, 4);
        EXPECT_EQ(e12, reference_1pe(x, 12, 4)) << x;
    }
}

// Free format: one blank, then the values separated by blanks; reals in the shortest text
// that reads back to the same value.
TEST(FreeFormat, ShortestTexts) {
    EXPECT_EQ(textio::free_format(2.8f, 3.7f, 0.707f, 0.55f, 2.0f), " 2.8 3.7 0.707 0.55 2");
    EXPECT_EQ(textio::free_format(0.1, -20, std::string("ab"), "cd"), " 0.1 -20 ab cd");
    EXPECT_EQ(textio::free_format(1.0e-5f, 123456789.0f), " 1e-05 123456792");
    EXPECT_EQ(textio::free_format(), "");
    std::ostringstream os;
    textio::write_free(os, 5, 0.5f);
    EXPECT_EQ(os.str(), " 5 0.5\n");
}

// Throughput of the formatter on the lines of a time-series file.
TEST(Layout, Throughput) {
    constexpr int kLines = 200000;
    std::ostringstream os;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) {
        const float t = 0.005f * static_cast<float>(i);
        textio::write(os, "1X,F10.4,1X,1P,E13.5,1X,E13.5,1X,E13.5,1X,E13.5", t, std::sin(t),
                      std::cos(t), t * t, -t);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double per_second = 5.0 * kLines / s;
    RecordProperty("values_per_second", std::to_string(static_cast<long>(per_second)));
    std::printf("formatter: %.2f million values per second\n", per_second / 1e6);
    EXPECT_GT(per_second, 3e5);  // far below the measured rate: catches a lost layout cache
}

}  // namespace
