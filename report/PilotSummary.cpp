#include "report/PilotSummary.h"

#include <algorithm>

#include "log/Clock.h"

namespace sortiebook {

namespace {

AircraftTally& TallyOf(std::vector<AircraftTally>& tallies, const WideText& aircraft) {
    auto it = std::find_if(tallies.begin(), tallies.end(), [&](const AircraftTally& row) {
        return SameText(row.aircraft, aircraft);
    });
    if (it == tallies.end()) it = tallies.insert(it, AircraftTally{aircraft});
    return *it;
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
        return a.seconds != b.seconds ? a.seconds > b.seconds : a.missions > b.missions;
    });
    return rows;
}

}  // namespace sortiebook
