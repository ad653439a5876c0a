// Clock texts of the log ("9:05:07 AM", "11:40:00 PM", "20:15:30", "8:15:30") turned into
// seconds since midnight, and the elapsed text of a sortie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/WideText.h"

namespace sortiebook {

inline constexpr std::int32_t kSecondsPerDay = 86400;

// Seconds since midnight. A malformed text gives whatever its fields read as: no field is
// held to a range, a field without digits reads 0, and nothing fails.
std::int32_t ClockToSeconds(WideView clock);
// The same for a clock in the log's bytes (its digits, blanks and letters are ASCII), read
// without widening it when it is a common clock.
std::int32_t ClockToSeconds(std::string_view clock);

// Seconds from the start clock to the end clock; an end before the start is taken to lie
// past midnight.
std::int32_t ElapsedSeconds(WideView startClock, WideView endClock);

// The time a sortie adds to the time flown: the elapsed seconds, except for an end clock
// earlier than the start by less than twelve hours, which is lines out of order rather than
// midnight passing and adds nothing (nullopt). 11:50 PM to 12:10 AM is twenty minutes.
std::optional<std::int32_t> FlownSeconds(WideView startClock, WideView endClock);

// "hh:mm:ss", the hours growing past two digits as needed.
WideText FormatDuration(long long seconds);
// The same in ASCII, appended to `out`.
void AppendDuration(long long seconds, std::string& out);
// The same written at `to`, which has room for kDurationRoom bytes; returns the end.
inline constexpr std::size_t kDurationRoom = 32;
char* WriteDuration(long long seconds, char* to);

// "hh:mm:ss" from the start clock to the end clock.
WideText FormatElapsed(WideView startClock, WideView endClock);

}  // namespace sortiebook
