#include "scan/PilotRun.h"

#include <algorithm>
#include <atomic>

#include "log/LogRules.h"
#include "scan/KeptMissions.h"
#include "scan/ServerParts.h"
#include "text/Utf8.h"

namespace sortiebook {

// Passes the missions of the dates asked for on to the printer, or holds them while they may
// yet be taken back, and tells the note that the report has a line, or that a mission was left
// out for its date.
class PilotRun::NotingSink final : public MissionSink {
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

PilotRun::PilotRun(WideView pilot, const PilotRunOptions& options, const CodePage& codePage,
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

PilotRun::~PilotRun() = default;

void PilotRun::Start() {
    scan_.reset();
    sink_.reset();
    note_.reset();
    presence_.emplace(pilotBytes_, pilot_, codePage_, onSeated_);
    if (!pilotBytes_) return;
    note_.emplace(*pilotBytes_, options_.kinds, options_.modes, codePage_);
    sink_ = std::make_unique<NotingSink>(printer_, *note_, options_.dates);
    scan_.emplace(*pilotBytes_, options_.kinds, codePage_, *sink_, options_.modes);
}

void PilotRun::Feed(LogReader& reader) {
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

bool PilotRun::Read(std::span<InputFile* const> files) {
    failure_.reset();
    if (scan_) {
        // The pilot's state after a mission start is the same whatever came before it.
        const std::vector<LogCut> cuts =
            CutAtMissionStarts(files, options_.parts, options_.minPartBytes, options_.modes);
        if (!cuts.empty()) {
            const std::optional<bool> read = ReadInParts(files, cuts);
            if (!read) return false;
            if (*read) return true;
            Start();
        }
    }
    LogReader reader(files);
    if (options_.progress) reader.ReportProgress(options_.progressStep, options_.progress);
    Feed(reader);
    if (reader.ReadFailed()) {
        failure_ = PilotRunFailure{reader.FileIndex(), std::nullopt};
        return false;
    }
    if (note_) note_->OnEnd(scan_->Phase() == ScanPhase::Flying);
    if (scan_) scan_->OnEnd();
    return true;
}

std::optional<bool> PilotRun::ReadInParts(std::span<InputFile* const> files,
                                          const std::vector<LogCut>& cuts) {
    // The first part feeds all three as one read does; each later part has a scan of its own.
    std::vector<KeptMissions> kept(cuts.size() + 1);
    std::vector<std::optional<HistoryScan>> scans(cuts.size() + 1);
    // What each part has read, for the progress the first part reports.
    std::vector<std::atomic<std::uint64_t>> consumed(cuts.size() + 1);
    // A log of several files may be read again as one when its parts do not join up: the
    // first part's missions are then held until the parts are known to join.
    const bool mayReadAgain = files.size() > 1;
    if (mayReadAgain) sink_->HoldIn(&kept[0]);
    const PartsRead read =
        sortiebook::ReadInParts(files, cuts, [&](std::size_t k, LogReader& reader) {
            if (options_.progress) {
                reader.ReportProgress(options_.progressStep, [&, k](std::uint64_t bytes) {
                    consumed[k].store(bytes, std::memory_order_relaxed);
                    if (k != 0) return;
                    std::uint64_t all = 0;
                    for (const auto& part : consumed) all += part.load(std::memory_order_relaxed);
                    options_.progress(all);
                });
            }
            if (k == 0) {
                Feed(reader);
                return;
            }
            scans[k].emplace(*pilotBytes_, options_.kinds, codePage_, kept[k], options_.modes);
            FeedScan(reader, *scans[k]);
        });
    if (read.failedFile) {
        failure_ = PilotRunFailure{*read.failedFile, std::nullopt};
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

bool PilotRun::PassOn(KeptMissions& kept) {
    if (kept.ForEach(*sink_)) return true;
    failure_ = PilotRunFailure{std::nullopt, kept.Failure()};
    return false;
}

std::optional<EmptyReportFacts> PilotRun::EmptyReport() const {
    if (!note_ || note_->Stopped()) return std::nullopt;
    return note_->Facts();
}

}  // namespace sortiebook
