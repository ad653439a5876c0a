/*
 * Builds the texts of failures and writes them to standard error. Only ReportError writes; the
 * other two return a string for the caller to pass on.
 */
#include "cli/Messages.h"

#include <cstdio>

#include "cli/Console.h"
#include "cli/TerminalText.h"

namespace sortiebook::cli {

void ReportError(const std::string& message) {
    // A name in the message keeps every byte, a NUL too, but on a terminal.
    const std::string line =
        "sortiebook-cli: " + (StandardErrorIsTerminal() ? ShownOnTerminal(message) : message) +
        "\n";
    // Written by length, since a NUL would end a C string early.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string ScratchFailedMessage(std::string_view what, const ScratchFailure* failure) {
    std::string message = "cannot keep " + std::string(what) + " in a scratch file";
    // Without a known failure the message stops here, with neither folder nor reason.
    if (!failure) return message;
    if (!failure->folder.empty()) message += " in " + failure->folder;
    return message + ": " + failure->reason;
}

std::string WriteFailedMessage(std::string_view name, const std::string& reason) {
    return "error writing " + std::string(name) + (reason.empty() ? "" : ": " + reason);
}

}  // namespace sortiebook::cli
