// The progress report of long runs: the terminal line's text, and that nothing reaches
// a stream that is not a terminal.
#include "textio/progress.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ProgressText, CountElapsedAndTimeLeft) {
    struct Case {
        int64_t done, total;
        double elapsed;
        const char* text;
    };
    // Time left = elapsed * (total - done) / done, by hand.
    const Case cases[] = {
        {0, 600, 0.0, "peakgrid: 0/600 cells, 0.0 s elapsed"},
        {120, 600, 3.2, "peakgrid: 120/600 cells, 3.2 s elapsed, about 12.8 s left"},
        {1, 3, 150.0, "peakgrid: 1/3 cells, 150 s elapsed, about 300 s left"},
        {600, 600, 16.04, "peakgrid: 600/600 cells, 16.0 s elapsed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textio::progress_text("peakgrid", c.done, c.total, "cells", c.elapsed), c.text);
}

TEST(Progress, TerminalLineIsRedrawnInPlaceAndClearedAtTheEnd) {
    std::ostringstream term;
    {
        textio::Progress p(true, "wavesynt", &term);
        p.begin(2, "records");
        p.advance();
        p.advance();
    }
    const std::string s = term.str();
    EXPECT_EQ(s.find('\n'), std::string::npos);      // never a new line on the terminal
    EXPECT_EQ(s.find("wavesynt: 0/2 records"), 1u);  // drawn at the start of the line
    EXPECT_NE(s.find("\rwavesynt: 2/2 records"), std::string::npos);
    EXPECT_EQ(s.back(), '\r');  // cleared: the cursor is back at the start of a blank line
}

TEST(Progress, QuietDropsItemLinesAndNoTerminalMeansNoOutput) {
    textio::CommandLine cl;
    cl.quiet = true;
    textio::Progress quiet(cl, "peakscan");
    EXPECT_FALSE(quiet.item_lines());
    textio::Progress plain;
    EXPECT_TRUE(plain.item_lines());
    plain.begin(3, "cases");
    plain.advance(3);  // no terminal: nothing to write, nothing to fail
}

}  // namespace
