/*
 * Finds a likely cause for a report without lines and words it as one sentence. Up to two probes
 * read the same pieces as the report with fewer limits, and their counters live in one
 * EmptyReportFacts beside the counts of mission starts. AddNeedles and WantsPreviousPiece tell the
 * reader what the probes need, OnPiece feeds them, OnEnd closes them, and Text hands the facts to
 * EmptyReportText. Once stopped_ is set, these steps do nothing. Facts gathered from successive
 * parts of a log are put together with Join.
 */
#include "cli/EmptyReportNote.h"

#include <type_traits>

#include "cli/Messages.h"
#include "log/LogRules.h"

namespace sortiebook::cli {

namespace {

// The verb belongs to the count: 1 gives "1 mission starts", 3 gives "3 missions start".
std::string Missions(long long count) {
    return std::to_string(count) + (count == 1 ? " mission starts" : " missions start");
}

// One name for both kinds of scan, so that WantsPreviousPiece needs no branch on Scan.
bool Flying(const HistoryScan& scan) { return scan.Phase() == ScanPhase::Flying; }
bool Flying(const ServerProbe& probe) { return probe.NeedsPreviousPiece(); }

}  // namespace

// Counts add up, so 2 other starts here and 3 in the later part make 5, but endedFlying is taken
// from the later part, whose end is the later one. The kinds, modes and probe flags stay those of
// this object.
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

// The first cause that fits is the answer, so the order matters: each test may take for granted
// that those above it failed.
std::string EmptyReportText(const EmptyReportFacts& facts, const NoteSubject& subject) {
    const std::string& who = subject.name;
    const std::string flies = subject.many ? " fly" : " flies";
    // The option that leaves out the kind the pilot flies.
    const std::string narrowed = facts.kinds.coop ? "--coop" : "--dogfight";
    // Right only when a single kind was asked for; the branches that use it are reached only then.
    const std::string otherKind = facts.kinds.coop ? "dogfight" : "cooperative";
    if (facts.outsideDates > 0) {
        return who + flies + " " + std::to_string(facts.outsideDates) +
               (facts.outsideDates == 1 ? " mission" : " missions") +
               " of the kinds asked for, none between the dates asked for (--since, --until)";
    }
    if (facts.endedFlying) {
        return (subject.many ? std::string("every sortie of ") + who + " is" : who + " is") +
               " still flying when the log ends, and a sortie the log does not end is not "
               "reported";
    }
    if (facts.bothKindsProbe && (facts.bothKindsCoop || facts.bothKindsDogfight)) {
        return who + flies + " only in " + otherKind +
               " missions, a kind not asked for: try without " + narrowed;
    }
    if (facts.anyFolderProbe) {
        // Counts only the kinds asked for. With --coop, no cooperative and 3 dogfight missions
        // found in any folder give 0, and the text then has to name both options to change.
        const int asked = (facts.kinds.coop ? facts.anyFolderCoop : 0) +
                          (facts.kinds.dogfight ? facts.anyFolderDogfight : 0);
        // Comes before the counts of the pilot's own missions: without a single net start the
        // folder rule alone empties the report, whoever was asked for.
        if (facts.netStarts == 0 && facts.otherStarts > 0) {
            return "no mission under net/coop or net/dogfight in the log; " +
                   Missions(facts.otherStarts) + " in other folders: try --missions any";
        }
        if (asked > 0) {
            return who + flies + " only in missions outside net/coop and net/dogfight (" +
                   Missions(facts.otherStarts) + " in other folders): try --missions any";
        }
        // With both kinds asked for, `asked` is the sum of these two counts and has already
        // returned above, so here one kind was left out.
        if (facts.anyFolderCoop || facts.anyFolderDogfight) {
            return who + flies + " only in " + otherKind +
                   " missions outside net/coop and net/dogfight: try --missions any without " +
                   narrowed;
        }
    }
    // Other folders count only if the report itself reads them; otherwise their starts would hide
    // that no mission it could use ever opened.
    const int starts =
        facts.netStarts + (facts.modes.missions == MissionFolders::Any ? facts.otherStarts : 0);
    if (starts == 0) return "no mission opens before the log ends";
    return (subject.many ? "none of " + who + " takes a seat" : who + " takes no seat") +
           " while a mission of the kinds asked for is open";
}

// Sorts each mission by the kind its scan is in at the moment of the call. The pointers are filled
// in after construction, because the scan needs its sink before the scan itself exists.
template <class Scan>
struct EmptyReportProbes<Scan>::Found final : MissionSink {
    const HistoryScan* scan = nullptr;
    int* coop = nullptr;
    int* dogfight = nullptr;
    void OnMission(const MissionRecord&) override { ++*(scan->InCoopMission() ? coop : dogfight); }
};

// The counters are references into the owner's facts_, so the owner must stay in place while its
// probes live.
template <class Scan>
struct EmptyReportProbes<Scan>::Probe {
    static constexpr bool kServer = std::is_same_v<Scan, ServerScan>;
    Probe(std::string_view pilot, MissionKinds kinds, ScanModes modes, const CodePage& codePage,
          int& coop, int& dogfight, const EmptyReportFacts& report)
        : scan(MakeScan(pilot, kinds, codePage, modes, coop, dogfight, report)) {
        if constexpr (!kServer) {
            found.scan = &scan;
            found.coop = &coop;
            found.dogfight = &dogfight;
        }
    }
    // The probe's scan, one pilot's or the server's.
    auto MakeScan(std::string_view pilot, MissionKinds kinds, const CodePage& codePage,
                  ScanModes modes, int& coop, int& dogfight, const EmptyReportFacts& report) {
        // The branches return different types, which `auto` allows only because `if constexpr`
        // drops the one not taken.
        if constexpr (kServer) {
            return ServerProbe(kinds, modes, codePage, coop, dogfight, report.kinds, report.modes);
        } else {
            return HistoryScan(pilot, kinds, codePage, found, modes);
        }
    }
    // Must stay declared before scan: members are built in this order, and MakeScan hands found to
    // the scan.
    Found found;
    std::conditional_t<kServer, ServerProbe, HistoryScan> scan;
};

// With --coop and net folders both probes run; with both kinds and any folder neither does, and
// only the mission starts are counted.
template <class Scan>
EmptyReportProbes<Scan>::EmptyReportProbes(std::string_view pilot, MissionKinds kinds,
                                           ScanModes modes, const CodePage& codePage) {
    // Set before the probes are made, since a server probe is given the report's kinds and modes
    // from here.
    facts_.kinds = kinds;
    facts_.modes = modes;
    const MissionKinds both{true, true};
    if (!kinds.coop || !kinds.dogfight) {
        facts_.bothKindsProbe = true;
        bothKinds_ = std::make_unique<Probe>(pilot, both, modes, codePage, facts_.bothKindsCoop,
                                             facts_.bothKindsDogfight, facts_);
    }
    if (modes.missions == MissionFolders::Net) {
        facts_.anyFolderProbe = true;
        anyFolder_ = std::make_unique<Probe>(
            pilot, both, ScanModes{MissionFolders::Any, modes.everySortie}, codePage,
            facts_.anyFolderCoop, facts_.anyFolderDogfight, facts_);
    }
}

// Defined here because unique_ptr can delete a Probe only where its type is complete.
template <class Scan>
EmptyReportProbes<Scan>::~EmptyReportProbes() = default;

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
    // Needed even without a probe, for the count of starts in other folders.
    needles.push_back(kAnyFolderMissionKey);
    for (auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
        if (probe) {
            const auto more = probe->scan.Needles();
            needles.insert(needles.end(), more.begin(), more.end());
        }
    }
}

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
    // The first piece after a cut is left out of the start counts, yet the probes below still get
    // it.
    if (atCut_) {
        atCut_ = false;
    } else if (IsMissionStart(piece)) {
        // The net rule is asked first and the other only if it fails, so a start is counted once.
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
    facts_.endedFlying = reportFlying;
    for (auto* probe : {bothKinds_.get(), anyFolder_.get()}) {
        if (probe) probe->scan.OnEnd();
    }
}

template <class Scan>
std::string EmptyReportProbes<Scan>::Text(std::string_view pilot) const {
    return EmptyReportText(facts_, {Quoted(pilot), false});
}

// The member bodies are in this source file, so a further type of scan needs its own line here to
// link.
template class EmptyReportProbes<HistoryScan>;
template class EmptyReportProbes<ServerScan>;

}  // namespace sortiebook::cli
