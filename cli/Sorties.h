// The sorties command: every sortie of a pilot (or of every pilot) with its fates and victories.
#pragma once

#include "cli/CliOptions.h"
#include "files/File.h"
#include "text/CodePage.h"

namespace sortiebook::cli {

int RunSorties(const CliOptions& options, const CodePage& codePage, FileSystem& files);

}  // namespace sortiebook::cli
