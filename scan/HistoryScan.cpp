#include "scan/HistoryScan.h"

#include "log/LogRules.h"

namespace sortiebook {

namespace {

// "Mission END" and both mission starts hold it.
constexpr std::string_view kMissionWord = "Mission";
// Both mission starts hold it.

}  // namespace

bool NameHasKind(std::string_view missionName, std::string_view kind) {
    // Folders are separated by "/" or, as servers on Windows write them, by "\".
    for (std::size_t from = 0;;) {
        const auto hit = missionName.find(kind, from);
        if (hit == std::string_view::npos) return false;
        const std::size_t next = hit + kind.size();
        if (next < missionName.size() && (missionName[next] == '/' || missionName[next] == '\\')) {
            return true;
        }
        from = hit + 1;
    }
}

HistoryScan::HistoryScan(std::string_view pilot, MissionKinds kinds, const CodePage& codePage,
                         MissionSink& sink, ScanModes modes)
    : pilot_(pilot),
      seatKey_(std::string(kSeatToken) + pilot_),
      flyingNeedles_{kMissionWord, pilot_},
      seatNeedles_{kMissionWord, seatKey_},
      kinds_(kinds),
      modes_(modes),
      codePage_(codePage),
      sink_(sink) {}

std::span<const std::string_view> HistoryScan::Needles() const {
    static constexpr std::string_view kStarts[] = {kNetMissionKey};
    static constexpr std::string_view kMission[] = {kMissionWord};
    static constexpr std::string_view kName[] = {kNameKey, kNetMissionKey};
    static constexpr std::string_view kState[] = {kStateKey, kNetMissionKey};
    // With missions in any folder, "Mission: " stands where "Mission: net/" does.
    static constexpr std::string_view kAnyStarts[] = {kAnyFolderMissionKey};
    static constexpr std::string_view kAnyName[] = {kNameKey, kAnyFolderMissionKey};
    static constexpr std::string_view kAnyState[] = {kStateKey, kAnyFolderMissionKey};
    const bool any = modes_.missions == MissionFolders::Any;
    switch (phase_) {
        case ScanPhase::SeekingMission:
            if (any) return kAnyStarts;
            return kStarts;
        case ScanPhase::AwaitingSeat:
            return seatNeedles_;
        case ScanPhase::Flying:
            // A dogfight sortie watches every line that names the pilot.
            if (IsDogfight()) return flyingNeedles_;
            return kMission;
        case ScanPhase::SeekingResult:
            if (any) return kAnyName;
            return kName;
        case ScanPhase::AwaitingState:
            if (any) return kAnyState;
            return kState;
    }
    return kMission;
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

void HistoryScan::OnPiece(std::string_view piece, std::string_view previousPrefix) {
    // A mission start closes a mission whose "Mission END" is missing, then opens its own.
    if (phase_ != ScanPhase::SeekingMission && IsMissionStartUnder(piece, modes_)) {
        if (phase_ == ScanPhase::Flying) {
            SetEndClock(ExtractClockText(previousPrefix.substr(0, kStampWindow)));
            Write(false);
        } else if (phase_ != ScanPhase::AwaitingSeat) {
            Write(false);
        }
        CloseMission();
    }

    switch (phase_) {
        case ScanPhase::SeekingMission:
            if (OpensMissionOfKinds(piece, kinds_, modes_)) OpenMission(piece);
            break;

        case ScanPhase::AwaitingSeat:
            AwaitSeat(piece);
            break;

        case ScanPhase::Flying:
            if (Contains(piece, kMissionEnd)) {
                SetEndClock(ExtractClockText(piece));
                if (IsCoop()) {
                    phase_ = ScanPhase::SeekingResult;
                } else {
                    Write(false);
                    CloseMission();
                }
            } else if (IsDogfight()) {
                if (Contains(piece, actorTag_)) {
                    lastSighting_.assign(piece);
                } else if (Contains(piece, pilot_)) {
                    EndSortie();
                    // The line that ended one sortie may start the next.
                    if (phase_ == ScanPhase::AwaitingSeat) AwaitSeat(piece);
                }
            }
            break;

        case ScanPhase::SeekingResult:
            if (Contains(piece, kNameKey) &&
                ExtractResultValue(piece, kNameValueOffset) == pilot_) {
                phase_ = ScanPhase::AwaitingState;
            }
            break;

        case ScanPhase::AwaitingState:
            if (Contains(piece, kStateKey)) {
                statusText_.assign(ExtractResultValue(piece, kStateValueOffset));
                Write(true);
                CloseMission();
            }
            break;
    }
}

void HistoryScan::OnEnd() {
    if (phase_ == ScanPhase::SeekingResult || phase_ == ScanPhase::AwaitingState) Write(false);
    CloseMission();
}

void HistoryScan::OpenMission(std::string_view piece) {
    dateStamp_.assign(ExtractDateStamp(piece));
    const MissionStart start = ReadMissionStart(piece, kinds_, modes_);
    missionName_.assign(start.name);
    coop_ = start.coop;
    dogfight_ = start.dogfight;
    phase_ = ScanPhase::AwaitingSeat;
}

void HistoryScan::AwaitSeat(std::string_view piece) {
    if (Contains(piece, kMissionEnd)) {
        CloseMission();
    } else if (Contains(piece, kSeatToken)) {
        // The seat text must be the token followed by exactly the pilot's name.
        const SeatText seat = ExtractSeatText(piece);
        if (seat.seatText.size() == kSeatToken.size() + pilot_.size() &&
            seat.seatText.ends_with(pilot_)) {
            TakeSeat(seat.cutLine);
        }
    }
}

void HistoryScan::TakeSeat(std::string_view cutSeatLine) {
    const std::string_view token = ExtractAircraftToken(cutSeatLine, pilot_);
    seatTag_.assign(pilot_).append(":").append(token);
    aircraft_.assign(token.substr(0, token.find('(')));
    actorTag_.assign(pilot_).append(":").append(aircraft_);
    startClock_.assign(ExtractClockText(cutSeatLine));
    endClock_.clear();
    lastSighting_.clear();
    phase_ = ScanPhase::Flying;
}

void HistoryScan::EndSortie() {
    const std::string_view sighting = lastSighting_;
    SetEndClock(ExtractClockText(sighting.substr(0, kStampWindow)));
    statusText_.clear();
    if (Contains(sighting, kAt)) {
        const std::string_view seatTag = seatTag_;
        statusText_.assign(ExtractOutcome(sighting, seatTag.substr(0, seatTag.find('('))));
    }
    Write(true);
    if (modes_.everySortie) {
        // The mission stays open for the pilot's next seat.
        ClearSortie();
        phase_ = ScanPhase::AwaitingSeat;
    } else {
        CloseMission();
    }
}

void HistoryScan::ClearSortie() {
    for (std::string* value : {&seatTag_, &actorTag_, &aircraft_, &startClock_, &endClock_,
                               &statusText_, &lastSighting_}) {
        value->clear();
    }
}

void HistoryScan::SetEndClock(std::string_view endClock) {
    // Copied first: the clock may be cut from a value this scan owns.
    std::string copy(endClock);
    endClock_.swap(copy);
}

void HistoryScan::Write(bool withStatus) {
    codePage_.Decode(dateStamp_, record_.dateStamp);
    codePage_.Decode(missionName_, record_.missionName);
    codePage_.Decode(startClock_, record_.startClock);
    codePage_.Decode(endClock_, record_.endClock);
    codePage_.Decode(aircraft_, record_.aircraft);
    record_.hasStatus = withStatus;
    codePage_.Decode(withStatus ? std::string_view(statusText_) : std::string_view(),
                     record_.statusText);
    sink_.OnMission(record_);
}

void HistoryScan::CloseMission() {
    ClearSortie();
    dateStamp_.clear();
    missionName_.clear();
    coop_ = dogfight_ = false;
    phase_ = ScanPhase::SeekingMission;
}

void FeedScan(LogReader& reader, HistoryScan& scan) {
    std::string_view piece;
    // Only a mission start seen while flying asks for the piece before it.
    while ((reader.TrackPreviousPiece(scan.Phase() == ScanPhase::Flying),
            reader.NextPieceWith(scan.Needles(), piece))) {
        scan.OnPiece(piece, reader.PreviousPiecePrefix());
    }
}

void ScanPilotHistory(LogReader& reader, std::string_view pilot, MissionKinds kinds,
                      const CodePage& codePage, MissionSink& sink, ScanModes modes) {
    HistoryScan scan(pilot, kinds, codePage, sink, modes);
    FeedScan(reader, scan);
    scan.OnEnd();
}

}  // namespace sortiebook
