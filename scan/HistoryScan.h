// The scan of a log for one pilot's missions: a state machine fed the pieces of the log in
// order, which reports each mission the pilot flew to a sink. It works on the bytes of each
// piece and decodes only the values it keeps, once per reported mission.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "log/LogReader.h"
#include "scan/SortieRules.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook {

class MissionSink {
  public:
    virtual ~MissionSink() = default;
    virtual void OnMission(const MissionRecord& mission) = 0;
};

class HistoryScan {
  public:
    // `pilot` is the pilot's name in the log's own bytes.
    HistoryScan(std::string_view pilot, MissionKinds kinds, const CodePage& codePage,
                MissionSink& sink, ScanModes modes = {});
    HistoryScan(const HistoryScan&) = delete;
    HistoryScan& operator=(const HistoryScan&) = delete;

    // Examines the next piece of the log. `previousPrefix` is the start of the piece before
    // it (at least its first 14 bytes), whether or not that piece was examined.
    void OnPiece(std::string_view piece, std::string_view previousPrefix);
    // The log has ended.
    void OnEnd();

    ScanPhase Phase() const { return phase_; }
    // Whether the open mission is cooperative (as the rules of its folders say).
    bool InCoopMission() const { return IsCoop(); }

    // A piece that holds none of these can change nothing in the present phase, so it need
    // not be examined.
    std::span<const std::string_view> Needles() const;

  private:
    // The pilot's sortie as the rules act on it.
    struct Own;
    void AwaitSeat(std::string_view piece);
    void TakeSeat(std::string_view cutSeatLine);
    // The pilot is in `phase` after a sortie's end or its result.
    void After(ScanPhase phase);
    void ClearSortie();
    void Write(bool withStatus);
    void CloseMission();
    bool IsCoop() const { return mission_.coop; }
    bool IsDogfight() const { return mission_.dogfight; }

    std::string pilot_;
    std::string seatKey_;  // "seat occupied by " and the pilot's name
    std::array<std::string_view, 2> flyingNeedles_;
    std::array<std::string_view, 2> seatNeedles_;
    MissionKinds kinds_;
    ScanModes modes_;
    const CodePage& codePage_;
    MissionSink& sink_;
    ScanPhase phase_ = ScanPhase::SeekingMission;

    // The open mission's values, as bytes of the log.
    OpenMission mission_;
    std::string seatTag_;   // pilot ":" aircraft token, its crew position included
    std::string actorTag_;  // pilot ":" aircraft
    std::string aircraft_;
    std::string startClock_;
    std::string endClock_;
    std::string statusText_;
    std::string lastSighting_;  // the latest line naming the actor; empty before one
    MissionRecord record_;
};

// Feeds the scan the rest of the log, passing over the pieces that can change nothing.
// Does not end the scan, so the files of a log kept in several files can follow.
void FeedScan(LogReader& reader, HistoryScan& scan);

// Runs the scan over the rest of the log and ends it.
void ScanPilotHistory(LogReader& reader, std::string_view pilot, MissionKinds kinds,
                      const CodePage& codePage, MissionSink& sink, ScanModes modes = {});

}  // namespace sortiebook
