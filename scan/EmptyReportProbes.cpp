/*
 * Runs up to two wider scans over the same log pieces as a report's own scan, and counts the
 * missions they find that the report's filters may leave out. One takes both mission kinds, the
 * other also takes missions from any folder. The owner asks for needles and for the previous
 * piece, then passes on each piece and the end. Results gather in facts_, and the facts of
 * successive stretches of log are put together by Join.
 */
#include "scan/EmptyReportProbes.h"

#include <type_traits>

#include "log/LogRules.h"

namespace sortiebook {

namespace {

// The two overloads let WantsPreviousPiece ask either kind of probe the same question.
bool Flying(const HistoryScan& scan) { return scan.Phase() == ScanPhase::Flying; }
bool Flying(const ServerProbe& probe) { return probe.NeedsPreviousPiece(); }

}  // namespace

// Join in log order: the counts add up, so 2 and 3 starts make 5, but whether the log ended in
// flight is known only by the later part. The kinds, modes and probe flags of this one are kept.
void EmptyReportFacts::Join(const EmptyReportFacts& later) {
    endedFlying = later.endedFlying;
    bothKindsCoop += later.bothKindsCoop;
    bothKindsDogfight += later.bothKindsDogfight;
    anyFolderCoop += later.anyFolderCoop;
    anyFolderDogfight += later.anyFolderDogfight;
    netStarts += later.netStarts;
    otherStarts += later.otherStarts;
    outsideDates += later.outsideDates;
}

// Counts a one-pilot probe's missions and drops the records. It asks the scan for the kind at the
// moment the mission is reported, so all three pointers must be set before the first piece.
template <class Scan>
struct EmptyReportProbes<Scan>::Found final : MissionSink {
    const HistoryScan* scan = nullptr;
    int* coop = nullptr;
    int* dogfight = nullptr;
    void OnMission(const MissionRecord&) override { ++*(scan->InCoopMission() ? coop : dogfight); }
};

// One wider scan with its counters. The sink points back at the scan beside it, so a probe must
// stay at its address, which holding it by unique_ptr ensures.
template <class Scan>
struct EmptyReportProbes<Scan>::Probe {
    static constexpr bool kServer = std::is_same_v<Scan, ServerScan>;
    Probe(std::string_view pilot, MissionKinds kinds, ScanModes modes, const CodePage& codePage,
          int& coop, int& dogfight, const EmptyReportFacts& report)
        : scan(MakeScan(pilot, kinds, codePage, modes, coop, dogfight, report)) {
        // A server's probe is given the counters directly and needs no sink.
        if constexpr (!kServer) {
            found.scan = &scan;
            found.coop = &coop;
            found.dogfight = &dogfight;
        }
    }
    // The probe's scan, one pilot's or the server's.
    auto MakeScan(std::string_view pilot, MissionKinds kinds, const CodePage& codePage,
                  ScanModes modes, int& coop, int& dogfight, const EmptyReportFacts& report) {
        if constexpr (kServer) {
            return ServerProbe(kinds, modes, codePage, coop, dogfight, report.kinds, report.modes);
        } else {
            return HistoryScan(pilot, kinds, codePage, found, modes);
        }
    }
    // Must stay declared before `scan`: members are built in this order, and MakeScan hands the
    // sink to the new scan.
    Found found;
    std::conditional_t<kServer, ServerProbe, HistoryScan> scan;
};

template <class Scan>
EmptyReportProbes<Scan>::EmptyReportProbes(std::string_view pilot, MissionKinds kinds,
                                           ScanModes modes, const CodePage& codePage) {
    // Set before any probe is made, because a server's probe takes the report's kinds and modes
    // from these facts.
    facts_.kinds = kinds;
    facts_.modes = modes;
    const MissionKinds both{true, true};
    // A report that already takes both kinds would learn nothing from this probe.
    if (!kinds.coop || !kinds.dogfight) {
        facts_.bothKindsProbe = true;
        bothKinds_ = std::make_unique<Probe>(pilot, both, modes, codePage, facts_.bothKindsCoop,
                                             facts_.bothKindsDogfight, facts_);
    }
    // This probe takes both kinds as well. A coop report in Net folders thus runs two probes, one
    // for both kinds in Net only one, and one for both kinds in Any none.
    if (modes.missions == MissionFolders::Net) {
        facts_.anyFolderProbe = true;
        anyFolder_ = std::make_unique<Probe>(
            pilot, both, ScanModes{MissionFolders::Any, modes.everySortie}, codePage,
            facts_.anyFolderCoop, facts_.anyFolderDogfight, facts_);
    }
}

// Defined here, where Probe is a complete type, as the unique_ptrs need for deleting it.
template <class Scan>
EmptyReportProbes<Scan>::~EmptyReportProbes() = default;

// Only server probes follow the report's scan; for one pilot this does nothing.
template <class Scan>
void EmptyReportProbes<Scan>::Beside(const Scan& report) {
    if constexpr (std::is_same_v<Scan, ServerScan>) {
        for (auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
            if (probe) probe->scan.Beside(report);
        }
    }
}

template <class Scan>
void EmptyReportProbes<Scan>::OnReportMission() {
    if constexpr (std::is_same_v<Scan, ServerScan>) {
        for (auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
            if (probe) probe->scan.OnReportMission();
        }
    }
}

template <class Scan>
void EmptyReportProbes<Scan>::AddNeedles(std::vector<std::string_view>& needles) {
    if (stopped_) return;
    // Wanted even without a probe, since OnPiece also counts the starts outside the Net folders.
    needles.push_back(kAnyFolderMissionKey);
    for (auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
        if (probe) {
            const auto more = probe->scan.Needles();
            needles.insert(needles.end(), more.begin(), more.end());
        }
    }
}

// A probe can be in flight while the report is not, because it takes missions the report passes
// over; the previous piece is then needed for the probe's sake.
template <class Scan>
bool EmptyReportProbes<Scan>::WantsPreviousPiece() const {
    if (stopped_) return false;
    for (const auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
        if (probe && Flying(probe->scan)) return true;
    }
    return false;
}

template <class Scan>
void EmptyReportProbes<Scan>::OnPiece(std::string_view piece, std::string_view previousPrefix) {
    if (stopped_) return;
    // The first piece after a cut is not counted as a start, but the probes still get it. The flag
    // holds for that one piece.
    if (atCut_) {
        atCut_ = false;
    } else if (IsMissionStart(piece)) {
        // Tested before the wider check, so a start is counted under one heading only.
        ++facts_.netStarts;
    } else if (IsAnyFolderMissionStart(piece)) {
        ++facts_.otherStarts;
    }
    for (auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
        if (probe) probe->scan.OnPiece(piece, previousPrefix);
    }
}

template <class Scan>
void EmptyReportProbes<Scan>::OnEnd(bool reportFlying) {
    if (stopped_) return;
    // Records the report's own state at the end, not that of a probe.
    facts_.endedFlying = reportFlying;
    for (auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
        if (probe) probe->scan.OnEnd();
    }
}

// The template's members are defined in this source, so each scan type in use needs its own
// instantiation here.
template class EmptyReportProbes<HistoryScan>;
template class EmptyReportProbes<ServerScan>;

}  // namespace sortiebook
