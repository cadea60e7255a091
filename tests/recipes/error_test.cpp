#include "recipes/error.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "textio/fatal.hpp"

namespace {

// Redirects std::cout into a string for the life of the object.
class CoutCapture {
public:
    CoutCapture() : old_(std::cout.rdbuf(out_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::streambuf* old_;
};

TEST(Error, WritesTheMessageAsGivenOnItsOwnLineAndEndsWithNonZeroStatus) {
    CoutCapture capture;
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
