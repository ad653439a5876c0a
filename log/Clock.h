// Clock texts of the log ("9:05:07 AM", "11:40:00 PM", "20:15:30", "8:15:30") turned into
// seconds since midnight, and the elapsed text of a sortie.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The seconds of a plain clock's eight bytes, "hh:mm:ss" ("h:mm:ss" with a "0" before it), the
// first byte lowest in `word`, read as ClockToSeconds reads the clock, with " AM" after it when
// `am`, " PM" when `pm`; none when the bytes are not such a clock. Exclusive-or "00:00:00"
// leaves each digit's value in its byte and 0x0A in each colon's.
inline std::optional<std::int32_t> PlainClockWordSeconds(std::uint64_t word, bool am, bool pm) {
    constexpr std::uint64_t kZeros = 0x3030303030303030u;
    constexpr std::uint64_t kColonBytes = 0x0000FF0000FF0000u;
    constexpr std::uint64_t kColons = 0x00000A00000A0000u;
    const std::uint64_t x = word ^ kZeros;
    const std::uint64_t digits = x & ~kColonBytes;
    // A byte of 10 or more gains its high bit when 0x76 is added to it (one of 0x8A or more
    // has it already, and what it carries only falls on a clock already refused).
    if ((x & kColonBytes) != kColons ||
        (((digits + 0x7676767676767676u) | digits) & 0x8080808080808080u) != 0) {
        return std::nullopt;
    }
    // Each byte the two-digit number that starts there: the hours', minutes' and seconds'.
    const std::uint64_t pairs = digits * 10 + (digits >> 8);
    const auto hours = static_cast<std::int32_t>(pairs & 0xFF);
    const auto rest = static_cast<std::int32_t>((pairs >> 24) & 0xFF) * 60 +
                      static_cast<std::int32_t>((pairs >> 48) & 0xFF);
    if (!am && !pm) return hours * 3600 + rest;
    if (hours > 12) return std::nullopt;
    if (am) return (hours == 12 ? 0 : hours) * 3600 + rest;
    return (hours == 12 ? 12 : hours + 12) * 3600 + rest;
}

// The seconds of a common clock of the log's bytes, "20:15:30" or "8:15:30", either with
// " AM" or " PM" after it, read in place as ClockToSeconds reads it; none for any other text.
inline std::optional<std::int32_t> CommonClockSeconds(std::string_view clock) {
    std::size_t size = clock.size();
    bool am = false, pm = false;
    if (size >= 10) {
        if (clock[size - 3] != ' ' || clock[size - 1] != 'M') return std::nullopt;
        am = clock[size - 2] == 'A';
        pm = clock[size - 2] == 'P';
        if (!am && !pm) return std::nullopt;
        size -= 3;
    }
    if (size != 7 && size != 8) return std::nullopt;
    char bytes[8] = {'0'};
    if (size == 8) {
        std::memcpy(bytes, clock.data(), 8);
    } else {
        std::memcpy(bytes + 1, clock.data(), 7);
    }
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (std::size_t i = 8; i-- > 0;) word = word << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return PlainClockWordSeconds(word, am, pm);
}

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
