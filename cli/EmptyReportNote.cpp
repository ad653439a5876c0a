#include "cli/EmptyReportNote.h"

#include "cli/Messages.h"
#include "log/LogRules.h"

namespace sortiebook::cli {

namespace {

std::string Missions(int count) {
    return std::to_string(count) + (count == 1 ? " mission starts" : " missions start");
}

}  // namespace

EmptyReportNote::Probe::Probe(std::string_view pilot, MissionKinds kinds, ScanModes modes,
                              const CodePage& codePage)
    : scan(pilot, kinds, codePage, found, modes) {
    found.scan = &scan;
}

EmptyReportNote::EmptyReportNote(std::string_view pilot, MissionKinds kinds, ScanModes modes,
                                 const CodePage& codePage)
    : kinds_(kinds), modes_(modes) {
    const MissionKinds both{true, true};
    if (!kinds.coop || !kinds.dogfight) bothKinds_.emplace(pilot, both, modes, codePage);
    if (modes.missions == MissionFolders::Net) {
        anyFolder_.emplace(pilot, both, ScanModes{MissionFolders::Any, modes.everySortie},
                           codePage);
    }
}

void EmptyReportNote::AddNeedles(std::vector<std::string_view>& needles) const {
    if (stopped_) return;
    needles.push_back(kAnyFolderMissionKey);
    for (const auto* probe : {&bothKinds_, &anyFolder_}) {
        if (*probe) {
            const auto more = (*probe)->scan.Needles();
            needles.insert(needles.end(), more.begin(), more.end());
        }
    }
}

bool EmptyReportNote::WantsPreviousPiece() const {
    if (stopped_) return false;
    for (const auto* probe : {&bothKinds_, &anyFolder_}) {
        if (*probe && (*probe)->scan.Phase() == ScanPhase::Flying) return true;
    }
    return false;
}

void EmptyReportNote::OnPiece(std::string_view piece, std::string_view previousPrefix) {
    if (stopped_) return;
    if (IsMissionStart(piece)) {
        ++netStarts_;
    } else if (IsAnyFolderMissionStart(piece)) {
        ++otherStarts_;
    }
    for (auto* probe : {&bothKinds_, &anyFolder_}) {
        if (*probe) (*probe)->scan.OnPiece(piece, previousPrefix);
    }
}

void EmptyReportNote::OnEnd(ScanPhase reportPhase) {
    if (stopped_) return;
    endedFlying_ = reportPhase == ScanPhase::Flying;
    for (auto* probe : {&bothKinds_, &anyFolder_}) {
        if (*probe) (*probe)->scan.OnEnd();
    }
}

std::string EmptyReportNote::Text(std::string_view pilot) const {
    // The option that leaves out the kind the pilot flies.
    const std::string narrowed = kinds_.coop ? "--coop" : "--dogfight";
    const std::string otherKind = kinds_.coop ? "dogfight" : "cooperative";
    if (endedFlying_) {
        return Quoted(pilot) +
               " is still flying when the log ends, and a sortie the log does not end is not "
               "reported";
    }
    if (bothKinds_ && (bothKinds_->found.coop || bothKinds_->found.dogfight)) {
        return Quoted(pilot) + " flies only in " + otherKind +
               " missions, a kind not asked for: try without " + narrowed;
    }
    if (anyFolder_) {
        const Found& found = anyFolder_->found;
        const int asked = (kinds_.coop ? found.coop : 0) + (kinds_.dogfight ? found.dogfight : 0);
        if (netStarts_ == 0 && otherStarts_ > 0) {
            return "no mission under net/coop or net/dogfight in the log; " +
                   Missions(otherStarts_) + " in other folders: try --missions any";
        }
        if (asked > 0) {
            return Quoted(pilot) + " flies only in missions outside net/coop and net/dogfight (" +
                   Missions(otherStarts_) + " in other folders): try --missions any";
        }
        if (found.coop || found.dogfight) {
            return Quoted(pilot) + " flies only in " + otherKind +
                   " missions outside net/coop and net/dogfight: try --missions any without " +
                   narrowed;
        }
    }
    const int starts = netStarts_ + (modes_.missions == MissionFolders::Any ? otherStarts_ : 0);
    if (starts == 0) return "no mission opens before the log ends";
    return Quoted(pilot) + " takes no seat while a mission of the kinds asked for is open";
}

}  // namespace sortiebook::cli
