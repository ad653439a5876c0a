#include "scan/ServerRun.h"

#include <algorithm>
#include <utility>

#include "text/Utf8.h"

namespace sortiebook {

PilotChoice::PilotChoice(const RunOptions& options, const CodePage& codePage) {
    if (!options.choosesPilots) return;
    all_ = false;
    for (const std::string& typed : options.pilots) {
        // A name the code page cannot hold takes no seat.
        if (auto bytes = codePage.Encode(FromUtf8(typed))) names_.push_back(std::move(*bytes));
    }
    if (options.squadron) tag_ = codePage.Encode(FromUtf8(*options.squadron));
}

bool PilotChoice::Holds(std::string_view name) const {
    return all_ || HoldsTag(name) || std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool PilotChoice::HoldsTag(std::string_view name) const {
    return tag_ && name.find(*tag_) != std::string_view::npos;
}

namespace {

// A part's missions on their way to its sink: those of the pilots and the dates asked for go
// on, and the part's note learns that the report has a line or that a date left one out.
class ChoosingSink final : public ServerSink {
  public:
    ChoosingSink(ServerSink& sink, PartNote& note, const PilotChoice& choice,
                 const DateRange& dates)
        : sink_(sink), note_(note), choice_(choice), dates_(dates) {}

    // The scan whose pilots the missions name; set before its first mission.
    const ServerScan* scan = nullptr;

    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        note_.OnReportMission();
        if (!choice_.All()) {
            if (pilot >= chosen_.size()) chosen_.resize(pilot + 1, kUnknown);
            if (chosen_[pilot] == kUnknown) {
                chosen_[pilot] = choice_.Holds(scan->Names()[pilot]) ? kYes : kNo;
            }
            if (chosen_[pilot] == kNo) return;
        }
        if (!dates_.Holds(mission.dateStamp)) {
            note_.OnOutsideDates();
            return;
        }
        note_.Stop();
        sink_.OnMission(pilot, mission);
    }

  private:
    static constexpr char kUnknown = 0, kYes = 1, kNo = 2;
    ServerSink& sink_;
    PartNote& note_;
    const PilotChoice& choice_;
    const DateRange& dates_;
    std::vector<char> chosen_;  // by pilot
};

// Feeds the scan the rest of the part, and the note beside it until the report has a line.
// The note takes each piece first: its probes count what the scan writes for it.
void FeedScanAndNote(LogReader& reader, ServerScan& scan, PartNote& note) {
    std::vector<std::string_view> needles;
    std::string_view piece;
    while (!note.Stopped()) {
        const std::span<const std::string_view> scanNeedles = scan.Needles();
        needles.assign(scanNeedles.begin(), scanNeedles.end());
        note.AddNeedles(needles);
        reader.TrackPreviousPiece(scan.NeedsPreviousPiece() || note.WantsPreviousPiece());
        // While every piece is wanted, there is nothing to look for.
        const bool every =
            std::find(needles.begin(), needles.end(), std::string_view()) != needles.end();
        if (!(every ? reader.ReadLogLine(piece) : reader.NextPieceWith(needles, piece))) return;
        note.OnPiece(piece, reader.PreviousPiecePrefix());
        scan.OnPiece(piece, reader.PreviousPiecePrefix());
    }
    FeedScan(reader, scan);
}

}  // namespace

bool ServerRun::ChosenFlying(const ServerScan& scan) const {
    if (!scan.NeedsPreviousPiece()) return false;
    if (choice_.All()) return true;
    // Once, at the end of the log: the pilots not asked for say nothing of the report.
    const NameStore& names = scan.Names();
    for (std::size_t p = 0; p < names.size(); ++p) {
        if (scan.PhaseOf(p) == ScanPhase::Flying && choice_.Holds(names[p])) return true;
    }
    return false;
}

ServerRun::ServerRun(const RunOptions& options, const CodePage& codePage)
    : options_(options), codePage_(codePage), choice_(options, codePage) {}

ServerRun::~ServerRun() = default;

std::optional<std::size_t> ServerRun::Read(std::span<InputFile* const> files, bool onePart,
                                           const MakeParts& makeParts) {
    std::vector<LogCut> cuts = CutAtMissionStarts(files, onePart ? 1 : options_.parts,
                                                  options_.minPartBytes, options_.modes);
    Parts parts;
    std::vector<std::unique_ptr<ChoosingSink>> choosers;
    const auto start = [&] {
        parts = makeParts(cuts.size() + 1);
        choosers.clear();
        for (std::size_t k = 0; k <= cuts.size(); ++k) {
            choosers.push_back(std::make_unique<ChoosingSink>(*parts.sinks[k], *parts.notes[k],
                                                              choice_, options_.dates));
        }
    };
    start();
    ServerPartScans read = ScanServerInParts(
        files, cuts,
        [&](std::size_t k) {
            auto scan = std::make_unique<ServerScan>(std::span<const std::string>(), options_.kinds,
                                                     codePage_, *choosers[k], options_.modes);
            parts.sinks[k]->scan = scan.get();
            choosers[k]->scan = scan.get();
            return scan;
        },
        [&](std::size_t k, LogReader& reader, ServerScan& scan) {
            parts.notes[k]->Beside(scan);
            FeedScanAndNote(reader, scan, *parts.notes[k]);
        },
        start, [&](std::size_t k, ServerScan& scan) { parts.notes[k]->OnEnd(ChosenFlying(scan)); });
    failedFile_ = read.failedFile;
    if (failedFile_) return std::nullopt;
    scans_ = std::move(read.scans);
    return scans_.size();
}

ServerRoster ServerRun::Join() {
    ServerRoster roster;
    JoinedNames joined = JoinNames(scans_);
    roster.names = std::move(joined.names);
    roster.indexOf = std::move(joined.indexOf);
    const NameStore& names = roster.names;
    roster.decoded.reserve(names.size());
    for (const std::string_view name : names) roster.decoded.push_back(codePage_.Decode(name));
    roster.order = PilotListOrder(roster.decoded);
    roster.ranks.resize(names.size());
    for (std::size_t i = 0; i < roster.order.size(); ++i) roster.ranks[roster.order[i]] = i;

    // Where each part's pilots come in the list, and which are apart from the one before.
    roster.rankOf.resize(roster.indexOf.size());
    for (std::size_t k = 0; k < roster.indexOf.size(); ++k) {
        for (const std::size_t p : roster.indexOf[k]) roster.rankOf[k].push_back(roster.ranks[p]);
    }
    roster.newRun.assign(roster.order.size(), true);
    for (std::size_t r = 1; r < roster.order.size(); ++r) {
        roster.newRun[r] = CompareFolded(roster.decoded[roster.order[r - 1]],
                                         roster.decoded[roster.order[r]]) != 0;
    }

    // The pilots asked for by name must take a seat, as one pilot's report asks.
    if (!choice_.All()) {
        for (const std::string& typed : options_.pilots) {
            const auto bytes = codePage_.Encode(FromUtf8(typed));
            if (!bytes || std::find(names.begin(), names.end(), *bytes) == names.end()) {
                roster.missing.push_back(typed);
            }
        }
        roster.tagMissing = options_.squadron &&
                            std::none_of(names.begin(), names.end(), [&](std::string_view name) {
                                return choice_.HoldsTag(name);
                            });
    }
    return roster;
}

}  // namespace sortiebook
