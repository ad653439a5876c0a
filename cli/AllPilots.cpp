#include "cli/AllPilots.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "cli/CombatRead.h"
#include "cli/Console.h"
#include "cli/Follow.h"
#include "cli/LogFiles.h"
#include "cli/LogbookOutput.h"
#include "cli/Messages.h"
#include "cli/ReportNotes.h"
#include "cli/TerminalText.h"
#include "files/DeferredFile.h"
#include "report/ServerReport.h"
#include "scan/EmptyReportProbes.h"
#include "scan/ServerRun.h"

namespace sortiebook::cli {

namespace {

// The server's page or the pilots' summaries of the missions read so far, for a summary
// written again as the log is followed.
class SummarySoFar final : public ReportPrinter {
  public:
    SummarySoFar(const ServerReport& report, const PilotChoice& choice, const PageSource& source,
                 bool page)
        : report_(report), choice_(choice), source_(source), page_(page) {}
    void OnMission(const MissionRecord&) override {}
    bool Finish() override { return true; }
    void WriteSoFar(BufferedWriter& out) override {
        if (page_) {
            report_.WritePageSoFar(out, choice_, source_);
        } else {
            report_.WriteSummarySoFar(out, choice_);
        }
    }

  private:
    const ServerReport& report_;
    const PilotChoice& choice_;
    const PageSource& source_;
    bool page_;
};

// A part's note on an empty report, as the run tells it what the part reads.
class PartEmptyNote final : public PartNote {
  public:
    PartEmptyNote(const CliOptions& options, const CodePage& codePage)
        : note(std::string_view(), options.kinds, options.modes, codePage) {}
    void Stop() override { note.Stop(); }
    bool Stopped() const override { return note.Stopped(); }
    void OnOutsideDates() override { note.OnOutsideDates(); }
    void AddNeedles(std::vector<std::string_view>& needles) override { note.AddNeedles(needles); }
    bool WantsPreviousPiece() const override { return note.WantsPreviousPiece(); }
    void OnPiece(std::string_view piece, std::string_view previousPrefix) override {
        note.OnPiece(piece, previousPrefix);
    }
    void Beside(const ServerScan& scan) override { note.Beside(scan); }
    void OnReportMission() override { note.OnReportMission(); }
    void OnEnd(bool reportFlying) override { note.OnEnd(reportFlying); }

