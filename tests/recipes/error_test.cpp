/*
 * Checks that korva::error prints its argument unchanged plus a newline on the console and then
 * leaves by throwing textio::Fatal, with a non-zero status and an empty text of its own.
 */
#include "recipes/error.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "support/console.hpp"
#include "textio/fatal.hpp"

namespace {

TEST(Error, WritesTheMessageAsGivenOnItsOwnLineAndEndsWithNonZeroStatus) {
    test_support::ConsoleCapture capture;
    try {
        korva::error(" Too many steps in qromb");
        FAIL() << "error returned";
    } catch (const textio::Fatal& fatal) {
        EXPECT_NE(fatal.status(), 0);
        EXPECT_STREQ(fatal.what(), "");  // nothing more for standard error
    }
    EXPECT_EQ(capture.text(), " Too many steps in qromb\n");
}

}  // namespace
