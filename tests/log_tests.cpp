/*
 * Checks the functions that take a mission log apart line by line, then the arithmetic on the
 * clocks, durations and date stamps found in those lines. Most tests are a table of inputs and
 * expected results walked by one loop, which usually prints the row's input or name when a check
 * fails. The tests share no state, so their order does not matter. Many rows hold malformed input,
 * such as minutes of 99 or a missing bracket, and fix the exact answer for it, so a rewrite that
 * reads ordinary lines well can still fail here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "log/Clock.h"
#include "log/DateStamp.h"
#include "log/LogRules.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook {
namespace {

// The seat text is taken first because the aircraft and the clock are read from the cut line that
// comes back with it, not from the whole log line. A change to where the line is cut therefore
// shows up in all three expectations.
TEST(LogRules, SeatLine) {
    struct Case {
        const char* name;
        std::string_view line;
        // The name may itself hold blanks and a colon, so the actor cannot be split at its first
        // colon: for the pilot "Big Al:x", the actor "Big Al:x:Yak-3" has to give "Yak-3".
        std::string_view pilot;
        std::string_view seatText, aircraft, clock;
    };
    // When the pilot's name and a colon do not stand before the aircraft, the expected aircraft is
    // the second word of the line. That is "I_KG1000(0)" for a coop seat and "Bob:P-51D" for a
    // foreign actor, but "AM]" in the row with the early ' at ', because a twelve-hour stamp holds
    // a blank of its own.
    const Case cases[] = {
        {"stamped dogfight seat", "[8:47:27 PM] Ace:Bf-110G-2(0) seat occupied by Ace at 1 2\n",
         "Ace", "seat occupied by Ace", "Bf-110G-2(0)", "8:47:27 PM"},
        {"bare game clock of a coop seat",
         "09:45:00 I_KG1000(0) seat occupied by Cendic at 16530.281 42632.727\n", "Cendic",
         "seat occupied by Cendic", "I_KG1000(0)", "09:45:00"},
        {"actor written with another name: the first word",
         "[20:01:02] Bob:P-51D seat occupied by Al at 3 4\n", "Al", "seat occupied by Al",
         "Bob:P-51D", "20:01:02"},
        {"name with blanks and a colon",
         "[1:00:00 AM] Big Al:x:Yak-3 seat occupied by Big Al:x at 9\n", "Big Al:x",
         "seat occupied by Big Al:x", "Yak-3", "1:00:00 AM"},
        {"' at ' before the token: no seat text",
         "[1:00:00 AM] Al at home seat occupied by Al at 1\n", "Al", "", "AM]", "1:00:00 AM"},
        {"no ' at ': the seat text runs to the end of the piece",
         "[1:00:00 AM] Al:Il-2 seat occupied by Al\n", "Al", "seat occupied by Al", "Il-2",
         "1:00:00 AM"},
    };
    for (const Case& c : cases) {
        const SeatText seat = ExtractSeatText(c.line);
        EXPECT_EQ(seat.seatText, c.seatText) << c.name;
        EXPECT_EQ(ExtractAircraftToken(seat.cutLine, c.pilot), c.aircraft) << c.name;
        EXPECT_EQ(ExtractClockText(seat.cutLine), c.clock) << c.name;
    }
}

TEST(LogRules, MissionStartLine) {
    struct Case {
        std::string_view line, date, name;
    };
    // The date keeps its brackets and is empty when the line has none. The name starts after
    // "net", so it begins with a slash, and it ends before ".mis" or, lacking that, before the
    // line end. The "Mission: ne" row stops before a name could begin and must give an empty one.
    const Case cases[] = {
        {"[Sep 15, 2013 8:33:05 PM] Mission: net/dogfight\\DCG\\Stalingrad.mis is Playing\n",
         "[Sep 15, 2013 8:33:05 PM]", "/dogfight\\DCG\\Stalingrad"},
        {"[Jan 2, 2014 9:00:00 AM] Mission: net/coop/Kuban/Day 1.mis is Playing\n",
         "[Jan 2, 2014 9:00:00 AM]", "/coop/Kuban/Day 1"},
        {"no bracket Mission: net/coop/a.mis\n", "", "/coop/a"},
        {"[d] Mission: net/coop/no-extension\n", "[d]", "/coop/no-extension"},
        {"[d] Mission: ne\n", "[d]", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractDateStamp(c.line), c.date) << c.line;
        EXPECT_EQ(ExtractMissionName(c.line), c.name) << c.line;
    }
    EXPECT_TRUE(IsMissionStart("x Mission: net/coop/a.mis"));
    EXPECT_FALSE(IsMissionStart("x Mission: NET/COOP/a.mis")) << "tokens are case-sensitive";
}

// With a "]" in the text, the clock is what stands before it, less the opening bracket. Without
// one it is the first word as it stands, or the whole text if there is no blank.
TEST(LogRules, ClockText) {
    EXPECT_EQ(ExtractClockText("[8:47:27 PM] x"), "8:47:27 PM");
    EXPECT_EQ(ExtractClockText("09:45:00 Mission END\n"), "09:45:00");
    EXPECT_EQ(ExtractClockText("nothing"), "nothing");
    EXPECT_EQ(ExtractClockText("]x"), "");
    // Only the first 14 characters of a remembered event line are read.
    EXPECT_EQ(ExtractClockText(std::string_view("[Sep 15, 2013 8:33:05 PM] x").substr(0, 14)),
              "[Sep");
    // A two-digit hour is the longest twelve-hour clock: "[12:34:56 PM]" takes 13 characters, so
    // its closing bracket still falls within the 14. The dated stamp above is cut before its
    // bracket and so yields its first word, "[Sep".
    EXPECT_EQ(ExtractClockText(std::string_view("[12:34:56 PM] Ace:Yak-3 x").substr(0, 14)),
              "12:34:56 PM");
}

TEST(LogRules, EventOutcome) {
    struct Case {
        std::string_view line, tag, outcome;
    };
    // The outcome runs from behind the tag to the next " at ". The tag is given without its seat
    // number, so "(0)" and the blank after it are skipped together. If the brackets hold something
    // other than one digit, a single character is skipped instead, which is why "(1x) bailed out"
    // gives "1x) bailed out". With " at " before the tag or right behind it, the outcome is empty.
    const Case cases[] = {
        {"[8:50:00 PM] Ace:Bf-109G-6 shot down by Bob:Yak-3 at 1 2\n", "Ace:Bf-109G-6",
         "shot down by Bob:Yak-3"},
        {"[8:50:00 PM] Seraphim:Bf-110G-2(0) was captured at 1 2\n", "Seraphim:Bf-110G-2",
         "was captured"},
        {"[8:50:00 PM] Seraphim:Bf-110G-2(1x) bailed out at 1 2\n", "Seraphim:Bf-110G-2",
         "1x) bailed out"},
        {"[8:50:00 PM] Seraphim:Bf-110G-2() bailed out at 1 2\n", "Seraphim:Bf-110G-2",
         ") bailed out"},
        {"[8:50:00 PM] landed at 1 2 Ace:Yak-3 x\n", "Ace:Yak-3", ""},
        {"[8:50:00 PM] Ace:Yak-3 at 1 2\n", "Ace:Yak-3", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractOutcome(c.line, c.tag), c.outcome) << c.line;
}

TEST(LogRules, ResultValues) {
    EXPECT_EQ(ExtractResultValue("Name: \tCendic\n", kNameValueOffset), "Cendic");
    EXPECT_EQ(ExtractResultValue("State: \tLanded at Airfield\n", kStateValueOffset),
              "Landed at Airfield");
    // Both spellings of the line put seven characters before the value, so one fixed offset serves
    // "Name: " with a tab and a leading tab with "Name:" and a tab.
    EXPECT_EQ(ExtractResultValue("\tName:\tCendic\n", kNameValueOffset), "Cendic");
    // The line is shorter than the offset, which must give an empty value rather than a read past
    // the end.
    EXPECT_EQ(ExtractResultValue(" Name:", kNameValueOffset), "");
    EXPECT_EQ(ExtractResultValue("State: \tKIA", kStateValueOffset), "KIA")
        << "the last line of a log keeps its last letter";
}

TEST(LogRules, RosterName) {
    struct Case {
        std::string_view line;
        // An empty name and no name are different answers: "seat occupied by  at 1" seats a pilot
        // whose name is empty, while a line without the exact lower-case token gives nullopt.
        std::optional<std::string_view> name;
    };
    // The name ends at the first " at " behind the token, so "Pat at home at 100 200" gives "Pat".
    // An " at " before the token does not matter here, though it costs ExtractSeatText its seat
    // text. Blanks are not trimmed: "Bob " keeps the extra one.
    const Case cases[] = {
        {"[t] A:B seat occupied by Pat at home at 100 200\n", "Pat"},
        {"[t] x at y seat occupied by Pat at 1\n", "Pat"},
        {"[t] A:B seat occupied by  at 1\n", ""},
        {"[t] A:B seat occupied by Bob  at 1\n", "Bob "},
        {"[t] A:B seat occupied by Nobody\n", "Nobody"},
        {"[t] A:B seat occupied by Cut", "Cut"},
        {"[t] A:B Seat occupied by Bob at 1\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractSeatedName(c.line), c.name) << c.line;
}

TEST(Clock, ClockToSeconds) {
    struct Case {
        const char16_t* clock;
        int seconds;
    };
    // The expected values fit a reading by position: hours from characters 0 and 1, minutes from 3
    // and 4, seconds from 6 and 7, with a "0" put in front of a text that is not eight characters
    // long. So "123456789012:00:00" becomes "0123456..." and reads 01, 34 and 67, while "20800:00"
    // already has eight characters and reads 20, 00 and 00. A field stops at its first non-digit,
    // and out-of-range values are neither refused nor reduced.
    const Case cases[] = {
        {u"1:02:03 AM", 1 * 3600 + 2 * 60 + 3},
        {u"10:02:03 AM", 10 * 3600 + 2 * 60 + 3},
        {u"12:00:00 AM", 0},
        {u"12:30:00 AM", 30 * 60},
        {u"12:30:00 PM", 12 * 3600 + 30 * 60},
        {u"1:00:00 PM", 13 * 3600},
        {u"9:15:00 PM", 21 * 3600 + 15 * 60},
        {u"11:59:59 PM", 86399},
        {u"0:05:00 AM", 5 * 60},
        {u"00:00:00 PM", 12 * 3600},
        {u"8:99:99 AM", 8 * 3600 + 99 * 60 + 99},
        {u"13:00:00 PM", 25 * 3600},
        // The hour made two digits again: 99 + 12 keeps "11".
        {u"99:00:00 PM", 11 * 3600},
        {u"8:15:30 XM", 8 * 3600 + 15 * 60 + 30},
        {u"20:15:30", 20 * 3600 + 15 * 60 + 30},
        {u"8:15:30", 8 * 3600 + 15 * 60 + 30},
        {u"8:15:30PM", 2 * 3600},
        {u"8:15:30  PM", 20 * 3600 + 5 * 60},
        {u"ab:cd:ef", 0},
        // A token with nothing before it keeps nothing and goes on.
        {u"AM", 0},
        {u"PM 5", 1 * 3600},
        {u"", 0},
        {u"7", 7 * 3600},
        {u"123456789012:00:00", 1 * 3600 + 34 * 60 + 67},
        // Of the length of a plain clock but not one: read field by field.
        {u"8:15:3x", 8 * 3600 + 15 * 60 + 3},
        {u"8 15 30", 8 * 3600 + 15 * 60 + 30},
        {u"x8:15:30", 15 * 60 + 30},
        {u"18:15-30", 18 * 3600 + 15 * 60 + 30},
        {u"99:99:99", 99 * 3600 + 99 * 60 + 99},
        // Bytes next to the digits' and the colon's, in each place of the common clocks.
        {u"2/:00:00", 2 * 3600},
        {u"20:0/:00", 20 * 3600},
        {u"20:00:0:", 20 * 3600},
        {u"20;00:00", 20 * 3600},
        {u"20:00;00", 20 * 3600 + 0 * 60},
        {u":0:00:00 PM", 12 * 3600},
        {u"9:00:0/ PM", 21 * 3600},
        {u"09:00:00 PM", 21 * 3600},
        {u"12:59:59 PM", 12 * 3600 + 59 * 60 + 59},
        {u"12:59:59 AM", 59 * 60 + 59},
        {u"0:00:00 AM", 0},
        {u"9:15:30 AM", 9 * 3600 + 15 * 60 + 30},
        {u"9:15:30 PN", 9 * 3600 + 15 * 60 + 30},
        {u"9:15:30 AMX", 9 * 3600 + 15 * 60 + 30},
        // A digit in a colon's place.
        {u"20800:00", 20 * 3600},
        {u"2:15830 PM", 14 * 3600 + 15 * 60 + 30},
    };
    for (const Case& c : cases) {
        // Narrowing each unit to one byte loses nothing because the rows hold plain ASCII. It
        // gives the byte overload the same clock, and the failure message a printable one.
        const std::string bytes(c.clock, c.clock + std::char_traits<char16_t>::length(c.clock));
        EXPECT_EQ(ClockToSeconds(c.clock), c.seconds) << bytes;
        // The log's bytes read as their wide text does.
        EXPECT_EQ(ClockToSeconds(std::string_view(bytes)), c.seconds) << bytes;
    }
}

TEST(Clock, FormatElapsed) {
    struct Case {
        const char16_t *start, *end, *elapsed;
    };
    // An end before the start gets one day added, once: one second back is -1 + 86400 = 86399, or
    // "23:59:59". From 99:00:00 to 00:00:00 is -356400 + 86400 = -270000 seconds, still negative,
    // hence "-75:00:00".
    const Case cases[] = {
        {u"8:00:00 PM", u"9:30:15 PM", u"01:30:15"},
        {u"3:00:00 PM", u"3:00:00 PM", u"00:00:00"},
        {u"3:00:01 PM", u"3:00:00 PM", u"23:59:59"},
        {u"10:00:00 AM", u"9:59:59 AM", u"23:59:59"},
        {u"11:50:00 PM", u"12:10:00 AM", u"00:20:00"},
        {u"11:50:00 AM", u"12:10:00 PM", u"00:20:00"},
        {u"12:10:00 PM", u"12:40:00 PM", u"00:30:00"},
        {u"09:45:00", u"10:15:30", u"00:30:30"},
        // Hours are not reduced to a day, and negative spans keep their signs.
        {u"00:00:00", u"99:99:99", u"100:40:39"},
        {u"99:00:00", u"00:00:00", u"-75:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatElapsed(c.start, c.end), c.elapsed);
}

TEST(Clock, DurationsInBothTexts) {
    // Two digits a part below a hundred hours; past them the hours take what they need.
    const std::pair<long long, std::string_view> cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {3599, "00:59:59"},
        {36000, "10:00:00"},
        {359999, "99:59:59"},
        {360000, "100:00:00"},
        {1000 * 3600 + 61, "1000:01:01"},
        {-1, "00:00:-1"},
        {-3661, "-1:-1:-1"},
        {std::numeric_limits<long long>::max(), "2562047788015215:30:07"},
        {std::numeric_limits<long long>::min(), "-2562047788015215:-30:-8"},
    };
    for (const auto& [seconds, text] : cases) {
        // The "x" already in the text shows that the duration is added behind what is there and
        // does not replace it.
        std::string out = "x";
        AppendDuration(seconds, out);
        EXPECT_EQ(out, "x" + std::string(text)) << seconds;
        EXPECT_EQ(FormatDuration(seconds), WideText(text.begin(), text.end())) << seconds;
        // Written in place: the bytes after it are left as they were.
        std::string room(kDurationRoom + 1, '#');
        // The returned pointer marks the end of the text, so its length comes from the difference
        // of the pointers and not from a terminator.
        const char* end = WriteDuration(seconds, room.data());
        EXPECT_EQ(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())), text)
            << seconds;
        // The string is one byte longer than the stated room, and this last byte must survive even
        // the longest durations, those of the type's two limits.
        EXPECT_EQ(room.back(), '#') << seconds;
    }
}

// An end clock a little before the start is lines out of order; far before it, midnight.
TEST(Clock, FlownSeconds) {
    struct Case {
        const char16_t *start, *end;
        std::optional<std::int32_t> flown;
    };
    // Clocks one second apart the wrong way give no time here, where FormatElapsed gives
    // "23:59:59". The border is 43200 seconds: from 20:00:00 back to 08:00:01 is -43199 and
    // refused, while 08:00:00 is -43200 and becomes -43200 + 86400 = 43200.
    const Case cases[] = {
        {u"8:00:00 PM", u"9:30:15 PM", 5415},
        {u"3:00:00 PM", u"3:00:00 PM", 0},
        {u"11:50:00 PM", u"12:10:00 AM", 1200},
        {u"23:59:59", u"00:00:01", 2},
        {u"3:00:01 PM", u"3:00:00 PM", std::nullopt},
        {u"10:00:00 AM", u"9:59:59 AM", std::nullopt},
        {u"20:00:00", u"08:00:01", std::nullopt},
        // Exactly twelve hours back reads as twelve hours past midnight.
        {u"20:00:00", u"08:00:00", 43200},
        {u"20:00:00", u"07:59:59", 43199},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlownSeconds(c.start, c.end), c.flown)
            << std::string(c.start, c.start + std::char_traits<char16_t>::length(c.start));
    }
}

TEST(DateStamp, Layouts) {
    struct Case {
        std::u16string_view stamp;
        std::optional<StampDate> date;
    };
    // StampDate holds year, month, day and seconds of the day, whatever the order in the stamp:
    // "22.3.2009" is day first. Brackets come as a pair or not at all. With AM or PM the hour must
    // be 1 to 12, so "13:33:05 PM" is refused, although ClockToSeconds turns "13:00:00 PM" into 25
    // hours.
    const Case cases[] = {
        {u"[Sep 15, 2013 8:33:05 PM]", StampDate{2013, 9, 15, 20 * 3600 + 33 * 60 + 5}},
        {u"[May 2, 2014 12:01:51 AM]", StampDate{2014, 5, 2, 60 + 51}},
        {u"[Dec 31, 1999 12:00:00 PM]", StampDate{1999, 12, 31, 12 * 3600}},
        {u"[May 5, 2014 20:46:05]", StampDate{2014, 5, 5, 20 * 3600 + 46 * 60 + 5}},
        {u"[May 4, 2014 00:26:14]", StampDate{2014, 5, 4, 26 * 60 + 14}},
        {u"[Jan 10, 2015 9:00:00]", StampDate{2015, 1, 10, 9 * 3600}},
        {u"[22.3.2009 19:56:26]", StampDate{2009, 3, 22, 19 * 3600 + 56 * 60 + 26}},
        {u"[01.12.2010 7:05:00]", StampDate{2010, 12, 1, 7 * 3600 + 5 * 60}},
        {u"Apr 30, 2014 10:33:31 PM", StampDate{2014, 4, 30, 22 * 3600 + 33 * 60 + 31}},
        {u"[Feb 29, 2012 1:00:00 AM]", StampDate{2012, 2, 29, 3600}},
        {u"[29.2.2000 23:59:59]", StampDate{2000, 2, 29, 86399}},
        // Dates and times that do not exist.
        {u"[Feb 30, 2013 8:33:05 PM]", std::nullopt},
        {u"[Feb 29, 2013 8:33:05 PM]", std::nullopt},
        {u"[29.2.1900 10:00:00]", std::nullopt},
        {u"[22.13.2009 19:56:26]", std::nullopt},
        {u"[0.3.2009 19:56:26]", std::nullopt},
        {u"[Sep 31, 2013 8:33:05 PM]", std::nullopt},
        {u"[Sep 15, 2013 0:33:05 PM]", std::nullopt},
        {u"[Sep 15, 2013 13:33:05 PM]", std::nullopt},
        {u"[May 5, 2014 24:00:00]", std::nullopt},
        {u"[May 5, 2014 20:60:05]", std::nullopt},
        {u"[May 5, 2014 20:46:60]", std::nullopt},
        {u"[May 5, 0999 20:46:05]", std::nullopt},
        // Cut short, padded, or not a stamp at all.
        {u"", std::nullopt},
        {u"[]", std::nullopt},
        {u"[", std::nullopt},
        {u"[Sep 15, 2013]", std::nullopt},
        {u"[Sep 15, 2013 8:33 PM]", std::nullopt},
        {u"[Sep 15, 2013 8:33:05 PM", std::nullopt},
        {u"Sep 15, 2013 8:33:05 PM]", std::nullopt},
        {u"[Sep 15, 2013 8:33:05 PM] ", std::nullopt},
        {u"[Sep 15 2013 8:33:05 PM]", std::nullopt},
        {u"[Sept 15, 2013 8:33:05 PM]", std::nullopt},
        {u"[sep 15, 2013 8:33:05 PM]", std::nullopt},
        {u"[Sep 15, 13 8:33:05 PM]", std::nullopt},
        {u"[Sep 15, 2013 8:33:05 pm]", std::nullopt},
        {u"[22.3.09 19:56:26]", std::nullopt},
        {u"[22/3/2009 19:56:26]", std::nullopt},
        {u"[2009-03-22 19:56:26]", std::nullopt},
        {u"[123.3.2009 19:56:26]", std::nullopt},
        {u"[8:33:05 PM]", std::nullopt},
        {u"[d]", std::nullopt},
        {u"[\uFF11\uFF15.3.2009 19:56:26]", std::nullopt},  // fullwidth digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDateStamp(c.stamp), c.date) << ToUtf8(c.stamp);
    }
}

TEST(DateStamp, IsoDates) {
    // The date becomes one number, year * 10000 + month * 100 + day, here 20130000 + 900 + 15.
    // Numbers of this form sort as their dates do, which lets DateRange take them as limits.
    EXPECT_EQ(ParseIsoDate("2013-09-15"), 20130915);
    EXPECT_EQ(ParseIsoDate("2012-02-29"), 20120229);
    // Apart from dates that do not exist, these break the strict form of four, two and two digits
    // with hyphens: an unpadded month, a short year, slashes, a trailing blank, a stray letter.
    for (const char* bad : {"2013-02-29", "2013-13-01", "2013-00-10", "2013-9-15", "13-09-15",
                            "2013/09/15", "2013-09-15 ", "", "0999-01-01", "2013-09-3x"}) {
        EXPECT_EQ(ParseIsoDate(bad), std::nullopt) << bad;
    }
}

// Both ends are included, in every layout of the stamp; an unread stamp is outside a limit.
TEST(DateStamp, Range) {
    const DateRange range{20140502, 20140505};
    struct Case {
        std::u16string_view stamp;
        bool held;
    };
    const Case cases[] = {
        {u"[May 2, 2014 12:01:51 AM]", true},
        {u"[May 1, 2014 11:59:59 PM]", false},
        {u"[May 5, 2014 23:59:59]", true},
        {u"[May 6, 2014 00:00:00]", false},
        {u"[3.5.2014 19:56:26]", true},
        {u"[6.5.2014 19:56:26]", false},
        {u"Apr 30, 2014 10:33:31 PM", false},
        {u"[d]", false},
        {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(range.Holds(c.stamp), c.held) << ToUtf8(c.stamp);
    // The extra parentheses are needed because the macro would otherwise split its argument at the
    // comma inside the braces.
    EXPECT_TRUE((DateRange{20140502, std::nullopt}.Holds(u"[Dec 31, 2099 1:00:00 AM]")));
    EXPECT_FALSE((DateRange{std::nullopt, 20140502}.Holds(u"[d]")));
    // With neither limit set, even a stamp that cannot be read is held; one limit, as in the line
    // above, is enough to shut it out.
    EXPECT_TRUE(DateRange{}.Holds(u"[d]"));
}

}  // namespace
}  // namespace sortiebook