    ServerEmptyNote note;
};

}  // namespace

int RunAllPilots(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;
    std::optional<std::filesystem::path> outputPath;
    if (options.output) {
        outputPath = OutputPathApartFromLogs(*options.output, *logs, files);
        if (!outputPath) return 1;
    }

    const RunOptions runOptions = RunOptionsOf(options);
    ServerReport report(runOptions, codePage,
                        outputPath && !runOptions.summary && options.format == Format::Text);
    ServerRun run(runOptions, codePage);

    // A followed report is written as its missions close, in place as it grows.
    StdoutFile terminal;
    std::unique_ptr<DeferredFile> liveFile;
    if (options.follow && !runOptions.summary && outputPath) {
        liveFile = std::make_unique<DeferredFile>(files, *outputPath, false);
        liveFile->Create();
        if (!liveFile->Created()) {
            ReportError("cannot create " + Quoted(*options.output) + ": " + liveFile->Reason());
            return 1;
        }
    }
    BufferedWriter live(liveFile ? static_cast<OutputFile&>(*liveFile) : terminal);
    LogFollower follower(live);
    if (options.follow && !follower.Follow(*logs)) return 1;
    if (options.follow && !runOptions.summary) report.WriteAsMissionsClose(live);

    // A followed summary or page is written again whole as missions close, and once more at
    // the end.
    PageSource source = report.OnePart() ? PageSourceOf(options) : PageSource();
    std::optional<SummarySoFar> soFar;
    std::optional<Rewritten> rewritten;
    std::size_t shown = 0;
    const auto noteChanges = [&] {
        if (report.ShownSoFar(run.Choice()) != shown) {
            shown = report.ShownSoFar(run.Choice());
            rewritten->Changed();
        }
    };
    if (options.follow && runOptions.summary) {
        report.KeepEverything();
        source.refreshSeconds = kPageRefreshSeconds;
        soFar.emplace(report, run.Choice(), source, options.format == Format::Html);
        rewritten.emplace(*soFar, live, terminal, files, outputPath,
                          Quoted(options.output.value_or("-")));
        follower.OnEachWait([&] {
            noteChanges();
            rewritten->OnWaiting();
        });
    }

    std::vector<std::unique_ptr<PartEmptyNote>> notes;
    // The combat figures come from a read of their own, beside this one.
    CombatRead combat(options, codePage, files, std::nullopt);
    const auto scanned =
        run.Read(FilesOf(*logs), report.OnePart() || options.follow, [&](std::size_t parts) {
            ServerRun::Parts made{report.MakeSinks(parts), {}};
            notes.clear();
            for (std::size_t k = 0; k < parts; ++k) {
                notes.push_back(std::make_unique<PartEmptyNote>(options, codePage));
                if (k > 0) notes.back()->note.StartAtCut();
                made.notes.push_back(notes.back().get());
            }
            return made;
        });
    if (!scanned) {
        ReportError(ReadErrorMessage((*logs)[*run.FailedFile()]));
        return 1;
    }

    // Why the report holds nothing, from what every part's note found.
    std::optional<std::string> emptyNote;
    if (std::none_of(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(*scanned),
                     [](const auto& part) { return part->note.Stopped(); })) {
        EmptyReportFacts facts = notes[0]->note.Facts();
        for (std::size_t k = 1; k < *scanned; ++k) facts.Join(notes[k]->note.Facts());
        emptyNote = EmptyReportText(
            facts, {run.Choice().All() ? "the pilots" : "the pilots asked for", true});
    }

    // The end of the log may have closed missions since a followed summary was written.
    if (rewritten) noteChanges();

    if (options.follow && !runOptions.summary) {
        const ServerRoster roster = run.Join();
        for (const std::string& typed : roster.missing) {
            ReportError("no pilot " + Quoted(typed) + " takes a seat in the log");
        }
        if (roster.tagMissing) {
            ReportError("no pilot whose name holds " + Quoted(*options.squadron) +
                        " takes a seat in the log");
        }
        if (!live.Finish()) {
            ReportError(WriteFailedMessage(
                options.output ? Quoted(*options.output) : std::string("standard output"),
                liveFile ? liveFile->FailureReason() : terminal.FailureReason()));
            return 1;
        }
        if (!roster.missing.empty() || roster.tagMissing) return 1;
        if (emptyNote) ReportError(*emptyNote);
        return 0;
    }

    const auto recordsFailed = [](const RecordsFailed& failed) {
        ReportError(ScratchFailedMessage("the report's records",
                                         failed.failure ? &*failed.failure : nullptr));
        return 1;
    };
    if (const auto failed = report.Keep(*scanned)) return recordsFailed(*failed);
    const ServerRoster roster = run.Join();

    // The pilots asked for by name must take a seat, as one pilot's report asks.
    for (const std::string& typed : roster.missing) {
        ReportError("no pilot " + Quoted(typed) + " takes a seat in the log");
    }
    if (roster.tagMissing) {
        ReportError("no pilot whose name holds " + Quoted(*options.squadron) +
                    " takes a seat in the log");
    }
    if (!roster.missing.empty() || roster.tagMissing) return 1;
    if (!combat.Finish()) return 1;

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
    BufferedWriter out(file ? static_cast<OutputFile&>(*file) : terminal);
    // A followed summary ends with the one of the whole log, as one read writes it: on standard
    // output after the one before and an empty line, unless that one shows it already.
    const bool followedOnTerminal = rewritten && !file;
    const bool upToDate = followedOnTerminal && rewritten->UpToDate();
    if (followedOnTerminal && rewritten->Written() && !upToDate) out.Write("\n");
    // Dropped unfinished: an earlier output file stays as it was.
    if (!upToDate) {
        if (const auto failed = report.Write(out, roster, run.Choice(), source,
                                             emptyNote.value_or(""), combat.Book())) {
            return recordsFailed(*failed);
        }
    }
    if (!out.Finish()) {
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
