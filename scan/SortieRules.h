// The rules of a pilot's missions and sorties, as both scans apply them: HistoryScan for one
// pilot, ServerScan for every pilot at once. What opens a mission, what seats a pilot, what
// a sortie's values are, what ends it and what is written then all live here; each scan only
// keeps the values its own way and finds the lines that concern a pilot.
//
// The rules that act on a sortie take it as `Sortie`, the scan's own view of one pilot's
// sortie, which offers:
//   void SetEnd(std::string_view clock);      the end clock
//   void SetStatus(std::string_view status);  the status text
//   void SetSighting(std::string_view line);  the latest line naming the actor
//   std::string_view LastSighting();          valid through SetEnd and SetStatus
//   std::string_view ActorTag();              the pilot's tag in its aircraft (PutTag)
//   std::string_view SeatTag();               the same with the crew position (PutTag)
//   void Write(bool withStatus);              reports the mission with its values
// and gives the pilot's phase after the rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "log/LogRules.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook {

enum class ScanPhase { SeekingMission, AwaitingSeat, Flying, SeekingResult, AwaitingState };

// Which kinds of mission the scan opens.
struct MissionKinds {
    bool coop = false;
    bool dogfight = false;
};

// Which missions the scan knows, and how many sorties of a dogfight-style mission it reports.
enum class MissionFolders {
    Net,  // missions under "net/coop" and "net/dogfight" only
    Any,  // a mission in any folder: cooperative under a "coop" folder, dogfight-style else
};
struct ScanModes {
    MissionFolders missions = MissionFolders::Net;
    // Every sortie of a dogfight-style mission, not only its first.
    bool everySortie = false;

    bool operator==(const ScanModes&) const = default;
};

// One mission the pilot flew, its values decoded.
struct MissionRecord {
    WideText dateStamp;
    WideText missionName;
    WideText startClock;
    WideText endClock;
    WideText aircraft;
    WideText statusText;
    // Whether the line is written with its Status column.
    bool hasStatus = false;
};

// Whether the mission path holds `kind` ("/coop", "/dogfight") followed by a separator.
bool NameHasKind(std::string_view missionName, std::string_view kind);

// What every mission start holds, as the modes read mission lines.
std::string_view MissionStartKey(const ScanModes& modes);
// Whether the piece starts a mission, of any kind, as the modes read mission lines.
bool IsMissionStartUnder(std::string_view piece, const ScanModes& modes);
// Whether it starts a mission of a kind asked for.
bool OpensMissionOfKinds(std::string_view piece, MissionKinds kinds, const ScanModes& modes);

// A mission as its start line gives it: its name, and whether it is flown by the cooperative
// or the dogfight rules (neither, for a net/ mission of another folder).
struct MissionStart {
    std::string_view name;
    bool coop = false;
    bool dogfight = false;
};
MissionStart ReadMissionStart(std::string_view piece, MissionKinds kinds, const ScanModes& modes);

// The open mission's values, as bytes of the log: every pilot in it shares them.
struct OpenMission {
    std::string dateStamp;
    std::string name;
    bool coop = false;      // flown by the cooperative rules
    bool dogfight = false;  // or by the dogfight rules

    // Opens the mission the piece starts when it is of a kind asked for; else it stays closed
    // (false).
    bool Open(std::string_view piece, MissionKinds kinds, const ScanModes& modes);
    void Close();
    void Decode(const CodePage& codePage, MissionRecord& record) const;
};

// A sortie's own values, as bytes of the log.
struct SortieText {
    std::string_view startClock;
    std::string_view endClock;
    std::string_view aircraft;
    std::string_view status;
};
// Decodes them into the record; the status only when the mission is written with one.
void DecodeSortie(const CodePage& codePage, const SortieText& sortie, bool withStatus,
                  MissionRecord& record);

// Whether the seat line seats the pilot: its seat text is the token followed by exactly the
// pilot's name.
bool SeatsPilot(const SeatText& seat, std::string_view pilot);

