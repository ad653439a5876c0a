#include "cli/Messages.h"

#include <cstdio>

namespace sortiebook::cli {

void ReportError(const std::string& message) {
    std::fprintf(stderr, "sortiebook-cli: %s\n", message.c_str());
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace sortiebook::cli
