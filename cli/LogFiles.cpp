#include "cli/LogFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/Console.h"

namespace sortiebook::cli {

std::optional<std::vector<OpenLog>> OpenLogs(const std::vector<std::string>& names,
                                             FileSystem& files) {
    std::vector<OpenLog> logs;
    for (const std::string& name : names) {
        const std::filesystem::path path = PathFromArgument(name);
        FileError error;
        auto file = files.OpenForReading(path, &error);
        if (!file) {
            ReportError("cannot open " + Quoted(name) + ": " + error.reason);
            return std::nullopt;
        }
        logs.push_back({name, path, std::move(file)});
    }
    return logs;
}

std::vector<InputFile*> FilesOf(const std::vector<OpenLog>& logs) {
    std::vector<InputFile*> files;
    for (const OpenLog& log : logs) files.push_back(log.file.get());
    return files;
}

bool CheckRead(const LogReader& reader, const std::vector<OpenLog>& logs) {
    if (!reader.ReadFailed()) return true;
    ReportError("error reading " + Quoted(logs[reader.FileIndex()].name));
    return false;
}

std::size_t PartsWanted() {
    if (const char* wanted = std::getenv("SORTIEBOOK_THREADS")) {
        const long count = std::strtol(wanted, nullptr, 10);
        if (count > 0) return static_cast<std::size_t>(std::min(count, 64L));
    }
    return std::min<std::size_t>(ProcessorCount(), 8);
}

std::uint64_t MinPartBytes() {
    if (const char* wanted = std::getenv("SORTIEBOOK_MIN_PART_BYTES")) {
        const long long bytes = std::strtoll(wanted, nullptr, 10);
        if (bytes > 0) return static_cast<std::uint64_t>(bytes);
    }
    return kMinPartBytes;
}

std::vector<LogCut> CutAtMissionStarts(const std::vector<OpenLog>& logs, std::size_t parts,
                                       const ScanModes& modes) {
    const std::vector<InputFile*> inputs = FilesOf(logs);
    return FindCuts(inputs, parts, MinPartBytes(), MissionStartKey(modes),
                    [&](std::string_view piece) { return IsMissionStartUnder(piece, modes); });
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
        ReportError("error reading " + Quoted(logs[*read.failedFile].name));
        return std::nullopt;
    }
    return read.parts;
}

}  // namespace sortiebook::cli
