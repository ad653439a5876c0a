#include "cli/Sorties.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/Console.h"
#include "cli/Follow.h"
#include "cli/LogFiles.h"
#include "cli/Messages.h"
#include "cli/ReportNotes.h"
#include "cli/TerminalText.h"
#include "files/DeferredFile.h"
#include "report/SortieRows.h"
#include "scan/SortieRun.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

namespace {

// Tells that the pilot takes no seat in the log, and what may have been meant (a name that
// differs in letter case, in blanks at its ends, or read in another code page) from a read of
// the logs opened again; a log from standard input cannot be read again. Returns the exit
// status.
int TellNotSeated(const CliOptions& options, const std::optional<std::string>& pilotBytes,
                  const CodePage& codePage, FileSystem& files) {
    const std::string& pilot = *options.pilot;
    if (ReadsStandardInput(options)) {
        ReportError("no pilot " + Quoted(pilot) + " takes a seat in the log");
        return 1;
    }
    const auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;
    const WideText name = FromUtf8(pilot);
    ReportError(
        NotSeatedText(ReadNotSeatedFacts(FilesOf(*logs), pilotBytes, name, codePage), pilot));
    return 1;
}

}  // namespace

int RunSorties(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;

    std::optional<std::string> pilot;
    if (options.pilot) {
        // The name in the log's own bytes; a name the page cannot hold takes no seat.
        pilot = codePage.Encode(FromUtf8(*options.pilot));
        if (!pilot) return TellNotSeated(options, pilot, codePage, files);
    }

    std::unique_ptr<DeferredFile> file;
    if (options.output) {
        const auto path = OutputPathApartFromLogs(*options.output, *logs, files);
        if (!path) return 1;
        // A followed report is read while it grows: it is written in place.
        file = std::make_unique<DeferredFile>(files, *path, !options.follow);
    }

    StdoutFile terminal;
    BufferedWriter out(file ? static_cast<OutputFile&>(*file) : terminal);
    const SortieFormat format =
        options.format == Format::Csv ? SortieFormat::Csv
        : options.format == Format::Json
            ? (options.follow ? SortieFormat::JsonLines : SortieFormat::Json)
            : SortieFormat::Text;
    LogFollower follower(out);
    if (options.follow && !follower.Follow(*logs)) return 1;
    // The file is created with the first row, or once the whole log is read, so a mistyped
    // name leaves an existing file as it was.
    auto printer = MakeSortiePrinter(out, codePage, format, CsvCellsOf(options), [&file] {
        if (file && !file->Created()) file->Create();
    });
    const SortieKinds kinds{options.kinds.coop, options.kinds.dogfight};
    // Every sortie ends at a mission start, so the log is cut there and its parts are read
    // side by side.
    const std::vector<InputFile*> inputs = FilesOf(*logs);
    const std::size_t threads = PartsWanted();
    const SortieRunResult run = RunSortieScan(
        inputs, CutForSorties(inputs, threads, MinPartBytes()), pilot, kinds, *printer, threads);
    if (run.failedFile) {
        ReportError(ReadErrorMessage((*logs)[*run.failedFile]));
        return 1;
    }
    if (run.keepingFailed) {
        ReportError(ScratchFailedMessage("the sorties",
                                         run.keepingFailure ? &*run.keepingFailure : nullptr));
        return 1;
    }
    if (pilot && !run.facts.seated) return TellNotSeated(options, pilot, codePage, files);
    if (file && !file->Created()) file->Create();
    if (file && !file->Created()) {
        ReportError("cannot create " + Quoted(*options.output) + ": " + file->Reason());
        return 1;
    }
    if (!printer->Finish()) {
        ReportError("error writing " +
                    (options.output ? Quoted(*options.output) : std::string("standard output")));
        return 1;
    }
    // No sortie is no failure, but it is seldom what was meant.
    if (!run.facts.sortieGiven) {
        ReportError(NoSortiesText(run.facts, kinds,
                                  {options.pilot ? Quoted(*options.pilot) : "", !options.pilot}));
    }
    return 0;
}

}  // namespace sortiebook::cli
