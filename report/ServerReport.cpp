#include "report/ServerReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "report/PilotSummary.h"
#include "report/ReportLine.h"
#include "report/ReportWriters.h"
#include "report/SummaryWriter.h"
#include "scan/PilotRecords.h"
#include "scan/Spool.h"
#include "text/Utf8.h"

namespace sortiebook {

namespace {

// The records held in memory by all parts together while the log is read, and again while
// they are written in order.
constexpr std::size_t kRecordBudget = PilotRecords::kDefaultBudget;

CsvCells CellsOf(const RunOptions& options) {
    return options.csvForSpreadsheets ? CsvCells::ForSpreadsheets : CsvCells::Exact;
}

// The names decoded.
std::vector<WideText> Decoded(const CodePage& codePage, const NameStore& names) {
    std::vector<WideText> decoded;
    decoded.reserve(names.size());
    for (const std::string_view name : names) decoded.push_back(codePage.Decode(name));
    return decoded;
}

// The summary of a pilot without missions.
PilotSummary NoMissions(const RunOptions& options) {
    PilotSummary none;
    none.seatChangesApart = options.modes.everySortie;
    return none;
}

// The summaries of the pilots `listed` holds, in the order given, as the format shows them
// (the table measured whole first); `summaryOf` gives none for a pilot without missions.
template <class Listed, class NameOf, class SummaryOf>
void WriteSummariesInOrder(BufferedWriter& out, const RunOptions& options, const CombatBook* combat,
                           const std::vector<std::size_t>& order, const Listed& listed,
                           const NameOf& nameOf, const SummaryOf& summaryOf) {
    const PilotSummary none = NoMissions(options);
    const auto summary = [&](std::size_t p) -> const PilotSummary& {
        const PilotSummary* found = summaryOf(p);
        return found ? *found : none;
    };
    SummaryWriter writer(out, options.format, options.modes.everySortie, CellsOf(options), combat);
    for (const std::size_t p : order) {
        if (listed(p)) writer.Measure(nameOf(p), summary(p));
    }
    for (const std::size_t p : order) {
        if (listed(p)) writer.Write(nameOf(p), summary(p));
    }
    writer.Finish();
}

// Whether pilot a of a part comes before pilot b in the order of the pilot list, the names
// decoded into `x` and `y` as they are compared.
bool NameBefore(const CodePage& codePage, const NameStore& names, std::uint32_t a, std::uint32_t b,
                WideText& x, WideText& y) {
    codePage.Decode(names[a], x);
    codePage.Decode(names[b], y);
    return PilotNameBefore(x, y);
}

// How many pilots' logbooks the page's sink keeps in memory; the missions of the pilots past
// them are kept as records. SORTIEBOOK_PAGE_LOGBOOKS sets another number, to try the records
// on a small log.
std::size_t PageLogbooks() {
    if (const char* wanted = std::getenv("SORTIEBOOK_PAGE_LOGBOOKS")) {
        const long long count = std::strtoll(wanted, nullptr, 10);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    return std::size_t{1} << 12;
}

// A mission as a record's bytes, and back: its texts, each its length and its UTF-16 units,
// and whether it has a status.
void PutText(std::string& bytes, WideView text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

void TakeText(std::string_view& bytes, WideText& text) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data(), sizeof size);
    bytes.remove_prefix(sizeof size);
    text.resize(size);
    std::memcpy(text.data(), bytes.data(), std::size_t{size} * sizeof(char16_t));
    bytes.remove_prefix(std::size_t{size} * sizeof(char16_t));
}

void PutMission(std::string& bytes, const MissionRecord& mission) {
    for (const WideText* text : {&mission.dateStamp, &mission.missionName, &mission.startClock,
                                 &mission.endClock, &mission.aircraft, &mission.statusText}) {
        PutText(bytes, *text);
    }
    bytes.push_back(mission.hasStatus ? '\1' : '\0');
}

void TakeMission(std::string_view& bytes, MissionRecord& mission) {
    for (WideText* text : {&mission.dateStamp, &mission.missionName, &mission.startClock,
                           &mission.endClock, &mission.aircraft, &mission.statusText}) {
        TakeText(bytes, *text);
    }
    mission.hasStatus = bytes.front() != '\0';
    bytes.remove_prefix(1);
}

}  // namespace

// Each pilot's report lines or records, composed as the pilot's own report composes them and
// kept by the pilot's index in the part's scan, the pilots in the order of their folded names.
class ServerReport::RecordSink final : public PartSink {
  public:
    // With `live`, each record is written there as its mission closes, and none is kept.
    RecordSink(const RunOptions& options, const CodePage& codePage, bool textFile,
               std::size_t budget, BufferedWriter* live = nullptr)
        : live_(live),
          options_(options),
          codePage_(codePage),
          textFile_(textFile),
          separator_(ColumnSeparator(options.tabs)),
          records_(
              [this](std::uint32_t a, std::uint32_t b) {
                  return FoldedOf(a, foldedA_) < FoldedOf(b, foldedB_);
              },
              budget) {}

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
        std::string& held = live_ ? liveRecord_ : records_.Begin(static_cast<std::uint32_t>(pilot));
        liveRecord_.clear();
        switch (options_.format) {
            case ReportFormat::Text:
                ComposeReportLine(mission, options_.columns, separator_, line_);
                if (textFile_) {
                    // The line as the pilot's own report file holds it.
                    fileLine_ = prefix;
                    fileLine_ += FileLineBytes(line_, codePage_);
                    AppendTextLine(fileLine_, held);
                } else {
                    held += prefix;
                    AppendUtf8(line_, held);
                    held.push_back('\n');
                }
                break;
            case ReportFormat::Csv:
                held += prefix;
                // The mission's fields are made once for all its pilots.
                // (Made, they hold two commas at least.)
                if (csvMission_.empty() || !SameText(mission.dateStamp, csvDate_) ||
                    !SameText(mission.missionName, csvMissionName_)) {
                    csvDate_ = mission.dateStamp;
                    csvMissionName_ = mission.missionName;
                    csvMission_.clear();
                    AppendCsvMission(mission, csvMission_, CellsOf(options_));
                }
                held += csvMission_;
                AppendCsvSortie(mission, held, CellsOf(options_));
                held += "\r\n";
                break;
            case ReportFormat::Json:
                // The comma that parts it from the record before; the first one's is dropped.
                held += ",\n  ";
                held += prefix;
                held += JsonFields(mission) + "}";
                break;
            case ReportFormat::Html:  // a format of summary only
                break;
        }
        if (!live_) {
            records_.End();
        } else if (options_.format == ReportFormat::Json) {
            // One object a line.
            live_->Write(std::string_view(held).substr(std::strlen(",\n  ")));
            live_->Write("\n");
        } else {
            live_->Write(held);
        }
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
        if (options_.format == ReportFormat::Text && textFile_) {
            return std::string(name) + std::string(ColumnSeparatorBytes(options_.tabs));
        }
        std::string prefix;
        switch (options_.format) {
            case ReportFormat::Text:
                AppendUtf8(decoded, prefix);
                AppendUtf8(separator_, prefix);
                break;
            case ReportFormat::Csv:
                AppendCsvField(decoded, prefix, CellsOf(options_));
                prefix.push_back(',');
                break;
            case ReportFormat::Json:
                prefix = "{\"pilot\": " + JsonString(ToUtf8(decoded)) + ", ";
                break;
            case ReportFormat::Html:
                break;
        }
        return prefix;
    }

