// The logs a command reads and the messages it gives about them, shared by the commands.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Messages.h"
#include "text/File.h"
#include "text/LogReader.h"

namespace sortiebook::cli {

struct OpenLog {
    std::string name;  // as given on the command line
    std::filesystem::path path;
    std::unique_ptr<InputFile> file;
};

// Opens every log before any is read, so a missing one is reported before any output.
std::optional<std::vector<OpenLog>> OpenLogs(const std::vector<std::string>& names,
                                             FileSystem& files);

// The files of the logs, in the order given, for one reader to read as one log.
std::vector<InputFile*> FilesOf(const std::vector<OpenLog>& logs);

// A log whose reading failed part way is reported, not taken as complete.
bool CheckRead(const LogReader& reader, const std::vector<OpenLog>& logs);

}  // namespace sortiebook::cli
