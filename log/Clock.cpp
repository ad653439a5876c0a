#include "log/Clock.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sortiebook {

namespace {

// Reads the field of `length` characters at `start`; it ends early where the text ends and
// reads 0 when it starts past the end.
int Field(WideView text, std::size_t start, std::size_t length) {
    if (start >= text.size()) return 0;
    return ParseDecimal(text.substr(start, length));
}

// Drops the token at `pos`, the character just before it and everything after it; then
// puts "0" in front unless exactly 8 characters remain (9:05:07 becomes 09:05:07). A token
// in the first position leaves nothing before it to keep.
void CutBeforeToken(WideText& text, std::size_t pos) {
    text.resize(pos == 0 ? 0 : pos - 1);
    if (text.size() != 8) text.insert(text.begin(), u'0');
}

void ReplaceFirstTwo(WideText& text, WideView by) {
    text.replace(0, std::min<std::size_t>(2, text.size()), by.substr(0, 2));
}

// The clock of an event line, "h:mm:ss" or "hh:mm:ss" in digits, read without a copy: its
// hours, and the seconds of its minutes and seconds.
template <typename Char>
bool ReadPlainClock(std::basic_string_view<Char> clock, std::int32_t& hours, std::int32_t& rest) {
    const std::size_t size = clock.size();
    if (size != 7 && size != 8) return false;
    auto digit = [&](std::size_t i) { return clock[i] >= Char('0') && clock[i] <= Char('9'); };
    const std::size_t h = size - 7;  // the hour's last digit
    if ((h == 1 && !digit(0)) || !digit(h) || clock[h + 1] != Char(':') || !digit(h + 2) ||
        !digit(h + 3) || clock[h + 4] != Char(':') || !digit(h + 5) || !digit(h + 6)) {
        return false;
    }
    auto value = [&](std::size_t i) { return static_cast<std::int32_t>(clock[i] - Char('0')); };
    hours = h == 1 ? value(0) * 10 + value(1) : value(0);
    rest = (value(h + 2) * 10 + value(h + 3)) * 60 + value(h + 5) * 10 + value(h + 6);
    return true;
}

// A plain clock, with or without a blank and "AM" or "PM" after it, read as the cuts of
// ClockToSeconds read it: 12 AM is hour 0 and every PM hour but 12 gains 12. None for any
// other text.
template <typename Char>
std::optional<std::int32_t> ReadCommonClock(std::basic_string_view<Char> clock) {
    std::int32_t plainHours = 0, rest = 0;
    if (ReadPlainClock(clock, plainHours, rest)) return plainHours * 3600 + rest;
    const std::size_t size = clock.size();
    if (size >= 10 && clock[size - 3] == Char(' ') && clock[size - 1] == Char('M') &&
        ReadPlainClock(clock.substr(0, size - 3), plainHours, rest) && plainHours <= 12) {
        if (clock[size - 2] == Char('A')) return (plainHours == 12 ? 0 : plainHours) * 3600 + rest;
        if (clock[size - 2] == Char('P')) {
            return (plainHours == 12 ? 12 : plainHours + 12) * 3600 + rest;
        }
    }
    return std::nullopt;
}

}  // namespace

std::int32_t ClockToSeconds(WideView clock) {
    if (const auto seconds = ReadCommonClock(clock)) return *seconds;
    WideText text(clock);
    if (const auto am = text.find(u"AM"); am != WideText::npos) {
        CutBeforeToken(text, am);
        // 12 AM is the first hour of the day.
        if (Field(text, 0, 2) == 12) ReplaceFirstTwo(text, u"00");
    }
    if (const auto pm = text.find(u"PM"); pm != WideText::npos) {
        CutBeforeToken(text, pm);
        // 12 PM is noon; 1 PM to 11 PM are hours 13 to 23.
        if (const int hour = Field(text, 0, 2); hour != 12) {
            ReplaceFirstTwo(text, FormatTwoDigits(hour + 12));
        }
    }
    const bool wide = text.size() == 8;  // hh:mm:ss, else h:mm:ss
    const int hours = wide ? Field(text, 0, 2) : Field(text, 0, 1);
    const int minutes = wide ? Field(text, 3, 2) : Field(text, 2, 2);
    const int seconds = wide ? Field(text, 6, 2) : Field(text, 5, 2);
    return hours * 3600 + minutes * 60 + seconds;
}

std::int32_t ClockToSeconds(std::string_view clock) {
    if (const auto seconds = CommonClockSeconds(clock)) return *seconds;
    // Anything else is rare: read as the wide text of its bytes, at most 24 of them.
    std::array<char16_t, 24> wide{};
    const std::size_t n = std::min(clock.size(), wide.size());
    for (std::size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(clock[i]);
    return ClockToSeconds(WideView(wide.data(), n));
}

std::int32_t ElapsedSeconds(WideView startClock, WideView endClock) {
    const std::int32_t start = ClockToSeconds(startClock);
    std::int32_t end = ClockToSeconds(endClock);
    if (end < start) end += kSecondsPerDay;  // past midnight
    return end - start;
}

std::optional<std::int32_t> FlownSeconds(WideView startClock, WideView endClock) {
    const std::int32_t start = ClockToSeconds(startClock);
    const std::int32_t end = ClockToSeconds(endClock);
    if (end < start && start - end < kSecondsPerDay / 2) return std::nullopt;
    return ElapsedSeconds(startClock, endClock);
}

namespace {

// Most durations: under a hundred hours, eight characters.
bool IsShortDuration(long long seconds) { return seconds >= 0 && seconds < 100 * 3600; }

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

void WriteShortDuration(long long seconds, char* to) {
    // In 32 bits, where a division by a constant is a short multiplication.
    const auto all = static_cast<std::uint32_t>(seconds);
    const std::uint32_t minutes = all / 60;
    std::memcpy(to, &kDigitPairs[2 * (minutes / 60)], 2);
    to[2] = ':';
    std::memcpy(to + 3, &kDigitPairs[2 * (minutes % 60)], 2);
    to[5] = ':';
    std::memcpy(to + 6, &kDigitPairs[2 * (all % 60)], 2);
}

template <class Text>
void AppendDurationTo(long long seconds, Text& out) {
    if (IsShortDuration(seconds)) {
        // Eight characters appended at once.
        char text[8];
        WriteShortDuration(seconds, text);
        typename Text::value_type chars[8];
        std::copy(text, text + 8, chars);
        out.append(chars, 8);
        return;
    }
    AppendTwoDigits(seconds / 3600, out);
    out.push_back(':');
    AppendTwoDigits((seconds / 60) % 60, out);
    out.push_back(':');
    AppendTwoDigits(seconds % 60, out);
}

// A duration of a hundred hours or more, or below nothing.
char* WriteLongDuration(long long seconds, char* to) {
    std::string text;
    AppendDurationTo(seconds, text);
    return std::copy(text.begin(), text.end(), to);
}

}  // namespace

WideText FormatDuration(long long seconds) {
    WideText text;
    AppendDurationTo(seconds, text);
    return text;
}

void AppendDuration(long long seconds, std::string& out) { AppendDurationTo(seconds, out); }

char* WriteDuration(long long seconds, char* to) {
    if (!IsShortDuration(seconds)) return WriteLongDuration(seconds, to);
    WriteShortDuration(seconds, to);
    return to + 8;
}

WideText FormatElapsed(WideView startClock, WideView endClock) {
    return FormatDuration(ElapsedSeconds(startClock, endClock));
}

}  // namespace sortiebook
