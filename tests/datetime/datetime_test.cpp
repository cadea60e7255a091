/*
 * Checks the clock texts and the elapsed-time arithmetic built on them. The shapes of the date and
 * time are matched by pattern, because their values change from run to run, while time_diff is
 * driven by a table of fixed texts with hand-worked answers. The last test joins the two by
 * feeding fresh get_time readings into time_diff.
 */
#include "datetime/datetime.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "textio/fatal.hpp"

namespace {

TEST(ClockTexts, DateIsMonthDayYearPaddedToTheGivenLength) {
    std::string date;
    korva::get_date(date, 10);
    ASSERT_EQ(date.size(), 10u);
    EXPECT_TRUE(std::regex_match(
        date, std::regex(R"((0[1-9]|1[0-2])/(0[1-9]|[12][0-9]|3[01])/[0-9]{2}  )")))
        << date;
}

TEST(ClockTexts, TimeIsHoursMinutesSecondsHundredths) {
    std::string time;
    korva::get_time(time, 11);
    ASSERT_EQ(time.size(), 11u);
    EXPECT_TRUE(
        std::regex_match(time, std::regex(R"(([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9]\.[0-9]{2})")))
        << time;
}

// Elapsed seconds, worked by hand from the columns of the two texts; the sums of the
// seconds of the day are carried in single precision, so a difference of two values near
// 86400 s is good to about 0.01 s.
constexpr float kTolElapsed = 0.01f;

struct ElapsedCase {
    const char* start;
    const char* stop;
    float elapsed;
    const char* what;
};

// A stop earlier than the start counts as the next day: 23:59:58.50 to 00:00:01.50 is 1.5 s before
// midnight plus 1.5 s after it, 3.0 s.
const ElapsedCase kElapsedCases[] = {
    {"10:00:00.00", "10:00:00.00", 0.0f, "same reading"},
    {"10:00:00.00", "10:00:01.25", 1.25f, "hundredths"},
    {"09:59:59.99", "10:00:00.01", 0.02f, "carry over the hour"},
    {"00:00:00.00", "23:59:59.99", 86399.99f, "almost a day"},
    {"23:59:58.50", "00:00:01.50", 3.0f, "across midnight: one day added"},
    {"23:00:00.00", "01:30:00.00", 9000.0f, "across midnight, hours"},
    {" 9: 5: 3. 4", "09:05:03.04", 0.0f, "leading blanks ignored"},
    {"10:00:00.5 ", "10:00:00.50", 0.45f, "trailing blank ignored: 5 hundredths, not 50"},
};

TEST(TimeDiff, ElapsedSecondsIncludingMidnight) {
    for (const auto& c : kElapsedCases) {
        // The start value of -1 is one that no case expects, so a call that left elapsed unset
        // would fail both checks.
        float elapsed = -1.0f;
        korva::time_diff(c.start, c.stop, elapsed);
        EXPECT_NEAR(elapsed, c.elapsed, kTolElapsed) << c.what;
        EXPECT_GE(elapsed, 0.0f) << c.what;
    }
}

TEST(TimeDiff, TextWithoutDigitsIsRefused) {
    float elapsed = 0.0f;
    EXPECT_THROW(korva::time_diff("10:00:00.00", "ab:00:00.00", elapsed), textio::Fatal);
    EXPECT_THROW(korva::time_diff("10:00", "10:00:00.00", elapsed), textio::Fatal);
}

// The test also holds when midnight falls between the readings, since time_diff then adds a day.
TEST(TimeDiff, TwoReadingsOfTheClockGiveASmallNonNegativeTime) {
    std::string t1, t2;
    korva::get_time(t1, 11);
    korva::get_time(t2, 11);
    float elapsed = -1.0f;
    korva::time_diff(t1, t2, elapsed);
    EXPECT_GE(elapsed, 0.0f);
    EXPECT_LT(elapsed, 5.0f);
}

}  // namespace
