/*
 * Formats the system clock as fixed-width date and time texts, and measures the gap between two
 * such times. get_date and get_time each take a fresh reading through read_clock and shape it with
 * fit, while time_diff parses both of its texts back at fixed columns with two_digits. No state is
 * kept between calls, so a date and a time fetched one after the other can fall on either side of
 * midnight.
 */
#include "datetime/datetime.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "textio/fatal.hpp"

namespace korva {

namespace {

void fit(std::string& text, std::string value, int32_t len) {
    // A zero or negative len gives an empty text; cast directly, a negative one would become a
    // huge size.
    const std::size_t n = len > 0 ? static_cast<std::size_t>(len) : 0;
    value.resize(n, ' ');
    text = std::move(value);
}

struct ClockReading {
    std::tm tm{};
    int32_t millis = 0;
};

ClockReading read_clock() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    ClockReading c;
    localtime_r(&t, &c.tm);
    c.millis =
        static_cast<int32_t>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // The remainder takes the sign of the count, so a clock before the epoch would give -999 to -1
    // without this step.
    if (c.millis < 0) c.millis += 1000;
    return c;
}

// A two-digit integer at columns col, col+1 (counted from 1), as an I2 read takes it:
// blanks are ignored, so " 4" and "4 " are both 4 and two blanks are 0.
int32_t two_digits(const std::string& text, std::size_t col) {
    int32_t value = 0;
    // Indexes text unchecked, so the caller must first make sure that it reaches column col + 1.
    for (std::size_t k = col - 1; k <= col; ++k) {
        const char c = text[k];
        if (c == ' ') continue;
        if (c < '0' || c > '9') {
            throw textio::Fatal("time text \"" + text + "\" has no two-digit number at columns " +
                                std::to_string(col) + "-" + std::to_string(col + 1));
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

float seconds_of_day(const std::string& text) {
    if (text.size() < 11)
        throw textio::Fatal("time text \"" + text + "\" is shorter than 11 characters");
    const int32_t h = two_digits(text, 1);
    const int32_t m = two_digits(text, 4);
    const int32_t s = two_digits(text, 7);
    const int32_t c = two_digits(text, 10);
    // "01:02:03.50" gives 3600 + 120 + 3 + 0.5 = 3723.5.
    return 3600.0f * static_cast<float>(h) + 60.0f * static_cast<float>(m) + static_cast<float>(s) +
           0.01f * static_cast<float>(c);
}

}  // namespace

void get_date(std::string& text, int32_t len) {
    const ClockReading c = read_clock();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", c.tm.tm_mon + 1, c.tm.tm_mday,
                  (c.tm.tm_year + 1900) % 100);
    fit(text, buf, len);
}

void get_time(std::string& text, int32_t len) {
    const ClockReading c = read_clock();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", c.tm.tm_hour, c.tm.tm_min, c.tm.tm_sec,
                  c.millis / 10);
    fit(text, buf, len);
}

void time_diff(const std::string& start, const std::string& stop, float& elapsed) {
    constexpr float kSecondsPerDay = 86400.0f;
    elapsed = seconds_of_day(stop) - seconds_of_day(start);
    // From "23:59:50.00" to "00:00:10.00" the difference is 10 - 86390 = -86380, which becomes 20;
    // equal texts stay at 0.
    if (elapsed < 0.0f) elapsed += kSecondsPerDay;
}

}  // namespace korva
