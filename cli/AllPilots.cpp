#include "cli/AllPilots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "cli/Console.h"
#include "cli/LogFiles.h"
#include "cli/LogbookOutput.h"
#include "cli/Messages.h"
#include "cli/ReportNotes.h"
#include "cli/Summary.h"
#include "cli/TerminalText.h"
#include "log/LogParts.h"
#include "log/LogReader.h"
#include "report/PilotSummary.h"
#include "report/ReportLine.h"
#include "report/ReportWriters.h"
#include "scan/EmptyReportProbes.h"
#include "scan/PilotRecords.h"
#include "scan/ServerScan.h"
#include "scan/Spool.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

std::vector<std::size_t> PilotListOrder(std::span<const WideText> names) {
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return CompareFolded(names[a], names[b]) < 0;
    });
    return order;
}

namespace {

// The records held in memory by all parts together while the log is read, and again while
// they are written in order.
constexpr std::size_t kRecordBudget = PilotRecords::kDefaultBudget;

// What the records' scratch files report: the first failure among the parts'.
std::string ScratchFailed(std::span<PilotRecords* const> parts) {
    for (const PilotRecords* part : parts) {
        if (part->Failure()) return ScratchFailedMessage("the report's records", &*part->Failure());
    }
    return ScratchFailedMessage("the report's records", nullptr);
}

// Each pilot's report lines or records, composed as the pilot's own report composes them and
// kept by the pilot's index in the part's scan, the pilots in the order of their folded names.
class RecordSink final : public ServerSink {
  public:
    RecordSink(const CliOptions& options, const CodePage& codePage, bool textFile,
               std::size_t budget)
        : options_(options),
          codePage_(codePage),
          textFile_(textFile),
          separator_(options.tabs ? u"\t" : u"    "),
          records_(
              [this](std::uint32_t a, std::uint32_t b) {
                  return FoldedOf(a, foldedA_) < FoldedOf(b, foldedB_);
              },
              budget) {}

    // The scan whose pilots the missions name; set before its first mission.
    const ServerScan* scan = nullptr;

    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        // Each pilot's own start of a record is made once, for as many pilots as a server
        // has; past them, each time.
        if (pilot < kKeptPilots && pilot >= prefixes_.size()) {
            prefixes_.resize(pilot + 1);
            folded_.resize(pilot + 1);
        }
        std::string& prefix = pilot < kKeptPilots ? prefixes_[pilot] : prefix_;
        if (prefix.empty() || pilot >= kKeptPilots) {
            const WideText decoded = codePage_.Decode(scan->Names()[pilot]);
            prefix = PrefixOf(scan->Names()[pilot], decoded);
            if (pilot < kKeptPilots) folded_[pilot] = FoldedText(decoded);
        }
        // Each record is the bytes the output holds for it.
        std::string& held = records_.Begin(static_cast<std::uint32_t>(pilot));
        switch (options_.format) {
            case Format::Text:
                ComposeReportLine(mission, options_.columns, separator_, line_);
                if (textFile_) {
                    // The line as the pilot's own report file holds it.
                    fileLine_ = prefix;
                    fileLine_ += codePage_.Encode(line_).value_or(std::string());
                    AppendTextLine(fileLine_, held);
                } else {
                    held += prefix;
                    AppendUtf8(line_, held);
                    held.push_back('\n');
                }
                break;
            case Format::Csv:
                held += prefix;
                // The mission's fields are made once for all its pilots.
                // (Made, they hold two commas at least.)
                if (csvMission_.empty() || !SameText(mission.dateStamp, csvDate_) ||
                    !SameText(mission.missionName, csvMissionName_)) {
                    csvDate_ = mission.dateStamp;
                    csvMissionName_ = mission.missionName;
                    csvMission_.clear();
                    AppendCsvMission(mission, csvMission_, CsvCellsOf(options_));
                }
                held += csvMission_;
                AppendCsvSortie(mission, held, CsvCellsOf(options_));
                held += "\r\n";
                break;
            case Format::Json:
                // The comma that parts it from the record before; the first one's is dropped.
                held += ",\n  ";
                held += prefix;
                held += JsonFields(mission) + "}";
                break;
            case Format::Html:  // a format of summary only
                break;
        }
        records_.End();
    }

