#include "cli/AllPilots.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unordered_set>

#include "cli/Console.h"
#include "cli/LogFiles.h"
#include "cli/LogbookOutput.h"
#include "cli/RankedRecords.h"
#include "cli/ReportWriters.h"
#include "cli/Summary.h"
#include "log/Roster.h"
#include "report/PilotSummary.h"
#include "report/ReportLine.h"
#include "report/ServerScan.h"
#include "text/LogParts.h"
#include "text/LogReader.h"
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

// Each pilot's report lines or records, composed as the pilot's own report composes them.
class RecordSink final : public ServerSink {
  public:
    RecordSink(const CliOptions& options, const CodePage& codePage,
               std::span<const std::string> names, std::span<const WideText> decoded,
               std::span<const std::size_t> ranks, bool textFile, RankedRecords& records)
        : options_(options),
          codePage_(codePage),
          names_(names),
          decoded_(decoded),
          ranks_(ranks),
          textFile_(textFile),
          records_(records),
          separator_(options.tabs ? u"\t" : u"    ") {}

    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        record_.clear();
        switch (options_.format) {
            case Format::Text:
                ComposeReportLine(mission, options_.columns, separator_, line_);
                if (textFile_) {
                    // The pilot's name as the log writes it, then the line as its own report
                    // file holds it.
                    record_.assign(names_[pilot]);
                    record_ += options_.tabs ? "\t" : "    ";
                    record_ += codePage_.Encode(line_).value_or(std::string());
                } else {
                    AppendUtf8(decoded_[pilot], record_);
                    AppendUtf8(separator_, record_);
                    AppendUtf8(line_, record_);
                    record_.push_back('\n');
                }
                break;
            case Format::Csv:
                // Each pilot's field is made once.
                if (csvPilots_.empty()) csvPilots_.resize(decoded_.size());
                if (csvPilots_[pilot].empty()) {
                    AppendCsvField(decoded_[pilot], csvPilots_[pilot]);
                    csvPilots_[pilot].push_back(',');
                }
                record_ = csvPilots_[pilot];
                AppendCsvRecord(mission, record_);
                record_ += "\r\n";
                break;
            case Format::Json:
                record_ = "{\"pilot\": " + JsonString(ToUtf8(decoded_[pilot])) + ", " +
                          JsonFields(mission) + "}";
                break;
            case Format::Html:  // a format of summary only
                break;
        }
        records_.Add(ranks_[pilot], record_);
    }

  private:
    const CliOptions& options_;
    const CodePage& codePage_;
    std::span<const std::string> names_;
    std::span<const WideText> decoded_;
    std::span<const std::size_t> ranks_;
    bool textFile_;
    RankedRecords& records_;
    WideText separator_;
    WideText line_;
    std::string record_;
    std::vector<std::string> csvPilots_;
};

class SummarySink final : public ServerSink {
  public:
    explicit SummarySink(std::size_t pilots) : summaries(pilots) {}
    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        summaries[pilot].Add(mission);
    }
    std::vector<PilotSummary> summaries;
};

// Every pilot's logbook for the server's page, in the order of the pilot list.
class LogbookSink final : public ServerSink {
  public:
    LogbookSink(std::span<const WideText> decoded, std::span<const std::size_t> order,
                std::span<const std::size_t> ranks)
        : ranks_(ranks) {
        logbooks.reserve(order.size());
        for (const std::size_t p : order) logbooks.emplace_back(ToUtf8(decoded[p]), false);
    }
    void OnMission(std::size_t pilot, const MissionRecord& mission) override {
        logbooks[ranks_[pilot]].Add(mission);
    }
    std::vector<PilotLogbook> logbooks;

  private:
    std::span<const std::size_t> ranks_;
};

// The roster of the logs read in parts: the names in order of their first seat.
std::optional<std::vector<std::string>> CollectNames(const std::vector<OpenLog>& logs,
                                                     std::vector<LogCut> cuts) {
    std::vector<std::vector<std::string>> found(cuts.size() + 1);
    const auto parts = ReadLogs(
        logs, cuts, [&](std::size_t k, LogReader& reader) { found[k] = CollectPilotNames(reader); },
        [&] { found.assign(1, {}); });
    if (!parts) return std::nullopt;
    std::size_t total = 0;
    for (std::size_t k = 0; k < *parts; ++k) total += found[k].size();
    // Reserved, so the views of `seen` keep pointing at the names.
    std::vector<std::string> names;
    names.reserve(total);
    std::unordered_set<std::string_view> seen;
    for (std::size_t k = 0; k < *parts; ++k) {
        for (std::string& name : found[k]) {
            if (seen.count(name) != 0) continue;
            names.push_back(std::move(name));
            seen.insert(names.back());
        }
        std::vector<std::string>().swap(found[k]);
    }
    return names;
}

}  // namespace

