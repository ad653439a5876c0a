// report and summary with --all-pilots: every pilot of the roster from one read of the log
// for the roster and one for the missions.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "cli/CliOptions.h"
#include "files/File.h"
#include "text/CodePage.h"
#include "text/WideText.h"

namespace sortiebook::cli {

// The order of the pilot list: without regard to case, names equal but for case in the order
// given. Returns indexes into `names`.
std::vector<std::size_t> PilotListOrder(std::span<const WideText> names);

int RunAllPilots(const CliOptions& options, const CodePage& codePage, FileSystem& files);

}  // namespace sortiebook::cli
