#include "cli/Console.h"

namespace sortiebook::cli {

// The arguments and paths are bytes as they come; a UTF-8 locale shows them as text.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::filesystem::path PathFromArgument(const std::string& argument) {
    return std::filesystem::path(argument);
}

void PrepareStandardOutput() {}

}  // namespace sortiebook::cli
