// Why a report came out empty. While the report has no line, probe scans run beside it: one
// with both kinds of mission, one with missions in any folder, and a count of the mission
// starts each rule sees. Once the report has a line they stop, so a report that has lines
// costs next to nothing more.
//
// The probes are scans of the report's own kind: a pilot's scan for one pilot's report, a
// server scan for every pilot's. A log read in parts side by side has a note per part, and
// what their probes found is joined in the order of the log.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/HistoryScan.h"
#include "scan/ServerProbe.h"
#include "scan/ServerScan.h"
#include "text/CodePage.h"

namespace sortiebook {

// What the probes found.
struct EmptyReportFacts {
    MissionKinds kinds;
    ScanModes modes;
    // The report's own scan ended while flying.
    bool endedFlying = false;
    // The missions the probe with both kinds found, when the kinds were narrowed.
    bool bothKindsProbe = false;
    int bothKindsCoop = 0;
    int bothKindsDogfight = 0;
    // The missions the probe with both kinds in any folder found, when only net/ missions
    // were asked for.
    bool anyFolderProbe = false;
    int anyFolderCoop = 0;
    int anyFolderDogfight = 0;
    // Mission starts under net/coop and net/dogfight, and in other folders.
    int netStarts = 0;
    int otherStarts = 0;
    // Missions the report would hold but for --since and --until.
    long long outsideDates = 0;

    // Adds what the part of the log after these found.
    void Join(const EmptyReportFacts& later);
};

template <class Scan>
class EmptyReportProbes {
  public:
    // `pilot` is the pilot of a pilot's scan; a server scan learns its pilots.
    EmptyReportProbes(std::string_view pilot, MissionKinds kinds, ScanModes modes,
                      const CodePage& codePage);
    ~EmptyReportProbes();
    EmptyReportProbes(const EmptyReportProbes&) = delete;
    EmptyReportProbes& operator=(const EmptyReportProbes&) = delete;

    // The report's own scan, fed each piece right after the probes: a server's probes count
    // its missions where they would find the same ones, rather than hold its pilots again.
    void Beside(const Scan& report);
    // A mission the report's own scan wrote, whether or not the report keeps it.
    void OnReportMission();

    // The report has a line: nothing more to find out.
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }
    // A mission left out for its date.
    void OnOutsideDates() { ++facts_.outsideDates; }
    // The part begins at a cut: its first piece, a mission start, is the last piece of the
    // part before, and is counted there.
    void StartAtCut() { atCut_ = true; }

    // Adds what the probes need to see to the needles of the read.
    void AddNeedles(std::vector<std::string_view>& needles);
    // Whether a probe needs the start of the piece before the next one.
    bool WantsPreviousPiece() const;
    void OnPiece(std::string_view piece, std::string_view previousPrefix);
    // The log has ended; `reportFlying` whether the report's own scan flies before it ends.
    void OnEnd(bool reportFlying);

    const EmptyReportFacts& Facts() const { return facts_; }

  private:
    struct Found;
    struct Probe;

    EmptyReportFacts facts_;
    bool stopped_ = false;
    bool atCut_ = false;
    // Both kinds, the modes asked for: when the kinds were narrowed.
    std::unique_ptr<Probe> bothKinds_;
    // Both kinds, missions in any folder: when only net/ missions were asked for.
    std::unique_ptr<Probe> anyFolder_;
};

using EmptyReportNote = EmptyReportProbes<HistoryScan>;
using ServerEmptyNote = EmptyReportProbes<ServerScan>;

}  // namespace sortiebook
