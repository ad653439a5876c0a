// report and summary with --all-pilots, several --pilot or --squadron: every pilot's missions
// from one read of the logs, in parts side by side; here the logs and the output file are
// opened and what the run finds is worded.
#pragma once

#include "cli/CliOptions.h"
#include "files/File.h"
#include "text/CodePage.h"

namespace sortiebook::cli {

int RunAllPilots(const CliOptions& options, const CodePage& codePage, FileSystem& files);

}  // namespace sortiebook::cli
