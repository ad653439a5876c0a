// A server scan run beside the report's own, with both kinds of mission or missions in any
// folder, to count the missions it finds by kind. Through a mission the report's scan also
// opens and goes through alike (the same kind, closed by the same mission start), the two find
// the same missions: there the probe keeps no pilot's state and counts the report's missions
// instead, so that a server's pilots are not held twice.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "scan/HistoryScan.h"
#include "scan/ServerScan.h"
#include "text/CodePage.h"

namespace sortiebook {

class ServerProbe final : private ServerSink {
  public:
    // The missions found are counted in `coop` and `dogfight`. `reportKinds` and `reportModes`
    // are those of the report's scan.
    ServerProbe(MissionKinds kinds, ScanModes modes, const CodePage& codePage, int& coop,
                int& dogfight, MissionKinds reportKinds, ScanModes reportModes);

    // The report's scan, fed every piece right after this probe, and its missions passed to
    // OnReportMission. Without one, the probe scans every mission itself.
    void Beside(const ServerScan& report) { report_ = &report; }
    // A mission the report's scan wrote, whether or not the report keeps it.
    void OnReportMission();

    std::span<const std::string_view> Needles();
    bool NeedsPreviousPiece() const { return scan_.NeedsPreviousPiece(); }
    bool InCoopMission() const { return scan_.InCoopMission(); }
    void OnPiece(std::string_view piece, std::string_view previousPrefix);
    void OnEnd();

  private:
    void OnMission(std::size_t pilot, const MissionRecord& mission) override;
    void Count(std::size_t missions);
    // Whether the report's scan opens the mission `start` opens, of the same kind as this one.
    bool Alike(std::string_view start) const;

    MissionKinds kinds_;
    ScanModes modes_;
    MissionKinds reportKinds_;
    ScanModes reportModes_;
    int& coop_;
    int& dogfight_;
    ServerScan scan_;
    const ServerScan* report_ = nullptr;
    // In a mission both scans go through alike: the report's missions are counted.
    bool following_ = false;
    // The piece is a mission start: what the report's scan writes for it closes the mission
    // before, already counted.
    bool atStart_ = false;
    std::string_view startKey_[1];
};

}  // namespace sortiebook
