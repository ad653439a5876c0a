// A pilot's missions added up: how many, the time flown, the first and last mission's date,
// and the same per aircraft. Built from the missions a scan reports, so one pilot's summary
// and every pilot's summaries of a server come out the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/HistoryScan.h"
#include "text/WideText.h"

namespace sortiebook {

struct AircraftTally {
    WideText aircraft;
    long long missions = 0;
    long long seconds = 0;  // of the missions with both clocks
};

struct PilotSummary {
    long long missions = 0;
    long long seconds = 0;  // the time flown: the elapsed times of the missions with both clocks
    // Missions whose end clock steps back less than half a day from the start: lines out of
    // order, counted among the missions but adding nothing to the time flown.
    long long clockOutOfOrder = 0;
    // With `seatChangesApart` (every sortie reported), a sortie with no time (its seat left
    // in the second it was taken, or before any sighting, as for the refly menu) is a seat
    // change, counted here and not among the missions.
    bool seatChangesApart = false;
    long long seatChanges = 0;
    WideText firstDate;  // the date stamps of the first and the last mission
    WideText lastDate;
    std::vector<AircraftTally> aircraft;  // in order of first appearance

    void Add(const MissionRecord& mission);
    // Adds the summary of the missions that came after these.
    void Append(const PilotSummary& later);
    // The most flown aircraft first (by time, then by missions); equal ones in order of
    // first appearance.
    std::vector<AircraftTally> MostFlownFirst() const;

    // The summary as bytes, to be kept outside memory, and back: FromBytes reads one from the
    // front of the bytes, and moves past it.
    void AppendBytes(std::string& bytes) const;
    static PilotSummary FromBytes(std::string_view& bytes);
};

}  // namespace sortiebook
