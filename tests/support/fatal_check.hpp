// A check of a fatal end in tests: runs a callable and expects it to throw textio::Fatal
// whose what() is exactly the given message (the diagnostic a program writes on standard
// error), with a non-zero status.
//
//   EXPECT_TRUE(test_support::ends_with_fatal([&] { read_grid(ctl); },
//                                             "peakgrid.ctl line 12: nmag = 31 ..."));
//
// The result is a gtest AssertionResult, so a failure names what was thrown instead (no
// exception, another exception type, another message) and the caller's line.
//
// fatal_message(f) is the whole diagnostic (NUL bytes included) of the textio::Fatal that
// f throws, "" when it throws none: for checks on a part of the message.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "textio/fatal.hpp"

namespace test_support {

inline testing::AssertionResult ends_with_fatal(const std::function<void()>& body,
                                                const std::string& message) {
    try {
        body();
    } catch (const textio::Fatal& fatal) {
        if (fatal.what() != message) {
            return testing::AssertionFailure() << "Fatal with the message \"" << fatal.what()
                                               << "\", expected \"" << message << "\"";
        }
        if (fatal.status() == 0) {
            return testing::AssertionFailure() << "Fatal \"" << message << "\" with status 0";
        }
        return testing::AssertionSuccess();
    } catch (const std::exception& other) {
        return testing::AssertionFailure()
               << "another exception than textio::Fatal: \"" << other.what() << "\"";
    } catch (...) {
        return testing::AssertionFailure() << "an exception of unknown type";
    }
    return testing::AssertionFailure() << "no textio::Fatal thrown, expected \"" << message << "\"";
}

template <class F>
std::string fatal_message(F&& f) {
    try {
        f();
    } catch (const textio::Fatal& e) {
        return e.diagnostic();
    }
    return "";
}

}  // namespace test_support
