// How sortiebook-cli speaks on standard error: every message one line after the program's
// name, and names from the command line or the log quoted.
#pragma once

#include <string>
#include <string_view>

#include "cli/ReportNotes.h"
#include "files/ScratchFile.h"

namespace sortiebook::cli {

// "sortiebook-cli: <message>" on standard error; on a terminal, its control characters shown
// as "?".
void ReportError(const std::string& message);

// "cannot keep <what> in a scratch file in <folder>: <reason>", as far as the failure is known.
std::string ScratchFailedMessage(std::string_view what, const ScratchFailure* failure);

// "error writing <name>: <reason>", the reason when there is one.
std::string WriteFailedMessage(std::string_view name, const std::string& reason);

}  // namespace sortiebook::cli
