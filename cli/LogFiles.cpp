#include "cli/LogFiles.h"

#include <cstdio>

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

}  // namespace sortiebook::cli
