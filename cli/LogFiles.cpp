#include "cli/LogFiles.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "cli/Console.h"
#include "log/LogInput.h"
#include "scan/PilotRun.h"

namespace sortiebook::cli {

std::string ShownName(const OpenLog& log) {
    return log.standardInput ? Quoted(log.name) + " (standard input)" : Quoted(log.name);
}

std::string ReadErrorMessage(const OpenLog& log) {
    const std::string failure = log.file ? log.file->ReadFailure() : std::string();
    return "error reading " + ShownName(log) + (failure.empty() ? "" : ": " + failure);
}

namespace {

// Why a log that opened is no log to read, or none.
std::optional<std::string> ContentProblem(LogContent content) {
    switch (content) {
        case LogContent::Text:
            return std::nullopt;
        case LogContent::Binary:
            return "not a text log (binary data)";
        case LogContent::Zip:
        case LogContent::SevenZip:
            return "a " + std::string(FormatName(content)) +
                   " archive, not a log (extract the log from it first)";
        case LogContent::Gzip:
            if (!GzipSupported()) return "compressed logs are not supported in this build";
            return std::nullopt;
        default:
            return "compressed with " + std::string(FormatName(content)) +
                   ", which is not supported (decompress it first)";
    }
}

}  // namespace

std::optional<std::vector<OpenLog>> OpenLogs(const std::vector<std::string>& names,
                                             FileSystem& files) {
    std::vector<OpenLog> logs;
    // Each log's file, to tell a log given twice under two names.
    std::map<FileIdentity, std::size_t> seen;
    for (const std::string& name : names) {
        OpenLog log{name, {}, nullptr, name == "-"};
        if (const auto twice = std::find_if(logs.begin(), logs.end(),
                                            [&](const OpenLog& l) { return l.name == name; });
            twice != logs.end()) {
            ReportError("log " + ShownName(log) + " given twice");
            return std::nullopt;
        }
        std::unique_ptr<InputFile> file;
        if (log.standardInput) {
            file = StandardInput();
#if !defined(_WIN32)
            // The file behind standard input, so a report is never written over it.
            log.path = "/dev/stdin";
#endif
        } else {
            log.path = PathFromArgument(name);
            FileError error;
            file = files.OpenForReading(log.path, &error);
            if (!file) {
                ReportError("cannot open " + Quoted(name) + ": " + error.reason);
                return std::nullopt;
            }
        }
        if (const std::optional<FileIdentity> identity = file->Identity()) {
            const auto [at, added] = seen.emplace(*identity, logs.size());
            if (!added) {
                ReportError("log " + ShownName(log) + " given twice: it is the same file as " +
                            ShownName(logs[at->second]));
                return std::nullopt;
            }
        }
        LogText text = OpenLogText(std::move(file));
        if (text.readFailed) {
            log.file = std::move(text.file);
            ReportError(ReadErrorMessage(log));
            return std::nullopt;
        }
        if (const auto problem = ContentProblem(text.content)) {
            ReportError("cannot read " + ShownName(log) + ": " + *problem);
            return std::nullopt;
        }
        log.file = std::move(text.file);
        logs.push_back(std::move(log));
    }
    return logs;
}

std::optional<std::filesystem::path> OutputPathApartFromLogs(const std::string& output,
                                                             const std::vector<OpenLog>& logs,
                                                             FileSystem& files) {
    std::filesystem::path path = PathFromArgument(output);
    for (const OpenLog& log : logs) {
        if (files.SameFile(path, log.path)) {
            ReportError("refusing to write the report over " + Quoted(log.name) +
                        ", a log being read");
            return std::nullopt;
        }
    }
    return path;
}

std::vector<InputFile*> FilesOf(const std::vector<OpenLog>& logs) {
    std::vector<InputFile*> files;
    for (const OpenLog& log : logs) files.push_back(log.file.get());
    return files;
}

bool CheckRead(const LogReader& reader, const std::vector<OpenLog>& logs) {
    if (!reader.ReadFailed()) return true;
    ReportError(ReadErrorMessage(logs[reader.FileIndex()]));
    return false;
}

std::vector<LogCut> CutAtMissionStarts(const std::vector<OpenLog>& logs, std::size_t parts,
                                       const ScanModes& modes) {
    return sortiebook::CutAtMissionStarts(FilesOf(logs), parts, MinPartBytes(), modes);
}

std::optional<std::size_t> ReadLogs(const std::vector<OpenLog>& logs, std::vector<LogCut>& cuts,
                                    const std::function<void(std::size_t, LogReader&)>& work,
                                    const std::function<void()>& restart) {
    const std::vector<InputFile*> inputs = FilesOf(logs);
    PartsRead read = ReadInParts(inputs, cuts, work);
    if (!read.parts && !read.failedFile) {
        cuts.clear();
        restart();
        read = ReadInParts(inputs, cuts, work);
    }
    if (read.failedFile) {
        ReportError(ReadErrorMessage(logs[*read.failedFile]));
        return std::nullopt;
    }
    return read.parts;
}

}  // namespace sortiebook::cli
