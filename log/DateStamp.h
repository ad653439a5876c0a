// The date stamp of a mission line read as a calendar date and a time of day. Servers write
// it in the layouts of their locale; the ones seen in logs are read:
//   [Sep 15, 2013 8:33:05 PM]   month name, 12-hour clock
//   [May 5, 2014 20:46:05]      month name, 24-hour clock
//   [22.3.2009 19:56:26]        day.month.year, 24-hour clock
#pragma once

#include <cstdint>
#include <optional>

#include "text/WideText.h"

namespace sortiebook {

struct StampDate {
    int year = 0;
    int month = 0;             // 1 to 12
    int day = 0;               // 1 to the days of the month
    std::int32_t seconds = 0;  // since midnight

    bool operator==(const StampDate&) const = default;
};

// The date of a stamp, brackets optional; nullopt for any other text, a stamp cut short,
// or a date or time that does not exist (month 13, Feb 30, 25:00:00, 0:10:00 PM).
std::optional<StampDate> ParseDateStamp(WideView stamp);

}  // namespace sortiebook