    PilotRecords& Records() { return records_; }

  private:
    static constexpr std::size_t kKeptPilots = 1 << 16;

    // The pilot's name folded, for the order of the list.
    WideView FoldedOf(std::uint32_t pilot, WideText& scratch) const {
        if (pilot < kKeptPilots) return folded_[pilot];
        scratch = FoldedText(codePage_.Decode(scan->Names()[pilot]));
        return scratch;
    }

    // The pilot's name, as the log writes it in a text file and in UTF-8 elsewhere, and what
    // follows it.
    std::string PrefixOf(std::string_view name, const WideText& decoded) const {
        if (options_.format == Format::Text && textFile_) {
            return std::string(name) + (options_.tabs ? "\t" : "    ");
        }
        std::string prefix;
        switch (options_.format) {
            case Format::Text:
                AppendUtf8(decoded, prefix);
                AppendUtf8(separator_, prefix);
                break;
            case Format::Csv:
                AppendCsvField(decoded, prefix, CsvCellsOf(options_));
                prefix.push_back(',');
                break;
            case Format::Json:
                prefix = "{\"pilot\": " + JsonString(ToUtf8(decoded)) + ", ";
                break;
            case Format::Html:
                break;
        }
        return prefix;
    }

    const CliOptions& options_;
    const CodePage& codePage_;
    bool textFile_;
    WideText separator_;
    WideText line_;
    std::string fileLine_;
    std::vector<std::string> prefixes_;
    std::vector<WideText> folded_;  // by pilot: the name, folded
    std::string prefix_;            // of a pilot past those kept
    WideText foldedA_, foldedB_;
    WideText csvDate_;
    WideText csvMissionName_;
    std::string csvMission_;
    PilotRecords records_;
};

// Each pilot's summary of the part. Held in memory for as many pilots as a server has; past
// that, the summaries held are kept as records, each the part, the pilot and the summary so
// far, and the records of all parts are added up pilot by pilot when written.
class SummarySink final : public ServerSink {
  public:
    SummarySink(std::uint32_t part, const CodePage& codePage, bool everySortie, std::size_t budget)
        : part_(part),
          codePage_(codePage),
          everySortie_(everySortie),
          records_([this](std::uint32_t a, std::uint32_t b) { return NameBefore(a, b); }, budget) {}

