/*
 * Opens the named logs in order and stops at the first that cannot be used, handing it back with
 * the reason. A name is checked for repetition, opened, compared by file identity and then judged
 * by content through OpenLogText. Logs accepted before a refusal stay in `logs`, which owns the
 * files that FilesOf lends out.
 */
#include "log/LogFiles.h"

#include <algorithm>
#include <map>
#include <utility>

namespace sortiebook {

bool ReadableContent(LogContent content) {
    // Gzip counts only in a build that can decompress it.
    return content == LogContent::Text || (content == LogContent::Gzip && GzipSupported());
}

std::optional<LogRefused> OpenLogFiles(
    const std::vector<std::string>& names,
    const std::function<std::filesystem::path(const std::string&)>& pathOf, FileSystem& files,
    std::vector<OpenLog>& logs) {
    logs.clear();
    const auto refuse = [](LogRefused::Why why, OpenLog log) {
        LogRefused refused;
        refused.why = why;
        refused.log = std::move(log);
        return refused;
    };
    // Each log's file, to tell a log given twice under two names.
    std::map<FileIdentity, std::size_t> seen;
    for (const std::string& name : names) {
        OpenLog log{name, {}, nullptr, name == "-"};
        // Names are compared before opening, so a second "-" never takes standard input again.
        if (std::any_of(logs.begin(), logs.end(),
                        [&](const OpenLog& l) { return l.name == name; })) {
            return refuse(LogRefused::Why::GivenTwice, std::move(log));
        }
        std::unique_ptr<InputFile> file;
        if (log.standardInput) {
            file = StandardInput();
#if !defined(_WIN32)
            // The file behind standard input, so a report is never written over it.
            log.path = "/dev/stdin";
#endif
        } else {
            log.path = pathOf(name);
            FileError error;
            file = files.OpenForReading(log.path, &error);
            if (!file) {
                LogRefused refused = refuse(LogRefused::Why::CannotOpen, std::move(log));
                refused.reason = error.reason;
                return refused;
            }
        }
        // Asked before OpenLogText takes the file over. A file without an identity skips this
        // check.
        if (const std::optional<FileIdentity> identity = file->Identity()) {
            // logs.size() is the index this log gets if accepted. For a known identity emplace
            // keeps the old entry, so `at` leads to the earlier log.
            const auto [at, added] = seen.emplace(*identity, logs.size());
            if (!added) {
                LogRefused refused = refuse(LogRefused::Why::SameFileTwice, std::move(log));
                refused.sameAs = at->second;
                return refused;
            }
        }
        LogText text = OpenLogText(std::move(file));
        if (text.readFailed) {
            // The failed file goes along with the refusal, so that its ReadFailure can still be
            // asked.
            log.file = std::move(text.file);
            return refuse(LogRefused::Why::ReadFailed, std::move(log));
        }
        if (!ReadableContent(text.content)) {
            LogRefused refused = refuse(LogRefused::Why::NotReadable, std::move(log));
            refused.content = text.content;
            return refused;
        }
        // This is the file OpenLogText gave back, not the one opened above, whose first bytes were
        // already consumed.
        log.file = std::move(text.file);
        logs.push_back(std::move(log));
    }
    return std::nullopt;
}

// The pointers are borrowed and hold only while `logs` keeps its files. Their order matches, so an
// index into one fits the other.
std::vector<InputFile*> FilesOf(const std::vector<OpenLog>& logs) {
    std::vector<InputFile*> files;
    for (const OpenLog& log : logs) files.push_back(log.file.get());
    return files;
}

std::vector<std::filesystem::path> PathsOf(const std::vector<OpenLog>& logs) {
    std::vector<std::filesystem::path> paths;
    // Standard input can add an empty path, as its path is set only outside Windows.
    for (const OpenLog& log : logs) paths.push_back(log.path);
    return paths;
}

}  // namespace sortiebook
