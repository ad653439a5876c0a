/*
 * Adds missions into totals and one row per aircraft, and turns the result into bytes and back.
 * Add counts a sortie either as a seat change or as a mission, and only a mission reaches the
 * dates, totals and rows. Append joins a later summary to this one. Both need their input in order
 * of time, since the dates are taken from what arrives first and last and are not compared.
 * AppendBytes and FromBytes go through the same fields in the same order, with no tags between
 * them, so a change to one needs the same change in the other.
 */
#include "report/PilotSummary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "log/Clock.h"

namespace sortiebook {

namespace {

// Finds the aircraft's row or adds one at the end, which keeps the rows in order of first
// appearance. The reference holds only until the next insertion, as the vector may move its rows.
AircraftTally& TallyOf(std::vector<AircraftTally>& tallies, const WideText& aircraft) {
    auto it = std::find_if(tallies.begin(), tallies.end(), [&](const AircraftTally& row) {
        return SameText(row.aircraft, aircraft);
    });
    if (it == tallies.end()) it = tallies.insert(it, AircraftTally{aircraft});
    return *it;
}

void PutNumber(std::string& bytes, long long value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof raw);
}

// The view must still hold a whole number, in the byte order of the machine that wrote it. The
// copy is by memcpy because the number may start at any address.
long long TakeNumber(std::string_view& bytes) {
    long long value;
    std::memcpy(&value, bytes.data(), sizeof value);
    bytes.remove_prefix(sizeof value);
    return value;
}

// The size goes first and counts characters, not bytes: a text of three is a number followed by
// six bytes.
void PutText(std::string& bytes, const WideText& text) {
    PutNumber(bytes, static_cast<long long>(text.size()));
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

WideText TakeText(std::string_view& bytes) {
    const auto size = static_cast<std::size_t>(TakeNumber(bytes));
    WideText text(size, u'\0');
    std::memcpy(text.data(), bytes.data(), size * sizeof(char16_t));
    bytes.remove_prefix(size * sizeof(char16_t));
    return text;
}

}  // namespace

void PilotSummary::Add(const MissionRecord& mission) {
    const bool bothClocks = !mission.startClock.empty() && !mission.endClock.empty();
    // The time flown, when both clocks give one (a clock out of order gives none).
    bool hasFlown = false;
    std::int32_t flown = 0;
    if (bothClocks) {
        if (const auto time = FlownSeconds(mission.startClock, mission.endClock)) {
            hasFlown = true;
            flown = *time;
        }
    }
    // No time: no sighting after the seat line, or none later than it.
    if (seatChangesApart && (!bothClocks || (hasFlown && flown == 0))) {
        ++seatChanges;
        return;
    }
    // Seat changes have returned above, so they set neither date.
    if (missions++ == 0) firstDate = mission.dateStamp;
    lastDate = mission.dateStamp;
    AircraftTally& tally = TallyOf(aircraft, mission.aircraft);
    ++tally.missions;
    if (hasFlown) {
        tally.seconds += flown;
        seconds += flown;
    } else if (bothClocks) {
        ++clockOutOfOrder;
    }
}

void PilotSummary::Append(const PilotSummary& later) {
    // Added before the return below: a summary of seat changes alone has no missions, yet its
    // count must be kept.
    seatChanges += later.seatChanges;
    if (later.missions == 0) return;
    if (missions == 0) firstDate = later.firstDate;
    lastDate = later.lastDate;
    missions += later.missions;
    seconds += later.seconds;
    clockOutOfOrder += later.clockOutOfOrder;
    for (const AircraftTally& row : later.aircraft) {
        AircraftTally& tally = TallyOf(aircraft, row.aircraft);
        tally.missions += row.missions;
        tally.seconds += row.seconds;
    }
}

std::vector<AircraftTally> PilotSummary::MostFlownFirst() const {
    std::vector<AircraftTally> rows = aircraft;
    std::stable_sort(rows.begin(), rows.end(), [](const AircraftTally& a, const AircraftTally& b) {
        // With 600 seconds each, a row of three missions goes before a row of one.
        return a.seconds != b.seconds ? a.seconds > b.seconds : a.missions > b.missions;
    });
    return rows;
}

void PilotSummary::AppendBytes(std::string& bytes) const {
    PutNumber(bytes, missions);
    PutNumber(bytes, seconds);
    PutNumber(bytes, clockOutOfOrder);
    PutNumber(bytes, seatChangesApart ? 1 : 0);
    PutNumber(bytes, seatChanges);
    PutText(bytes, firstDate);
    PutText(bytes, lastDate);
    PutNumber(bytes, static_cast<long long>(aircraft.size()));
    for (const AircraftTally& tally : aircraft) {
        PutText(bytes, tally.aircraft);
        PutNumber(bytes, tally.missions);
        PutNumber(bytes, tally.seconds);
    }
}

PilotSummary PilotSummary::FromBytes(std::string_view& bytes) {
    PilotSummary summary;
    summary.missions = TakeNumber(bytes);
    summary.seconds = TakeNumber(bytes);
    summary.clockOutOfOrder = TakeNumber(bytes);
    summary.seatChangesApart = TakeNumber(bytes) != 0;
    summary.seatChanges = TakeNumber(bytes);
    summary.firstDate = TakeText(bytes);
    summary.lastDate = TakeText(bytes);
    summary.aircraft.resize(static_cast<std::size_t>(TakeNumber(bytes)));
    for (AircraftTally& tally : summary.aircraft) {
        tally.aircraft = TakeText(bytes);
        tally.missions = TakeNumber(bytes);
        tally.seconds = TakeNumber(bytes);
    }
    return summary;
}

}  // namespace sortiebook
