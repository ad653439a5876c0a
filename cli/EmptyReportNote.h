// Why a report came out empty. While the report has no line, probe scans run beside it: one
// with both kinds of mission, one with missions in any folder, and a count of the mission
// starts each rule sees. Once the report has a line they stop, so a report that has lines
// costs next to nothing more.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/HistoryScan.h"
#include "text/CodePage.h"

namespace sortiebook::cli {

class EmptyReportNote {
  public:
    EmptyReportNote(std::string_view pilot, MissionKinds kinds, ScanModes modes,
                    const CodePage& codePage);
    EmptyReportNote(const EmptyReportNote&) = delete;
    EmptyReportNote& operator=(const EmptyReportNote&) = delete;

    // The report has a line: nothing more to find out.
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }

    // Adds what the probes need to see to the needles of the read.
    void AddNeedles(std::vector<std::string_view>& needles) const;
    // Whether a probe needs the start of the piece before the next one.
    bool WantsPreviousPiece() const;
    void OnPiece(std::string_view piece, std::string_view previousPrefix);
    // The log has ended; `reportPhase` is the report's own scan's phase before it ends.
    void OnEnd(ScanPhase reportPhase);

    // The likely cause, for a report without a line; `pilot` as typed.
    std::string Text(std::string_view pilot) const;

  private:
    struct Found final : MissionSink {
        const HistoryScan* scan = nullptr;
        int coop = 0;
        int dogfight = 0;
        void OnMission(const MissionRecord&) override {
            ++(scan->InCoopMission() ? coop : dogfight);
        }
    };
    struct Probe {
        Probe(std::string_view pilot, MissionKinds kinds, ScanModes modes,
              const CodePage& codePage);
        Found found;
        HistoryScan scan;
    };

    MissionKinds kinds_;
    ScanModes modes_;
    bool stopped_ = false;
    bool endedFlying_ = false;
    // Both kinds, the modes asked for: when the kinds were narrowed.
    std::optional<Probe> bothKinds_;
    // Both kinds, missions in any folder: when only net/ missions were asked for.
    std::optional<Probe> anyFolder_;
    int netStarts_ = 0;
    int otherStarts_ = 0;
};

}  // namespace sortiebook::cli
