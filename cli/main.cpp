// sortiebook-cli: the pilot roster, a pilot's report and a summary of it, on the terminal or
// in a file, for scripts and server admins. Every command reads each log once, piece by
// piece, through the same core as the dialog.
#include <algorithm>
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
#include "cli/Console.h"
#include "cli/DeferredFile.h"
#include "cli/EmptyReportNote.h"
#include "cli/LogFiles.h"
#include "cli/LogbookOutput.h"
#include "cli/PilotPresence.h"
#include "cli/ReportWriters.h"
#include "cli/Summary.h"
#include "log/LogRules.h"
#include "log/Roster.h"
#include "report/HistoryScan.h"
#include "text/CodePage.h"
#include "text/File.h"
#include "text/LogReader.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook::cli {

namespace {

constexpr char kVersionText[] = "sortiebook-cli 1.3\n";

// Reads the logs in the order given as one log: the pieces that neither the scan nor the
// presence check needs are passed over.
bool ScanLogs(std::vector<OpenLog>& logs, HistoryScan* scan, PilotPresence& presence,
              EmptyReportNote* note) {
    const std::vector<InputFile*> files = FilesOf(logs);
    LogReader reader(files);
    std::vector<std::string_view> needles;
    std::string_view piece;
    for (;;) {
        needles.clear();
        if (scan) needles.assign(scan->Needles().begin(), scan->Needles().end());
        if (!presence.Found()) needles.push_back(kSeatToken);
        if (note) note->AddNeedles(needles);
        // Only a mission start seen while flying asks for the piece before it.
        reader.TrackPreviousPiece((scan && scan->Phase() == ScanPhase::Flying) ||
                                  (note && note->WantsPreviousPiece()));
        if (!reader.NextPieceWith(needles, piece)) break;
        presence.OnPiece(piece);
        if (scan) scan->OnPiece(piece, reader.PreviousPiecePrefix());
        if (note) note->OnPiece(piece, reader.PreviousPiecePrefix());
    }
    if (!CheckRead(reader, logs)) return false;
    if (note) note->OnEnd(scan->Phase());
    if (scan) scan->OnEnd();
    return true;
}

// Passes the missions on to the printer and tells the note that the report has a line.
class NotingSink final : public MissionSink {
  public:
    NotingSink(MissionSink& printer, EmptyReportNote& note) : printer_(printer), note_(note) {}
    void OnMission(const MissionRecord& mission) override {
        note_.Stop();
        printer_.OnMission(mission);
    }

  private:
    MissionSink& printer_;
    EmptyReportNote& note_;
};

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
        ReportError("error writing standard output");
        return 1;
    }
    return 0;
}

// The report and summary commands: one scan for the pilot, its missions to a printer.
int RunScan(const CliOptions& options, const CodePage& codePage, FileSystem& files) {
    auto logs = OpenLogs(options.logs, files);
    if (!logs) return 1;

    // The name is compared as the dialog compares the selected one: encoded with the log's
    // code page, then byte for byte. A name the page cannot hold takes no seat.
    const WideText pilot = FromUtf8(*options.pilot);
    const std::optional<std::string> pilotBytes = codePage.Encode(pilot);

    std::unique_ptr<DeferredFile> file;
    if (options.output) {
        const std::filesystem::path path = PathFromArgument(*options.output);
        for (const OpenLog& log : *logs) {
            if (files.SameFile(path, log.path)) {
                ReportError("refusing to write the report over " + Quoted(log.name) +
                            ", a log being read");
                return 1;
            }
        }
        file = std::make_unique<DeferredFile>(files, path);
    }

    const bool textFile =
        file && options.command == Command::Report && options.format == Format::Text;
    StdoutFile terminal;
    BufferedWriter out(file ? static_cast<OutputFile&>(*file) : terminal);
    const WideText separator = options.tabs ? u"\t" : u"    ";
    std::unique_ptr<ReportPrinter> printer;
    if (options.command == Command::Summary && options.format == Format::Html) {
        printer = MakePilotPagePrinter(out, pilot, PageSourceOf(options));
    } else if (options.command == Command::Summary) {
        printer = MakeSummaryPrinter(out, pilot, options.format);
    } else if (options.format == Format::Csv) {
        printer = MakeCsvPrinter(out);
    } else if (options.format == Format::Json) {
        printer = MakeJsonPrinter(out);
    } else if (textFile) {
        printer = MakeTextFilePrinter(out, codePage, options.columns, separator);
    } else {
        printer = MakeTextPrinter(out, options.columns, separator);
    }

    // The report file is created once the pilot is known to take a seat, so a mistyped name
    // leaves an existing file as it was.
    PilotPresence presence(pilotBytes, pilot, codePage, [&file] {
        if (file) file->Create();
    });
    std::optional<EmptyReportNote> note;
    std::optional<NotingSink> sink;
    std::optional<HistoryScan> scan;
    if (pilotBytes) {
        note.emplace(*pilotBytes, options.kinds, options.modes, codePage);
        sink.emplace(*printer, *note);
        scan.emplace(*pilotBytes, options.kinds, codePage, *sink, options.modes);
    }
    if (!ScanLogs(*logs, scan ? &*scan : nullptr, presence, note ? &*note : nullptr)) return 1;

    if (!presence.Found()) {
        ReportError(presence.Message(*options.pilot));
        return 1;
    }
    if (file && !file->Created()) {
        ReportError("cannot create " + Quoted(*options.output) + ": " + file->Reason());
        return 1;
    }
    if (!printer->Finish()) {
        ReportError("error writing " +
                    (options.output ? Quoted(*options.output) : std::string("standard output")));
        return 1;
    }
    // An empty report is no failure, but it is seldom what was meant.
    if (!note->Stopped()) ReportError(note->Text(*options.pilot));
    return 0;
}

int Run(std::span<const std::string_view> args) {
    CliOptions options;
    try {
        options = ParseCommandLine(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "sortiebook-cli: %s\nTry 'sortiebook-cli --help'.\n", e.what());
        return 2;
    }
    switch (options.command) {
        case Command::Help:
            std::fputs(kUsageText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Command::Version:
            std::fputs(kVersionText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        default:
            break;
    }
    const CodePage& codePage = *BuiltInCodePage(options.codePage);
    FileSystem& files = NativeFileSystem();
    if (options.command == Command::Pilots) return RunPilots(options, codePage, files);
    if (options.allPilots) return RunAllPilots(options, codePage, files);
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
        std::fprintf(stderr, "sortiebook-cli: %s\n", e.what());
    }
    return 1;
}
