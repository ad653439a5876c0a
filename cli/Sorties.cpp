#include "cli/Sorties.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/Console.h"
#include "cli/LogFiles.h"
#include "cli/Messages.h"
#include "cli/TerminalText.h"
#include "files/DeferredFile.h"
#include "log/LogReader.h"
#include "report/SortieRows.h"
#include "report/SummaryWriter.h"
#include "scan/SortieScan.h"
#include "text/Utf8.h"

namespace sortiebook::cli {

int RunSorties(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;

    std::optional<std::string> pilot;
    if (options.pilot) {
        // The name in the log's own bytes; a name the page cannot hold takes no seat.
        pilot = codePage.Encode(FromUtf8(*options.pilot));
        if (!pilot) {
            ReportError("the pilot " + Quoted(*options.pilot) + " takes no seat in the log");
            return 1;
        }
    }

    std::unique_ptr<DeferredFile> file;
    if (options.output) {
        const auto path = OutputPathApartFromLogs(*options.output, *logs, files);
        if (!path) return 1;
        file = std::make_unique<DeferredFile>(files, *path);
    }

    StdoutFile terminal;
    BufferedWriter out(file ? static_cast<OutputFile&>(*file) : terminal);
    const SortieFormat format = options.format == Format::Csv    ? SortieFormat::Csv
                                : options.format == Format::Json ? SortieFormat::Json
                                                                 : SortieFormat::Text;
    // The file is created with the first row, or once the whole log is read, so a mistyped
    // name leaves an existing file as it was.
    auto printer = MakeSortiePrinter(out, codePage, format, CsvCellsOf(options), [&file] {
        if (file && !file->Created()) file->Create();
    });
    const SortieKinds kinds{options.kinds.coop, options.kinds.dogfight};
    std::unique_ptr<SortieScan> scan = pilot ? std::make_unique<SortieScan>(*pilot, kinds, *printer)
                                             : std::make_unique<SortieScan>(kinds, *printer);
    {
        const std::vector<InputFile*> inputs = FilesOf(*logs);
        LogReader reader(inputs);
        std::string_view piece;
        if (pilot) {
            reader.TrackPreviousPiece(false);
            while (reader.NextPieceWith(scan->Needles(), piece)) scan->OnPiece(piece);
        } else {
            while (reader.ReadLogLine(piece)) scan->OnPiece(piece);
        }
        if (!CheckRead(reader, *logs)) return 1;
    }
    scan->OnEnd();
    if (pilot && !scan->Seated()) {
        ReportError("the pilot " + Quoted(*options.pilot) + " takes no seat in the log");
        return 1;
    }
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
    return 0;
}

}  // namespace sortiebook::cli
