/*
 * Runs the shared test helpers on small inputs with hand-worked answers, since other tests rest on
 * their verdicts. Text goes from bytes to lines to fields, and printed numbers are compared with
 * values through a tolerance taken from the field's own last digit. The console and fatal-error
 * checks cover state and failures: the stream buffer must come back, and a wrong ending must be
 * refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/console.hpp"
#include "support/fatal_check.hpp"
#include "support/files.hpp"
#include "support/printed.hpp"
#include "textio/fatal.hpp"

namespace {

using test_support::lines_of;

TEST(SupportFiles, LinesOfSplitAtNewlineWithoutAnEmptyLastLine) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"\n", {""}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {" x  \n", {" x  "}},  // trailing blanks are part of a line
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(lines_of(text), want) << "[" << text << "]";
}

TEST(SupportFiles, CsvFieldsSplitAtEveryComma) {
    using V = std::vector<std::string>;
    // Three commas give four fields, so an empty field keeps its column; by the same rule an empty
    // row is one empty field, whereas an empty text has no lines.
    EXPECT_EQ(test_support::csv_fields("a,,b,"), (V{"a", "", "b", ""}));
    EXPECT_EQ(test_support::csv_fields("1.5"), (V{"1.5"}));
    EXPECT_EQ(test_support::csv_fields(""), (V{""}));
}

TEST(SupportPrinted, AValuePrintsAsTheFieldItRoundsTo) {
    // Half a unit of the last printed place, by hand: 1.234E+02 -> 0.05, 6.6950E-4 -> 5e-9.
    const struct {
        double value;
        const char* field;
        bool prints;
    } cases[] = {
        {123.44, " 1.234E+02", true},    {123.46, "1.234E+02", false},
        {6.69504e-4, "6.6950E-4", true}, {6.6951e-4, "6.6950E-4", false},
        {-0.9996, "-1.000", true},       {-1.0006, "-1.000", false},
        {4096.0, "  4096", true},        {4096.4, "4096", false},
    };
    // 123.44 lies 0.04 from 123.4 and passes the 0.05 limit; 123.46 lies 0.06 away and fails.
    for (const auto& c : cases) {
        EXPECT_EQ(test_support::prints_as(c.value, c.field), c.prints) << c.value << " " << c.field;
        // Only accepted pairs are tried, because the looser check may take a refused one: 4096.4
        // is within 0.5 of "4096", yet prints_as wants equality there.
        if (c.prints) {
            EXPECT_TRUE(test_support::agrees_with_printed(c.value, c.field)) << c.field;
        }
    }
}

TEST(SupportFiles, ReadFileKeepsEveryByteAndNamesAMissingFile) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "support_read.txt";
    { std::ofstream(file, std::ios::binary) << "one\r\ntwo"; }
    EXPECT_EQ(test_support::read_file(file), "one\r\ntwo");
    // The split is at '\n' alone, so the '\r' stays in the line.
    EXPECT_EQ(test_support::lines_of_file(file), (std::vector<std::string>{"one\r", "two"}));
    std::filesystem::remove(file);
    try {
        test_support::read_file(file);
        FAIL() << "no error for a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

TEST(SupportConsole, CapturesAndGivesTheStreamBack) {
    std::ostringstream outer;
    std::streambuf* const before = std::cout.rdbuf();
    {
        test_support::ConsoleCapture out;
        std::cout << " Too many steps in qromb\n";
        EXPECT_EQ(out.text(), " Too many steps in qromb\n");
    }
    EXPECT_EQ(std::cout.rdbuf(), before);
}

TEST(SupportFatalCheck, PassesOnlyOnTheExactMessage) {
    const auto throws = [] { throw textio::Fatal("nsegs = 51 exceeds 50"); };
    EXPECT_TRUE(test_support::ends_with_fatal(throws, "nsegs = 51 exceeds 50"));
    // The expected text is a prefix of the real message, so a prefix match would wrongly pass.
    EXPECT_FALSE(test_support::ends_with_fatal(throws, "nsegs = 51 exceeds 5"));
    EXPECT_FALSE(test_support::ends_with_fatal([] {}, "nsegs = 51 exceeds 50"));
    EXPECT_FALSE(test_support::ends_with_fatal([] { throw std::runtime_error("x"); }, "x"));
    // The text matches, so the second constructor argument alone causes the refusal.
    EXPECT_FALSE(test_support::ends_with_fatal([] { throw textio::Fatal("x", 0); }, "x"));
}

TEST(SupportFatalCheck, FatalMessageIsTheWholeDiagnosticOrEmpty) {
    // The explicit length keeps the zero byte; passing through a C string would leave just "a".
    EXPECT_EQ(test_support::fatal_message([] { throw textio::Fatal(std::string("a\0b", 3)); }),
              std::string("a\0b", 3));
    EXPECT_EQ(test_support::fatal_message([] {}), "");
}

}  // namespace
