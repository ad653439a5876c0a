/*
 * Runs one pilot's passage through a log as a state machine whose phase decides both which pieces
 * are read and what they mean. FeedScan asks Needles what the phase looks for, and OnPiece acts on
 * each piece found. The sortie rules do their work through Own and return the next phase, which
 * After applies. Write decodes the bytes gathered so far and hands them to the sink. OnEnd must
 * follow the last piece, so that what is still open gets closed.
 */
#include "scan/HistoryScan.h"

#include "log/LogRules.h"

namespace sortiebook {

namespace {

// "Mission END" and both mission starts hold it.
constexpr std::string_view kMissionWord = "Mission";

}  // namespace

// The two needle arrays hold views into pilot_ and seatKey_, so those strings must be declared
// before the arrays and must not change afterwards.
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

// The answer holds for the present phase only, so it is asked for again after each OnPiece. Past
// SeekingMission, each list also holds text found in a mission start, because a start closes the
// open mission in whatever phase it comes.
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

// The pilot's sortie as the rules act on it.
struct HistoryScan::Own {
    HistoryScan& scan;

    void SetEnd(std::string_view clock) {
        // Copied first: the clock may be cut from a value this scan owns.
        std::string copy(clock);
        scan.endClock_.swap(copy);
    }
    void SetStatus(std::string_view status) { scan.statusText_.assign(status); }
    void SetSighting(std::string_view line) { scan.lastSighting_.assign(line); }
    std::string_view LastSighting() const { return scan.lastSighting_; }
    std::string_view ActorTag() const { return scan.actorTag_; }
    std::string_view SeatTag() const { return scan.seatTag_; }
    void Write(bool withStatus) { scan.Write(withStatus); }
};

// A mission start is handled before the switch: the rule sees the old sortie first, then
// CloseMission wipes it and returns to SeekingMission, so the same piece can open the next mission
// below.
void HistoryScan::OnPiece(std::string_view piece, std::string_view previousPrefix) {
    Own own{*this};
    if (phase_ != ScanPhase::SeekingMission && IsMissionStartUnder(piece, modes_)) {
        CloseAtMissionStart(own, phase_, previousPrefix);
        CloseMission();
    }

    switch (phase_) {
        case ScanPhase::SeekingMission:
            if (mission_.Open(piece, kinds_, modes_)) phase_ = ScanPhase::AwaitingSeat;
            break;

        case ScanPhase::AwaitingSeat:
            AwaitSeat(piece);
            break;

        case ScanPhase::Flying:
            if (Contains(piece, kMissionEnd)) {
                After(AtMissionEnd(own, phase_, piece, IsCoop()));
            } else if (IsDogfight() && Contains(piece, pilot_)) {
                // Contains matches part of a name too: for a pilot "Al", a line about "Alan" also
                // gets here.
                After(OnNamingLine(own, piece, modes_));
                // The line that ended one sortie may start the next.
                if (phase_ == ScanPhase::AwaitingSeat) AwaitSeat(piece);
            }
            break;

        case ScanPhase::SeekingResult:
            // The whole name must match here; another pilot's result leaves the phase as it is.
            if (const auto name = ResultName(piece); name && *name == pilot_) {
                phase_ = ScanPhase::AwaitingState;
            }
            break;

        case ScanPhase::AwaitingState:
            if (const auto status = ResultState(piece)) After(TakeResult(own, *status));
            break;
    }
}

void HistoryScan::OnEnd() {
    Own own{*this};
    // Comes before CloseMission, which wipes the values this rule can still write.
    CloseAtLogEnd(own, phase_);
    CloseMission();
}

void HistoryScan::AwaitSeat(std::string_view piece) {
    if (Contains(piece, kMissionEnd)) {
        Own own{*this};
        After(AtMissionEnd(own, phase_, piece, IsCoop()));
    } else if (Contains(piece, kSeatToken)) {
        const SeatText seat = ExtractSeatText(piece);
        // The needle only matches the beginning of a name, so a seat taken by "Alan" is also read
        // for "Al"; SeatsPilot decides.
        if (SeatsPilot(seat, pilot_)) TakeSeat(seat.cutLine);
    }
}

// Leaves statusText_ alone: it is already empty, as each way into AwaitingSeat follows a cleared
// sortie.
void HistoryScan::TakeSeat(std::string_view cutSeatLine) {
    const SeatValues seat = ReadSeat(cutSeatLine, pilot_);
    PutTag(seatTag_, pilot_, seat.token);
    aircraft_.assign(seat.aircraft);
    PutTag(actorTag_, pilot_, seat.aircraft);
    startClock_.assign(seat.startClock);
    endClock_.clear();
    lastSighting_.clear();
    phase_ = ScanPhase::Flying;
}

// The rule that gave `phase` has already run as the argument, so any Write it made came before the
// clearing here.
void HistoryScan::After(ScanPhase phase) {
    if (phase == ScanPhase::SeekingMission) {
        CloseMission();
        return;
    }
    // After a sortie's end, the mission stays open for the pilot's next seat.
    if (phase == ScanPhase::AwaitingSeat) ClearSortie();
    phase_ = phase;
}

void HistoryScan::ClearSortie() {
    for (std::string* value : {&seatTag_, &actorTag_, &aircraft_, &startClock_, &endClock_,
                               &statusText_, &lastSighting_}) {
        value->clear();
    }
}

// record_ is reused, so the sink must copy what it wants to keep beyond the call. Neither the
// phase nor the sortie changes here.
void HistoryScan::Write(bool withStatus) {
    mission_.Decode(codePage_, record_);
    DecodeSortie(codePage_, {startClock_, endClock_, aircraft_, statusText_}, withStatus, record_);
    sink_.OnMission(record_);
}

void HistoryScan::CloseMission() {
    ClearSortie();
    mission_.Close();
    phase_ = ScanPhase::SeekingMission;
}

// Tracking and needles both depend on the phase, which OnPiece may change, so both are renewed
// before each read. A failed read is not reported here; the caller can ask the reader.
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
