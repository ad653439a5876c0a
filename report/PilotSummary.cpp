#include "report/PilotSummary.h"

#include <algorithm>

#include "report/ReportLine.h"

namespace sortiebook {

void PilotSummary::Add(const MissionRecord& mission) {
    if (missions++ == 0) firstDate = mission.dateStamp;
    lastDate = mission.dateStamp;
    auto it = std::find_if(aircraft.begin(), aircraft.end(), [&](const AircraftTally& row) {
        return row.aircraft == mission.aircraft;
    });
    if (it == aircraft.end()) it = aircraft.insert(it, AircraftTally{mission.aircraft});
    ++it->missions;
    if (const auto elapsed = ElapsedSeconds(mission)) {
        it->seconds += *elapsed;
        seconds += *elapsed;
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
