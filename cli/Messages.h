// How sortiebook-cli speaks on standard error: every message one line after the program's
// name, and names from the command line or the log quoted.
#pragma once

#include <string>
#include <string_view>

namespace sortiebook::cli {

// "sortiebook-cli: <message>" on standard error; on a terminal, its control characters shown
// as "?".
void ReportError(const std::string& message);

// The text in single quotes, as messages show names.
std::string Quoted(std::string_view text);

}  // namespace sortiebook::cli