    BufferedWriter* live_;
    std::string liveRecord_;
    const RunOptions& options_;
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
class ServerReport::SummarySink final : public PartSink {
  public:
    // `held`: how many pilots' summaries are held in memory before they are kept as records.
    SummarySink(std::uint32_t part, const CodePage& codePage, bool everySortie, std::size_t held,
                std::size_t budget)
        : part_(part),
          codePage_(codePage),
          everySortie_(everySortie),
          heldMost_(held),
          records_([this](std::uint32_t a, std::uint32_t b) { return NameBefore(a, b); }, budget) {}

    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        ++missions;
        if (pilot >= slotOf_.size()) slotOf_.resize(pilot + 1, kNoSlot);
        std::uint32_t& slot = slotOf_[pilot];
        if (slot == kNoSlot) {
            if (held_.size() == heldMost_) Spill();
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

    // How many pilots' summaries are held in memory unless told otherwise: as many pilots
    // as a server has.
    static constexpr std::size_t kHeldSummaries = 8192;

    std::size_t missions = 0;

  private:
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;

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

    bool NameBefore(std::uint32_t a, std::uint32_t b) {
        return sortiebook::NameBefore(codePage_, scan->Names(), a, b, nameA_, nameB_);
    }

    std::uint32_t part_;
    const CodePage& codePage_;
    bool everySortie_;
    std::size_t heldMost_;
    bool clockOutOfOrder_ = false;
    std::vector<std::uint32_t> slotOf_;  // by pilot: where its summary is held
    std::vector<PilotSummary> held_;
    std::vector<std::uint32_t> heldPilot_;
    bool spilled_ = false;
    WideText nameA_, nameB_;
    PilotRecords records_;
};

// The logbooks of the pilots with missions, for the server's page; the others, most of a big
// server's, have none. Past so many logbooks, each mission of a pilot without one is kept as a
// record, the pilot and the mission, and only the pilot's totals stay in memory: the logbooks
// are made again from the records when the page is written, one at a time.
class ServerReport::LogbookSink final : public PartSink {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    LogbookSink(const CodePage& codePage, bool everySortie, std::size_t held)
        : everySortie_(everySortie),
          held_(held),
          codePage_(codePage),
          records_(
              [this](std::uint32_t a, std::uint32_t b) {
                  return NameBefore(codePage_, scan->Names(), a, b, nameA_, nameB_);
              },
              kRecordBudget) {
        one_.seatChangesApart = everySortie;
    }

    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        ++missions;
        if (pilot >= slotOf.size()) slotOf.resize(pilot + 1, kNone);
        if (slotOf[pilot] == kNone && logbooks.size() < held_) {
            slotOf[pilot] = static_cast<std::uint32_t>(logbooks.size());
            logbooks.emplace_back(std::string(), false, everySortie_);
        }
        if (slotOf[pilot] != kNone) {
            logbooks[slotOf[pilot]].Add(mission);
            return;
        }
        // The pilot's totals as its logbook would count them.
        one_.missions = one_.seconds = one_.clockOutOfOrder = one_.seatChanges = 0;
        one_.aircraft.clear();
        one_.Add(mission);
        if (pilot >= totals.size()) totals.resize(pilot + 1);
        totals[pilot].missions += one_.missions;
        totals[pilot].seconds += one_.seconds;
        const auto number = static_cast<std::uint32_t>(pilot);
        std::string& record = records_.Begin(number);
        record.append(reinterpret_cast<const char*>(&number), sizeof number);
        PutMission(record, mission);
        records_.End();
        spilled_ = true;
    }

