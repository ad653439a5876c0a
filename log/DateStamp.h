// The date stamp of a mission line read as a calendar date and a time of day. Servers write
// it in the layouts of their locale; the ones seen in logs are read:
//   [Sep 15, 2013 8:33:05 PM]   month name, 12-hour clock
//   [May 5, 2014 20:46:05]      month name, 24-hour clock
//   [22.3.2009 19:56:26]        day.month.year, 24-hour clock
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

// A date written YYYY-MM-DD, as year * 10000 + month * 100 + day; nullopt for any other
// text or a day that does not exist.
std::optional<int> ParseIsoDate(std::string_view text);

// The missions between two days, both included, by the date of their date stamp. With either
// day given, a mission whose stamp cannot be read is outside.
struct DateRange {
    std::optional<int> since;  // as ParseIsoDate gives it
    std::optional<int> until;

    bool Limited() const { return since || until; }
    bool Holds(WideView stamp) const;
};

}  // namespace sortiebook
