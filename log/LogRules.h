// The tokens of the event log and the rules that cut fields out of a line. Every token test
// is an exact, case-sensitive substring test, every cut is made at the first occurrence,
// and offsets count bytes. The rules work on the 8-bit line and give views into it; the
// caller decodes what it keeps.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace sortiebook {

inline constexpr std::string_view kCoopStart = "Mission: net/coop";
inline constexpr std::string_view kDogfightStart = "Mission: net/dogfight";
inline constexpr std::string_view kMissionKey = "Mission:";
// What starts a mission kept in any folder: the key, then a ".mis" after it.
inline constexpr std::string_view kAnyFolderMissionKey = "Mission: ";
// What every mission start under net/ holds.
inline constexpr std::string_view kNetMissionKey = "Mission: net/";
inline constexpr std::string_view kMissionFileEnd = ".mis";
inline constexpr std::string_view kMissionEnd = "Mission END";
inline constexpr std::string_view kSeatToken = "seat occupied by ";
inline constexpr std::string_view kAt = " at ";
inline constexpr std::string_view kNameKey = "Name:";
inline constexpr std::string_view kStateKey = "State:";
inline constexpr std::size_t kNameValueOffset = 7;
inline constexpr std::size_t kStateValueOffset = 8;
// The part of a remembered event line that holds its time stamp.
inline constexpr std::size_t kStampWindow = 14;

inline bool Contains(std::string_view line, std::string_view token) {
    return line.find(token) != std::string_view::npos;
}

// The line without its final line feed.
inline std::string_view WithoutLineFeed(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

// Whether the line starts a mission of either kind, whatever the toggles say.
inline bool IsMissionStart(std::string_view line) {
    return Contains(line, kCoopStart) || Contains(line, kDogfightStart);
}

// Whether the line starts a mission kept in any folder: it holds "Mission: " and, after its
// first "Mission: ", ".mis".
bool IsAnyFolderMissionStart(std::string_view line);

// The whole mission path of such a line: from its first "Mission: " on, up to the first
// ".mis" after it.
std::string_view ExtractAnyFolderMissionName(std::string_view line);

// Whether a folder of the mission path (its parts split at "/" and "\", the last part left
// out) is "coop" in any letter case.
bool HasCoopFolder(std::string_view missionPath);

// The text from the line's first byte through its first "]"; empty without one.
std::string_view ExtractDateStamp(std::string_view line);

// The text from 12 bytes after the first "Mission:" up to the ".mis" that follows it (the
// end of the line, its line feed left out, when none follows).
std::string_view ExtractMissionName(std::string_view line);

// The text between the first byte and the first "]"; without "]", the text before the first
// blank; without either, the whole text.
std::string_view ExtractClockText(std::string_view text);

// The seat line cut before its first " at " (without its line feed when it has none), and
// the seat text: that cut line from its first "seat occupied by " on, or empty.
struct SeatText {
    std::string_view cutLine;
    std::string_view seatText;
};
SeatText ExtractSeatText(std::string_view line);

// The aircraft word of a cut seat line: after the line's first blank, past the first
// "<pilot>:" when there is one, up to the next blank.
std::string_view ExtractAircraftToken(std::string_view cutSeatLine, std::string_view pilot);

// The outcome of an event line: after the first occurrence of `tag` (and a crew position
// such as "(0)" right after it) and one more character, up to the line's first " at ".
// Empty when the tag does not stand before that " at ".
std::string_view ExtractOutcome(std::string_view line, std::string_view tag);

// The value of a result line ("Name:" at offset 7, "State:" at offset 8), without the line's
// final line feed; empty when the line is shorter.
std::string_view ExtractResultValue(std::string_view line, std::size_t offset);

// The pilot name of a seat line as the roster takes it: after the first "seat occupied by "
// up to the first " at " that follows (to the end of the line, without its line feed, when
// none follows); nullopt when the line holds no token.
std::optional<std::string_view> ExtractSeatedName(std::string_view line);
// The same name where the line's first token stands at `token`, already found.
std::string_view SeatedNameAt(std::string_view line, std::size_t token);

}  // namespace sortiebook
