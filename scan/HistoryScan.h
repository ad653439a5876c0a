// The scan of a log for one pilot's missions: a state machine fed the pieces of the log in
// order, which reports each mission the pilot flew to a sink. It works on the bytes of each
// piece and decodes only the values it keeps, once per reported mission.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "log/LogReader.h"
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
    void OpenMission(std::string_view piece);
    void AwaitSeat(std::string_view piece);
    void TakeSeat(std::string_view cutSeatLine);
    void EndSortie();
    void ClearSortie();
    // Ends the mission's flight at `endClock`.
    void SetEndClock(std::string_view endClock);
    void Write(bool withStatus);
    void CloseMission();
    bool IsCoop() const { return coop_; }
    bool IsDogfight() const { return dogfight_; }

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
    std::string dateStamp_;
    std::string missionName_;
    bool coop_ = false;      // the open mission is flown by the cooperative rules
    bool dogfight_ = false;  // or by the dogfight rules
    std::string seatTag_;    // pilot ":" aircraft token, its crew position included
    std::string actorTag_;   // pilot ":" aircraft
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
