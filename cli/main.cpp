// sortiebook-cli: the pilot roster, a pilot's report and a summary of it, on the terminal or
// in a file, for scripts and server admins. Every command reads each log once, piece by
// piece, through the same core as the dialog.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/AllPilots.h"
#include "cli/CliOptions.h"
#include "cli/CombatRead.h"
#include "cli/Console.h"
#include "cli/Follow.h"
#include "cli/LogFiles.h"
#include "cli/LogbookOutput.h"
#include "cli/ReportNotes.h"
#include "cli/Sorties.h"
#include "cli/TerminalText.h"
#include "files/DeferredFile.h"
#include "files/File.h"
#include "log/LogReader.h"
#include "log/LogRules.h"
#include "log/Roster.h"
#include "report/ReportWriters.h"
#include "report/SummaryWriter.h"
#include "scan/HistoryScan.h"
#include "scan/PilotRun.h"
#include "text/CodePage.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook::cli {

namespace {

constexpr char kVersionText[] = "sortiebook-cli " SORTIEBOOK_VERSION "\n";

int RunPilots(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;
    // The logs in the order given, as one log. Each stage's data is let go as soon as the
    // next has what it needs: a log can seat a million names.
    std::vector<WideText> names;
    {
        std::vector<std::string> found;
        {
            const std::vector<InputFile*> inputs = FilesOf(*logs);
            LogReader reader(inputs);
            found = CollectPilotNames(reader);
            if (!CheckRead(reader, *logs)) return 1;
        }
        if (found.empty()) ReportError("no seat line in the log");
        names.reserve(found.size());
        for (std::string& name : found) {
            names.push_back(codePage.Decode(name));
            std::string().swap(name);
        }
    }
    // As the pilot list orders them: names equal but for case keep their order of appearance.
    SortPilotNames(names);
    StdoutFile terminal;
    BufferedWriter out(terminal);
    for (const WideText& name : names) out.Write(ToUtf8(name) + "\n");
    if (!out.Finish()) {
        ReportError(WriteFailedMessage("standard output", terminal.FailureReason()));
        return 1;
    }
    return 0;
}

// The report and summary commands: one scan for the pilot, its missions to a printer.
int RunScan(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;

    const WideText pilot = FromUtf8(*options.pilot);

    // A followed summary is written again whole as missions close.
    const bool rewrite = options.follow && options.command == Command::Summary;
    std::unique_ptr<DeferredFile> file;
    std::optional<std::filesystem::path> rewritePath;
    if (options.output) {
        const auto path = OutputPathApartFromLogs(*options.output, *logs, files);
        if (!path) return 1;
        if (rewrite) {
            rewritePath = *path;
        } else {
            // A followed report is read while it grows: it is written in place.
            file = std::make_unique<DeferredFile>(files, *path, !options.follow);
        }
    }

    const bool textFile =
        file && options.command == Command::Report && options.format == Format::Text;
    StdoutFile terminal;
    BufferedWriter out(file ? static_cast<OutputFile&>(*file) : terminal);
    const WideText separator(ColumnSeparator(options.tabs));
    std::unique_ptr<ReportPrinter> printer;
    // The combat figures, read beside the summary's scan. A name the code page cannot hold
    // takes no seat, which the scan reports.
    const std::optional<std::string> pilotBytes = codePage.Encode(pilot);
    std::optional<CombatRead> combat;
    if (pilotBytes) combat.emplace(options, codePage, files, pilotBytes);
    const CombatBook* combatBook = combat ? combat->Book() : nullptr;
    if (options.command == Command::Summary && options.format == Format::Html) {
        PageSource source = PageSourceOf(options);
        if (rewrite) source.refreshSeconds = kPageRefreshSeconds;
        printer = MakePilotPagePrinter(out, pilot, std::move(source), options.modes.everySortie,
                                       combatBook);
    } else if (options.command == Command::Summary) {
        printer = MakeSummaryPrinter(out, pilot, options.format, options.modes.everySortie,
                                     CsvCellsOf(options), combatBook);
    } else if (options.format == Format::Csv) {
        printer = MakeCsvPrinter(out, CsvCellsOf(options));
    } else if (options.format == Format::Json) {
        printer = options.follow ? MakeJsonLinesPrinter(out) : MakeJsonPrinter(out);
    } else if (textFile) {
        printer = MakeTextFilePrinter(out, codePage, options.columns, separator);
    } else {
        printer = MakeTextPrinter(out, options.columns, separator);
    }

    LogFollower follower(out);
    if (options.follow && !follower.Follow(*logs)) return 1;
    std::optional<Rewritten> rewritten;
    if (rewrite) {
        rewritten.emplace(*printer, out, terminal, files, rewritePath,
                          Quoted(options.output.value_or("-")));
        follower.OnEachWait([&rewritten] { rewritten->OnWaiting(); });
    }

    // The report file is created once the pilot is known to take a seat, so a mistyped name
    // leaves an existing file as it was.
    PilotRunOptions run;
    run.kinds = options.kinds;
    run.modes = options.modes;
    run.dates = options.dates;
    run.parts = PartsWanted();
    run.minPartBytes = MinPartBytes();
    MissionSink& sink = rewritten ? static_cast<MissionSink&>(*rewritten) : *printer;
    PilotRun scan(pilot, run, codePage, sink, [&file] {
        if (file && !file->Created()) file->Create();
    });
    if (!scan.Read(FilesOf(*logs))) {
        const PilotRunFailure& failure = *scan.Failure();
        if (failure.readFile) {
            ReportError(ReadErrorMessage((*logs)[*failure.readFile]));
        } else {
            ReportError(ScratchFailedMessage("the report's lines",
                                             failure.scratch ? &*failure.scratch : nullptr));
        }
        return 1;
    }
    if (!scan.Seated()) {
        ReportError(NotSeatedText(scan.NotSeated(), *options.pilot));
        return 1;
    }
    if (combat && !combat->Finish()) return 1;
    if (file && !file->Created()) {
        ReportError("cannot create " + Quoted(*options.output) + ": " + file->Reason());
        return 1;
    }
    if (rewritten) {
        // Each failure is reported where it happens.
        if (!rewritten->Finish()) return 1;
    } else if (!printer->Finish()) {
        ReportError(WriteFailedMessage(
            options.output ? Quoted(*options.output) : std::string("standard output"),
            file ? file->FailureReason() : terminal.FailureReason()));
        return 1;
    }
    // An empty report is no failure, but it is seldom what was meant.
    if (const auto facts = scan.EmptyReport()) {
        ReportError(PilotEmptyReportText(*facts, *options.pilot));
    }
    return 0;
}

// Ctrl+C, a closed terminal or a request to end leaves no half-written report file behind.
void EndOnSignal(int signal) {
    RemoveUnfinishedFile();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveUnfinishedFileOnSignals() {
    const auto handle = [](int signal) {
        // A signal the program was started to ignore stays ignored.
        if (std::signal(signal, EndOnSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
    };
    handle(SIGINT);
    handle(SIGTERM);
#if defined(SIGHUP)
    handle(SIGHUP);
#endif
}

int Run(std::span<const std::string_view> args) {
    CliOptions options;
    try {
        options = ParseCommandLine(args);
    } catch (const UsageError& e) {
        ReportError(e.what());
        std::fputs("Try 'sortiebook-cli --help'.\n", stderr);
        return 2;
    }
    switch (options.command) {
        case Command::Help:
            std::fputs(UsageText(options.helpOn).c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Command::Version:
            std::fputs(kVersionText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        default:
            break;
    }
    const CodePage& codePage = *BuiltInCodePage(options.codePage);
    FileSystem& files = NativeFileSystem();
    if (options.follow) {
        StopFollowingOnSignals();
    } else if (options.output) {
        RemoveUnfinishedFileOnSignals();
    }
    if (options.command == Command::Pilots) return RunPilots(options, codePage, files);
    if (options.command == Command::Sorties) return RunSorties(options, codePage, files);
    if (options.allPilots || ChoosesPilots(options)) return RunAllPilots(options, codePage, files);
    return RunScan(options, codePage, files);
}

}  // namespace

}  // namespace sortiebook::cli

int main(int argc, char** argv) {
    using namespace sortiebook::cli;
    try {
        PrepareStandardOutput();
        const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
        const std::vector<std::string_view> args(arguments.begin(), arguments.end());
        return Run(args);
    } catch (const std::bad_alloc&) {
        std::fputs("sortiebook-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    return 1;
}
