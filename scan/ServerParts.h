// A log read for every pilot in parts side by side, one server scan a part, and the parts'
// pilots joined into one roster. Every pilot's state is the same after a mission start
// whatever came before it, so the log is cut at mission starts, and the parts' missions one
// after another are what one read of the whole log gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/File.h"
#include "log/LogParts.h"
#include "scan/HistoryScan.h"
#include "scan/ServerScan.h"

namespace sortiebook {

// Where the log is cut into up to `parts` parts, at the mission starts of the modes.
std::vector<LogCut> CutAtMissionStarts(std::span<InputFile* const> files, std::size_t parts,
                                       std::uint64_t minPartBytes, const ScanModes& modes);

// The parts' scans, of the parts that hold the log (the last one ended), or the file whose
// read failed.
struct ServerPartScans {
    std::vector<std::unique_ptr<ServerScan>> scans;
    std::optional<std::size_t> failedFile;
};

// Reads the log in the parts the cuts give: `start(k)` makes part k's scan, `feed` gives it
// the part's reader. When the parts do not join up the cuts are dropped, `restart` forgets
// what the parts gave, and the log is read again as one part. `atEnd` sees the last part that
// holds the log just before its scan is ended.
ServerPartScans ScanServerInParts(
    std::span<InputFile* const> files, std::vector<LogCut>& cuts,
    const std::function<std::unique_ptr<ServerScan>(std::size_t part)>& start,
    const std::function<void(std::size_t part, LogReader& reader, ServerScan& scan)>& feed,
    const std::function<void()>& restart,
    const std::function<void(std::size_t part, ServerScan& scan)>& atEnd = {});

// The names of the parts' scans as one roster, in order of first seat, and where each part's
// names lie in it.
struct JoinedNames {
    NameStore names;
    std::vector<std::vector<std::size_t>> indexOf;  // by part, then by the part's own index
};

// The names are taken from the scans, which are let go.
JoinedNames JoinNames(std::vector<std::unique_ptr<ServerScan>>& scans);

}  // namespace sortiebook
