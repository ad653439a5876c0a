/*
 * Cuts fields out of one event-log line by searching for fixed tokens, and hands back views into
 * the caller's bytes, so a result lasts only as long as the line it came from. Nothing is kept
 * between calls. ExtractSeatText runs before ExtractAircraftToken, which works on the cut line it
 * gives. Where a token is missing, a function falls back to an empty view, to nullopt or to the
 * rest of its text.
 */
#include "log/LogRules.h"

#include <algorithm>

namespace sortiebook {

namespace {
constexpr auto npos = std::string_view::npos;
constexpr std::size_t kMissionNameSkip = 12;  // "Mission: net"
}  // namespace

std::string_view ExtractDateStamp(std::string_view line) {
    const auto close = line.find(']');
    return close == npos ? std::string_view() : line.substr(0, close + 1);
}

std::string_view ExtractMissionName(std::string_view line) {
    const auto key = line.find(kMissionKey);
    if (key == npos) return {};
    // The skip ends before the slash, so "Mission: net/coop/a.mis" gives "/coop/a".
    const std::size_t start = key + kMissionNameSkip;
    // Searched from the key, not from `start`, so the end can stand before the start: in "Mission:
    // a.mis" it is at 10 and the start at 12. The test below then gives an empty name and also
    // keeps substr within a short line.
    auto end = line.find(kMissionFileEnd, key);
    if (end == npos) end = WithoutLineFeed(line).size();
    if (start >= end) return {};
    return line.substr(start, end - start);
}

namespace {
// The position of the first ".mis" after the first "Mission: ", and that key's end.
struct AnyFolderMission {
    std::size_t nameStart = npos;
    std::size_t fileEnd = npos;
};
AnyFolderMission FindAnyFolderMission(std::string_view line) {
    const auto key = line.find(kAnyFolderMissionKey);
    if (key == npos) return {};
    const std::size_t start = key + kAnyFolderMissionKey.size();
    // `nameStart` is set even when no ".mis" follows, so callers test `fileEnd`.
    return {start, line.find(kMissionFileEnd, start)};
}
}  // namespace

bool IsAnyFolderMissionStart(std::string_view line) {
    return FindAnyFolderMission(line).fileEnd != npos;
}

std::string_view ExtractAnyFolderMissionName(std::string_view line) {
    const AnyFolderMission found = FindAnyFolderMission(line);
    if (found.fileEnd == npos) return {};
    return line.substr(found.nameStart, found.fileEnd - found.nameStart);
}

bool HasCoopFolder(std::string_view missionPath) {
    // Every part that a separator ends is a folder; what follows the last one is the file.
    std::size_t partStart = 0;
    for (std::size_t i = 0; i < missionPath.size(); ++i) {
        if (missionPath[i] != '/' && missionPath[i] != '\\') continue;
        const std::string_view part = missionPath.substr(partStart, i - partStart);
        if (part.size() == 4 && std::equal(part.begin(), part.end(), "coop", [](char a, char b) {
                // Folds only the letters A to Z, whatever the locale.
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
            })) {
            return true;
        }
        partStart = i + 1;
    }
    return false;
}

std::string_view ExtractClockText(std::string_view text) {
    if (const auto close = text.find(']'); close != npos) {
        // With "]" as the first byte, `close - 1` would wrap round and the cut would run to the
        // end of the text.
        return close == 0 ? std::string_view() : text.substr(1, close - 1);
    }
    if (const auto blank = text.find(' '); blank != npos) return text.substr(0, blank);
    return text;
}

SeatText ExtractSeatText(std::string_view line) {
    SeatText result;
    const auto at = line.find(kAt);
    result.cutLine = at == npos ? WithoutLineFeed(line) : line.substr(0, at);
    // Looked for in the cut line only: a token after the first " at " leaves the seat text empty.
    if (const auto token = result.cutLine.find(kSeatToken); token != npos) {
        result.seatText = result.cutLine.substr(token);
    }
    return result;
}

std::string_view ExtractAircraftToken(std::string_view cutSeatLine, std::string_view pilot) {
    std::string_view rest;
    if (const auto blank = cutSeatLine.find(' '); blank != npos)
        rest = cutSeatLine.substr(blank + 1);
    // The first occurrence of the pilot's name followed by ":".
    for (std::size_t from = 0;;) {
        const auto hit = rest.find(pilot, from);
        // A name that ends the text has no room for ":", and later hits would end no earlier, so
        // the search stops with `rest` uncut.
        if (hit == npos || hit + pilot.size() >= rest.size()) break;
        if (rest[hit + pilot.size()] == ':') {
            rest.remove_prefix(hit + pilot.size() + 1);
            break;
        }
        // One byte on rather than a whole name, so that overlapping occurrences are tried too.
        from = hit + 1;
    }
    return rest.substr(0, rest.find(' '));
}

std::string_view ExtractOutcome(std::string_view line, std::string_view tag) {
    // Without " at " the cut is the whole line, its line feed included.
    const auto cut = line.substr(0, line.find(kAt));
    const auto hit = cut.find(tag);
    if (hit == npos) return {};
    std::size_t pos = hit + tag.size();
    // A crew position right after the tag, such as "(0)", belongs to the actor.
    if (pos < cut.size() && cut[pos] == '(') {
        std::size_t digits = pos + 1;
        while (digits < cut.size() && cut[digits] >= '0' && cut[digits] <= '9') ++digits;
        // Needs at least one digit and the closing bracket. For the tag "Bob" in "Bob(0) was
        // killed", `pos` goes from 3 to 6, then past the blank to 7.
        if (digits > pos + 1 && digits < cut.size() && cut[digits] == ')') pos = digits + 1;
    }
    ++pos;  // the blank after the actor
    return pos >= cut.size() ? std::string_view() : cut.substr(pos);
}

std::string_view ExtractResultValue(std::string_view line, std::size_t offset) {
    line = WithoutLineFeed(line);
    return offset >= line.size() ? std::string_view() : line.substr(offset);
}

std::optional<std::string_view> ExtractSeatedName(std::string_view line) {
    const auto token = line.find(kSeatToken);
    if (token == npos) return std::nullopt;
    return SeatedNameAt(line, token);
}

std::string_view SeatedNameAt(std::string_view line, std::size_t token) {
    // The token ends in a blank, so dropping the line feed cannot put this start past the end. An
    // " at " before the token plays no part.
    auto name = WithoutLineFeed(line).substr(token + kSeatToken.size());
    return name.substr(0, name.find(kAt));
}

}  // namespace sortiebook