// A sortie as the cut seat line that starts it gives it.
struct SeatValues {
    std::string_view token;     // the aircraft word, its crew position included
    std::string_view aircraft;  // the aircraft word up to its crew position
    std::string_view startClock;
};
SeatValues ReadSeat(std::string_view cutSeatLine, std::string_view pilot);

// The tag event lines name a pilot in an aircraft by: the name, ":", the aircraft word.
void PutTag(std::string& tag, std::string_view pilot, std::string_view aircraft);

// Where "Mission END" leaves a pilot in `phase` of a mission: one awaiting a seat takes none
// after it, a cooperative mission's flight seeks its result, any other flight is over.
ScanPhase PhaseAfterMissionEnd(ScanPhase phase, bool coop);

// "Mission END" for a pilot in `phase`: a flight ends at the line's clock, and one whose
// mission it closes is written without its Status.
template <class Sortie>
ScanPhase AtMissionEnd(Sortie& sortie, ScanPhase phase, std::string_view piece, bool coop) {
    const ScanPhase next = PhaseAfterMissionEnd(phase, coop);
    if (phase == ScanPhase::Flying) {
        sortie.SetEnd(ExtractClockText(piece));
        if (next == ScanPhase::SeekingMission) sortie.Write(false);
    }
    return next;
}

// A mission start closes the mission before it for every pilot (its "Mission END" missing):
// a flight ends at the clock of the line before the start, and a flight or a result not yet
// read is written without its Status. The pilot then seeks a mission.
template <class Sortie>
void CloseAtMissionStart(Sortie& sortie, ScanPhase phase, std::string_view previousPrefix) {
    if (phase == ScanPhase::Flying) {
        sortie.SetEnd(ExtractClockText(previousPrefix.substr(0, kStampWindow)));
    }
    if (phase == ScanPhase::Flying || phase == ScanPhase::SeekingResult ||
        phase == ScanPhase::AwaitingState) {
        sortie.Write(false);
    }
}

// The log's end: a result not yet read is written without its Status; a flight is not.
template <class Sortie>
void CloseAtLogEnd(Sortie& sortie, ScanPhase phase) {
    if (phase == ScanPhase::SeekingResult || phase == ScanPhase::AwaitingState) {
        sortie.Write(false);
    }
}

// A dogfight sortie ends at its latest sighting: the end clock is that line's, the status is
// its outcome, and the mission is written with its Status (both empty without a sighting).
// The pilot then awaits its next seat when every sortie is reported, or its next mission.
template <class Sortie>
ScanPhase EndSortie(Sortie& sortie, const ScanModes& modes) {
    const std::string_view sighting = sortie.LastSighting();
    sortie.SetEnd(ExtractClockText(sighting.substr(0, kStampWindow)));
    std::string_view status;
    if (Contains(sighting, kAt)) {
        const std::string_view seatTag = sortie.SeatTag();
        status = ExtractOutcome(sighting, seatTag.substr(0, seatTag.find('(')));
    }
    sortie.SetStatus(status);
    sortie.Write(true);
    return modes.everySortie ? ScanPhase::AwaitingSeat : ScanPhase::SeekingMission;
}

// A line that names a pilot flying a dogfight: one that names the pilot in its aircraft is
// the latest sighting; any other ends the sortie (and may itself seat the pilot anew).
template <class Sortie>
ScanPhase OnNamingLine(Sortie& sortie, std::string_view piece, const ScanModes& modes) {
    if (Contains(piece, sortie.ActorTag())) {
        sortie.SetSighting(piece);
        return ScanPhase::Flying;
    }
    return EndSortie(sortie, modes);
}

// The pilot a result block's "Name:" line names; none for another line. The pilot's flight
// then awaits the block's "State:".
std::optional<std::string_view> ResultName(std::string_view piece);
// The status a "State:" line gives; none for another line.
std::optional<std::string_view> ResultState(std::string_view piece);

// The result's "State:" line: the mission is written with its status, and the pilot seeks
// the next mission.
template <class Sortie>
ScanPhase TakeResult(Sortie& sortie, std::string_view status) {
    sortie.SetStatus(status);
    sortie.Write(true);
    return ScanPhase::SeekingMission;
}

}  // namespace sortiebook