    // The scan whose pilots the missions name; set before its first mission.
    const ServerScan* scan = nullptr;

    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        if (pilot >= slotOf_.size()) slotOf_.resize(pilot + 1, kNoSlot);
        std::uint32_t& slot = slotOf_[pilot];
        if (slot == kNoSlot) {
            if (held_.size() == kHeldSummaries) Spill();
            slot = static_cast<std::uint32_t>(held_.size());
            held_.emplace_back().seatChangesApart = everySortie_;
            heldPilot_.push_back(static_cast<std::uint32_t>(pilot));
        }
        held_[slot].Add(mission);
        if (held_[slot].clockOutOfOrder > 0) clockOutOfOrder_ = true;
    }

    // Whether any pilot's missions of the part have a clock that steps back.
    bool ClockOutOfOrder() const { return clockOutOfOrder_; }

    bool Spilled() const { return spilled_; }
    // Keeps every summary held as a record, the last while the scan's names are there; false
    // when the scratch file failed.
    bool SpillAll() {
        Spill();
        return records_.Finish();
    }
    PilotRecords& Records() { return records_; }

    // The summaries of the pilots, when none were spilled; pilots without missions have none.
    const PilotSummary* SummaryOf(std::size_t pilot) const {
        return pilot < slotOf_.size() && slotOf_[pilot] != kNoSlot ? &held_[slotOf_[pilot]]
                                                                   : nullptr;
    }

    // Reads one record from the front of the bytes: its part and pilot, and the summary.
    static PilotSummary TakeRecord(std::string_view& bytes, std::uint32_t& part,
                                   std::uint32_t& pilot) {
        std::memcpy(&part, bytes.data(), sizeof part);
        std::memcpy(&pilot, bytes.data() + sizeof part, sizeof pilot);
        bytes.remove_prefix(sizeof part + sizeof pilot);
        return PilotSummary::FromBytes(bytes);
    }

  private:
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;
    static constexpr std::size_t kHeldSummaries = 8192;

    void Spill() {
        for (std::size_t i = 0; i < held_.size(); ++i) {
            std::string& record = records_.Begin(heldPilot_[i]);
            const char* part = reinterpret_cast<const char*>(&part_);
            const char* pilot = reinterpret_cast<const char*>(&heldPilot_[i]);
            record.append(part, sizeof part_).append(pilot, sizeof heldPilot_[i]);
            held_[i].AppendBytes(record);
            records_.End();
            slotOf_[heldPilot_[i]] = kNoSlot;
        }
        held_.clear();
        heldPilot_.clear();
        spilled_ = true;
    }

    // The order of the pilot list, the names decoded as they are compared.
    bool NameBefore(std::uint32_t a, std::uint32_t b) {
        codePage_.Decode(scan->Names()[a], nameA_);
        codePage_.Decode(scan->Names()[b], nameB_);
        return CompareFolded(nameA_, nameB_) < 0;
    }

    std::uint32_t part_;
    const CodePage& codePage_;
    bool everySortie_;
    bool clockOutOfOrder_ = false;
    std::vector<std::uint32_t> slotOf_;  // by pilot: where its summary is held
    std::vector<PilotSummary> held_;
    std::vector<std::uint32_t> heldPilot_;
    bool spilled_ = false;
    WideText nameA_, nameB_;
    PilotRecords records_;
};

// Every pilot's logbook for the server's page.
class LogbookSink final : public ServerSink {
  public:
    explicit LogbookSink(bool everySortie) : everySortie_(everySortie) {}
    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        while (pilot >= logbooks.size()) logbooks.emplace_back(std::string(), false, everySortie_);
        logbooks[pilot].Add(mission);
    }
    std::vector<PilotLogbook> logbooks;

  private:
    bool everySortie_;
};

// The names of the parts' scans as one roster, in order of first seat, and where each part's
// names lie in it.
struct JoinedNames {
    std::vector<std::string> names;
    std::vector<std::vector<std::size_t>> indexOf;  // by part, then by the part's own index
};

// The names are taken from the scans, which are let go.
JoinedNames JoinNames(std::vector<std::unique_ptr<ServerScan>>& scans) {
    JoinedNames joined;
    std::vector<std::vector<std::string>> parts;
    for (auto& scan : scans) {
        parts.push_back(scan->TakeNames());
        scan.reset();
    }
    if (parts.size() == 1) {
        // One part's names are the roster itself.
        joined.names = std::move(parts[0]);
        std::vector<std::size_t>& indexOf = joined.indexOf.emplace_back(joined.names.size());
        for (std::size_t i = 0; i < indexOf.size(); ++i) indexOf[i] = i;
        return joined;
    }
    std::size_t total = 0;
    for (const auto& names : parts) total += names.size();
    // Reserved, so the views of `seen` keep pointing at the names.
    joined.names.reserve(total);
    std::unordered_map<std::string_view, std::size_t> seen;
    for (auto& names : parts) {
        std::vector<std::size_t>& indexOf = joined.indexOf.emplace_back();
        for (std::string& name : names) {
            auto at = seen.find(name);
            if (at == seen.end()) {
                joined.names.push_back(std::move(name));
                at = seen.emplace(joined.names.back(), joined.names.size() - 1).first;
            }
            indexOf.push_back(at->second);
        }
        std::vector<std::string>().swap(names);
    }
    return joined;
}

