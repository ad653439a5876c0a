/*
 * Turns single log pieces into decisions for the scans: whether a mission opens and under which
 * rules, who a seat line seats, and which phase follows a mission's end. The rule templates in the
 * header call some of these functions and leave storage to their sortie type. Text stays in the
 * log's bytes until a Decode step fills the record. Views returned here own nothing, so
 * OpenMission copies the name and date stamp it keeps.
 */
#include "scan/SortieRules.h"

namespace sortiebook {

bool NameHasKind(std::string_view missionName, std::string_view kind) {
    // Folders are separated by "/" or, as servers on Windows write them, by "\".
    for (std::size_t from = 0;;) {
        const auto hit = missionName.find(kind, from);
        if (hit == std::string_view::npos) return false;
        const std::size_t next = hit + kind.size();
        // With "/coop" in "net/coop/a.mis" the hit is 3 and next is 8, a separator, so it counts.
        // In "net/cooper/a.mis" position 8 is "e", so it does not. A match at the very end of the
        // name fails the size test.
        if (next < missionName.size() && (missionName[next] == '/' || missionName[next] == '\\')) {
            return true;
        }
        // The search goes on past a rejected hit, so "/cooper/coop/" still matches at its second
        // folder.
        from = hit + 1;
    }
}

std::string_view MissionStartKey(const ScanModes& modes) {
    return modes.missions == MissionFolders::Any ? kAnyFolderMissionKey : kNetMissionKey;
}

bool IsMissionStartUnder(std::string_view piece, const ScanModes& modes) {
    if (modes.missions == MissionFolders::Any) return IsAnyFolderMissionStart(piece);
    return IsMissionStart(piece);
}

bool OpensMissionOfKinds(std::string_view piece, MissionKinds kinds, const ScanModes& modes) {
    if (modes.missions == MissionFolders::Any) {
        // Dogfight is the fallback below, so without this test every ordinary line would count as
        // a dogfight start.
        if (!IsAnyFolderMissionStart(piece)) return false;
        return HasCoopFolder(ExtractAnyFolderMissionName(piece)) ? kinds.coop : kinds.dogfight;
    }
    return (kinds.coop && Contains(piece, kCoopStart)) ||
           (kinds.dogfight && Contains(piece, kDogfightStart));
}

MissionStart ReadMissionStart(std::string_view piece, MissionKinds kinds, const ScanModes& modes) {
    MissionStart start;
    if (modes.missions == MissionFolders::Any) {
        start.name = ExtractAnyFolderMissionName(piece);
        const bool coopFolder = HasCoopFolder(start.name);
        start.coop = kinds.coop && coopFolder;
        start.dogfight = kinds.dogfight && !coopFolder;
    } else {
        start.name = ExtractMissionName(piece);
        start.coop = kinds.coop && NameHasKind(start.name, "/coop");
        start.dogfight = kinds.dogfight && NameHasKind(start.name, "/dogfight");
    }
    return start;
}

bool OpenMission::Open(std::string_view piece, MissionKinds kinds, const ScanModes& modes) {
    // Closing first means a start of an unwanted kind also clears the previous mission's values.
    Close();
    if (!OpensMissionOfKinds(piece, kinds, modes)) return false;
    dateStamp.assign(ExtractDateStamp(piece));
    const MissionStart start = ReadMissionStart(piece, kinds, modes);
    name.assign(start.name);
    coop = start.coop;
    dogfight = start.dogfight;
    return true;
}

void OpenMission::Close() {
    dateStamp.clear();
    name.clear();
    coop = dogfight = false;
}

void OpenMission::Decode(const CodePage& codePage, MissionRecord& record) const {
    codePage.Decode(dateStamp, record.dateStamp);
    codePage.Decode(name, record.missionName);
}

void DecodeSortie(const CodePage& codePage, const SortieText& sortie, bool withStatus,
                  MissionRecord& record) {
    codePage.Decode(sortie.startClock, record.startClock);
    codePage.Decode(sortie.endClock, record.endClock);
    codePage.Decode(sortie.aircraft, record.aircraft);
    record.hasStatus = withStatus;
    codePage.Decode(withStatus ? sortie.status : std::string_view(), record.statusText);
}

bool SeatsPilot(const SeatText& seat, std::string_view pilot) {
    // The exact length stops "Bob" from matching a seat held by "BigBob", which ends the same way.
    return seat.seatText.size() == kSeatToken.size() + pilot.size() &&
           seat.seatText.ends_with(pilot);
}

SeatValues ReadSeat(std::string_view cutSeatLine, std::string_view pilot) {
    SeatValues seat;
    seat.token = ExtractAircraftToken(cutSeatLine, pilot);
    // "P-51D(0)" gives "P-51D"; without a "(" find returns npos and substr keeps the whole token.
    seat.aircraft = seat.token.substr(0, seat.token.find('('));
    seat.startClock = ExtractClockText(cutSeatLine);
    return seat;
}

void PutTag(std::string& tag, std::string_view pilot, std::string_view aircraft) {
    // Neither view may point into tag, since assign overwrites it before the aircraft is appended.
    tag.assign(pilot).append(":").append(aircraft);
}

ScanPhase PhaseAfterMissionEnd(ScanPhase phase, bool coop) {
    switch (phase) {
        case ScanPhase::AwaitingSeat:
            return ScanPhase::SeekingMission;
        case ScanPhase::Flying:
            return coop ? ScanPhase::SeekingResult : ScanPhase::SeekingMission;
        default:
            // Pilots already seeking a result or awaiting its state keep their phase, so a
            // repeated end line does not disturb them.
            return phase;
    }
}

std::optional<std::string_view> ResultName(std::string_view piece) {
    if (!Contains(piece, kNameKey)) return std::nullopt;
    return ExtractResultValue(piece, kNameValueOffset);
}

std::optional<std::string_view> ResultState(std::string_view piece) {
    if (!Contains(piece, kStateKey)) return std::nullopt;
    return ExtractResultValue(piece, kStateValueOffset);
}

}  // namespace sortiebook
