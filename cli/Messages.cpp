#include "cli/Messages.h"

#include <cstdio>

namespace sortiebook::cli {

void ReportError(const std::string& message) {
    std::fprintf(stderr, "sortiebook-cli: %s\n", message.c_str());
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string ScratchFailedMessage(std::string_view what, const ScratchFailure* failure) {
    std::string message = "cannot keep " + std::string(what) + " in a scratch file";
    if (!failure) return message;
    if (!failure->folder.empty()) message += " in " + failure->folder;
    return message + ": " + failure->reason;
}

std::string WriteFailedMessage(std::string_view name, const std::string& reason) {
    return "error writing " + std::string(name) + (reason.empty() ? "" : ": " + reason);
}

}  // namespace sortiebook::cli
