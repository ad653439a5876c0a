/*
 * Runs one server scan over each part of a log and joins the names the scans learned. A caller
 * first gets the cuts, then has the parts scanned, and last has the names joined, which uses up
 * the scans. The cuts stay the caller's and are emptied when the log must be read again as one
 * part, so a callback that sizes things by them has to look anew.
 */
#include "scan/ServerParts.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace sortiebook {

std::vector<LogCut> CutAtMissionStarts(std::span<InputFile* const> files, std::size_t parts,
                                       std::uint64_t minPartBytes, const ScanModes& modes) {
    return FindCuts(files, parts, minPartBytes, MissionStartKey(modes),
                    [&](std::string_view piece) { return IsMissionStartUnder(piece, modes); });
}

ServerPartScans ScanServerInParts(
    std::span<InputFile* const> files, std::vector<LogCut>& cuts,
    const std::function<std::unique_ptr<ServerScan>(std::size_t part)>& start,
    const std::function<void(std::size_t part, LogReader& reader, ServerScan& scan)>& feed,
    const std::function<void()>& restart,
    const std::function<void(std::size_t part, ServerScan& scan)>& atEnd) {
    ServerPartScans result;
    const auto work = [&](std::size_t k, LogReader& reader) {
        result.scans[k] = start(k);
        feed(k, reader, *result.scans[k]);
    };
    // Every slot is made before the read, so a part fills only its own and the vector is not
    // resized meanwhile.
    result.scans.resize(cuts.size() + 1);
    PartsRead read = ReadInParts(files, cuts, work);
    if (!read.parts && !read.failedFile) {
        // The cuts and the old scans go first: restart may size its state by the cuts and replace
        // the sinks those scans refer to.
        cuts.clear();
        result.scans.clear();
        result.scans.resize(1);
        restart();
        read = ReadInParts(files, cuts, work);
    }
    if (read.failedFile) {
        result.scans.clear();
        result.failedFile = read.failedFile;
        return result;
    }
    // The last part that holds the log ends its scan; the parts after it hold nothing.
    const std::size_t parts = *read.parts;
    ServerScan& last = *result.scans[parts - 1];
    // OnEnd closes the sorties still open, so a pilot in flight can be seen only before it.
    if (atEnd) atEnd(parts - 1, last);
    last.OnEnd();
    result.scans.resize(parts);
    return result;
}

JoinedNames JoinNames(std::vector<std::unique_ptr<ServerScan>>& scans) {
    JoinedNames joined;
    std::vector<NameStore> parts;
    for (auto& scan : scans) {
        parts.push_back(scan->TakeNames());
        scan.reset();
    }
    if (parts.size() == 1) {
        // One part's names are the roster itself.
        joined.names = std::move(parts[0]);
        std::vector<std::size_t>& indexOf = joined.indexOf.emplace_back(joined.names.size());
        for (std::size_t i = 0; i < indexOf.size(); ++i) indexOf[i] = i;
        return joined;
    }
    std::size_t total = 0, bytes = 0;
    for (const auto& names : parts) {
        total += names.size();
        bytes += names.Bytes();
    }
    // Reserved, so the views of `seen` keep pointing at the names.
    joined.names.reserve(total, bytes);
    std::unordered_map<std::string_view, std::size_t> seen;
    for (auto& names : parts) {
        std::vector<std::size_t>& indexOf = joined.indexOf.emplace_back();
        // Parts that seat A, B and B, C give the names A, B, C and the indexes 0, 1 and 1, 2.
        for (const std::string_view name : names) {
            auto at = seen.find(name);
            if (at == seen.end()) {
                // The key must view the joined copy, since the part's own store is emptied below.
                joined.names.push_back(name);
                at = seen.emplace(joined.names[joined.names.size() - 1], joined.names.size() - 1)
                         .first;
            }
            indexOf.push_back(at->second);
        }
        names = NameStore();
    }
    return joined;
}

}  // namespace sortiebook
