// The logs a command reads as the command line names them, and the messages about them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Messages.h"
#include "files/File.h"
#include "log/LogFiles.h"
#include "log/LogParts.h"
#include "log/LogReader.h"
#include "scan/HistoryScan.h"
#include "scan/RunOptions.h"

namespace sortiebook::cli {

using sortiebook::FilesOf;
using sortiebook::OpenLog;

// The log's name as messages show it.
std::string ShownName(const OpenLog& log);

// "error reading" the log, and why when its file tells.
std::string ReadErrorMessage(const OpenLog& log);

// Opens every log before any is read; the log refused, if any, is reported.
std::optional<std::vector<OpenLog>> OpenLogs(const std::vector<std::string>& names,
                                             FileSystem& files);

// The path --output names, unless it is one of the logs being read, which is reported: a
// report is never written over a log it reads.
std::optional<std::filesystem::path> OutputPathApartFromLogs(const std::string& output,
                                                             const std::vector<OpenLog>& logs,
                                                             FileSystem& files);

// A log whose reading failed part way is reported, not taken as complete.
bool CheckRead(const LogReader& reader, const std::vector<OpenLog>& logs);

// Where the logs are cut into parts, at the mission starts of the modes.
std::vector<LogCut> CutAtMissionStarts(const std::vector<OpenLog>& logs, std::size_t parts,
                                       const ScanModes& modes);

}  // namespace sortiebook::cli
