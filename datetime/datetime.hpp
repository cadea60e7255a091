// Clock texts of the interactive programs: the local date and time of day, and the time
// elapsed between two time texts.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

// The local date as 8 characters, month/day/year with two digits each ("07/04/25"),
// blank-padded to `len` characters (cut when len < 8).
void get_date(std::string& text, int32_t len);

// The local time of day as 11 characters, hours:minutes:seconds.hundredths
// ("13:05:09.42"), hours 00 to 23, hundredths = milliseconds / 10; blank-padded to `len`
// characters (cut when len < 11).
void get_time(std::string& text, int32_t len);

// Seconds from `start` to `stop`, two time texts of get_time: hours, minutes, seconds and
// hundredths are read as two-digit integers at columns 1-2, 4-5, 7-8 and 10-11 (blanks
// are ignored, as in an I2 read: " 4" and "4 " are both 4). A pair that runs past
// midnight gives a negative difference; one day (86400 s) is then added, so the elapsed
// time of a run shorter than a day is right.
// A text too short or with other characters than digits and blanks in those columns
// throws textio::Fatal naming the text.
void time_diff(const std::string& start, const std::string& stop, float& elapsed);

}  // namespace korva