// The pilots asked for by name or by a tag in the name, in the log's bytes; every pilot when
// none is.
class PilotChoice {
  public:
    PilotChoice(const CliOptions& options, const CodePage& codePage) {
        if (!ChoosesPilots(options)) return;
        all_ = false;
        for (const std::string& typed : options.pilots) {
            // A name the code page cannot hold takes no seat.
            if (auto bytes = codePage.Encode(FromUtf8(typed))) names_.push_back(std::move(*bytes));
        }
        if (options.squadron) tag_ = codePage.Encode(FromUtf8(*options.squadron));
    }
    bool All() const { return all_; }
    bool Holds(std::string_view name) const {
        return all_ || HoldsTag(name) ||
               std::find(names_.begin(), names_.end(), name) != names_.end();
    }
    bool HoldsTag(std::string_view name) const {
        return tag_ && name.find(*tag_) != std::string_view::npos;
    }

  private:
    bool all_ = true;
    std::vector<std::string> names_;
    std::optional<std::string> tag_;
};

// A part's missions on their way to its sink: those of the pilots and the dates asked for go
// on, and the part's note learns that the report has a line or that a date left one out.
class ChoosingSink final : public ServerSink {
  public:
    ChoosingSink(ServerSink& sink, ServerEmptyNote& note, const PilotChoice& choice,
                 const DateRange& dates)
        : sink_(sink), note_(note), choice_(choice), dates_(dates) {}

    // The scan whose pilots the missions name; set before its first mission.
    const ServerScan* scan = nullptr;

    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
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
    ServerEmptyNote& note_;
    const PilotChoice& choice_;
    const DateRange& dates_;
    std::vector<char> chosen_;  // by pilot
};

// Feeds the scan the rest of the part, and the note beside it until the report has a line.
void FeedScanAndNote(LogReader& reader, ServerScan& scan, ServerEmptyNote& note) {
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
        scan.OnPiece(piece, reader.PreviousPiecePrefix());
        note.OnPiece(piece, reader.PreviousPiecePrefix());
    }
    FeedScan(reader, scan);
}

}  // namespace

