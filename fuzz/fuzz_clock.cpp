// Clock texts: arbitrary texts never fail and stay within what two-digit fields can give;
// a clock written in any of the log's forms reads as its seconds since midnight, and the
// elapsed text of two such clocks reads back as the time between them.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "log/Clock.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

namespace {

constexpr std::int32_t kDay = 86400;
// Each field is read from at most two characters: -9 to 99.
constexpr std::int32_t kMostSeconds = 99 * 3600 + 99 * 60 + 99;
constexpr std::int32_t kLeastSeconds = -(9 * 3600 + 9 * 60 + 9);

// The bytes as text: pairs of bytes as code units when `wide`, else one byte each.
WideText TextOf(std::string_view bytes, bool wide) {
    WideText text;
    if (wide) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
    } else {
        for (const char c : bytes) text.push_back(static_cast<unsigned char>(c));
    }
    return text;
}

// A clock of the day in one of the log's forms: "9:05:07 AM", "11:40:00 PM", "20:15:30",
// "08:15:30", "8:15:30".
WideText Clock(std::int32_t seconds, std::uint8_t form) {
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const WideText mmss = u":" + FormatTwoDigits(m) + u":" + FormatTwoDigits(s);
    switch (form % 3) {
        case 0: {
            const int h12 = h % 12 == 0 ? 12 : h % 12;
            return Wide(std::to_string(h12)) + mmss + (h < 12 ? u" AM" : u" PM");
        }
        case 1:
            return FormatTwoDigits(h) + mmss;
        default:
            return Wide(std::to_string(h)) + mmss;
    }
}

std::int32_t Seconds(Input& input) {
    const std::int32_t hi = input.Byte(), mid = input.Byte(), lo = input.Byte();
    return ((hi << 16) | (mid << 8) | lo) % kDay;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t mode = input.Byte();

    // Two clocks of the day in the forms the log writes.
    const std::int32_t start = Seconds(input), end = Seconds(input);
    const WideText startClock = Clock(start, mode >> 1), endClock = Clock(end, mode >> 3);
    FUZZ_CHECK(ClockToSeconds(startClock) == start);
    FUZZ_CHECK(ClockToSeconds(endClock) == end);
    const WideText elapsed = FormatElapsed(startClock, endClock);
    FUZZ_CHECK(elapsed.size() == 8);
    FUZZ_CHECK(ClockToSeconds(elapsed) == (end - start + kDay) % kDay);

    // Arbitrary texts, split in two at a byte of the input.
    const std::string_view rest = input.Rest();
    const std::size_t cut = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % rest.size();
    const WideText a = TextOf(rest.substr(0, cut), mode & 1);
    const WideText b = TextOf(rest.substr(cut), mode & 1);
    const std::int32_t sa = ClockToSeconds(a), sb = ClockToSeconds(b);
    // A clock in the log's bytes reads as the wide text of those bytes.
    const std::string_view head = rest.substr(0, 24);
    FUZZ_CHECK(ClockToSeconds(head) == ClockToSeconds(TextOf(head, false)));
    FUZZ_CHECK(sa >= kLeastSeconds && sa <= kMostSeconds);
    FUZZ_CHECK(sb >= kLeastSeconds && sb <= kMostSeconds);
    const WideText text = FormatElapsed(a, b);
    std::size_t colons = 0;
    for (const char16_t c : text) {
        FUZZ_CHECK(c == u':' || c == u'-' || (c >= u'0' && c <= u'9'));
        colons += c == u':';
    }
    FUZZ_CHECK(colons == 2);
    // An elapsed time within a day is written in full and reads back.
    const std::int32_t d = (sb < sa ? sb + kDay : sb) - sa;
    if (d >= 0 && d < kDay) {
        FUZZ_CHECK(text.size() == 8);
        FUZZ_CHECK(ClockToSeconds(text) == d);
    }
    return 0;
}
