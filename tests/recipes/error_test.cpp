/*
 * Checks how a numerical failure travels: korva::error writes its message on the console and
 * throws, and a context then turns the caught exception into one with a diagnostic line. The
 * second test raises a single failure, keeps it as an exception_ptr and passes it through two
 * contexts. Other exceptions and a null pointer go through the same functions to show that they
 * come out as they went in.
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

// The failure carries its console message, and a context names it once: the line lists the
// parts the context holds, in order; a failure named already, or another exception, passes
// through unchanged.
TEST(Error, AContextNamesAFailureOnce) {
    test_support::ConsoleCapture capture;
    std::exception_ptr failure;
    try {
        korva::error(" stepsize underflow in rkqs");
    } catch (const korva::NumericalFailure& f) {
        EXPECT_EQ(f.message(), " stepsize underflow in rkqs");
        EXPECT_FALSE(f.named());
        // The pointer keeps the exception alive after the handler ends. Both cases below start
        // from it, so naming must leave the original unnamed, or the second case would still show
        // the peakgrid line.
        failure = std::current_exception();
    }
    // Still null if error returned instead of throwing.
    ASSERT_TRUE(failure);

    const korva::FailureContext cell{"peakgrid",
                                     "wna.params",
                                     "pg.ctl",
                                     "the pga table",
                                     {"period = 0 s (line 22)", "r = 10 km", "amag = 7"}};
    // Empty parts leave no trace in the line, not even their labels: it ends after the quoted
    // message.
    const korva::FailureContext bare{"peakcalc", "", "", "", {}};
    struct Case {
        const char* what;
        const korva::FailureContext& ctx;
        std::string line;
    };
    const Case cases[] = {
        {"every part", cell,
         "peakgrid: \" stepsize underflow in rkqs\" computing the pga table at period = 0 s "
         "(line 22), r = 10 km, amag = 7; parameter file \"wna.params\", control file \"pg.ctl\""},
        {"the program alone", bare, "peakcalc: \" stepsize underflow in rkqs\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::exception_ptr named = korva::named_failure(failure, c.ctx);
        try {
            // A second naming that took effect would turn "peakgrid:" into "peakcalc:" in the
            // first case.
            std::rethrow_exception(korva::named_failure(named, bare));  // named once only
        } catch (const korva::NumericalFailure& f) {
            EXPECT_TRUE(f.named());
            EXPECT_EQ(f.diagnostic(), c.line);
            EXPECT_EQ(f.message(), " stepsize underflow in rkqs");
        }
    }

    // another fatal end keeps its own diagnostic
    const auto other = std::make_exception_ptr(textio::Fatal("x.params: line 3: refused"));
    try {
        // The NumericalFailure handler comes first because the Fatal handler would also catch that
        // type.
        korva::rethrow_named(other, cell);
    } catch (const korva::NumericalFailure&) {
        ADD_FAILURE() << "an input refusal became a numerical failure";
    } catch (const textio::Fatal& f) {
        EXPECT_EQ(f.diagnostic(), "x.params: line 3: refused");
    }
    EXPECT_FALSE(korva::named_failure(nullptr, cell));
}

}  // namespace
