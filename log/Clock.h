// Clock texts of the log ("9:05:07 AM", "11:40:00 PM", "20:15:30", "8:15:30") turned into
// seconds since midnight, and the elapsed text of a sortie.
#pragma once

#include <cstdint>

#include "text/WideText.h"

namespace sortiebook {

// Seconds since midnight. A malformed text gives whatever its fields read as: no field is
// held to a range, a field without digits reads 0, and nothing fails.
std::int32_t ClockToSeconds(WideView clock);

// "hh:mm:ss" from the start clock to the end clock; an end before the start is taken to
// lie past midnight.
WideText FormatElapsed(WideView startClock, WideView endClock);

}  // namespace sortiebook
