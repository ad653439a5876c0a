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

bool CheckRead(const LogReader& reader, const OpenLog& log) {
    if (!reader.ReadFailed()) return true;
    ReportError("error reading " + Quoted(log.name));
    return false;
}

}  // namespace sortiebook::cli
