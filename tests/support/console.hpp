// Console capture in tests: what a routine writes on std::cout (or any stream) while a
// ConsoleCapture lives; the stream's own buffer comes back when it ends.
//
//   test_support::ConsoleCapture out;           // captures std::cout
//   test_support::ConsoleCapture err(std::cerr);
//   ... ; EXPECT_EQ(out.text(), " Too many steps in qromb\n");
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace test_support {

class ConsoleCapture {
public:
    explicit ConsoleCapture(std::ostream& stream = std::cout)
        : stream_(stream), old_(stream.rdbuf(captured_.rdbuf())) {}
    ~ConsoleCapture() { stream_.rdbuf(old_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const { return captured_.str(); }

private:
    std::ostream& stream_;
    std::ostringstream captured_;
    std::streambuf* old_;
};

}  // namespace test_support