int RunAllPilots(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;
    std::optional<std::filesystem::path> outputPath;
    if (options.output) {
        outputPath = OutputPathApartFromLogs(*options.output, *logs, files);
        if (!outputPath) return 1;
    }

    const bool summary = options.command == Command::Summary;
    const bool page = summary && options.format == Format::Html;
    const bool textFile = outputPath && !summary && options.format == Format::Text;

    // Every pilot's state is the same after a mission start whatever came before it, so the
    // log is cut at mission starts and its parts are read side by side, each scan learning its
    // pilots. The page's logbooks are built from one read.
    std::vector<LogCut> cuts = CutAtMissionStarts(*logs, page ? 1 : PartsWanted(), options.modes);

    // What each part's missions go to. The records of a report are kept in the order they came
    // and put in the order of the pilot list at the end.
    std::vector<std::unique_ptr<ServerSink>> sinks;
    // Each part's note on an empty report, and the sink that chooses the part's missions.
    const PilotChoice choice(options, codePage);
    std::vector<std::unique_ptr<ServerEmptyNote>> notes;
    std::vector<std::unique_ptr<ChoosingSink>> choosers;
    const auto makeSinks = [&] {
        sinks.clear();
        notes.clear();
        choosers.clear();
        for (std::size_t k = 0; k <= cuts.size(); ++k) {
            if (page) {
                sinks.push_back(std::make_unique<LogbookSink>(options.modes.everySortie));
            } else if (summary) {
                sinks.push_back(std::make_unique<SummarySink>(static_cast<std::uint32_t>(k),
                                                              codePage, options.modes.everySortie,
                                                              kRecordBudget / (cuts.size() + 1)));
            } else {
                sinks.push_back(std::make_unique<RecordSink>(options, codePage, textFile,
                                                             kRecordBudget / (cuts.size() + 1)));
            }
            notes.push_back(std::make_unique<ServerEmptyNote>(std::string_view(), options.kinds,
                                                              options.modes, codePage));
            if (k > 0) notes.back()->StartAtCut();
            choosers.push_back(std::make_unique<ChoosingSink>(*sinks.back(), *notes.back(), choice,
                                                              options.dates));
        }
    };
    makeSinks();
    std::vector<std::unique_ptr<ServerScan>> scans(cuts.size() + 1);
    const auto scanned = ReadLogs(
        *logs, cuts,
        [&](std::size_t k, LogReader& reader) {
            scans[k] = std::make_unique<ServerScan>(std::span<const std::string>(), options.kinds,
                                                    codePage, *choosers[k], options.modes);
            if (page) {
            } else if (summary) {
                static_cast<SummarySink&>(*sinks[k]).scan = scans[k].get();
            } else {
                static_cast<RecordSink&>(*sinks[k]).scan = scans[k].get();
            }
            choosers[k]->scan = scans[k].get();
            FeedScanAndNote(reader, *scans[k], *notes[k]);
        },
        [&] {
            scans.resize(1);
            makeSinks();
        });
    if (!scanned) return 1;
    // The last part that holds the log ends its scan; the parts after it hold nothing.
    notes[*scanned - 1]->OnEnd(scans[*scanned - 1]->NeedsPreviousPiece());
    scans[*scanned - 1]->OnEnd();
    scans.resize(*scanned);
    sinks.resize(*scanned);

    // Why the report holds nothing, from what every part's note found.
    std::optional<std::string> emptyNote;
    if (std::none_of(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(*scanned),
                     [](const auto& note) { return note->Stopped(); })) {
        EmptyReportFacts facts = notes[0]->Facts();
        for (std::size_t k = 1; k < *scanned; ++k) facts.Join(notes[k]->Facts());
        emptyNote =
            EmptyReportText(facts, {choice.All() ? "the pilots" : "the pilots asked for", true});
    }

    // The records are finished while the scans' names, which order them, are there. Where any
    // part's summaries were spilled, every part's are.
    std::vector<PilotRecords*> kept;
    bool summariesSpilled = false;
    if (summary && !page) {
        for (const auto& sink : sinks) {
            summariesSpilled = summariesSpilled || static_cast<SummarySink&>(*sink).Spilled();
        }
        for (std::size_t k = 0; k < sinks.size() && summariesSpilled; ++k) {
            auto& part = static_cast<SummarySink&>(*sinks[k]);
            kept.push_back(&part.Records());
            if (!part.SpillAll()) {
                ReportError(ScratchFailed(kept));
                return 1;
            }
        }
    } else if (!summary) {
        for (const auto& sink : sinks) {
            kept.push_back(&static_cast<RecordSink&>(*sink).Records());
            if (!kept.back()->Finish()) {
                ReportError(ScratchFailed(kept));
                return 1;
            }
        }
    }

    const JoinedNames joined = JoinNames(scans);
    const std::vector<std::string>& names = joined.names;
    std::vector<WideText> decoded;
    decoded.reserve(names.size());
    for (const std::string& name : names) decoded.push_back(codePage.Decode(name));
    const std::vector<std::size_t> order = PilotListOrder(decoded);
    std::vector<std::size_t> ranks(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) ranks[order[i]] = i;

    // Where each part's pilots come in the list, and which are apart from the one before.
    std::vector<std::vector<std::size_t>> rankOf(sinks.size());
    for (std::size_t k = 0; k < sinks.size(); ++k) {
        for (const std::size_t p : joined.indexOf[k]) rankOf[k].push_back(ranks[p]);
    }
    std::vector<bool> newRun(order.size(), true);
    for (std::size_t r = 1; r < order.size(); ++r) {
        newRun[r] = CompareFolded(decoded[order[r - 1]], decoded[order[r]]) != 0;
    }

    // The pilots asked for by name must take a seat, as one pilot's report asks.
    if (!choice.All()) {
        bool missing = false;
        for (const std::string& typed : options.pilots) {
            const auto bytes = codePage.Encode(FromUtf8(typed));
            if (!bytes || std::find(names.begin(), names.end(), *bytes) == names.end()) {
                ReportError("no pilot " + Quoted(typed) + " takes a seat in the log");
                missing = true;
            }
        }
        if (options.squadron &&
            std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return choice.HoldsTag(name); })) {
            ReportError("no pilot whose name holds " + Quoted(*options.squadron) +
                        " takes a seat in the log");
            missing = true;
        }
        if (missing) return 1;
    }

    // The output file is created once the logs are read whole, and takes the place of an
    // earlier one only once it is written whole.
    std::unique_ptr<OutputFile> file;
    if (outputPath) {
        FileError error;
        file = files.CreateWhole(*outputPath, &error);
        if (!file) {
            ReportError("cannot create " + Quoted(*options.output) + ": " + error.reason);
            return 1;
        }
    }
    bool scratchFailed = false;
    std::optional<ScratchFailure> spoolFailure;  // of the summaries kept while measured
    const auto forEachRecord = [&](const std::function<void(std::string_view)>& each) {
        scratchFailed = !PilotRecords::ForEachOf(kept, rankOf, newRun, each, kRecordBudget);
        return !scratchFailed;
    };
    bool written = true;
    StdoutFile terminal;
    BufferedWriter out(file ? static_cast<OutputFile&>(*file) : terminal);
    if (page) {
        // One part: its logbooks, in the order of the pilot list.
        // Put in that order where they are, each moved to its rank.
        std::vector<PilotLogbook>& logbooks = static_cast<LogbookSink&>(*sinks[0]).logbooks;
        if (logbooks.size() < names.size()) {
            logbooks.resize(names.size(),
                            PilotLogbook(std::string(), false, options.modes.everySortie));
        }
        std::vector<std::size_t> to(names.size());
        for (std::size_t p = 0; p < to.size(); ++p) to[p] = ranks[joined.indexOf[0][p]];
        for (std::size_t p = 0; p < to.size(); ++p) {
            while (to[p] != p) {
                const std::size_t q = to[p];
                std::swap(logbooks[p], logbooks[q]);
                std::swap(to[p], to[q]);
            }
        }
        for (std::size_t p = 0; p < names.size(); ++p) logbooks[ranks[p]].name = ToUtf8(decoded[p]);
        if (!choice.All()) {
            std::vector<PilotLogbook> chosen;
            for (const std::size_t p : order) {
                if (choice.Holds(names[p])) chosen.push_back(std::move(logbooks[ranks[p]]));
            }
            logbooks = std::move(chosen);
        }
        WriteServerPage(logbooks, PageSourceOf(options), PageTo(out), emptyNote.value_or(""));
    } else if (summary && !summariesSpilled) {
        // The parts' summaries joined in the order of the log.
        std::vector<PilotSummary> summaries(names.size());
        for (PilotSummary& s : summaries) s.seatChangesApart = options.modes.everySortie;
        for (std::size_t k = 0; k < sinks.size(); ++k) {
            const auto& part = static_cast<const SummarySink&>(*sinks[k]);
            for (std::size_t p = 0; p < joined.indexOf[k].size(); ++p) {
                if (const PilotSummary* found = part.SummaryOf(p)) {
                    summaries[joined.indexOf[k][p]].Append(*found);
                }
            }
        }
        SummaryWriter writer(out, options.format, options.modes.everySortie, CsvCellsOf(options));
        for (const std::size_t p : order) {
            if (choice.Holds(names[p])) writer.Measure(decoded[p], summaries[p]);
        }
        for (const std::size_t p : order) {
            if (choice.Holds(names[p])) writer.Write(decoded[p], summaries[p]);
        }
        writer.Finish();
    } else if (summary) {
        // Each pilot's records added up in the order of the list; the aligned table is
        // measured whole first, its summaries kept in a spool meanwhile. The csv header learns
        // from the parts whether its rows count missions whose clock steps back.
        SummaryWriter writer(out, options.format, options.modes.everySortie, CsvCellsOf(options));
        for (const auto& sink : sinks) {
            if (static_cast<const SummarySink&>(*sink).ClockOutOfOrder()) {
                writer.ShowClockOutOfOrder();
            }
        }
        const bool measured = options.format == Format::Text;
        Spool spool(kRecordBudget);
        std::size_t next = 0;  // the first rank not yet given
        PilotSummary sum;
        sum.seatChangesApart = options.modes.everySortie;
        const auto giveUpTo = [&](std::size_t rank) {
            for (; next < rank; ++next) {
                const WideView name = decoded[order[next]];
                if (!choice.Holds(names[order[next]])) {
                    // Not asked for: no missions, no row.
                } else if (!measured) {
                    writer.Write(name, sum);
                } else {
                    writer.Measure(name, sum);
                    std::string& held = spool.Held();
                    const std::size_t at = held.size();
                    held.append(sizeof(std::uint64_t), '\0');
                    sum.AppendBytes(held);
                    const std::uint64_t size = held.size() - at - sizeof size;
                    std::memcpy(held.data() + at, &size, sizeof size);
                    spool.Appended();
                }
                sum = PilotSummary();
                sum.seatChangesApart = options.modes.everySortie;
            }
        };
        written = forEachRecord([&](std::string_view run) {
            while (!run.empty()) {
                std::uint32_t k = 0, pilot = 0;
                const PilotSummary part = SummarySink::TakeRecord(run, k, pilot);
                const std::size_t rank = ranks[joined.indexOf[k][pilot]];
                giveUpTo(rank);
                sum.Append(part);
            }
        });
        if (written) giveUpTo(order.size());
        if (written && measured) {
            bool read = spool.StartReading();
            for (std::size_t r = 0; read && r < order.size(); ++r) {
                if (!choice.Holds(names[order[r]])) continue;
                std::uint64_t size = 0;
                const auto head = spool.Take(sizeof size);
                if (head) std::memcpy(&size, head->data(), sizeof size);
                auto bytes = head ? spool.Take(static_cast<std::size_t>(size)) : std::nullopt;
                read = bytes.has_value();
                if (read) writer.Write(decoded[order[r]], PilotSummary::FromBytes(*bytes));
            }
            if (!read) {
                spoolFailure = spool.Failure();
                scratchFailed = true;
                written = false;
            }
        }
        writer.Finish();
    } else if (options.format == Format::Csv) {
        out.Write(std::string("pilot,") + kCsvReportHeader + "\r\n");
        written = forEachRecord([&](std::string_view run) { out.Write(run); });
    } else if (options.format == Format::Json) {
        bool first = true;
        written = forEachRecord([&](std::string_view run) {
            if (first) {
                out.Write("[");
                run.remove_prefix(1);
                first = false;
            }
            out.Write(run);
        });
        out.Write(first ? "[]\n" : "\n]\n");
    } else {
        // Text, as the terminal shows it or as the report file holds it.
        written = forEachRecord([&](std::string_view run) { out.Write(run); });
    }
    if (scratchFailed) {
        // Dropped unfinished: an earlier output file stays as it was.
        ReportError(spoolFailure ? ScratchFailedMessage("the report's records", &*spoolFailure)
                                 : ScratchFailed(kept));
        return 1;
    }
    written = out.Finish() && written;
    if (!written) {
        ReportError(WriteFailedMessage(
            options.output ? Quoted(*options.output) : std::string("standard output"),
            file ? file->FailureReason() : terminal.FailureReason()));
        return 1;
    }
    // An empty report is no failure, but it is seldom what was meant.
    if (emptyNote) ReportError(*emptyNote);
    return 0;
}

}  // namespace sortiebook::cli
