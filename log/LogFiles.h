// The logs a run reads, all opened before any is read, so a missing one is known before any
// output: a log given twice, one that is no text log or one compressed in a format not read is
// refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/File.h"
#include "log/LogInput.h"

namespace sortiebook {

struct OpenLog {
    std::string name;                 // as given
    std::filesystem::path path;       // standard input: where its file is reached, if anywhere
    std::unique_ptr<InputFile> file;  // the log's text, decompressed as needed
    bool standardInput = false;       // "-"
};

// Why a log is not read.
struct LogRefused {
    enum class Why {
        GivenTwice,     // by the same name
        SameFileTwice,  // by two names: `sameAs` is the log given before
        CannotOpen,     // `reason` says why
        ReadFailed,     // the log's file may tell why (ReadFailure)
        NotReadable,    // `content` is what the log holds
    };
    Why why = Why::CannotOpen;
    OpenLog log;
    std::size_t sameAs = 0;
    std::string reason;
    LogContent content = LogContent::Text;
};

// Opens the logs by name, "-" being standard input; `pathOf` gives a name's path. Gives the
// first log refused, else none.
std::optional<LogRefused> OpenLogFiles(
    const std::vector<std::string>& names,
    const std::function<std::filesystem::path(const std::string&)>& pathOf, FileSystem& files,
    std::vector<OpenLog>& logs);

// Whether a log that holds this is read.
bool ReadableContent(LogContent content);

// The files of the logs, in the order given, for one reader to read as one log.
std::vector<InputFile*> FilesOf(const std::vector<OpenLog>& logs);

// The paths of the logs, to keep a report from being written over one.
std::vector<std::filesystem::path> PathsOf(const std::vector<OpenLog>& logs);

}  // namespace sortiebook
