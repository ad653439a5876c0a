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

// Each part's note on an empty report, made as the run cuts the log.
class PartNotes {
  public:
    PartNotes(const CliOptions& options, const CodePage& codePage)
        : options_(options), codePage_(codePage) {}

    std::vector<PartNote*> Make(std::size_t parts) {
        notes_.clear();
        std::vector<PartNote*> made;
        for (std::size_t k = 0; k < parts; ++k) {
            notes_.push_back(std::make_unique<PartEmptyNote>(options_, codePage_));
            if (k > 0) notes_.back()->note.StartAtCut();
            made.push_back(notes_.back().get());
        }
        return made;
    }

    // Why the report holds nothing, from what the notes of the parts read found; none when it
    // holds something.
    std::optional<std::string> Text(std::size_t scanned, bool allPilots) const {
        const auto end = notes_.begin() + static_cast<std::ptrdiff_t>(scanned);
        if (std::any_of(notes_.begin(), end, [](const auto& part) { return part->note.Stopped(); }))
            return std::nullopt;
        EmptyReportFacts facts = notes_[0]->note.Facts();
        for (std::size_t k = 1; k < scanned; ++k) facts.Join(notes_[k]->note.Facts());
        return EmptyReportText(facts, {allPilots ? "the pilots" : "the pilots asked for", true});
    }

  private:
    const CliOptions& options_;
    const CodePage& codePage_;
    std::vector<std::unique_ptr<PartEmptyNote>> notes_;
};

// Says which pilots asked for take no seat in the log; true when one does not.
bool SaysMissingPilots(const ServerRoster& roster, const CliOptions& options) {
    for (const std::string& typed : roster.missing) {
        ReportError("no pilot " + Quoted(typed) + " takes a seat in the log");
    }
    if (roster.tagMissing) {
        ReportError("no pilot whose name holds " + Quoted(*options.squadron) +
                    " takes a seat in the log");
    }
    return !roster.missing.empty() || roster.tagMissing;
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

    PartNotes notes(options, codePage);
    // The combat figures come from a read of their own, in parts side by side, before this
    // one: a server where a million pilots fly at once holds their open sorties for one read
    // and their missions for the other, never both at once.
    CombatRead combat(options, codePage, files, std::nullopt);
    combat.Wait();
    const auto scanned =
        run.Read(FilesOf(*logs), report.OnePart() || options.follow, [&](std::size_t parts) {
            return ServerRun::Parts{report.MakeSinks(parts), notes.Make(parts)};
        });
    if (!scanned) {
        ReportError(ReadErrorMessage((*logs)[*run.FailedFile()]));
        return 1;
    }
    const std::optional<std::string> emptyNote = notes.Text(*scanned, run.Choice().All());

    // The end of the log may have closed missions since a followed summary was written.
    if (rewritten) noteChanges();

    if (options.follow && !runOptions.summary) {
        const bool missing = SaysMissingPilots(run.Join(), options);
        if (!live.Finish()) {
            ReportError(WriteFailedMessage(
                options.output ? Quoted(*options.output) : std::string("standard output"),
                liveFile ? liveFile->FailureReason() : terminal.FailureReason()));
            return 1;
        }
        if (missing) return 1;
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
    if (SaysMissingPilots(roster, options)) return 1;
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
            // The combat figures kept in a scratch file did not all read back.
            if (combat.Book() && combat.Book()->Failure()) {
                ReportError(ScratchFailedMessage("the combat figures", &*combat.Book()->Failure()));
                return 1;
            }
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