    // Whether any mission was kept as a record.
    bool Spilled() const { return spilled_; }
    PilotRecords& Records() { return records_; }

    // Reads one record from the front of the bytes: its pilot, and the mission.
    static std::uint32_t TakeRecord(std::string_view& bytes, MissionRecord& mission) {
        std::uint32_t pilot = 0;
        std::memcpy(&pilot, bytes.data(), sizeof pilot);
        bytes.remove_prefix(sizeof pilot);
        TakeMission(bytes, mission);
        return pilot;
    }

    std::vector<std::uint32_t> slotOf;  // by pilot: its logbook
    std::vector<PilotLogbook> logbooks;
    std::vector<FlightTotals> totals;  // by pilot, of those without a logbook
    std::size_t missions = 0;

  private:
    bool everySortie_;
    std::size_t held_;
    const CodePage& codePage_;
    bool spilled_ = false;
    PilotSummary one_;
    WideText nameA_, nameB_;
    PilotRecords records_;
};

ServerReport::ServerReport(const RunOptions& options, const CodePage& codePage, bool textFile)
    : options_(options),
      codePage_(codePage),
      textFile_(textFile),
      page_(options.summary && options.format == ReportFormat::Html),
      pageLogbooks_(PageLogbooks()),
      heldSummaries_(SummarySink::kHeldSummaries) {}

ServerReport::~ServerReport() = default;

bool ServerReport::OnePart() const { return page_; }

void ServerReport::KeepEverything() {
    pageLogbooks_ = SIZE_MAX;
    heldSummaries_ = SIZE_MAX;
}

void ServerReport::WriteAsMissionsClose(BufferedWriter& out) {
    live_ = &out;
    if (options_.format == ReportFormat::Csv)
        out.Write(std::string("pilot,") + kCsvReportHeader + "\r\n");
}

void ServerReport::WritePageSoFar(BufferedWriter& out, const PilotChoice& choice,
                                  const PageSource& source) const {
    if (!page_ || sinks_.size() != 1 || !sinks_[0]->scan) return;
    const auto& sink = static_cast<const LogbookSink&>(*sinks_[0]);
    const NameStore& names = sink.scan->Names();
    const std::vector<WideText> decoded = Decoded(codePage_, names);
    // The pilots in the order of the list, each pilot's logbook copied: the read goes on.
    std::vector<PilotLogbook> logbooks;
    for (const std::size_t p : PilotListOrder(decoded)) {
        if (!choice.Holds(names[p])) continue;
        const bool flew = p < sink.slotOf.size() && sink.slotOf[p] != LogbookSink::kNone;
        logbooks.push_back(flew ? sink.logbooks[sink.slotOf[p]]
                                : PilotLogbook(std::string(), false, options_.modes.everySortie));
        logbooks.back().name = ToUtf8(decoded[p]);
    }
    WriteServerPage(logbooks, source, PageTo(out));
}

void ServerReport::WriteSummarySoFar(BufferedWriter& out, const PilotChoice& choice) const {
    if (page_ || !options_.summary || sinks_.size() != 1 || !sinks_[0]->scan) return;
    const auto& sink = static_cast<const SummarySink&>(*sinks_[0]);
    const NameStore& names = sink.scan->Names();
    const std::vector<WideText> decoded = Decoded(codePage_, names);
    WriteSummariesInOrder(
        out, options_, nullptr, PilotListOrder(decoded),
        [&](std::size_t p) { return choice.Holds(names[p]); },
        [&](std::size_t p) -> WideView { return decoded[p]; },
        [&](std::size_t p) { return sink.SummaryOf(p); });
}

std::size_t ServerReport::ShownSoFar(const PilotChoice& choice) {
    if (!options_.summary || sinks_.size() != 1 || !sinks_[0]->scan) return 0;
    const NameStore& names = sinks_[0]->scan->Names();
    for (; namesLooked_ < names.size(); ++namesLooked_) {
        if (choice.Holds(names[namesLooked_])) ++namesShown_;
    }
    const std::size_t missions = page_ ? static_cast<const LogbookSink&>(*sinks_[0]).missions
                                       : static_cast<const SummarySink&>(*sinks_[0]).missions;
    return missions + namesShown_;
}

std::vector<PartSink*> ServerReport::MakeSinks(std::size_t parts) {
    sinks_.clear();
    kept_.clear();
    summariesSpilled_ = false;
    namesLooked_ = namesShown_ = 0;
    std::vector<PartSink*> made;
    for (std::size_t k = 0; k < parts; ++k) {
        if (page_) {
            sinks_.push_back(std::make_unique<LogbookSink>(codePage_, options_.modes.everySortie,
                                                           pageLogbooks_));
        } else if (options_.summary) {
            sinks_.push_back(std::make_unique<SummarySink>(static_cast<std::uint32_t>(k), codePage_,
                                                           options_.modes.everySortie,
                                                           heldSummaries_, kRecordBudget / parts));
        } else {
            sinks_.push_back(std::make_unique<RecordSink>(options_, codePage_, textFile_,
                                                          kRecordBudget / parts, live_));
        }
        made.push_back(sinks_.back().get());
    }
    return made;
}

std::optional<RecordsFailed> ServerReport::Failed() const {
    // The first failure among the parts'.
    for (const PilotRecords* part : kept_) {
        if (part->Failure()) return RecordsFailed{part->Failure()};
    }
    return RecordsFailed{};
}

std::optional<RecordsFailed> ServerReport::Keep(std::size_t parts) {
    sinks_.resize(parts);
    // Where any part's summaries were spilled, every part's are.
    if (options_.summary && !page_) {
        for (const auto& sink : sinks_) {
            summariesSpilled_ = summariesSpilled_ || static_cast<SummarySink&>(*sink).Spilled();
        }
        for (std::size_t k = 0; k < sinks_.size() && summariesSpilled_; ++k) {
            auto& part = static_cast<SummarySink&>(*sinks_[k]);
            kept_.push_back(&part.Records());
            if (!part.SpillAll()) return Failed();
        }
    } else if (page_) {
        auto& sink = static_cast<LogbookSink&>(*sinks_[0]);
        if (sink.Spilled()) {
            kept_.push_back(&sink.Records());
            if (!kept_.back()->Finish()) return Failed();
        }
    } else if (!options_.summary) {
        for (const auto& sink : sinks_) {
            kept_.push_back(&static_cast<RecordSink&>(*sink).Records());
            if (!kept_.back()->Finish()) return Failed();
        }
    }
    return std::nullopt;
}

std::optional<RecordsFailed> ServerReport::Write(BufferedWriter& out, const ServerRoster& roster,
                                                 const PilotChoice& choice,
                                                 const PageSource& source,
                                                 std::string_view emptyNote,
                                                 const CombatBook* combat) {
    bool scratchFailed = false;
    bool written = true;
    std::optional<ScratchFailure> spoolFailure;  // of the summaries kept while measured
    const auto forEachRecord = [&](const std::function<void(std::string_view)>& each) {
        scratchFailed =
            !PilotRecords::ForEachOf(kept_, roster.rankOf, roster.newRun, each, kRecordBudget);
        return !scratchFailed;
    };
    if (page_ && static_cast<LogbookSink&>(*sinks_[0]).Spilled()) {
        return WriteSpilledPage(out, roster, choice, source, emptyNote, combat);
    } else if (page_) {
        // One part: the pilots the choice holds in the order of the list, those with missions
        // by their logbooks, the others by their names.
        auto& sink = static_cast<LogbookSink&>(*sinks_[0]);
        std::vector<std::uint32_t> slotOf(roster.names.size(), LogbookSink::kNone);
        for (std::size_t p = 0; p < sink.slotOf.size(); ++p) {
            slotOf[roster.indexOf[0][p]] = sink.slotOf[p];
        }
        std::vector<std::size_t> listed;         // by place: the pilot
        std::vector<std::uint32_t> slotByPlace;  // by place: the logbook
        for (const std::size_t p : roster.order) {
            if (!choice.Holds(roster.names[p])) continue;
            if (slotOf[p] != LogbookSink::kNone) {
                sink.logbooks[slotOf[p]].name = ToUtf8(roster.decoded[p]);
            }
            listed.push_back(p);
            slotByPlace.push_back(slotOf[p]);
        }
        slotOf = {};
        static_assert(LogbookSink::kNone == ServerPilots::kNameOnly);
        const ServerPilots pilots(sink.logbooks, std::move(slotByPlace), [&](std::size_t place) {
            return ToUtf8(roster.decoded[listed[place]]);
        });
        WriteServerPage(pilots, source, PageTo(out), emptyNote, {}, combat);
    } else if (options_.summary && !summariesSpilled_) {
        // The parts' summaries joined in the order of the log. The pilots without missions,
        // most of a big server's, get no summary of their own.
        const PilotSummary none = NoMissions(options_);
        constexpr std::uint32_t kNone = UINT32_MAX;
        std::vector<std::uint32_t> slotOf(roster.names.size(), kNone);
        std::vector<PilotSummary> summaries;
        for (std::size_t k = 0; k < sinks_.size(); ++k) {
            const auto& part = static_cast<const SummarySink&>(*sinks_[k]);
            for (std::size_t p = 0; p < roster.indexOf[k].size(); ++p) {
                if (const PilotSummary* found = part.SummaryOf(p)) {
                    std::uint32_t& slot = slotOf[roster.indexOf[k][p]];
                    if (slot == kNone) {
                        slot = static_cast<std::uint32_t>(summaries.size());
                        summaries.push_back(none);
                    }
                    summaries[slot].Append(*found);
                }
            }
        }
        WriteSummariesInOrder(
            out, options_, combat, roster.order,
            [&](std::size_t p) { return choice.Holds(roster.names[p]); },
            [&](std::size_t p) -> WideView { return roster.decoded[p]; },
            [&](std::size_t p) { return slotOf[p] == kNone ? nullptr : &summaries[slotOf[p]]; });
    } else if (options_.summary) {
        // Each pilot's records added up in the order of the list; the aligned table is
        // measured whole first, its summaries kept in a spool meanwhile. The csv header learns
        // from the parts whether its rows count missions whose clock steps back.
        SummaryWriter writer(out, options_.format, options_.modes.everySortie, CellsOf(options_),
                             combat);
        for (const auto& sink : sinks_) {
            if (static_cast<const SummarySink&>(*sink).ClockOutOfOrder()) {
                writer.ShowClockOutOfOrder();
            }
        }
        const bool measured = options_.format == ReportFormat::Text;
        Spool spool(kRecordBudget);
        std::size_t next = 0;  // the first rank not yet given
        PilotSummary sum;
        sum.seatChangesApart = options_.modes.everySortie;
        const auto giveUpTo = [&](std::size_t rank) {
            for (; next < rank; ++next) {
                const WideView name = roster.decoded[roster.order[next]];
                if (!choice.Holds(roster.names[roster.order[next]])) {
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
                sum.seatChangesApart = options_.modes.everySortie;
            }
        };
        written = forEachRecord([&](std::string_view run) {
            while (!run.empty()) {
                std::uint32_t k = 0, pilot = 0;
                const PilotSummary part = SummarySink::TakeRecord(run, k, pilot);
                const std::size_t rank = roster.ranks[roster.indexOf[k][pilot]];
                giveUpTo(rank);
                sum.Append(part);
            }
        });
        if (written) giveUpTo(roster.order.size());
        if (written && measured) {
            bool read = spool.StartReading();
            for (std::size_t r = 0; read && r < roster.order.size(); ++r) {
                if (!choice.Holds(roster.names[roster.order[r]])) continue;
                std::uint64_t size = 0;
                const auto head = spool.Take(sizeof size);
                if (head) std::memcpy(&size, head->data(), sizeof size);
                auto bytes = head ? spool.Take(static_cast<std::size_t>(size)) : std::nullopt;
                read = bytes.has_value();
                if (read)
                    writer.Write(roster.decoded[roster.order[r]], PilotSummary::FromBytes(*bytes));
            }
            if (!read) {
                spoolFailure = spool.Failure();
                scratchFailed = true;
                written = false;
            }
        }
        writer.Finish();
    } else if (options_.format == ReportFormat::Csv) {
        out.Write(std::string("pilot,") + kCsvReportHeader + "\r\n");
        written = forEachRecord([&](std::string_view run) { out.Write(run); });
    } else if (options_.format == ReportFormat::Json) {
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
    // The combat figures kept in a scratch file must all have been read back.
    if (combat && combat->Failure()) return RecordsFailed{combat->Failure()};
    if (!scratchFailed) return std::nullopt;
    // Dropped unfinished: an earlier output file stays as it was.
    if (spoolFailure) return RecordsFailed{spoolFailure};
    return Failed();
}

std::optional<RecordsFailed> ServerReport::WriteSpilledPage(
    BufferedWriter& out, const ServerRoster& roster, const PilotChoice& choice,
    const PageSource& source, std::string_view emptyNote, const CombatBook* combat) {
    constexpr std::uint32_t kNone = ServerPilots::kNameOnly;
    auto& sink = static_cast<LogbookSink&>(*sinks_[0]);
    const std::vector<std::size_t>& indexOf = roster.indexOf[0];
    // The pilots the choice holds, by place in the order of the list: each rank's place, and
    // each place's pilot of the part (which holds every name).
    std::vector<std::uint32_t> placeOfRank(roster.order.size(), kNone);
    std::size_t places = 0;
    for (std::size_t r = 0; r < roster.order.size(); ++r) {
        if (choice.Holds(roster.names[roster.order[r]])) {
            placeOfRank[r] = static_cast<std::uint32_t>(places++);
        }
    }
    const auto placeOf = [&](std::size_t pilot) {
        return placeOfRank[roster.ranks[indexOf[pilot]]];
    };
    std::vector<std::uint32_t> pilotOf(places, kNone);
    for (std::size_t p = 0; p < indexOf.size(); ++p) {
        if (const std::uint32_t place = placeOf(p); place != kNone) {
            pilotOf[place] = static_cast<std::uint32_t>(p);
        }
    }
    const auto nameOf = [&](std::size_t place) {
        return ToUtf8(roster.decoded[indexOf[pilotOf[place]]]);
    };

    // Every pilot's totals, those of the logbooks kept too; the logbooks kept, by place.
    std::vector<FlightTotals>& totals = sink.totals;
    totals.resize(indexOf.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keptAt;  // the place and the slot
    for (std::size_t p = 0; p < sink.slotOf.size(); ++p) {
        if (sink.slotOf[p] == LogbookSink::kNone) continue;
        PilotLogbook& logbook = sink.logbooks[sink.slotOf[p]];
        totals[p] = logbook.Totals();
        if (const std::uint32_t place = placeOf(p); place != kNone) {
            logbook.name = nameOf(place);
            keptAt.emplace_back(place, sink.slotOf[p]);
        }
    }
    std::sort(keptAt.begin(), keptAt.end());
    sink.slotOf = {};
    const auto totalsOf = [&](std::size_t place) { return totals[pilotOf[place]]; };
    // The pilots who get a section, as the page gives them.
    const ServerPageLimits limits;
    std::vector<bool> section(places);
    {
        std::size_t sections = 0;
        for (const std::uint32_t place : PilotsByTimeFlown(places, totalsOf)) {
            if (totalsOf(place).missions == 0) continue;
            if (sections++ == limits.sections) break;
            section[place] = true;
        }
    }

    // The logbooks made again from the records in the order of the list, added up with those
    // kept. Those with a section or a mission whose clock steps back are kept too; of the
    // others, only the summary the pilots table shows, in a scratch file of its own.
    std::vector<std::uint32_t> slotOf(places, kNone);
    ServerSums sums;
    ScratchFile rows;
    std::string rowBytes;
    std::vector<std::uint64_t> rowAt(places + 1, 0);  // by place: where its row starts
    std::size_t rowsUpTo = 0;                         // the places given a start
    std::size_t nextKept = 0;
    const auto addKeptBefore = [&](std::size_t place) {
        for (; nextKept < keptAt.size() && keptAt[nextKept].first < place; ++nextKept) {
            const auto [at, slot] = keptAt[nextKept];
            sums.Add(sink.logbooks[slot]);
            slotOf[at] = slot;
        }
    };
    const auto flushRows = [&] {
        if (rowBytes.empty()) return true;
        const bool appended = rows.Append(rowBytes);
        rowBytes.clear();
        return appended;
    };
    bool rowsWritten = true;
    const auto add = [&](std::uint32_t pilot, PilotLogbook& logbook) {
        const std::uint32_t place = placeOf(pilot);
        if (place == kNone) return;
        addKeptBefore(place);
        sums.Add(logbook);
        if (section[place] || !logbook.clockOutOfOrder.empty()) {
            logbook.name = nameOf(place);
            slotOf[place] = static_cast<std::uint32_t>(sink.logbooks.size());
            sink.logbooks.push_back(std::move(logbook));
            return;
        }
        for (; rowsUpTo <= place; ++rowsUpTo) rowAt[rowsUpTo] = rows.Size() + rowBytes.size();
        // The table shows the aircraft most flown alone.
        PilotSummary& row = logbook.summary;
        if (row.aircraft.size() > 1) {
            std::vector<AircraftTally> most = row.MostFlownFirst();
            most.resize(1);
            row.aircraft = std::move(most);
        }
        row.AppendBytes(rowBytes);
        if (rowBytes.size() >= kRecordBudget / 4) rowsWritten = flushRows() && rowsWritten;
    };
    std::optional<PilotLogbook> logbook;
    std::uint32_t logbookPilot = 0;
    MissionRecord mission;
    const bool replayed = PilotRecords::ForEachOf(
        kept_, roster.rankOf, roster.newRun,
        [&](std::string_view run) {
            while (!run.empty()) {
                const std::uint32_t pilot = LogbookSink::TakeRecord(run, mission);
                if (logbook && pilot != logbookPilot) {
                    add(logbookPilot, *logbook);
                    logbook.reset();
                }
                if (!logbook) {
                    logbook.emplace(std::string(), false, options_.modes.everySortie);
                    logbookPilot = pilot;
                }
                logbook->Add(mission);
            }
        },
        kRecordBudget);
    if (!replayed) return Failed();
    if (logbook) add(logbookPilot, *logbook);
    addKeptBefore(places);
    for (; rowsUpTo <= places; ++rowsUpTo) rowAt[rowsUpTo] = rows.Size() + rowBytes.size();
    rowsWritten = flushRows() && rowsWritten;
    if (!rowsWritten) return RecordsFailed{rows.Failure()};

    // Those without a logbook kept: their summary from its row, or their name alone.
    std::string read;
    bool rowsRead = true;
    const ServerPilots pilots(sink.logbooks, std::move(slotOf), totalsOf, std::move(sums),
                              [&](std::size_t place, PilotLogbook& pilot) {
                                  pilot.name = nameOf(place);
                                  const std::uint64_t at = rowAt[place],
                                                      size = rowAt[place + 1] - at;
                                  if (size == 0) return;
                                  read.resize(static_cast<std::size_t>(size));
                                  if (!rows.ReadAt(read.data(), read.size(), at)) {
                                      rowsRead = false;
                                      return;
                                  }
                                  std::string_view bytes = read;
                                  pilot.summary = PilotSummary::FromBytes(bytes);
                              });
    WriteServerPage(pilots, source, PageTo(out), emptyNote, limits, combat);
    // Dropped unfinished: an earlier output file stays as it was.
    if (!rowsRead) return RecordsFailed{rows.Failure()};
    if (combat && combat->Failure()) return RecordsFailed{combat->Failure()};
    return std::nullopt;
}

}  // namespace sortiebook
