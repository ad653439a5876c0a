/*
 * Counts missions by kind, changing at mission starts between its own scan and the report's. Each
 * piece must come here before it goes to the report's scan, because the sorties that scan holds
 * open are counted just before it writes them.
 */
#include "scan/ServerProbe.h"

#include "log/LogRules.h"

namespace sortiebook {

namespace {

// Whether a server scan with these modes takes the piece for a mission start.
bool IsStartUnder(std::string_view piece, const ScanModes& modes) {
    return Contains(piece, "Mission") && IsMissionStartUnder(piece, modes);
}

}  // namespace

ServerProbe::ServerProbe(MissionKinds kinds, ScanModes modes, const CodePage& codePage, int& coop,
                         int& dogfight, MissionKinds reportKinds, ScanModes reportModes)
    : kinds_(kinds),
      modes_(modes),
      reportKinds_(reportKinds),
      reportModes_(reportModes),
      coop_(coop),
      dogfight_(dogfight),
      scan_(std::span<const std::string>(), kinds, codePage, *this, modes) {}

void ServerProbe::OnMission(std::size_t, const MissionRecord&) { Count(1); }

// The kind is that of the mission scan_ has open, so a closing mission must be counted before
// scan_ opens the next.
void ServerProbe::Count(std::size_t missions) {
    (scan_.InCoopMission() ? coop_ : dogfight_) += static_cast<int>(missions);
}

void ServerProbe::OnReportMission() {
    // With three sorties open at a start, OnPiece has already added 3, so the three that the
    // report's scan then writes are passed over.
    if (following_ && !atStart_) Count(1);
}

bool ServerProbe::Alike(std::string_view start) const {
    if (!IsStartUnder(start, reportModes_) ||
        !OpensMissionOfKinds(start, reportKinds_, reportModes_) ||
        !OpensMissionOfKinds(start, kinds_, modes_)) {
        return false;
    }
    const MissionStart report = ReadMissionStart(start, reportKinds_, reportModes_);
    const MissionStart own = ReadMissionStart(start, kinds_, modes_);
    return report.coop == own.coop && report.dogfight == own.dogfight;
}

std::span<const std::string_view> ServerProbe::Needles() {
    if (!following_) return scan_.Needles();
    // Only the next mission start matters.
    startKey_[0] = MissionStartKey(modes_);
    return startKey_;
}

void ServerProbe::OnPiece(std::string_view piece, std::string_view previousPrefix) {
    atStart_ = IsStartUnder(piece, modes_);
    if (following_) {
        if (!atStart_) return;
        // Here this probe's own scan would write every sortie the report's holds open.
        Count(report_->OpenSorties());
        following_ = false;
    }
    // While following, scan_ was given nothing after the last start, so it holds no sortie and
    // adds nothing to the count above.
    scan_.OnPiece(piece, previousPrefix);
    following_ = report_ && atStart_ && Alike(piece);
}

void ServerProbe::OnEnd() {
    atStart_ = false;
    scan_.OnEnd();
}

}  // namespace sortiebook
