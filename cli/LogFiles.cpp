/*
 * Turns the log names a command is given into open logs and words what goes wrong with them for
 * standard error. OpenLogs comes first, and the vector it gives is what the other functions take.
 * Indexes from the reader and from the path check are looked up in that vector, so its order must
 * not change in between. A failure is reported here and then told by false or an empty optional,
 * so a caller needs no message of its own.
 */
#include "cli/LogFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/Console.h"
#include "log/LogInput.h"
#include "scan/ServerParts.h"

namespace sortiebook::cli {

std::string ShownName(const OpenLog& log) {
    return log.standardInput ? Quoted(log.name) + " (standard input)" : Quoted(log.name);
}

std::string ReadErrorMessage(const OpenLog& log) {
    // A log may have no file; the message then ends after the name, as it does when the file gives
    // no reason.
    const std::string failure = log.file ? log.file->ReadFailure() : std::string();
    return "error reading " + ShownName(log) + (failure.empty() ? "" : ": " + failure);
}

namespace {

// Why a log that opened is no log to read.
std::string ContentProblem(LogContent content) {
    switch (content) {
        case LogContent::Binary:
            return "not a text log (binary data)";
        case LogContent::Zip:
        case LogContent::SevenZip:
            return "a " + std::string(FormatName(content)) +
                   " archive, not a log (extract the log from it first)";
        case LogContent::Gzip:
            return "compressed logs are not supported in this build";
        // Every other content value lands here, so a new one is described as compressed unless it
        // gets a case.
        default:
            return "compressed with " + std::string(FormatName(content)) +
                   ", which is not supported (decompress it first)";
    }
}

}  // namespace

std::optional<std::vector<OpenLog>> OpenLogs(const std::vector<std::string>& names,
                                             FileSystem& files) {
    std::vector<OpenLog> logs;
    const auto refused = OpenLogFiles(
        names, [](const std::string& name) { return PathFromArgument(name); }, files, logs);
    if (!refused) return logs;
    switch (refused->why) {
        case LogRefused::Why::GivenTwice:
            ReportError("log " + ShownName(refused->log) + " given twice");
            break;
        case LogRefused::Why::SameFileTwice:
            // sameAs is an index into the logs vector, which is therefore still needed after a
            // refusal.
            ReportError("log " + ShownName(refused->log) + " given twice: it is the same file as " +
                        ShownName(logs[refused->sameAs]));
            break;
        case LogRefused::Why::CannotOpen:
            ReportError("cannot open " + Quoted(refused->log.name) + ": " + refused->reason);
            break;
        // The reason comes from the log's own file here, not from the refusal.
        case LogRefused::Why::ReadFailed:
            ReportError(ReadErrorMessage(refused->log));
            break;
        case LogRefused::Why::NotReadable:
            ReportError("cannot read " + ShownName(refused->log) + ": " +
                        ContentProblem(refused->content));
            break;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> OutputPathApartFromLogs(const std::string& output,
                                                             const std::vector<OpenLog>& logs,
                                                             FileSystem& files) {
    std::filesystem::path path = PathFromArgument(output);
    // The index found is used on logs, so PathsOf must keep their order.
    if (const auto log = OutputOverLog(files, path, PathsOf(logs))) {
        ReportError("refusing to write the report over " + Quoted(logs[*log].name) +
                    ", a log being read");
        return std::nullopt;
    }
    return path;
}

bool CheckRead(const LogReader& reader, const std::vector<OpenLog>& logs) {
    if (!reader.ReadFailed()) return true;
    // FileIndex counts the files the reader was made with, which must be those of these logs in
    // the same order.
    ReportError(ReadErrorMessage(logs[reader.FileIndex()]));
    return false;
}

std::vector<LogCut> CutAtMissionStarts(const std::vector<OpenLog>& logs, std::size_t parts,
                                       const ScanModes& modes) {
    const std::vector<InputFile*> inputs = FilesOf(logs);
    // The outer namespace's function takes bare files and a least part size. PilotScan reads the
    // logs as one when no cuts come back.
    return sortiebook::CutAtMissionStarts(inputs, parts, MinPartBytes(), modes);
}

}  // namespace sortiebook::cli
