#include "cli/PilotScan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "cli/Messages.h"
#include "log/LogRules.h"
#include "scan/KeptMissions.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

// Passes the missions of the dates asked for on to the printer, or holds them while they may
// yet be taken back, and tells the note that the report has a line, or that a mission was left
// out for its date.
class PilotScan::NotingSink final : public MissionSink {
  public:
    NotingSink(MissionSink& printer, EmptyReportNote& note, const DateRange& dates)
        : printer_(printer), note_(note), dates_(dates) {}
    void OnMission(const MissionRecord& mission) override {
        if (!dates_.Holds(mission.dateStamp)) {
            note_.OnOutsideDates();
            return;
        }
        note_.Stop();
        (held_ ? *held_ : printer_).OnMission(mission);
    }
    void HoldIn(MissionSink* held) { held_ = held; }

  private:
    MissionSink& printer_;
    EmptyReportNote& note_;
    const DateRange& dates_;
    MissionSink* held_ = nullptr;
};

PilotScan::PilotScan(WideView pilot, const CliOptions& options, const CodePage& codePage,
                     MissionSink& printer, std::function<void()> onSeated)
    : pilot_(pilot),
      // The name is compared as the dialog compares the selected one: encoded with the log's
      // code page, then byte for byte. A name the page cannot hold takes no seat.
      pilotBytes_(codePage.Encode(pilot)),
      options_(options),
      codePage_(codePage),
      printer_(printer),
      onSeated_(std::move(onSeated)) {
    Start();
}

PilotScan::~PilotScan() = default;

void PilotScan::Start() {
    scan_.reset();
    sink_.reset();
    note_.reset();
    presence_.emplace(pilotBytes_, pilot_, codePage_, onSeated_);
    if (!pilotBytes_) return;
    note_.emplace(*pilotBytes_, options_.kinds, options_.modes, codePage_);
    sink_ = std::make_unique<NotingSink>(printer_, *note_, options_.dates);
    scan_.emplace(*pilotBytes_, options_.kinds, codePage_, *sink_, options_.modes);
}

void PilotScan::Feed(LogReader& reader) {
    std::vector<std::string_view> needles;
    std::string_view piece;
    for (;;) {
        needles.clear();
        if (scan_) needles.assign(scan_->Needles().begin(), scan_->Needles().end());
        if (!presence_->Found()) needles.push_back(kSeatToken);
        if (note_) note_->AddNeedles(needles);
        // Only a mission start seen while flying asks for the piece before it.
        reader.TrackPreviousPiece((scan_ && scan_->Phase() == ScanPhase::Flying) ||
                                  (note_ && note_->WantsPreviousPiece()));
        if (!reader.NextPieceWith(needles, piece)) break;
        presence_->OnPiece(piece);
        if (scan_) scan_->OnPiece(piece, reader.PreviousPiecePrefix());
        if (note_) note_->OnPiece(piece, reader.PreviousPiecePrefix());
    }
}

bool PilotScan::Read(const std::vector<OpenLog>& logs) {
    if (scan_) {
        // The pilot's state after a mission start is the same whatever came before it.
        const std::vector<LogCut> cuts = CutAtMissionStarts(logs, PartsWanted(), options_.modes);
        if (!cuts.empty()) {
            const std::optional<bool> read = ReadInParts(logs, cuts);
            if (!read) return false;
            if (*read) return true;
            Start();
        }
    }
    const std::vector<InputFile*> files = FilesOf(logs);
    LogReader reader(files);
    Feed(reader);
    if (!CheckRead(reader, logs)) return false;
    if (note_) note_->OnEnd(scan_->Phase() == ScanPhase::Flying);
    if (scan_) scan_->OnEnd();
    return true;
}

std::optional<bool> PilotScan::ReadInParts(const std::vector<OpenLog>& logs,
                                           const std::vector<LogCut>& cuts) {
    // The first part feeds all three as one read does; each later part has a scan of its own.
    std::vector<KeptMissions> kept(cuts.size() + 1);
    std::vector<std::optional<HistoryScan>> scans(cuts.size() + 1);
    const std::vector<InputFile*> files = FilesOf(logs);
    // A log of several files may be read again as one when its parts do not join up: the
    // first part's missions are then held until the parts are known to join.
    const bool mayReadAgain = files.size() > 1;
    if (mayReadAgain) sink_->HoldIn(&kept[0]);
    const PartsRead read =
        sortiebook::ReadInParts(files, cuts, [&](std::size_t k, LogReader& reader) {
            if (k == 0) {
                Feed(reader);
                return;
            }
            scans[k].emplace(*pilotBytes_, options_.kinds, codePage_, kept[k], options_.modes);
            FeedScan(reader, *scans[k]);
        });
    if (read.failedFile) {
        ReportError(ReadErrorMessage(logs[*read.failedFile]));
        return std::nullopt;
    }
    if (!read.parts) return false;
    sink_->HoldIn(nullptr);
    if (mayReadAgain && !PassOn(kept[0])) return std::nullopt;
    const std::size_t parts = *read.parts;
    if (parts == 1) {
        // The log ends in the first part.
        note_->OnEnd(scan_->Phase() == ScanPhase::Flying);
        scan_->OnEnd();
    } else {
        scans[parts - 1]->OnEnd();
        // An empty report, the note on it and the message on a pilot who takes no seat come
        // from one read of the whole log. The parts past the one that ended the log hold no
        // part of it.
        const bool empty =
            !note_->Stopped() && std::all_of(kept.begin() + 1, kept.begin() + parts,
                                             [](const KeptMissions& part) { return part.Empty(); });
        if (empty) return false;
        presence_->MarkFound();
    }
    for (std::size_t k = 1; k < parts; ++k) {
        if (!PassOn(kept[k])) return std::nullopt;
    }
    return true;
}

bool PilotScan::PassOn(KeptMissions& kept) {
    if (kept.ForEach(*sink_)) return true;
    const auto& failure = kept.Failure();
    ReportError(ScratchFailedMessage("the report's lines", failure ? &*failure : nullptr));
    return false;
}

std::optional<std::string> PilotScan::EmptyReportText(std::string_view typed) const {
    if (!note_ || note_->Stopped()) return std::nullopt;
    return note_->Text(typed);
}

}  // namespace sortiebook::cli
