#include "log/Clock.h"

#include <algorithm>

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

}  // namespace

std::int32_t ClockToSeconds(WideView clock) {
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

std::int32_t ElapsedSeconds(WideView startClock, WideView endClock) {
    const std::int32_t start = ClockToSeconds(startClock);
    std::int32_t end = ClockToSeconds(endClock);
    if (end < start) end += kSecondsPerDay;  // past midnight
    return end - start;
}

WideText FormatDuration(long long seconds) {
    WideText text = FormatTwoDigits(seconds / 3600);
    text.append(u":").append(FormatTwoDigits((seconds / 60) % 60)).append(u":");
    return text.append(FormatTwoDigits(seconds % 60));
}

WideText FormatElapsed(WideView startClock, WideView endClock) {
    return FormatDuration(ElapsedSeconds(startClock, endClock));
}

}  // namespace sortiebook