int RunAllPilots(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;
    std::optional<std::filesystem::path> outputPath;
    if (options.output) {
        outputPath = PathFromArgument(*options.output);
        for (const OpenLog& log : *logs) {
            if (files.SameFile(*outputPath, log.path)) {
                ReportError("refusing to write the report over " + Quoted(log.name) +
                            ", a log being read");
                return 1;
            }
        }
    }

    const bool summary = options.command == Command::Summary;
    const bool page = summary && options.format == Format::Html;
    const bool textFile = outputPath && !summary && options.format == Format::Text;

    // Every pilot's state is the same after a mission start whatever came before it, so the
    // log is cut at mission starts and its parts are read side by side. The page's logbooks
    // are built from one read.
    std::vector<LogCut> cuts = CutAtMissionStarts(*logs, page ? 1 : PartsWanted(), options.modes);

    std::vector<std::string> names;
    if (auto found = CollectNames(*logs, cuts)) {
        names = std::move(*found);
    } else {
        return 1;
    }
    std::vector<WideText> decoded;
    decoded.reserve(names.size());
    for (const std::string& name : names) decoded.push_back(codePage.Decode(name));
    const std::vector<std::size_t> order = PilotListOrder(decoded);
    std::vector<std::size_t> ranks(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) ranks[order[i]] = i;

    // What each part's missions go to.
    std::vector<std::unique_ptr<RankedRecords>> records;
    std::vector<std::unique_ptr<ServerSink>> sinks;
    std::optional<LogbookSink> logbooks;
    const auto makeSinks = [&] {
        records.clear();
        sinks.clear();
        for (std::size_t k = 0; k <= cuts.size(); ++k) {
            if (page) {
                logbooks.emplace(decoded, order, ranks);
            } else if (summary) {
                sinks.push_back(std::make_unique<SummarySink>(names.size()));
            } else {
                records.push_back(std::make_unique<RankedRecords>(
                    names.size(), RankedRecords::kDefaultBudget / (cuts.size() + 1)));
                sinks.push_back(std::make_unique<RecordSink>(options, codePage, names, decoded,
                                                             ranks, textFile, *records.back()));
            }
        }
    };
    makeSinks();
    for (OpenLog& log : *logs) {
        // The roster has read the file; it is read again from its start.
        FileError error;
        log.file = files.OpenForReading(log.path, &error);
        if (!log.file) {
            ReportError("cannot open " + Quoted(log.name) + ": " + error.reason);
            return 1;
        }
    }
    std::vector<std::unique_ptr<ServerScan>> scans(cuts.size() + 1);
    const auto scanned = ReadLogs(
        *logs, cuts,
        [&](std::size_t k, LogReader& reader) {
            ServerSink& sink = page ? static_cast<ServerSink&>(*logbooks) : *sinks[k];
            scans[k] =
                std::make_unique<ServerScan>(names, options.kinds, codePage, sink, options.modes);
            FeedScan(reader, *scans[k]);
        },
        [&] {
            scans.resize(1);
            makeSinks();
        });
    if (!scanned) return 1;
    // The last part that holds the log ends its scan; the parts after it hold nothing.
    scans[*scanned - 1]->OnEnd();
    scans.clear();
    sinks.resize(page ? 0 : *scanned);
    records.resize(summary ? 0 : *scanned);

    // The output file is created once the logs are read whole.
    std::unique_ptr<OutputFile> file;
    if (outputPath) {
        FileError error;
        file = files.CreateForWriting(*outputPath, &error);
        if (!file) {
            ReportError("cannot create " + Quoted(*options.output) + ": " + error.reason);
            return 1;
        }
    }
    std::vector<RankedRecords*> kept;
    for (const auto& part : records) kept.push_back(part.get());
    const auto forEachRecord = [&](const std::function<void(std::string_view)>& each) {
        return RankedRecords::ForEachOf(kept, each);
    };
    bool written = true;
    StdoutFile terminal;
    BufferedWriter out(file ? static_cast<OutputFile&>(*file) : terminal);
    if (textFile) {
        written = forEachRecord([&](std::string_view line) { out.WriteLine(line); });
        written = out.Finish() && written;
    } else {
        if (page) {
            WriteServerPage(logbooks->logbooks, PageSourceOf(options), PageTo(out));
        } else if (summary) {
            std::vector<NamedSummary> rows;
            rows.reserve(order.size());
            std::vector<PilotSummary>& summaries = static_cast<SummarySink&>(*sinks[0]).summaries;
            for (std::size_t k = 1; k < sinks.size(); ++k) {
                const auto& later = static_cast<const SummarySink&>(*sinks[k]).summaries;
                for (std::size_t p = 0; p < summaries.size(); ++p) summaries[p].Append(later[p]);
            }
            for (const std::size_t p : order) rows.push_back({decoded[p], &summaries[p]});
            switch (options.format) {
                case Format::Text:
                    WriteSummaryTable(out, rows);
                    break;
                case Format::Csv:
                    WriteSummaryCsv(out, rows);
                    break;
                case Format::Json:
                    WriteSummaryJson(out, rows);
                    break;
                case Format::Html:  // the page above
                    break;
            }
        } else if (options.format == Format::Csv) {
            out.Write(std::string("pilot,") + kCsvReportHeader + "\r\n");
            written = forEachRecord([&](std::string_view record) { out.Write(record); });
        } else if (options.format == Format::Json) {
            bool first = true;
            written = forEachRecord([&](std::string_view record) {
                out.Write(first ? "[\n  " : ",\n  ");
                out.Write(record);
                first = false;
            });
            out.Write(first ? "[]\n" : "\n]\n");
        } else {
            written = forEachRecord([&](std::string_view line) { out.Write(line); });
        }
        written = out.Finish() && written;
    }
    if (!written) {
        ReportError("error writing " +
                    (options.output ? Quoted(*options.output) : std::string("standard output")));
        return 1;
    }
    return 0;
}

}  // namespace sortiebook::cli
