// The logs a command reads and the messages it gives about them, shared by the commands.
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
#include "log/LogParts.h"
#include "log/LogReader.h"
#include "scan/HistoryScan.h"

namespace sortiebook::cli {

struct OpenLog {
    std::string name;                 // as given on the command line
    std::filesystem::path path;       // standard input: where its file is reached, if anywhere
    std::unique_ptr<InputFile> file;  // the log's text, decompressed as needed
    bool standardInput = false;       // "-"
};

// The log's name as messages show it.
std::string ShownName(const OpenLog& log);

// "error reading" the log, and why when its file tells.
std::string ReadErrorMessage(const OpenLog& log);

// Opens every log before any is read, so a missing one is reported before any output: a log
// given twice, one that is no text log or one compressed in a format not read is refused.
std::optional<std::vector<OpenLog>> OpenLogs(const std::vector<std::string>& names,
                                             FileSystem& files);

// The path --output names, unless it is one of the logs being read, which is reported: a
// report is never written over a log it reads.
std::optional<std::filesystem::path> OutputPathApartFromLogs(const std::string& output,
                                                             const std::vector<OpenLog>& logs,
                                                             FileSystem& files);

// The files of the logs, in the order given, for one reader to read as one log.
std::vector<InputFile*> FilesOf(const std::vector<OpenLog>& logs);

// A log whose reading failed part way is reported, not taken as complete.
bool CheckRead(const LogReader& reader, const std::vector<OpenLog>& logs);

// Where the logs are cut into parts, at the mission starts of the modes.
std::vector<LogCut> CutAtMissionStarts(const std::vector<OpenLog>& logs, std::size_t parts,
                                       const ScanModes& modes);

// Reads the logs in the parts the cuts give, and as one part again when the parts do not
// join up (`restart` then forgets what the parts gave). Returns how many parts hold the log;
// none after a read error, which is reported.
std::optional<std::size_t> ReadLogs(const std::vector<OpenLog>& logs, std::vector<LogCut>& cuts,
                                    const std::function<void(std::size_t, LogReader&)>& work,
                                    const std::function<void()>& restart);

}  // namespace sortiebook::cli
